#pragma once
// No output of a run may replace one of its inputs.

#include <string>
#include <vector>

#include "input/failure.h"

namespace velmora {

// True when both paths name one existing file (the same file, not merely the
// same spelling).
bool isSameFile(const std::string& a, const std::string& b);

// Fails when an output path is the same file as an input path.
StageResult checkOutputsAreNotInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace velmora
