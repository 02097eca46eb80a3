#pragma once
// The leading-integer rule shared by the settings file and the annotation
// fields: optional white space, an optional sign, decimal digits up to the
// first other character; no digits give 0. Values beyond the 32-bit range
// saturate at its limits so that later range checks refuse them instead of
// seeing a wrapped number.

#include <cstdint>
#include <string_view>

namespace velmora {

std::int32_t readLeadingInteger(std::string_view text);

// Parses an integer at the very beginning of text (sign allowed, no leading
// white space); returns the number of characters used, 0 when no digit
// follows. The value saturates like readLeadingInteger.
std::size_t parseIntegerPrefix(std::string_view text, std::int32_t& value);

}  // namespace velmora
