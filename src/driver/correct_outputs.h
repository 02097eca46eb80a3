#pragma once
// Where a `velmora correct` run writes: the output paths of NAME in DIR, the
// checks before any work (none exists unless --force, none is an input, each
// writable) and the folders the run creates, removed again when it fails.

#include <string>
#include <vector>

#include "driver/correct_command.h"
#include "input/failure.h"

namespace velmora {

struct CorrectOutputPaths {
    std::string gff3, proteins, cds, table, candidates, model, summary, report, multiqcTable, multiqcMoves;
    // Every path above in the order the run writes them; report only when wanted.
    std::vector<std::string> all() const;
};

CorrectOutputPaths correctOutputPaths(const CorrectOptions& options);

// Folders a run made for its outputs; removed (when still empty) unless kept.
struct CreatedFolders {
    std::vector<std::string> paths;  // outermost first
    bool keep = false;
    CreatedFolders() = default;
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    ~CreatedFolders();
};

// In order: an output that is an input is refused; an existing output
// (without force) is named and refused; the output folder is created; every
// output is checked writable there.
StageResult prepareOutputs(const CorrectOptions& options, const std::vector<std::string>& outputs,
                           const std::vector<std::string>& inputs, CreatedFolders& created);

}  // namespace velmora
