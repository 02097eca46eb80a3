#pragma once
// Model fixtures shared by the model and report tests.

#include "input/run_settings.h"
#include "model/candidates.h"
#include "model/site_model.h"

namespace velmora::testing {

// START ATG, GTG, TTG; STOP TAA, TAG, TGA.
inline CodonTable standardCodonTable() {
    RunSettings settings;
    settings.startCodons = {14, 46, 62};
    settings.stopCodons = {48, 50, 56};
    return buildCodonTable(settings);
}

// Three uniform site models of the window's shape and the priors of an even
// upstream composition (14 candidates, upstream weight 0.998291015625).
inline ModelParameters uniformParameters(const SiteWindow& window) {
    ModelParameters parameters;
    resetModels(parameters, window);
    for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel}) {
        normalizeColumns(*model);
        toLogarithms(*model);
    }
    estimateCandidatePriors(parameters, 0.25, 0.25, 0.25, 0.25);
    return parameters;
}

}  // namespace velmora::testing
