#pragma once
// gzip bytes in memory, inflated the way zlib's file reader inflates a file.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// True when bytes begin with the gzip magic number.
bool startsAsGzip(std::string_view bytes);

// Inflates every gzip member of bytes into out (replaced). After a member,
// bytes that do not begin another are ignored, as zlib's file reader ignores
// them. Returns what went wrong in TextSource::streamProblem's words ("is a
// truncated gzip file", "is a corrupt gzip file (...)"), or nothing; out then
// holds what was inflated before the fault.
std::string inflateMembers(std::string_view bytes, std::vector<char>& out);

}  // namespace velmora
