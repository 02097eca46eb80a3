#pragma once
// The extended start choice of a training pass: besides the site models'
// posteriors, a candidate is weighed by the coding evidence downstream of it,
// its overlap with the stop codon of the gene before it on the strand, its
// ribosome binding site and its start codon. The four terms are learned anew
// every pass from the starts the pass began with, so they follow the labels the
// site models were trained on.
//
// Everything is in the strand frame of the gene's own strand text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "model/scoring.h"

namespace velmora {

// Weights of the terms in V = T + 0.3 C + 1.0 O + 0.3 R + 0.2 S.
inline constexpr double codingWeight = 0.3;
inline constexpr double overlapWeight = 1.0;
inline constexpr double rbsWeight = 0.3;
inline constexpr double startCodonWeight = 0.2;

// 6-mer codes: first base most significant, 4^6 of them; the first five bases
// are the context, code >> 2.
inline constexpr std::int32_t hexamerCount = 4096;
// Code of a position whose 6-mer holds a non-base symbol or would begin before
// the start of its strand text. It has a cell of its own in the coding tables,
// always 0, so the sweeps over gene interiors need no test.
inline constexpr std::uint16_t noHexamer = hexamerCount;
inline constexpr std::size_t codingStride = hexamerCount + 1;
// Cell of λ_φ(w) in ExtendedTerms::coding; codes above noHexamer read as noHexamer.
inline std::size_t codingCell(std::size_t phase, std::uint16_t code) {
    return phase * codingStride + std::min(code, noHexamer);
}

// The ribosome binding site window of a start p is [p - rbsWindowBegin, p - rbsWindowEnd):
// 17 bases holding 14 4-mers. A window is taken whole or not at all: one that
// begins before its text or holds a non-base symbol counts no 4-mer, falls in
// no class and gives R = 0.
inline constexpr std::int32_t rbsWindowBegin = 20;
inline constexpr std::int32_t rbsWindowEnd = 3;
inline constexpr std::int32_t rbsKmers = rbsWindowBegin - rbsWindowEnd - 3;
// Lower edges of the classes of a window's best 4-mer weight; class = edges <= r.
inline constexpr std::array<double, 7> rbsClassEdges{0, 0.5, 1, 1.5, 2, 2.5, 3};
inline constexpr std::int32_t rbsClasses = static_cast<std::int32_t>(rbsClassEdges.size()) + 1;

// Overlap classes of a start with its neighbour's stop codon.
inline constexpr std::int32_t overlapFourBases = 0;  // d = -4: the stop codon begins one base into the start codon
inline constexpr std::int32_t overlapOneBase = 1;    // d = -1: the stop codon's last base is the start's first
inline constexpr std::int32_t overlapOther = 2;      // any other distance, or no neighbour

// What is fixed for the run: the 6-mer ending at every position of both strand
// texts and their background counts.
struct ExtendedBackground {
    // Code of the 6-mer of bases i-5..i at index i of composition.forwardStrand
    // (reverseStrand), or noHexamer; a 6-mer never spans two records.
    std::vector<std::uint16_t> forwardCodes;
    std::vector<std::uint16_t> reverseCodes;
    // b(w): every 6-mer of every record on both strands, by code.
    std::vector<std::int64_t> counts;
    // ln[(b(w)+1)/(b(ctx)+4)], b(ctx) the sum of b over the context's four 6-mers.
    std::vector<double> logConditional;
};

ExtendedBackground buildExtendedBackground(const BaseComposition& composition);

// The codes of one record's strand text, index for index like recordStrand.
std::span<const std::uint16_t> recordCodes(const ExtendedBackground& background, const BaseComposition& composition,
                                           std::size_t record, bool forward);

// Index of each gene's neighbour, or -1: the gene of the same record and
// strand whose right is the largest below the gene's own right (of several
// with that right, any: only the right is used). genes are in
// the strand frame, where a larger right lies further along the strand, so
// the neighbour is the gene just upstream. Rights do not move in training, so
// the list made from the initial genes holds for the run.
std::vector<std::int32_t> findNeighbours(const std::vector<GeneRecord>& genes);

// A gene's candidates in a pool shared by all genes: pool[first, first + count),
// ascending and in frame with each other. count is 0 for a gene that fails the
// scoring gate or has no candidate.
struct CandidateRange {
    std::size_t first = 0;  // index of the gene's first candidate in the pool
    std::size_t count = 0;  // its candidates before the cap
    friend bool operator==(const CandidateRange&, const CandidateRange&) = default;
};

// What a pass reads at one site (a current start or a candidate).
struct SiteReading {
    std::array<std::uint8_t, rbsKmers> kmers{};  // the 4-mers of its ribosome binding site window, in order
    bool seen = false;                           // the window lies inside the text and holds only bases
    std::int8_t overlap = overlapOther;          // overlap class with the gene's neighbour
    std::int8_t codon = -1;                      // codon code, -1 when it holds a non-base symbol
};

// The interior a gene is counted with in the coding counts.
struct CountedInterior {
    bool counted = false;     // false while the gene adds nothing (left < 0, or not yet seen)
    std::int32_t left = 0;    // strand frame
    std::int32_t right = 0;   // strand frame
    std::int32_t record = 0;
    bool forward = false;
};

// What the extended choice keeps for the run. The coding counts follow the
// genes' starts: a pass recounts only the genes whose start moved. The
// readings of the candidates are kept while the candidate lists stay the same,
// through a stage. Either way the terms come out as if counted and read anew.
struct ExtendedState {
    ExtendedBackground background;
    std::vector<std::int32_t> neighbours;    // findNeighbours of the run's initial genes
    std::vector<std::int64_t> codingCounts;  // n_φ(w) at codingCell(φ, w); the noHexamer cells gather what is skipped
    std::vector<CountedInterior> counted;    // per gene, what codingCounts holds for it
    std::vector<std::int32_t> readPool;      // the pool, ranges and genes candidateReadings were read for
    std::vector<CandidateRange> readRanges;
    std::vector<std::int64_t> readGenes;     // per gene: record, strand and right in one number
    std::vector<SiteReading> candidateReadings;  // by pool index: every candidate of every range, uncapped
    // Scratch of learnExtendedTerms, reused between passes.
    std::vector<SiteReading> startReadings;
    std::vector<std::int8_t> candidateClasses;
    std::vector<double> codingScratch;
};

// The state for a run over genes (strand frame, as the run begins).
ExtendedState prepareExtendedChoice(const BaseComposition& composition, const std::vector<GeneRecord>& genes);

// The four terms of one candidate, unweighted.
struct CandidateTerms {
    double coding = 0;      // C
    double overlap = 0;     // O
    double rbs = 0;         // R; 0 when the window is not seen
    double startCodon = 0;  // S; 0 when the codon holds a non-base symbol
};

// The terms of one pass: the tables, and what they give every capped
// candidate of every gene with candidates.
struct ExtendedTerms {
    // λ_φ(w) at codingCell(φ, w), 3 * codingStride cells: coding against
    // background log probability of the 6-mer's last base, φ the codon position
    // of that base counted from the start. The noHexamer cells are 0.
    std::vector<double> coding;
    std::array<double, 3> overlap{};       // O by overlap class
    std::array<double, 256> rbsKmer{};     // ρ(w) by 4-mer code
    std::array<double, rbsClasses> rbs{};  // R by class of the window's best ρ
    // S by codon code: ln[(h+1)/(H+N)] - ln[(a+1)/(A+N)] with N the number of
    // codons seen at a start or a candidate, one pseudocount per category as
    // in the other terms; 0 for a codon seen at neither.
    std::array<double, 64> startCodon{};
    // By pool index, like the pool; all 0 beyond a gene's cap and for genes without candidates.
    std::vector<CandidateTerms> candidates;
};

// Learns the terms into terms (overwritten; the last pass's terms lend their
// memory) from genes (strand frame, lefts as the pass began; the same genes,
// in the same order, the state was prepared for) and applies them to the
// candidates. Coding counts come from every gene with left >= 0; the overlap,
// ribosome binding site and start codon terms from the genes whose range is
// not empty after capping at cap, comparing their current starts with all
// their capped candidates: the same candidates the choice then looks at.
void learnExtendedTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                        std::size_t cap, ExtendedTerms& terms);

// The same, into fresh terms.
ExtendedTerms learnExtendedTerms(ExtendedState& state, const BaseComposition& composition,
                                 const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                                 const std::vector<CandidateRange>& ranges, std::size_t cap);

// T: ln P_true - ln(P_up + P_down); -inf when P_true is 0; ln of the smallest
// positive double (the smallest denormal, ln about -744.4) stands in for ln 0
// when P_up + P_down is 0; NaN when the triple is not a number.
double tisLogOdds(const PosteriorTriple& triple);

// Overlap class of a start at p given the neighbour's right (strand frame);
// a negative neighbourRight means no neighbour.
std::int32_t overlapClass(std::int64_t p, std::int64_t neighbourRight);

// Class of the ribosome binding site window of p, or -1 when the window holds
// a non-base symbol or does not lie inside strand.
std::int32_t rbsClass(const ExtendedTerms& terms, std::string_view strand, std::int64_t p);

// C of every candidate into out (resized to candidates.size()): the coding
// evidence from the candidate to the last candidate, 0 for the last. All 0
// when the first candidate lies fewer than 5 bases into the strand text.
void codingEvidence(const ExtendedTerms& terms, std::span<const std::uint16_t> codes,
                    std::span<const std::int32_t> candidates, std::vector<double>& out);

// V = T + 0.3 C + 1.0 O + 0.3 R + 0.2 S.
double extendedValue(const CandidateTerms& terms, double tisLogOdds);

// The winner among a gene's capped candidates, pool[range.first + j] with
// posterior triple triples[j]: the highest V, ties to the most upstream (so
// when every V is -inf, the first). A candidate whose V is NaN cannot compete.
// Returns j, or -1 when none can.
int chooseExtendedStart(const ExtendedTerms& terms, const CandidateRange& range,
                        std::span<const PosteriorTriple> triples);

}  // namespace velmora
