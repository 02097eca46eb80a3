#pragma once
// The coding evidence of the extended choice: three-periodic 6-mer tables of
// gene interiors against the genome's own 6-mer background, and the sum of
// those log ratios from a candidate start to the gene's last candidate.
//
// Everything is in the strand frame of the gene's own strand text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "model/cpu_features.h"

namespace velmora {

// 6-mer codes: first base most significant, 4^6 of them; the first five bases
// are the context, code >> 2.
inline constexpr std::int32_t hexamerCount = 4096;
// Code of a position whose 6-mer holds a non-base symbol or would begin before
// the start of its strand text. It has a cell of its own in the coding tables,
// always 0, so the sweeps over gene interiors need no test.
inline constexpr std::uint16_t noHexamer = hexamerCount;
inline constexpr std::size_t codingStride = hexamerCount + 1;
// Cell of λ_φ(w) in a coding table; codes above noHexamer read as noHexamer.
inline std::size_t codingCell(std::size_t phase, std::uint16_t code) {
    return phase * codingStride + std::min(code, noHexamer);
}

// Code of the 6-mer of bases i-5..i of a record's strand text (recordStrand),
// or noHexamer when one of them is not a base or i < 5; a 6-mer never spans
// two records. The codes are read from the text where needed rather than
// stored: two per-base arrays would double the run's memory.
inline std::uint16_t hexamerAt(std::string_view text, std::size_t i) {
    if (i < 5 || i >= text.size()) return noHexamer;
    std::uint32_t code = 0;
    for (std::size_t k = i - 5; k <= i; ++k) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(text[k])) - '0';
        if (d > 3) return noHexamer;
        code = (code << 2) | d;
    }
    return static_cast<std::uint16_t>(code);
}

// What is fixed for the run: the background counts of the 6-mers of both
// strand texts.
struct ExtendedBackground {
    // b(w): every 6-mer of every record on both strands, by code.
    std::vector<std::int64_t> counts;
    // ln[(b(w)+1)/(b(ctx)+4)], b(ctx) the sum of b over the context's four 6-mers.
    std::vector<double> logConditional;
};

// threads: workers over pieces of the records (0: every core); the counts do
// not depend on it.
ExtendedBackground buildExtendedBackground(const BaseComposition& composition, std::int32_t threads = 1);

// The interior a gene is counted with in the coding counts.
struct CountedInterior {
    bool counted = false;     // false while the gene adds nothing (left < 0, or not yet seen)
    std::int32_t left = 0;    // strand frame
    std::int32_t right = 0;   // strand frame
    std::int32_t record = 0;
    bool forward = false;
};

// n_φ(w) of the gene interiors, following the genes' starts: an update
// recounts only the genes whose interior changed, and the counts come out as
// if counted anew.
struct CodingCounts {
    std::vector<std::int64_t> cells;        // at codingCell(φ, w); the noHexamer cells gather what is skipped
    std::vector<CountedInterior> counted;   // per gene, what cells holds for it
};

// Brings counts to genes (strand frame): every gene with left >= 0 adds the
// 6-mers ending at left + 6 .. right - 1, in table (i - left) mod 3. A gene
// list of another length is counted anew. threads: workers over the genes
// (0: every core); the counts do not depend on it.
void updateCodingCounts(CodingCounts& counts, const ExtendedBackground& background,
                        const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        std::int32_t threads = 1);

// The same for the genes g with selected[g] (and left >= 0) only: the counts
// come out as countSelectedInteriors would count them, sweeping only the genes
// whose interior or selection changed.
void updateSelectedCounts(CodingCounts& counts, const BaseComposition& composition,
                          const std::vector<GeneRecord>& genes, const std::vector<std::uint8_t>& selected,
                          std::int32_t threads = 1);

// λ_φ(w) = ln[(n_φ(w)+1)/(n_φ(ctx)+4)] - background ln P(w | ctx), into
// table (3 * codingStride cells; the noHexamer cells 0).
void learnCodingTable(const std::vector<std::int64_t>& cells, const ExtendedBackground& background,
                      std::vector<double>& table);

// Counts afresh into cells (3 * codingStride) the interiors, as in
// updateCodingCounts, of the genes g with selected[g] and left >= 0.
void countSelectedInteriors(std::vector<std::int64_t>& cells, const ExtendedBackground& background,
                            const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                            const std::vector<std::uint8_t>& selected, std::int32_t threads = 1);

// Whether text[from, to) lies inside text and holds only bases. A caller
// that knows it of a stretch can say so to the sweeps below (basesOnly),
// which then need not look.
bool basesOnlyIn(std::string_view text, std::int64_t from, std::int64_t to);

// The sum of table over the 6-mers ending at from .. to - 1, codon position
// (i - from) mod 3: a stretch's coding evidence as codingEvidence adds it.
// 0 when from < 5 or the stretch leaves the strand text. basesOnly: text
// holds only bases from from - 5 to to. The sweeps below and this one take
// the AVX2 form where set allows it; it adds the same terms in the same
// order, so both forms give the same bits.
double codingSum(std::span<const double> table, std::string_view text, std::int64_t from,
                 std::int64_t to, bool basesOnly = false, InstructionSet set = widestInstructionSet());

// The genes whose certain part scores below this many nats per base under
// the typical coding table train the atypical one.
inline constexpr double atypicalRate = 0.03;

// C of every candidate into out (resized to candidates.size()): the sum of
// table over the 6-mers of text (the gene's strand text) from the candidate to the last candidate, 0 for the
// last. All 0 when the first candidate lies fewer than 5 bases into the
// strand text.
void codingEvidence(std::span<const double> table, std::string_view text,
                    std::span<const std::int32_t> candidates, std::vector<double>& out,
                    InstructionSet set = widestInstructionSet());
// The same into out, which holds one value per candidate. basesOnly: text
// holds only bases from the first candidate - 5 to the last.
void codingEvidence(std::span<const double> table, std::string_view text,
                    std::span<const std::int32_t> candidates, std::span<double> out, bool basesOnly = false,
                    InstructionSet set = widestInstructionSet());

// codingEvidence in two parts, for a caller that may not need the C of the
// candidates before keep: codingEvidenceDownTo writes that of candidates
// keep onwards and parks the sweep in out[0..2]; codingEvidenceRest, given
// the same arguments, finishes it, and out then holds what codingEvidence
// writes. When only the last candidate and its repeats lie from keep on
// (their C is 0), the whole sweep waits for codingEvidenceRest. Where the
// sweep cannot be parked (keep < 3, the candidate at keep not met alone by a
// step of its own, a non-base symbol in the stretch), codingEvidenceDownTo
// writes everything and returns false; there is then nothing to finish.
bool codingEvidenceDownTo(std::span<const double> table, std::string_view text,
                          std::span<const std::int32_t> candidates, std::size_t keep, std::span<double> out,
                          bool basesOnly = false, InstructionSet set = widestInstructionSet());
void codingEvidenceRest(std::span<const double> table, std::string_view text,
                        std::span<const std::int32_t> candidates, std::size_t keep, std::span<double> out,
                        bool basesOnly = false, InstructionSet set = widestInstructionSet());

}  // namespace velmora
