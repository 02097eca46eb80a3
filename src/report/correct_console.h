#pragma once
// The console lines of `velmora correct` (standard error): terse progress
// while it runs and the closing summary. Each line begins "velmora: ".

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/run_summary.h"
#include "velmora/correction.h"

namespace velmora {

// One line for a progress event; empty for none.
std::string formatProgressLine(const ProgressEvent& event);

// What the closing summary tells beyond the run's summary.
struct ClosingFacts {
    std::int64_t genesRead = 0;                    // CDS of the input, passed ones included
    std::string format;                            // the annotation format read
    std::map<std::string, std::int64_t> leftOut;   // rows the reading left out, by reason; zeros not shown
    InputTrustReport inputTrust;
    std::vector<std::string> outputs;              // paths written, in order
    double runTimeSeconds = 0;
};

// "velmora: 4321 genes read (GFF3)...", passed by reason, kept and moved,
// input trust, the files written and the run time; one fact a line.
std::string formatClosingSummary(const RunSummary& summary, const ClosingFacts& facts);

}  // namespace velmora
