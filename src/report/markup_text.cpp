/*
 * Appends report fragments to a string the caller owns: escaped JSON and HTML text, numbers and
 * SVG labels. Both escapers walk their input byte by byte and pass bytes from 0x80 up to one
 * shared UTF-8 check, so the two formats replace the same broken bytes. Coordinates go through the
 * fixed-notation routine, and an SVG label joins that routine with the HTML escaper. No state is
 * kept between calls.
 */
#include "report/markup_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/output_file.h"

namespace velmora {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
    // numbers and miss the ranges below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned lowest = 0;  // smallest second byte, against overlong forms and surrogates
    unsigned highest = 0xBF;
    // The lead byte fixes the length and the range of the second byte. After E0 the second byte
    // starts at A0, since E0 80 80 would be a three-byte spelling of U+0000; after ED it ends at
    // 9F, which keeps out D800 to DFFF. Leads 80 to C1 and F5 to FF reach the final else.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, lowest = 0x80;
    else if (lead == 0xE0) length = 3, lowest = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3, lowest = 0x80;
    else if (lead == 0xED) length = 3, lowest = 0x80, highest = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF) length = 3, lowest = 0x80;
    else if (lead == 0xF0) length = 4, lowest = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4, lowest = 0x80;
    else if (lead == 0xF4) length = 4, lowest = 0x80, highest = 0x8F;
    else return 0;
    // Has to come before the reads below: a sequence cut off by the end of the text would
    // otherwise be read past its end.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < lowest || byte(i + 1) > highest) return 0;
    // Only the second byte has a special range; the third and fourth may be any continuation byte.
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Copies the UTF-8 sequence at text[i] (a byte of 0x80 or more), or U+FFFD
// for a byte that starts none; hands back the bytes it consumed.
std::size_t appendUtf8Sequence(std::string& out, std::string_view text, std::size_t i) {
    const std::size_t length = utf8SequenceLength(text, i);
    // One byte is consumed, not the length the lead promised, so the bytes after it are examined
    // afresh: E2 41 gives U+FFFD and then "A".
    if (length == 0) {
        out += replacementCharacter;
        return 1;
    }
    out.append(text, i, length);
    return length;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += appendUtf8Sequence(out, text, i);
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void appendJsonReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    appendReal(out, value);
}

void appendInteger(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and its error code is not looked at.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendSignedInteger(std::string& out, std::int64_t value) {
    // Zero gets no sign, and a negative value brings its own minus.
    if (value > 0) out += '+';
    appendInteger(out, value);
}

void appendHtmlText(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += appendUtf8Sequence(out, text, i);
            continue;
        }
        // Both kinds of quote are escaped, so the text fits an attribute whichever quote encloses
        // it.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters are not allowed in HTML text; a blank keeps the layout.
                out += (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F ? ' ' : static_cast<char>(c);
        }
        ++i;
    }
}

void appendCoordinate(std::string& out, double value) { appendFixed(out, value, 2); }

void appendFixed(std::string& out, double value, int decimals) {
    // Together with the limit on the value this bounds the text: a sign, 13 whole digits, the
    // point and 9 decimals make 24 characters, well within the buffer.
    decimals = std::clamp(decimals, 0, 9);
    // Far beyond any drawing; keeps the fixed notation short.
    if (!std::isfinite(value) || std::fabs(value) > 1e12) value = 0;
    const double scale = std::pow(10.0, decimals);
    // Rounds halves away from zero before printing: 0.125 with two decimals becomes 12.5, then 13,
    // then 0.13, where printing the exact value directly would give 0.12.
    const double rounded = std::round(value * scale) / scale;
    char buffer[48];
    // A small negative such as -0.001 rounds to minus zero, which would print with its sign; the
    // comparison turns it into plain zero.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                                std::chars_format::fixed, decimals);
    const char* end = result.ptr;
    // 12.50 -> 12.5, 12.00 -> 12
    if (decimals > 0) {
        while (end > buffer && end[-1] == '0') --end;
        // The loop above halts at the point, so 100.00 ends as 100. Without decimals there is no
        // point to halt at and 100 would shrink to 1, hence the condition around this block.
        if (end > buffer && end[-1] == '.') --end;
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// Only the text is escaped. The anchor and the class go into the attributes as given, so callers
// must pass values without quotes or markup.
void appendSvgText(std::string& out, double x, double y, const char* anchor, std::string_view text,
                   const char* cssClass) {
    out += "<text class=\"";
    out += cssClass;
    out += "\" x=\"";
    appendCoordinate(out, x);
    out += "\" y=\"";
    appendCoordinate(out, y);
    out += "\" text-anchor=\"";
    out += anchor;
    out += "\">";
    appendHtmlText(out, text);
    out += "</text>";
}

}  // namespace velmora
