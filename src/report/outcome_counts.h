#pragma once
// The counts a run reports at its end (console summary, summary file): genes
// by outcome, passed ones by reason, and start codon usage before and after.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "annotation/annotated_cds.h"
#include "report/cds_outcome.h"
#include "velmora/genome.h"

namespace velmora {

struct OutcomeCounts {
    std::int64_t genes = 0;            // every input CDS, passed ones included
    std::int64_t scored = 0;           // genes whose candidates were scored
    std::int64_t passed = 0;           // genes passed through unchanged
    std::int64_t kept = 0;             // scored genes that kept their start
    std::int64_t movedUpstream = 0;    // moved genes with shiftCodons > 0
    std::int64_t movedDownstream = 0;  // moved genes with shiftCodons < 0
    double meanTruePosterior = 0;      // mean over the scored genes; 0 when none
    std::map<std::string, std::int64_t> passedByReason;  // passed genes by reason, in name order
};

OutcomeCounts countOutcomes(const std::vector<CdsOutcome>& outcomes);

// Start codons of the genes that lie on their record, as letters ("ATG",
// "GTG", ...; N for a non-base symbol), at the annotated ends (initial) or
// at the final ones. Genes with fewer than three bases are not counted.
std::map<std::string, std::int64_t> startCodonUsage(const std::vector<AnnotatedCds>& cds,
                                                    const std::vector<CdsOutcome>& outcomes,
                                                    const BaseComposition& genome, bool initial);

}  // namespace velmora
