#pragma once
// One stage of the cascade: estimate the models from the current starts, move
// every gene to its best candidate, repeat until the starts settle.

#include <cstdint>
#include <limits>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"
#include "model/candidates.h"
#include "model/extended_choice.h"
#include "model/reading_frames.h"
#include "model/site_counts.h"
#include "model/site_model.h"
#include "velmora/correction.h"

namespace velmora {

inline constexpr int maxIterations = 20;

// The extended start choice, kept for the whole run: its state learns from
// the starts as they move, its terms are learned anew every pass.
struct ExtendedChoice {
    ExtendedState state;
    ExtendedTerms terms;
};

// The site counts a cascade carries from stage to stage, and per gene the
// left its sites are counted with (notCounted before the first count).
inline constexpr std::int32_t notCounted = std::numeric_limits<std::int32_t>::min();
struct CarriedCounts {
    CascadeCounts counts;
    std::vector<std::int32_t> countedLeft;
};

// Runs the passes of one stage at window.order on genes (strand frame, changed
// in place). parameters holds the models of the last pass afterwards; trace
// receives the stage's order and each pass's unchanged fraction as the pass
// ends, and progress hears of each pass then.
// firstStarts: each gene's first start codon (findFirstStarts); computed here
// when empty. extended: when given, each gene takes its start by the extended
// choice instead of the highest true posterior. candidates: listCandidates for
// this window's order, or for a higher one on a genome without non-base
// symbols (the lists are then the same); listed here when absent. threads:
// workers of the counting and the choice (0: every core); the result does not
// depend on it. carried: the counts of the last stage over the same genes,
// brought up to date here; counted afresh when absent or made for other genes.
StageResult trainStage(ModelParameters& parameters, const BaseComposition& composition, std::vector<GeneRecord>& genes,
                       const CodonTable& codons, const SiteWindow& window, std::int32_t maxOrder,
                       StageTrace& trace, const ProgressSink& progress = {},
                       const std::vector<std::int32_t>& firstStarts = {},
                       ExtendedChoice* extended = nullptr, const CandidateLists* candidates = nullptr,
                       std::int32_t threads = 1, CarriedCounts* carried = nullptr);

// The stage ends when more than 999 in 1000 genes kept their start.
inline bool hasConverged(double unchangedFraction) { return unchangedFraction > 0.999; }

}  // namespace velmora
