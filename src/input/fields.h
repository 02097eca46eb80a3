#pragma once
// The one field rule of the text inputs: fields are runs of characters
// other than blanks (space, tab, vertical tab, form feed, carriage return);
// a line feed has ended the line before a line gets here. Columns of
// tab-separated formats (GFF3) are split on the tab alone.

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora {

inline bool isFieldBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// True when line holds no field.
bool isBlankLine(std::string_view line);

// The next field of line at or after pos, pos moved past it; empty when no
// field is left.
std::string_view nextField(std::string_view line, std::size_t& pos);

// Every field of line, in order (fields cleared first).
void splitFields(std::string_view line, std::vector<std::string_view>& fields);

// The columns of line between separators, empty ones included: a line
// without a separator is one column (columns cleared first).
void splitColumns(std::string_view line, char separator, std::vector<std::string_view>& columns);

// The whole field as a real number (as std::from_chars reads one); false for
// anything else.
bool parseWholeReal(std::string_view field, double& value);

}  // namespace velmora
