#pragma once
// The documented memory bound of a run, shared by the readers (checked while
// they decode) and the run estimate (checked before training).

#include <cstddef>
#include <cstdint>

namespace velmora {

// A run that would need more stops with a message instead of failing halfway.
inline constexpr std::uint64_t maxRunBytes = std::uint64_t{2} << 30;

// Longest line a reader holds. A growing line briefly needs its old and its
// new buffer, and the records built from it come on top, so a quarter of the
// bound keeps a single line from exhausting it on its own.
inline constexpr std::size_t maxLineBytes = static_cast<std::size_t>(maxRunBytes / 4);

// Bytes the run estimate counts per genome base: both strands and the coded
// text they are built from.
inline constexpr std::uint64_t runBytesPerBase = 3;

}  // namespace velmora
