/*
 * Walks a text source item by item: skipSpace loads lines as needed and leaves pos on the next
 * item, which readToken or readInteger then takes from line.
 */
#include "annotation/token_cursor.h"

#include "input/leading_integer.h"

namespace velmora {

bool TokenCursor::skipSpace() {
    for (;;) {
        if (!lineLoaded) {
            if (!source.readLine(line)) return false;
            lineLoaded = true;
            pos = 0;
        }
        while (pos < line.size() && isItemSpace(line[pos])) ++pos;
        if (pos < line.size()) return true;
        lineLoaded = false;
    }
}

bool TokenCursor::readToken(std::string& token) {
    token.clear();
    if (!skipSpace()) return false;
    token = nextField(line, pos);
    return true;
}

bool TokenCursor::readInteger(std::int32_t& value) {
    value = 0;
    if (!skipSpace()) return false;
    const std::size_t used = parseIntegerPrefix(std::string_view(line).substr(pos), value);
    if (used == 0) return false;
    pos += used;
    return true;
}

// The next skipSpace reads a fresh line; pos needs no reset here, since loading sets it to 0.
void TokenCursor::skipRestOfLine() { lineLoaded = false; }

}  // namespace velmora
