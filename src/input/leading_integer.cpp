/*
 * Reads signed decimal integers from text through one scanner, which works in 64 bits and reports
 * how many characters it used. The prefix parser and the leading-integer reader saturate the
 * result to 32 bits, while the whole-field parser refuses what does not fit.
 */
#include "input/leading_integer.h"

#include <limits>

#include "input/fields.h"

namespace velmora {

namespace {

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();

// The sign and digits at the start of text, the value clamped one beyond the
// 32-bit range on either side so that callers can tell an overflow.
std::size_t scanInteger(std::string_view text, std::int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    std::int64_t magnitude = 0;
    constexpr std::int64_t cap = int32Max + 2;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits past the cap are still consumed but no longer multiplied in, so a long run of
        // digits cannot overflow the 64-bit magnitude.
        if (magnitude < cap) magnitude = magnitude * 10 + (text[i] - '0');
        ++i;
    }
    if (i == firstDigit) {
        value = 0;
        // A lone sign counts as no characters used.
        return 0;
    }
    if (magnitude > cap) magnitude = cap;
    value = negative ? -magnitude : magnitude;
    return i;
}

}  // namespace

std::size_t parseIntegerPrefix(std::string_view text, std::int32_t& value) {
    std::int64_t wide = 0;
    const std::size_t used = scanInteger(text, wide);
    value = static_cast<std::int32_t>(wide > int32Max ? int32Max : wide < int32Min ? int32Min : wide);
    return used;
}

std::int32_t readLeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (isFieldBlank(text[i]) || text[i] == '\n')) ++i;
    std::int32_t value = 0;
    parseIntegerPrefix(text.substr(i), value);
    return value;
}

bool parseWholeInteger(std::string_view field, std::int32_t& value) {
    std::int64_t wide = 0;
    // The empty test is needed because scanning nothing uses 0 characters, which would equal the
    // field's size. On failure value stays untouched.
    if (field.empty() || scanInteger(field, wide) != field.size() || wide > int32Max || wide < int32Min) return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

}  // namespace velmora
