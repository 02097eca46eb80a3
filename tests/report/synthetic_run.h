#pragma once
// A run made by hand, for the report tests and the report fixture program: a
// random genome of two records, genes on both strands with planted start
// codons, kept, moved both ways (some beyond 50 codons) and unscored, made-up
// posteriors, site models with a planted start codon and binding site, and
// three cascade stages.

#include <cstddef>

#include "input/base_composition.h"
#include "report/run_summary.h"
#include "velmora/correction.h"

namespace velmora::testing {

struct SyntheticRun {
    BaseComposition genome;
    CorrectionResult result;
    RunContext context;
};

SyntheticRun makeSyntheticRun(std::size_t genes, unsigned seed, const std::string& name);

}  // namespace velmora::testing
