#pragma once
// Input trust: after training, a gene keeps its annotated start unless the
// extended choice beats it by more than a margin learned from how often the
// choice and the input agree where the choice is sure. A strong gene finder
// earns a margin, a weak one none, so the extended choice then stands.

#include <cstdint>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "model/candidates.h"
#include "model/extended_choice.h"
#include "velmora/input_trust.h"

namespace velmora {

// A gene is confident when its chosen start's V beats every other candidate's by this much.
inline constexpr double confidenceMargin = 9;
// t = max(0, ln(q / (1 - q)) - trustOffset): a q of about 0.977 or less earns no margin.
inline constexpr double trustOffset = 3.75;

// The margin t of an add-one agreement share q.
double trustMargin(double q);

// Weighs the annotated starts (state.annotatedStarts) against the last
// pass's choice (state.choices, genes as that pass left them, strand frame)
// and moves back to its annotated start every gene whose chosen start does
// not beat it by more than t, or whose annotated start the run never weighed
// but is a start codon of its reading frame (at or after firstStarts[g], in
// frame with the stop). A start kept that way was never scored: its
// posteriors are 0.
InputTrustReport trustInputStarts(const ExtendedState& state, const BaseComposition& composition,
                                  const CodonTable& codons, const std::vector<std::int32_t>& firstStarts,
                                  std::vector<GeneRecord>& genes);

}  // namespace velmora
