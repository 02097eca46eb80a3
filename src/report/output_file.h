#pragma once
// Writing a finished text to a file, with every write and the close checked.

#include <cstdint>
#include <string>
#include <string_view>

#include "input/failure.h"

namespace velmora {

// Creates or replaces path with text; fails with a message naming the file.
StageResult writeTextFile(const std::string& path, const std::string& text);

// printf-style %g with 6 significant digits, the notation of every real number
// in the output files.
void appendReal(std::string& out, double value);

// Right-aligned in a field of width blanks; a wider value is written in full.
void appendPadded(std::string& out, std::string_view text, std::size_t width);
void appendRealField(std::string& out, double value, std::size_t width);
void appendIntegerField(std::string& out, std::int64_t value, std::size_t width);

}  // namespace velmora
