#pragma once
// Between the extended choice's own records and the plain LearnedModel a
// model file holds.

#include "input/run_settings.h"
#include "model/extended_choice.h"
#include "model/upstream_motif.h"
#include "velmora/learned_model.h"

namespace velmora {

// The model of a run with settings whose last pass chose with parameters
// and, with the extended choice, terms and motif (both null without it).
LearnedModel captureModel(const RunSettings& settings, const ModelParameters& parameters, const ExtendedTerms* terms,
                          const UpstreamMotif* motif);

// The tables of learned into terms (coding, atypicalCoding, sites) and its motif into motif.
void restoreExtendedTerms(const LearnedExtendedTerms& learned, ExtendedTerms& terms, UpstreamMotif& motif);

// The weights of this build's extended choice.
LearnedExtendedTerms builtInWeights();

}  // namespace velmora
