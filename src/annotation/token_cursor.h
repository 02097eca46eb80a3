#pragma once
// Reads the fields of a text source (the field rule of input/fields.h) the
// way the annotation formats are laid out: items may cross line ends, and the
// rest of a line can be dropped after the last item a row needs.

#include <cstdint>
#include <string>

#include "input/fields.h"
#include "input/text_source.h"

namespace velmora {

struct TokenCursor {
    explicit TokenCursor(TextSource& from) : source(from) {}

    TextSource& source;
    std::string line;
    std::size_t pos = 0;
    bool lineLoaded = false;

    // Moves to the next item, crossing line ends; false when none is left.
    bool skipSpace();
    // The next run of non-blank characters; false (and empty) when none is left.
    bool readToken(std::string& token);
    // An optional sign and digits, stopping at the first other character, as a
    // stream reads an int (saturating at the 32-bit limits); false when the next
    // item does not start with a number.
    bool readInteger(std::int32_t& value);
    // Drops what is left of the current line.
    void skipRestOfLine();
};

inline bool isItemSpace(char c) { return isFieldBlank(c); }

}  // namespace velmora
