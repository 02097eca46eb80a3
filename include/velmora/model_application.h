#pragma once
// Scoring a genome with a model learned elsewhere: no training, one pass.

#include <cstdint>
#include <vector>

#include "velmora/correction.h"
#include "velmora/learned_model.h"

namespace velmora {

// The run settings a model fixes, over base: windows, highest order, start and
// stop codons, extended or plain and input trust; inputFormat is base's.
// A caller that starts from these and lays the user's own settings over them
// finds every contradiction with checkModelSettings.
RunSettings modelRunSettings(const LearnedModel& model, const RunSettings& base = {});

// Fails, naming both values, when settings contradict the model: another
// window, highest order, start or stop codon set, or the extended choice
// where the model holds no extended terms. The plain choice is always
// allowed, and input trust either way: it weighs the annotation being
// scored, not the model (the model's own setting is modelRunSettings's
// default). The message names no file.
StageResult checkModelSettings(const LearnedModel& model, const RunSettings& settings);
// The same, and the translation table the caller chose, which the settings do not hold.
StageResult checkModelSettings(const LearnedModel& model, const RunSettings& settings, std::int32_t translationTable);

// Scores genes (file frame, each on a record of genome) with model, as the
// last pass of a run with these settings would: every gene with room for its
// windows and a start codon takes its best candidate (the extended choice
// when settings and model have it, the highest true posterior otherwise),
// then input trust when settings ask for it. result is filled as
// correctStarts fills it; result.stages holds one stage of the model's order
// with no pass, result.parameters and result.model the model's. Fails as
// correctStarts does for the genome, the genes and the bounds, and when
// checkModelSettings does; never for lack of data.
StageResult applyModel(const BaseComposition& genome, const std::vector<GeneRecord>& genes, const LearnedModel& model,
                       const RunSettings& settings, CorrectionResult& result, const ConversionTally& tally = {});

}  // namespace velmora
