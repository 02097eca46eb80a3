#pragma once
// The first start codon of every gene's open reading frame, found in one
// sweep along each strand and frame. Scanning back from every stop codon
// separately costs time quadratic in the genome when many genes share long
// frames (a genome or codon set with few stop codons); the sweep stays linear.

#include <cstdint>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"
#include "model/candidates.h"
#include "model/cpu_features.h"

namespace velmora {

// For each gene (strand frame), what findFirstStart would set its left to;
// threads: workers over the frames (0: every core). set: AVX2 tests ten
// codons at once; the starts are the same.
std::vector<std::int32_t> findFirstStarts(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                                          const CodonTable& codons, std::int32_t threads = 1,
                                          InstructionSet set = widestInstructionSet());

// Every gene's candidates (candidateStarts without a cap, from its first
// start, windows checked for window's order), gene after gene.
struct CandidateLists {
    std::vector<std::int32_t> positions;  // all genes' candidates, each gene's ascending
    std::vector<std::size_t> first;       // per gene: index of its first candidate in positions
    std::vector<std::size_t> count;       // per gene: its number of candidates
};

CandidateLists listCandidates(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                              const std::vector<std::int32_t>& firstStarts, const CodonTable& codons,
                              const SiteWindow& window, std::int32_t threads = 1);

// The largest number of codons the genes' frames may hold in all (from the
// annotated start, and from the first start of the frame, to the stop).
inline constexpr std::int64_t maxFrameCodons = std::int64_t{1} << 28;

// Fails when the frames the stages walk hold more codons than maxFrameCodons.
StageResult checkFrameCodons(const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& firstStarts);

}  // namespace velmora
