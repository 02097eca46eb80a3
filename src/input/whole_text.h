#pragma once
// A whole input file in memory, decoded (plain or gzip), for readers that
// need all of it at once: the pipeline form's annotation, which is detected,
// parsed and written back whole.

#include <cstddef>
#include <string>

#include "input/failure.h"
#include "input/memory_bound.h"

namespace velmora {

// The largest decoded text read whole: half the run's memory bound, so the
// genome and the models still fit beside it.
inline constexpr std::size_t maxWholeTextBytes = static_cast<std::size_t>(maxRunBytes / 2);

// Reads the file at path, decoded, into text. what names the file in
// failures ("Annotation file"): "<what> <path> does not exist", "... is a
// directory", a damaged gzip stream, or a text beyond maxWholeTextBytes
// (checked while decoding).
StageResult readWholeText(const std::string& path, const std::string& what, std::string& text);

}  // namespace velmora
