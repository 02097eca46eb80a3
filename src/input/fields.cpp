/*
 * Splits text lines into fields or columns and reads a field as a number. The pieces are views
 * into the caller's line, so they hold only while its characters do. Blank-separated splitting
 * rests on repeated calls that share one position.
 */
#include "input/fields.h"

#include <charconv>

namespace velmora {

bool isBlankLine(std::string_view line) {
    for (char c : line)
        if (!isFieldBlank(c)) return false;
    return true;
}

// An empty result can only mean the end of the line, since leading blanks are skipped first;
// splitFields stops on it.
std::string_view nextField(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && isFieldBlank(line[pos])) ++pos;
    const std::size_t begin = pos;
    while (pos < line.size() && !isFieldBlank(line[pos])) ++pos;
    return line.substr(begin, pos - begin);
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t pos = 0;
    for (std::string_view field = nextField(line, pos); !field.empty(); field = nextField(line, pos))
        fields.push_back(field);
}

void splitColumns(std::string_view line, char separator, std::vector<std::string_view>& columns) {
    columns.clear();
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = line.find(separator, begin);
        // Empty columns are kept: "a,,b" split at ',' gives "a", "" and "b", and "a," gives "a"
        // and "".
        columns.push_back(line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) return;
        begin = end + 1;
    }
}

bool parseWholeReal(std::string_view field, double& value) {
    if (field.empty()) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Requiring end to reach the field's end rejects "1.5x", although value has by then been set
    // to 1.5.
    return error == std::errc() && end == field.data() + field.size();
}

}  // namespace velmora
