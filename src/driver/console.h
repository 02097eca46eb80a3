#pragma once
// The frame of the console report: banners and section rules.

#include <ostream>

namespace velmora {

inline constexpr const char* ruleLine = "----------------------------------------------------------------";

void printWelcome(std::ostream& console);
void printSection(std::ostream& console, const char* title);
void printClosing(std::ostream& console);

}  // namespace velmora
