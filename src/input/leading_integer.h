#pragma once
// The one integer rule of the text inputs: an optional sign, then decimal
// digits up to the first other character. Values beyond the 32-bit range
// saturate at its limits so that later range checks refuse them instead of
// seeing a wrapped number.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

// Skips leading white space; no digits give 0 (the settings file and the
// fields of the annotation formats).
std::int32_t readLeadingInteger(std::string_view text);

// Parses an integer at the very beginning of text (no leading white space);
// returns the number of characters used, 0 when no digit follows (value 0).
std::size_t parseIntegerPrefix(std::string_view text, std::int32_t& value);

// The whole field as an integer: true only when nothing but the sign and
// digits stand in it and the value lies within the 32-bit range.
bool parseWholeInteger(std::string_view field, std::int32_t& value);

}  // namespace velmora
