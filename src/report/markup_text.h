#pragma once
// Text and numbers as the report files write them: JSON strings, HTML text,
// and reals in a fixed notation, so that every report is byte-stable.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A JSON string literal, quotes included. Control characters are escaped and
// bytes that are not valid UTF-8 (a path may hold any bytes) become U+FFFD, so
// the result is always valid JSON.
void appendJsonString(std::string& out, std::string_view text);

// A real in the notation of the output files (6 significant digits, %g);
// null for a value that is not finite, as JSON has no such number.
void appendJsonReal(std::string& out, double value);

void appendInteger(std::string& out, std::int64_t value);
// With a "+" before a positive value, as positions and shifts are shown.
void appendSignedInteger(std::string& out, std::int64_t value);

// Text for HTML element content and attribute values: & < > " ' escaped,
// invalid UTF-8 as U+FFFD.
void appendHtmlText(std::string& out, std::string_view text);

// A coordinate of a drawing: fixed with at most two decimals, trailing zeros dropped.
void appendCoordinate(std::string& out, double value);
// The same with at most decimals (0..9) decimals.
void appendFixed(std::string& out, double value, int decimals);

// An SVG <text> element at (x, y) with its anchor (start, middle, end) and class.
void appendSvgText(std::string& out, double x, double y, const char* anchor, std::string_view text,
                   const char* cssClass);

}  // namespace velmora
