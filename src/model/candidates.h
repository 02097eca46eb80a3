#pragma once
// Which positions of a gene the model looks at: codon tests, the first start
// of the open reading frame, the candidate starts and the training sites.
// Everything is in the strand frame of the gene's own strand text.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "input/run_settings.h"
#include "model/cpu_features.h"

namespace velmora {

enum class SiteClass { UpstreamFalse, TrueSite, DownstreamFalse };

// Start and stop membership of the 64 codon codes, looked up by code.
struct CodonTable {
    std::array<bool, 64> isStart{};
    std::array<bool, 64> isStop{};
};

CodonTable buildCodonTable(const RunSettings& settings);

// The geometry of a site window for one Markov order.
struct SiteWindow {
    std::int32_t upstreamLength = 0;    // bases before the codon
    std::int32_t downstreamLength = 0;  // bases after the codon
    std::int32_t order = 0;             // Markov order k: each position reads k context digits too
    std::int32_t columns() const { return upstreamLength + 3 + downstreamLength; }
    // Digits a window reads: columns() + order.
    std::int32_t span() const { return columns() + order; }
};

// One candidate start while it is scored: position and posteriors.
struct TisCandidate {
    std::int32_t position = 0;       // first base of the start codon (strand frame)
    double truePosterior = 0;
    double upstreamPosterior = 0;
    double downstreamPosterior = 0;
};

// A training site: its class and the first position of its window.
struct TrainingSite {
    SiteClass siteClass = SiteClass::TrueSite;
    std::int32_t windowStart = 0;
};

// Codon code 16*d(p) + 4*d(p+1) + d(p+2) of the triplet at p, or -1 when the
// triplet holds a symbol other than a base (it is then neither start nor stop).
// The caller guarantees p + 2 < strand.size().
inline int codonCodeAt(std::string_view strand, std::int64_t p) {
    const unsigned a = static_cast<unsigned char>(strand[p]) - '0';
    const unsigned b = static_cast<unsigned char>(strand[p + 1]) - '0';
    const unsigned c = static_cast<unsigned char>(strand[p + 2]) - '0';
    if ((a | b | c) > 3) return -1;
    return static_cast<int>(16 * a + 4 * b + c);
}

inline bool isStartCodonAt(std::string_view strand, std::int64_t p, const CodonTable& codons) {
    const int code = codonCodeAt(strand, p);
    return code >= 0 && codons.isStart[code];
}

// ATG, CTG, GTG and TTG, whatever the settings say: the codons that make
// upstream-false training sites.
inline bool isStartLikeCodon(int code) { return code == 14 || code == 30 || code == 46 || code == 62; }
inline constexpr std::array<int, 4> startLikeCodons{14, 30, 46, 62};

// True when the digits [begin, begin + length) all are bases and lie inside strand.
bool isCleanWindow(std::string_view strand, std::int64_t begin, std::int64_t length);

// Moves the gene's left to the most upstream start codon of the reading frame
// that ends at its stop codon, scanning back to the first in-frame stop codon;
// -1 when that stretch holds no start codon.
void findFirstStart(std::string_view strand, GeneRecord& gene, const CodonTable& codons);

// The in-frame start codons from left on that lie more than 30 bases before
// the stop codon and whose windows hold only bases, at most cap of them, in
// ascending order. out is cleared first. set: AVX2 tests ten codons at once;
// the starts are the same.
void candidateStarts(std::string_view strand, const GeneRecord& gene, std::int32_t cap, const CodonTable& codons,
                     const SiteWindow& window, std::vector<std::int32_t>& out,
                     InstructionSet set = widestInstructionSet());

// The training sites of a gene: upstream-false (ascending), downstream-false
// (ascending), then the true site. Windows are not yet checked for non-base
// symbols. out is cleared first. set: AVX2 tests 32 positions at once; the
// sites are the same.
void trainingSites(std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                   const SiteWindow& window, std::int32_t maxOrder, std::vector<TrainingSite>& out,
                   InstructionSet set = widestInstructionSet());

}  // namespace velmora
