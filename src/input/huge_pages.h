#pragma once
// Large texts (the strands, the coded genome) are reserved backed by huge
// pages where the system offers them: a 64 Mb strand then costs a few dozen
// page faults instead of some sixteen thousand, is read with fewer address
// translation misses and is released as fast. Only a hint to the system;
// where it has none, nothing changes.

#include <cstddef>
#include <string>

namespace velmora {

// Reserves capacity symbols for text (call it before writing); texts under a
// few huge pages are only reserved.
void reserveLargeText(std::string& text, std::size_t capacity);

}  // namespace velmora
