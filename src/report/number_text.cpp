/*
 * Formats a double with six significant digits, dropping the conversion's error code.
 */
#include "report/number_text.h"

namespace velmora {

char* writeRealSlowly(char* out, double value) {
    return std::to_chars(out, out + maxNumberLength, value, std::chars_format::general, 6).ptr;
}

}  // namespace velmora
