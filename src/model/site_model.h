#pragma once
// The site Markov models of the three classes and the class priors, learned
// from the genome with the current gene starts as labels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"
#include "model/candidates.h"
#include "velmora/model_parameters.h"

namespace velmora {

// Largest candidate-count distribution the priors may need; an upstream
// composition almost free of A or T would otherwise ask for millions of entries.
inline constexpr std::int32_t maxDistributionEntries = 100000;

// Fresh tables of the window's order and length, every cell the pseudocount 1.
void resetModels(ModelParameters& parameters, const SiteWindow& window);

// Counts the training sites of every gene into the three tables (fresh from
// resetModels), turns them into log probabilities, and derives the
// candidate-count distribution and the class weights from the composition of
// the upstream-false windows. Windows that hold a non-base symbol are not
// counted. Fails when no upstream-false window is counted or their composition
// lacks A or T.
StageResult estimateModels(ModelParameters& parameters, const BaseComposition& composition,
                           const std::vector<GeneRecord>& genes, const CodonTable& codons, const SiteWindow& window,
                           std::int32_t maxOrder);

// The distribution, maxCandidates and weights for an upstream composition
// (shares of A, C, G, T); fails when they cannot be formed.
StageResult estimateCandidatePriors(ModelParameters& parameters, double pA, double pC, double pG, double pT);

void normalizeColumns(SiteModel& model);
void toLogarithms(SiteModel& model);

// Natural-log likelihood of the window starting at ws under model, order k.
// The caller guarantees the columns + k digits lie inside strand and are bases.
double windowLogScore(const SiteModel& model, std::string_view strand, std::int64_t ws, std::int32_t order);

// ln of M(i) for a context code (a (k+1)-mer code with its last digit 0).
double logContextMass(const SiteModel& model, std::int32_t contextCode, std::int32_t column);

}  // namespace velmora
