#pragma once
// The failures of training that come from a genome too small to learn from.

namespace velmora {

inline constexpr const char* noUpstreamWindowMessage =
    "no upstream-false training window was found (no gene is longer than 300 bases with room for its windows)";
inline constexpr const char* noUpstreamAorTMessage =
    "the sequence upstream of the genes holds no A or no T, so the number of upstream candidates cannot be "
    "estimated";

}  // namespace velmora
