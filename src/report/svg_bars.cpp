/*
 * Draws bar charts as SVG text appended to the caller's string: a general histogram and a chart of
 * paired before and after bars. Both find the largest count first, open the svg element at a width
 * computed from the number of bars, draw the count axis, and then scale the bars by the axis top
 * that appendCountAxis returns. The margins and plot height are shared constants, so axis, bars
 * and labels agree on where zero lies. SVG paints in document order, so the order of the append
 * calls also decides what covers what.
 */
#include "report/svg_bars.h"

#include <algorithm>

#include "report/markup_text.h"

namespace velmora {

namespace {

// Zero lies at y = top + plotHeight = 176 and the axis top at y = 16. With the bottom margin both
// charts are 220 high, whatever their counts.
constexpr double plotHeight = 160;
constexpr double left = 56;   // room for the count axis
constexpr double top = 16;    // room for counts above the bars
constexpr double bottom = 44; // room for labels and the axis title

// A round step of at most about four ticks up to maximum.
std::int64_t tickStep(std::int64_t maximum) {
    // Candidates rise as 1, 2, 5, 10, 20, 50 and so on, so the first whose fourfold reaches
    // maximum is the smallest that does. For 37, step 5 reaches only 20, while 10 reaches 40 and
    // is returned.
    std::int64_t step = 1;
    for (;;) {
        for (const std::int64_t factor : {1, 2, 5})
            if (step * factor * 4 >= maximum) return step * factor;
        step *= 10;
    }
}


// The count axis from 0 to the top tick at or above maximum; returns that top.
std::int64_t appendCountAxis(std::string& out, std::int64_t maximum, double plotRight, const std::string& label) {
    const std::int64_t step = tickStep(std::max<std::int64_t>(maximum, 1));
    // Rounds up to a whole number of steps: 41 has step 20 and so top 60. A maximum of 0 is taken
    // as 1, which gives an axis from 0 to 1 and keeps the divisor above zero here and in the
    // callers.
    const std::int64_t axisTop = (std::max<std::int64_t>(maximum, 1) + step - 1) / step * step;
    for (std::int64_t tick = 0; tick <= axisTop; tick += step) {
        // SVG's y grows downwards, so the tick's share of the plot is subtracted from the zero
        // line: tick 10 of 40 lies at 176 - 40 = 136.
        const double y = top + plotHeight - plotHeight * static_cast<double>(tick) / static_cast<double>(axisTop);
        out += "<line class=\"grid\" x1=\"";
        appendCoordinate(out, left);
        out += "\" x2=\"";
        appendCoordinate(out, plotRight);
        out += "\" y1=\"";
        appendCoordinate(out, y);
        out += "\" y2=\"";
        appendCoordinate(out, y);
        out += "\"/>";
        std::string text;
        appendInteger(text, tick);
        appendSvgText(out, left - 4, y + 3, "end", text, "tick");
    }
    // The translation comes first in the list, so the text turns about its own anchor at half the
    // plot's height, not about the corner of the drawing.
    out += "<text class=\"axis-title\" transform=\"translate(12 ";
    appendCoordinate(out, top + plotHeight / 2);
    out += ") rotate(-90)\" text-anchor=\"middle\">";
    appendHtmlText(out, label);
    out += "</text>";
    return axisTop;
}

// Leaves the element open: the caller must append the closing tag after its content. The viewBox
// repeats width and height, so one drawing unit is one pixel at the stated size.
void appendSvgOpen(std::string& out, const std::string& id, const std::string& caption, double width, double height) {
    out += "<svg id=\"";
    appendHtmlText(out, id);
    out += "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"";
    appendHtmlText(out, caption);
    out += "\" width=\"";
    appendCoordinate(out, width);
    out += "\" height=\"";
    appendCoordinate(out, height);
    out += "\" viewBox=\"0 0 ";
    appendCoordinate(out, width);
    out += ' ';
    appendCoordinate(out, height);
    out += "\">";
}

// Takes height in pixels, already scaled by the caller, and count only for the data-count
// attribute. cssClass is written as it stands, so it must be text that can sit inside a quoted
// attribute.
void appendBar(std::string& out, double x, double width, double height, std::int64_t count, const char* cssClass,
               const std::string& title) {
    out += "<rect class=\"";
    out += cssClass;
    out += "\" data-count=\"";
    appendInteger(out, count);
    out += "\" x=\"";
    appendCoordinate(out, x);
    out += "\" y=\"";
    appendCoordinate(out, top + plotHeight - height);
    out += "\" width=\"";
    appendCoordinate(out, width);
    out += "\" height=\"";
    appendCoordinate(out, height);
    out += '"';
    if (title.empty()) {
        out += "/>";
        return;
    }
    out += "><title>";
    appendHtmlText(out, title);
    out += "</title></rect>";
}

}  // namespace

void appendBarChart(std::string& out, const BarChartSpec& spec, const std::vector<BarSpec>& bars) {
    // Starting from 0 means an empty list, or one with only negative counts, still yields a
    // drawable axis.
    std::int64_t maximum = 0;
    for (const BarSpec& bar : bars) maximum = std::max(maximum, bar.count);
    // One gap before each bar and one after the last: 3 bars of 12 with gap 2 take 3 * 14 + 2 =
    // 44, making the drawing 56 + 44 + 8 = 108 wide.
    const double plotWidth = static_cast<double>(bars.size()) * (spec.barWidth + spec.gap) + spec.gap;
    const double width = left + plotWidth + 8;
    appendSvgOpen(out, spec.id, spec.caption, width, top + plotHeight + bottom);
    // Must precede the bars: they need the returned top as their scale, and the grid lines have to
    // be painted beneath them.
    const std::int64_t axisTop = appendCountAxis(out, maximum, left + plotWidth, spec.yLabel);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const BarSpec& bar = bars[i];
        const double x = left + spec.gap + static_cast<double>(i) * (spec.barWidth + spec.gap);
        // A count of 30 under a top of 40 is 120 pixels high. A negative count gets height 0, as a
        // rect may not have a negative one, while data-count still shows the number given.
        const double height = plotHeight * static_cast<double>(std::max<std::int64_t>(bar.count, 0)) /
                              static_cast<double>(axisTop);
        appendBar(out, x, spec.barWidth, height, bar.count, bar.emphasized ? "bar end" : "bar", bar.title);
        if (spec.countsAbove) {
            // A bar that reaches the axis top ends at y = 16, so its count sits at 13, within the
            // top margin.
            std::string text;
            appendInteger(text, bar.count);
            appendSvgText(out, x + spec.barWidth / 2, top + plotHeight - height - 3, "middle", text, "count");
        }
        if (!bar.label.empty())
            appendSvgText(out, x + spec.barWidth / 2, top + plotHeight + 13, "middle", bar.label, "tick");
    }
    // The base line is written after the bars, so it is painted over their feet.
    out += "<line class=\"axis\" x1=\"";
    appendCoordinate(out, left);
    out += "\" x2=\"";
    appendCoordinate(out, left + plotWidth);
    out += "\" y1=\"";
    appendCoordinate(out, top + plotHeight);
    out += "\" y2=\"";
    appendCoordinate(out, top + plotHeight);
    out += "\"/>";
    appendSvgText(out, left + plotWidth / 2, top + plotHeight + 34, "middle", spec.xLabel, "axis-title");
    out += "</svg>";
}

void appendCodonUsageChart(std::string& out, const std::string& id, const std::vector<CodonUsageBar>& codons) {
    constexpr double barWidth = 28;
    constexpr double groupGap = 24;
    std::int64_t maximum = 0;
    for (const CodonUsageBar& codon : codons) maximum = std::max({maximum, codon.before, codon.after});
    // A codon takes two bars and a gap, 80 pixels: three codons need 3 * 80 + 24 = 264, and the
    // drawing is 56 + 264 + 110 = 430 wide.
    const double plotWidth = static_cast<double>(codons.size()) * (2 * barWidth + groupGap) + groupGap;
    const double width = left + plotWidth + 110;  // legend to the right
    appendSvgOpen(out, id, "Start codon usage before and after correction", width, top + plotHeight + bottom);
    const std::int64_t axisTop = appendCountAxis(out, maximum, left + plotWidth, "genes");
    for (std::size_t i = 0; i < codons.size(); ++i) {
        const double x = left + groupGap + static_cast<double>(i) * (2 * barWidth + groupGap);
        // The order matters: index 0 is drawn as the left bar with the before class and title,
        // index 1 as the right one with the after class.
        const std::int64_t counts[2] = {codons[i].before, codons[i].after};
        for (int k = 0; k < 2; ++k) {
            const double height =
                plotHeight * static_cast<double>(std::max<std::int64_t>(counts[k], 0)) / static_cast<double>(axisTop);
            const double bx = x + k * barWidth;
            // One pixel is left free on both sides of the bar's slot, so the two bars of a pair
            // stand 2 pixels apart while their texts stay centred on the slots.
            appendBar(out, bx + 1, barWidth - 2, height, counts[k], k == 0 ? "bar before" : "bar after",
                      codons[i].codon + (k == 0 ? " before: " : " after: ") + std::to_string(counts[k]));
            appendSvgText(out, bx + barWidth / 2, top + plotHeight - height - 3, "middle", std::to_string(counts[k]),
                          "count");
        }
        // The codon is centred where its two bars meet; the words below it are centred under the
        // single bars, at 14 and 42 pixels from the group's left edge.
        appendSvgText(out, x + barWidth, top + plotHeight + 14, "middle", codons[i].codon, "codon");
        appendSvgText(out, x + barWidth / 2, top + plotHeight + 27, "middle", "before", "tick");
        appendSvgText(out, x + 1.5 * barWidth, top + plotHeight + 27, "middle", "after", "tick");
    }
    // The legend starts 12 pixels into the 110 reserved at the right, and its texts 20 further on,
    // which leaves them 78. Longer wording needs a larger reserve in width.
    const double legend = left + plotWidth + 12;
    out += "<rect class=\"before\" x=\"";
    appendCoordinate(out, legend);
    out += "\" y=\"20\" width=\"14\" height=\"14\"/><rect class=\"after\" x=\"";
    appendCoordinate(out, legend);
    out += "\" y=\"42\" width=\"14\" height=\"14\"/>";
    appendSvgText(out, legend + 20, 31, "start", "before (input)", "tick");
    appendSvgText(out, legend + 20, 53, "start", "after (corrected)", "tick");
    out += "</svg>";
}

}  // namespace velmora
