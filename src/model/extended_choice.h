#pragma once
// The extended start choice of a training pass: besides the site models'
// posteriors, a candidate is weighed by the coding evidence downstream of it,
// its overlap with the stop codon of the gene before it on the strand, its
// ribosome binding site and its start codon. The four terms are learned anew
// every pass from the starts the pass began with, so they follow the labels the
// site models were trained on.
//
// Everything is in the strand frame of the gene's own strand text.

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
// the start of its strand text.
inline constexpr std::uint16_t noHexamer = 0xFFFF;

// The ribosome binding site window of a start p is [p - rbsWindowBegin, p - rbsWindowEnd):
// 17 bases holding 14 4-mers.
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
// strand whose right is the largest below the gene's own right. genes are in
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
};

// The four terms of one pass, as tables.
struct ExtendedTerms {
    // λ_φ(w) at φ * hexamerCount + w: coding against background log probability
    // of the 6-mer's last base, φ its last base's codon position from the start.
    std::vector<double> coding;
    std::array<double, 3> overlap{};           // O by overlap class
    std::array<double, 256> rbsKmer{};         // ρ(w) by 4-mer code
    std::array<double, rbsClasses> rbs{};      // R by class of the window's best ρ
    std::array<double, 64> startCodon{};       // S by codon code; 0 for a codon seen at no start or candidate
};

// Learns the terms from genes (strand frame, lefts as the pass began).
// Coding counts come from every gene with left >= 0; the overlap, ribosome
// binding site and start codon terms from the genes whose range is not empty
// after capping at cap, comparing their current starts with all their capped
// candidates: the same candidates the choice then looks at.
ExtendedTerms learnExtendedTerms(const ExtendedBackground& background, const BaseComposition& composition,
                                 const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& neighbours,
                                 const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                                 std::size_t cap);

// T: ln P_true - ln(P_up + P_down); -inf when P_true is 0; ln of the smallest
// positive double stands in for ln 0 when P_up + P_down is 0; NaN when the
// triple is not a number.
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

// The winner among a gene's capped candidates given their posterior triples
// (same length): the highest V, ties to the most upstream; a candidate whose
// T is NaN cannot compete. Returns its index, or -1 when none can. coding is
// scratch space, reused between genes.
int chooseExtendedStart(const ExtendedTerms& terms, const ExtendedBackground& background,
                        const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& neighbours, std::size_t gene,
                        std::span<const std::int32_t> candidates, std::span<const PosteriorTriple> triples,
                        std::vector<double>& coding);

}  // namespace velmora
