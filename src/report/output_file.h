#pragma once
// Writing a finished text to a file, with every write and the close checked.

#include <string>

#include "input/failure.h"

namespace velmora {

// Creates or replaces path with text; fails with a message naming the file.
StageResult writeTextFile(const std::string& path, const std::string& text);

// printf-style %g with 6 significant digits, the notation of every real number
// in the output files.
void appendReal(std::string& out, double value);

}  // namespace velmora
