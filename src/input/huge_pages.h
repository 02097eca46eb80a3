#pragma once
// Asks the system to back a large text with huge pages: a 64 Mb strand then
// costs a few dozen page faults instead of some sixteen thousand, and is
// released as fast. Only a hint; where the system has none, nothing changes.

#include <string>

namespace velmora {

// Applies to the whole capacity of text (call it after reserving, before
// writing); texts under a few huge pages are left alone.
void adviseHugePages(std::string& text);

}  // namespace velmora
