/*
 * Draws a sequence logo as SVG text appended to the caller's string. appendLogoGlyphs defines the
 * four letter shapes by id, and the logos written by appendLogoSvg only refer to them, so a page
 * with logos needs the glyphs too. A logo is painted from back to front: start codon shading, bit
 * grid, then a group per column with its tooltip, stacked letters and, at some columns, a position
 * label. The labels come from logoPosition, which numbers columns around the start codon without a
 * zero.
 */
#include "report/svg_logo.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "report/markup_text.h"
#include "report/output_file.h"

namespace velmora {

namespace {

// Tied to the letters' horizontal scale of 0.14 below: a glyph 100 wide becomes 14, with one pixel
// free on either side. Changing this width alone leaves the letters at their old size.
constexpr double columnWidth = 16;
constexpr double bitHeight = 60;  // pixels per bit: 2 bits, 120 pixels
constexpr double left = 44;
// Holds the words above the shaded codon, written at top - 6. The bottom margin holds the position
// labels at 12 below the baseline and the axis title at 32.
constexpr double top = 22;
constexpr double bottom = 40;
// The index in this string is also the index into a column's probabilities, and the character
// completes the glyph's id, so the order must match the data and the letters must match the ids
// defined below.
constexpr const char* letters = "ACGT";


}  // namespace

// The ids are fixed, and ids must be unique within a page, so this belongs in the page once
// however many logos it shows. The svg has zero size and serves only as a store for the use
// elements.
void appendLogoGlyphs(std::string& out) {
    // Each glyph fills the box 0..100 by 0..100; a column scales it to its letter's height.
    out += "<svg class=\"glyphs\" width=\"0\" height=\"0\" aria-hidden=\"true\"><defs>"
           "<path id=\"glyph-A\" class=\"base-A\" fill-rule=\"evenodd\" "
           "d=\"M0 100L38 0H62L100 100H77L68 75H32L23 100ZM39 56H61L50 24Z\"/>"
           "<path id=\"glyph-C\" class=\"base-C\" "
           "d=\"M90 22A50 50 0 1 0 90 78L72 67A29 29 0 1 1 72 33Z\"/>"
           "<path id=\"glyph-G\" class=\"base-G\" "
           "d=\"M90 22A50 50 0 1 0 100 58V48H54V64H78A29 29 0 1 1 72 33Z\"/>"
           "<path id=\"glyph-T\" class=\"base-T\" d=\"M0 0H100V20H64V100H36V20H0Z\"/>"
           "</defs></svg>";
}

std::int32_t logoPosition(std::int32_t column, std::int32_t upstreamLength) {
    // With upstreamLength 20, column 19 gives -1 and column 20 gives 1: the added one skips zero.
    return column < upstreamLength ? column - upstreamLength : column - upstreamLength + 1;
}

void appendLogoSvg(std::string& out, const std::string& id, const std::string& caption,
                   const std::vector<LogoColumn>& columns, std::int32_t upstreamLength) {
    const double plotWidth = static_cast<double>(columns.size()) * columnWidth;
    const double width = left + plotWidth + 8;
    // The y of zero bits, 22 + 120 = 142, from which the letters are stacked upwards; the whole
    // drawing is 182 high.
    const double baseline = top + 2 * bitHeight;
    out += "<svg id=\"";
    appendHtmlText(out, id);
    out += "\" class=\"logo\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"";
    appendHtmlText(out, caption);
    out += "\" width=\"";
    appendCoordinate(out, width);
    out += "\" height=\"";
    appendCoordinate(out, baseline + bottom);
    out += "\" viewBox=\"0 0 ";
    appendCoordinate(out, width);
    out += ' ';
    appendCoordinate(out, baseline + bottom);
    out += "\">";
    // The start codon's columns, shaded and named.
    if (upstreamLength >= 0 && static_cast<std::size_t>(upstreamLength) + 3 <= columns.size()) {
        // With upstreamLength 20 the shading starts at 44 + 320 = 364 and is 48 wide. It is left
        // out when the window does not hold all three columns or the length is negative; the sign
        // is tested before the cast to an unsigned type.
        const double x = left + upstreamLength * columnWidth;
        out += "<rect class=\"start-codon\" x=\"";
        appendCoordinate(out, x);
        out += "\" y=\"";
        appendCoordinate(out, top);
        out += "\" width=\"";
        appendCoordinate(out, 3 * columnWidth);
        out += "\" height=\"";
        appendCoordinate(out, 2 * bitHeight);
        out += "\"/>";
        appendSvgText(out, x + 1.5 * columnWidth, top - 6, "middle", "start codon", "axis-title");
    }
    // Lines at y = 142, 82 and 22 for 0, 1 and 2 bits, written before the letters so that these
    // cover them.
    for (const int bits : {0, 1, 2}) {
        const double y = baseline - bits * bitHeight;
        out += "<line class=\"grid\" x1=\"";
        appendCoordinate(out, left);
        out += "\" x2=\"";
        appendCoordinate(out, left + plotWidth);
        out += "\" y1=\"";
        appendCoordinate(out, y);
        out += "\" y2=\"";
        appendCoordinate(out, y);
        out += "\"/>";
        appendSvgText(out, left - 4, y + 3, "end", std::to_string(bits), "tick");
    }
    out += "<text class=\"axis-title\" transform=\"translate(12 ";
    appendCoordinate(out, top + bitHeight);
    out += ") rotate(-90)\" text-anchor=\"middle\">bits</text>";

    for (std::size_t c = 0; c < columns.size(); ++c) {
        const LogoColumn& column = columns[c];
        const std::int32_t position = logoPosition(static_cast<std::int32_t>(c), upstreamLength);
        const double x = left + static_cast<double>(c) * columnWidth;
        out += "<g class=\"logo-column\" data-position=\"";
        appendInteger(out, position);
        out += "\"><title>";
        std::string title;
        appendSignedInteger(title, position);
        title += ": ";
        // The tooltip lists all four probabilities, also those whose letters are too small to be
        // drawn.
        for (std::size_t b = 0; b < 4; ++b) {
            title += letters[b];
            title += ' ';
            appendReal(title, column.probabilities[b]);
            title += ", ";
        }
        appendReal(title, column.bits);
        title += " bits";
        appendHtmlText(out, title);
        out += "</title>";
        // The likeliest letter on top: draw from the least likely upwards.
        std::array<std::size_t, 4> order{};
        // Sorts letter indices, not the probabilities, so the column stays unchanged. The stable
        // sort keeps letters of equal probability in the order A, C, G, T from the bottom up, so
        // equal input gives equal output.
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return column.probabilities[a] < column.probabilities[b];
        });
        double y = baseline;
        for (const std::size_t b : order) {
            // Probability 0.7 in a column of 1.2 bits gives 0.7 * 1.2 * 60 = 50.4 pixels. If the
            // probabilities sum to 1, the full stack is bits * 60 high.
            const double height = column.probabilities[b] * column.bits * bitHeight;
            if (height < 0.05) continue;  // invisible at any zoom: leave it out, the file stays small
            // Moves up before writing, because a glyph's box has its origin at the top left: y
            // must be the letter's upper edge. It then serves as the lower edge of the next
            // letter.
            y -= height;
            out += "<use href=\"#glyph-";
            out += letters[b];
            out += "\" transform=\"translate(";
            appendCoordinate(out, x + 1);
            out += ' ';
            appendCoordinate(out, y);
            out += ") scale(0.14 ";
            // The glyph is 100 high, so 50.4 pixels become a scale of 0.5040. Four decimals still
            // show the smallest letter drawn, 0.05 pixels, as 0.0005.
            appendFixed(out, height / 100, 4);
            out += ")\"/>";
        }
        // Every fifth position and the two around the start are named; each column's title names its own.
        if (position % 5 == 0 || position == -1 || position == 1) {
            // The remainder test also holds for negative positions: a window starting at -20 is
            // labelled at -20, -15, -10, -5, -1, 1, 5 and so on.
            out += "<text class=\"position\" x=\"";
            appendCoordinate(out, x + columnWidth / 2);
            out += "\" y=\"";
            appendCoordinate(out, baseline + 12);
            out += "\" text-anchor=\"middle\">";
            appendSignedInteger(out, position);
            out += "</text>";
        }
        out += "</g>";
    }
    appendSvgText(out, left + plotWidth / 2, baseline + 32, "middle", "position relative to the start codon", "axis-title");
    out += "</svg>";
}

}  // namespace velmora
