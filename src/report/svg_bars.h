#pragma once
// Bar charts as inline SVG: the run report's histograms and its start-codon
// usage. Every bar is a <rect class="bar" data-count="N">, labelled in text so
// the chart reads without colour.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct BarSpec {
    std::int64_t count = 0;
    std::string label;  // under the bar; empty for none
    std::string title;  // the tooltip, e.g. "0.90-0.95: 812 genes"
    bool emphasized = false;  // drawn dark, e.g. the end bins of a clipped range
};

struct BarChartSpec {
    std::string id;       // the <svg> element's id
    std::string caption;  // its aria-label
    std::string xLabel;   // axis titles
    std::string yLabel;
    double barWidth = 12;
    double gap = 2;
    bool countsAbove = false;  // write each bar's count above it
};

void appendBarChart(std::string& out, const BarChartSpec& spec, const std::vector<BarSpec>& bars);

// Start-codon usage: per codon a "before" and an "after" bar, each with its count.
struct CodonUsageBar {
    std::string codon;
    std::int64_t before = 0;
    std::int64_t after = 0;
};
void appendCodonUsageChart(std::string& out, const std::string& id, const std::vector<CodonUsageBar>& codons);

}  // namespace velmora
