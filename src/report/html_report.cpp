/*
 * Builds the run report as a single HTML page with its styles and SVG charts inline.
 * formatHtmlReport appends the sections to one string in page order, and each section helper
 * closes the elements it opens, so sections can be moved or left out on their own. Settings,
 * counts and convergence come from the run summary; the models, histograms and gene tables come
 * from the correction result. Paths, names and gene IDs pass through appendHtmlText, while numbers
 * and fixed captions are appended directly.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "annotation/gff3_reader.h"
#include "report/markup_text.h"
#include "report/output_file.h"
#include "report/report_figures.h"
#include "report/summary_json.h"
#include "report/svg_bars.h"
#include "report/svg_logo.h"

namespace velmora {

namespace {

// Print on paper: black on white, no shading behind text, figures not split.
constexpr const char* styleSheet = R"(<style>
body{font-family:system-ui,-apple-system,"Segoe UI",Helvetica,Arial,sans-serif;margin:1.5em auto;max-width:70em;padding:0 1em;color:#111;background:#fff;line-height:1.4}
h1{font-size:1.5em;margin-bottom:.2em}h2{font-size:1.2em;border-bottom:1px solid #999;margin-top:1.6em}
table{border-collapse:collapse;margin:.5em 0;font-size:.9em}th,td{border:1px solid #bbb;padding:.2em .5em;text-align:left}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}td{white-space:nowrap}#run th{white-space:nowrap}#run td{white-space:normal;overflow-wrap:anywhere}caption{text-align:left;font-weight:600;padding:.2em 0;white-space:nowrap}
.counts td{font-size:1.1em}.note{color:#444;font-size:.9em}figure{margin:.8em 0;break-inside:avoid}figcaption{font-size:.9em;color:#333}
svg{max-width:100%;height:auto;overflow:visible}svg text{font-family:inherit}
.tick,.position{font-size:9px;fill:#222}.position{font-size:9px}.count{font-size:8px;fill:#222}.codon{font-size:11px;font-weight:600}
.axis-title{font-size:10px;fill:#222}.grid{stroke:#ddd;stroke-width:1}.axis{stroke:#222;stroke-width:1}
.bar{fill:#4a6fa5;stroke:#1d3557;stroke-width:.5}.bar.end{fill:#1d3557}.bar.before,.before{fill:#fff;stroke:#222;stroke-width:1.2}
.bar.after,.after{fill:#555;stroke:#222;stroke-width:1}.start-codon{fill:#f1f1f1;stroke:#888;stroke-dasharray:3 2}
.base-A{fill:#2a9d4a}.base-C{fill:#1f5fbf}.base-G{fill:#e69500}.base-T{fill:#d62828}
.stage{fill:none;stroke:#222;stroke-width:1.5}
.logos{display:flex;flex-wrap:wrap;gap:1em}.glyphs{position:absolute}
@media print{body{margin:0;max-width:none;font-size:10pt}h2{break-after:avoid}section{break-inside:auto}table{break-inside:auto}tr{break-inside:avoid}a{color:inherit;text-decoration:none}}
</style>)";

std::string integerText(std::int64_t value) {
    std::string text;
    appendInteger(text, value);
    return text;
}

// A value that appendJsonReal writes as null, which is no number to a reader, shows as n/a on the
// page.
std::string realText(double value) {
    std::string text;
    appendJsonReal(text, value);
    return text == "null" ? "n/a" : text;
}

// Escapes both cells, so callers pass plain text; markup given here would show up as text.
void appendRow(std::string& out, const std::string& header, const std::string& value) {
    out += "<tr><th>";
    appendHtmlText(out, header);
    out += "</th><td>";
    appendHtmlText(out, value);
    out += "</td></tr>";
}

// A set iterates in ascending order, so codons are listed by code, with a space between them. An
// empty set reads "none" rather than leaving the cell blank.
std::string codonListText(const std::set<std::int32_t>& codons) {
    std::string text;
    for (const std::int32_t code : codons) {
        if (!text.empty()) text += ' ';
        text += codonText(code);
    }
    return text.empty() ? "none" : text;
}

void appendRunSection(std::string& out, const RunSummary& summary) {
    out += "<section id=\"run\"><h2>Run</h2><table>";
    appendRow(out, "Genome", summary.genomePath);
    appendRow(out, "Annotation", summary.annotationPath.empty() ? "(in the genome file)" : summary.annotationPath);
    appendRow(out, "Annotation format", summary.settings.inputFormat.empty() ? "n/a" : summary.settings.inputFormat);
    appendRow(out, "Velmora version", summary.version);
    // Written by hand because the value sits in a span with its own id, and appendRow would escape
    // that tag.
    out += "<tr><th>Run time</th><td><span id=\"summary-run_time_seconds\">";
    appendJsonReal(out, summary.runTimeSeconds);
    out += "</span> s</td></tr>";
    const RunSettings& s = summary.settings;
    appendRow(out, "Start codons", codonListText(s.startCodons));
    appendRow(out, "Stop codons", codonListText(s.stopCodons));
    appendRow(out, "Translation table", integerText(summary.translationTable));
    appendRow(out, "Windows", integerText(s.upstreamLength) + " bases upstream, " + integerText(s.downstreamLength) +
                                  " downstream of the start codon");
    appendRow(out, "Highest Markov order", integerText(s.maxOrder));
    appendRow(out, "Extended choice", s.extendedScoring ? "on" : "off (plain)");
    appendRow(out, "Input trust", summary.inputTrust ? "on" : "off");
    // The row is left out when no output names were recorded.
    if (!summary.outputs.empty()) {
        std::string outputs;
        for (const std::string& name : summary.outputs) outputs += (outputs.empty() ? "" : ", ") + name;
        appendRow(out, "Outputs", outputs);
    }
    out += "</table></section>";
}

void appendSummarySection(std::string& out, const RunSummary& summary) {
    // Paired with summaryCountKeys by position alone. A key added, removed or moved there needs
    // the same change here, or rows get the wrong description and k can run past the end.
    static constexpr const char* descriptions[] = {
        "input genes",
        "scored by the models",
        "passed through unchanged",
        "start kept",
        "start moved upstream",
        "start moved downstream",
        "mean true posterior of the chosen starts (scored genes)",
    };
    out += "<section id=\"summary\"><h2>Summary</h2><table class=\"counts\"><thead><tr><th>figure</th>"
           "<th class=\"n\">value</th><th>key in the summary file</th></tr></thead><tbody>";
    std::size_t k = 0;
    for (const char* key : summaryCountKeys) {
        out += "<tr><th>";
        out += descriptions[k++];
        // The cell id is "summary-" plus the key, the same pattern as the run time in the section
        // above, so a value can be found in the page by its summary key.
        out += "</th><td class=\"n\" id=\"summary-";
        out += key;
        out += "\">";
        out += summaryValueText(summary, key);
        out += "</td><td><code>";
        out += key;
        out += "</code></td></tr>";
    }
    out += "</tbody></table>";
    // Without passed genes the table is dropped, caption included.
    if (!summary.passedByReason.empty()) {
        out += "<table><caption>Passed genes by reason</caption><tbody>";
        for (const auto& [reason, count] : summary.passedByReason) {
            out += "<tr><th>";
            appendHtmlText(out, reason);
            out += "</th><td class=\"n\">";
            appendInteger(out, count);
            out += "</td></tr>";
        }
        out += "</tbody></table>";
    }
    out += "</section>";
}

// Draws one line per cascade stage: pass number across, unchanged fraction upwards. A first walk
// over the stages finds the longest one and the lowest finite fraction; these fix the two scales
// that the grid, the tick labels and the stage lines share through xOf and yOf.
void appendConvergenceChart(std::string& out, const std::vector<StageSummary>& stages) {
    // Starts at 1 so that the axis has at least one tick and passes - 1 cannot wrap.
    std::size_t passes = 1;
    double lowest = 1;
    for (const StageSummary& stage : stages) {
        passes = std::max(passes, stage.unchangedFractions.size());
        for (const double f : stage.unchangedFractions)
            if (std::isfinite(f)) lowest = std::min(lowest, f);
    }
    // From a round share below the lowest fraction up to 1, so the last passes' small changes show.
    const double lowestShown = std::max(0.0, std::floor(std::clamp(lowest, 0.0, 1.0) * 10 - 0.001) / 10);
    // A lowest fraction of 0.83 puts the bottom of the axis at 0.8. The small 0.001 pushes a
    // fraction that is already round down a step, so 0.8 gives 0.7 and 1 gives 0.9. The bottom
    // therefore stays below 1, and yOf never divides by zero.
    const double left = 48, top = 10, plotWidth = 300, plotHeight = 130;
    // Spreads the passes over the full plot width: four passes land at x = 48, 148, 248 and 348. A
    // single pass is centred, since its spacing would be a division by zero.
    const auto xOf = [&](std::size_t pass) {
        return left + (passes == 1 ? plotWidth / 2 : plotWidth * static_cast<double>(pass) / static_cast<double>(passes - 1));
    };
    // SVG y grows downwards, so a fraction of 1 maps to the top edge at 10 and the lowest shown
    // value to the bottom edge at 140. A fraction that is not finite is drawn on the bottom edge,
    // so no invalid coordinate enters the points list.
    const auto yOf = [&](double f) {
        const double v = std::isfinite(f) ? std::clamp(f, lowestShown, 1.0) : lowestShown;
        return top + plotHeight * (1 - (v - lowestShown) / (1 - lowestShown));
    };
    out += "<svg id=\"convergence\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"Unchanged "
           "fraction per pass and stage\" width=\"420\" height=\"180\" viewBox=\"0 0 420 180\">";
    // Five grid lines split the shown range into quarters; with a bottom of 0.8 they are labelled
    // 0.800, 0.850, 0.900, 0.950 and 1.000.
    for (int t = 0; t <= 4; ++t) {
        const double f = lowestShown + (1 - lowestShown) * t / 4;
        const double y = yOf(f);
        out += "<line class=\"grid\" x1=\"";
        appendCoordinate(out, left);
        out += "\" x2=\"";
        appendCoordinate(out, left + plotWidth);
        out += "\" y1=\"";
        appendCoordinate(out, y);
        out += "\" y2=\"";
        appendCoordinate(out, y);
        out += "\"/><text class=\"tick\" x=\"";
        appendCoordinate(out, left - 4);
        out += "\" y=\"";
        appendCoordinate(out, y + 3);
        out += "\" text-anchor=\"end\">";
        appendFixed(out, f, 3);
        out += "</text>";
    }
    // Ticks count passes from 1, while xOf takes the index from 0.
    for (std::size_t p = 0; p < passes; ++p) {
        out += "<text class=\"tick\" x=\"";
        appendCoordinate(out, xOf(p));
        out += "\" y=\"";
        appendCoordinate(out, top + plotHeight + 13);
        out += "\" text-anchor=\"middle\">";
        appendInteger(out, static_cast<std::int64_t>(p + 1));
        out += "</text>";
    }
    out += "<text class=\"axis-title\" x=\"";
    appendCoordinate(out, left + plotWidth / 2);
    out += "\" y=\"";
    appendCoordinate(out, top + plotHeight + 30);
    out += "\" text-anchor=\"middle\">pass</text>";
    // Told apart by dash pattern and legend, not by colour.
    static constexpr const char* dashes[] = {"", "6 3", "2 2", "8 2 2 2", "1 3"};
    for (std::size_t k = 0; k < stages.size(); ++k) {
        const StageSummary& stage = stages[k];
        // The patterns repeat from the sixth stage on; stages that share one differ by their
        // legend text.
        const char* dash = dashes[k % std::size(dashes)];
        // The first pattern is empty and yields no attribute at all, which draws a solid line.
        const std::string dashAttribute = *dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string();
        // Legend entries stand to the right of the plot, 14 units apart, the first at y = 18. They
        // use the same dash attribute as the stage's line.
        const double legendY = top + 8 + 14 * static_cast<double>(k);
        out += "<line class=\"stage\"" + dashAttribute + " x1=\"";
        appendCoordinate(out, left + plotWidth + 14);
        out += "\" x2=\"";
        appendCoordinate(out, left + plotWidth + 40);
        out += "\" y1=\"";
        appendCoordinate(out, legendY);
        out += "\" y2=\"";
        appendCoordinate(out, legendY);
        out += "\"/><text class=\"tick\" x=\"";
        appendCoordinate(out, left + plotWidth + 44);
        out += "\" y=\"";
        appendCoordinate(out, legendY + 3);
        out += "\">order ";
        appendInteger(out, stage.order);
        out += "</text>";
        // A stage without passes keeps its legend entry but gets no line.
        if (stage.unchangedFractions.empty()) continue;
        out += "<polyline class=\"stage\"" + dashAttribute + " points=\"";
        // Points follow pass order, as the polyline joins them in the order they are written.
        for (std::size_t p = 0; p < stage.unchangedFractions.size(); ++p) {
            if (p) out += ' ';
            appendCoordinate(out, xOf(p));
            out += ',';
            appendCoordinate(out, yOf(stage.unchangedFractions[p]));
        }
        out += "\"/>";
    }
    out += "</svg>";
}

void appendConvergenceSection(std::string& out, const RunSummary& summary) {
    out += "<section id=\"convergence-section\"><h2>Convergence</h2><p class=\"note\">Share of genes whose start a "
           "pass left unchanged, per cascade stage (Markov order); a stage ends when its starts settle.</p>";
    // The longest stage sets the number of pass columns. Unlike in the chart this starts at 0, so
    // a run without stages gets a table with no pass columns.
    std::size_t passes = 0;
    for (const StageSummary& stage : summary.stages) passes = std::max(passes, stage.unchangedFractions.size());
    out += "<table id=\"convergence-table\"><thead><tr><th>order</th><th class=\"n\">passes</th>";
    for (std::size_t p = 0; p < passes; ++p) {
        out += "<th class=\"n\">pass ";
        appendInteger(out, static_cast<std::int64_t>(p + 1));
        out += "</th>";
    }
    out += "</tr></thead><tbody>";
    for (const StageSummary& stage : summary.stages) {
        out += "<tr><th>";
        appendInteger(out, stage.order);
        out += "</th><td class=\"n\">";
        appendInteger(out, static_cast<std::int64_t>(stage.unchangedFractions.size()));
        out += "</td>";
        for (std::size_t p = 0; p < passes; ++p) {
            out += "<td class=\"n\">";
            // A stage that ended early gets empty cells for the remaining passes, which keeps each
            // row as wide as the header. An empty cell thus means that the pass did not run, while
            // n/a means a value that could not be written.
            if (p < stage.unchangedFractions.size()) out += realText(stage.unchangedFractions[p]);
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</tbody></table>";
    // The chart needs at least one stage to have a line or legend entry to show.
    if (!summary.stages.empty()) {
        out += "<figure>";
        appendConvergenceChart(out, summary.stages);
        out += "</figure>";
    }
    out += "</section>";
}

void appendModelsSection(std::string& out, const RunSummary& summary, const ModelParameters& parameters) {
    // Tells the logos how many columns lie before the start codon, so this must be the window
    // length the models were learned with.
    const std::int32_t upstream = summary.settings.upstreamLength;
    out += "<section id=\"models\"><h2>Learned start-site models</h2><p class=\"note\">Per window position the "
           "base probabilities of each model (order 0), letters stacked by probability, each column as high as its "
           "information content in bits. Positions count from the start codon's first base (+1); the start "
           "codon's columns are framed.</p>";
    // Goes out once, ahead of the three logos, rather than once per logo.
    appendLogoGlyphs(out);
    // Holds pointers into parameters, so no model is copied; they are used within this call alone.
    // The ids become part of the page and must differ from each other.
    const struct {
        const SiteModel* model;
        const char* id;
        const char* caption;
    } logos[] = {
        {&parameters.trueModel, "logo-true", "True start sites"},
        {&parameters.upstreamFalseModel, "logo-upstream", "Upstream false starts"},
        {&parameters.downstreamFalseModel, "logo-downstream", "Downstream false starts"},
    };
    out += "<div class=\"logos\">";
    for (const auto& logo : logos) {
        out += "<figure>";
        appendLogoSvg(out, logo.id, logo.caption, siteLogo(*logo.model), upstream);
        out += "<figcaption>";
        out += logo.caption;
        out += "</figcaption></figure>";
    }
    out += "</div></section>";
}

// Each of the two tables is left out when its list is empty. The caller skips the whole section
// when both are, as the heading would otherwise stand over nothing.
void appendExtendedSection(std::string& out, const ExtendedChoiceView& extended) {
    out += "<section id=\"extended\"><h2>Extended choice</h2>";
    if (!extended.rbsKmers.empty()) {
        out += "<table id=\"rbs-kmers\"><caption>Strongest upstream 4-mers (ribosome binding site signal)</caption>"
               "<thead><tr><th>4-mer</th><th class=\"n\">weight</th></tr></thead><tbody>";
        for (const auto& [kmer, weight] : extended.rbsKmers) {
            out += "<tr><td><code>";
            appendHtmlText(out, kmer);
            out += "</code></td><td class=\"n\">" + realText(weight) + "</td></tr>";
        }
        out += "</tbody></table>";
    }
    if (!extended.termWeights.empty()) {
        out += "<table id=\"term-weights\"><caption>Weights of the terms</caption><thead><tr><th>term</th>"
               "<th class=\"n\">weight</th></tr></thead><tbody>";
        for (const auto& [term, weight] : extended.termWeights) {
            out += "<tr><td>";
            appendHtmlText(out, term);
            out += "</td><td class=\"n\">" + realText(weight) + "</td></tr>";
        }
        out += "</tbody></table>";
    }
    out += "</section>";
}

// Turns the histogram of true posteriors into bars, one per bin in rising order. The bin edges are
// worked out again here from the index, so the width of 0.05 has to match the one
// posteriorHistogram uses.
void appendPosteriorSection(std::string& out, const CorrectionResult& result) {
    const auto bins = posteriorHistogram(result);
    std::vector<BarSpec> bars;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        BarSpec bar;
        bar.count = bins[i];
        std::string low, high;
        // Bin 7 runs from 0.35 to 0.40.
        appendFixed(low, 0.05 * static_cast<double>(i), 2);
        appendFixed(high, 0.05 * static_cast<double>(i + 1), 2);
        // Just every fourth bin gets an axis label, to leave room for the text; the title gives
        // the range and count for each bin.
        if (i % 4 == 0) bar.label = low + "–" + high;
        bar.title = low + "-" + high + ": " + integerText(bins[i]) + " genes";
        bars.push_back(bar);
    }
    BarChartSpec spec;
    spec.id = "posterior-histogram";
    spec.caption = "True posterior of the chosen starts";
    spec.xLabel = "true posterior of the chosen start (bins of 0.05)";
    spec.yLabel = "genes";
    spec.barWidth = 22;
    spec.countsAbove = true;
    out += "<section id=\"posteriors\"><h2>How sure the model is</h2><figure>";
    appendBarChart(out, spec, bars);
    out += "<figcaption>Scored genes by the true posterior of the start the run chose.</figcaption></figure></section>";
}

// Lays the bars out from left to right as one end bin for large downstream moves, one bar per
// shift from -maxShownShift to +maxShownShift, and one end bin for large upstream moves. Bar order
// is axis order, so the three steps that add bars must stay in this sequence.
void appendShiftSection(std::string& out, const CorrectionResult& result) {
    const ShiftHistogram histogram = shiftHistogram(result);
    std::vector<BarSpec> bars;
    const std::string beyond = integerText(maxShownShift);
    // The fields are filled by position: count, label, title, and the flag that marks an end bin.
    bars.push_back({histogram.belowRange, "<-" + beyond, "more than " + beyond + " codons downstream: " +
                                                            integerText(histogram.belowRange) + " genes", true});
    for (std::int32_t s = -maxShownShift; s <= maxShownShift; ++s) {
        BarSpec bar;
        // Shifts can be negative, so the index is offset: -maxShownShift reads slot 0 and a shift
        // of 0 reads slot maxShownShift. counts needs 2 * maxShownShift + 1 slots.
        bar.count = histogram.counts[static_cast<std::size_t>(s + maxShownShift)];
        std::string shift;
        appendSignedInteger(shift, s);
        if (s % 10 == 0 && s != -maxShownShift && s != maxShownShift) bar.label = shift;  // the end bins name ±50
        bar.title = shift + " codons: " + integerText(bar.count) + " genes";
        bars.push_back(bar);
    }
    bars.push_back({histogram.aboveRange, ">+" + beyond, "more than " + beyond + " codons upstream: " +
                                                             integerText(histogram.aboveRange) + " genes", true});
    BarChartSpec spec;
    spec.id = "shift-histogram";
    spec.caption = "Start shifts in codons, upstream positive";
    spec.xLabel = "shift in codons (positive: moved upstream; end bins: beyond ±" + beyond + ")";
    spec.yLabel = "genes";
    spec.barWidth = 6;
    spec.gap = 1;
    out += "<section id=\"shifts\"><h2>Start shifts</h2><figure>";
    appendBarChart(out, spec, bars);
    out += "<figcaption>Moved genes by shift against the annotation, in codons; kept genes are not counted. The "
           "dark end bins gather the shifts beyond ±" +
           beyond + " codons.</figcaption></figure></section>";
}

// The codons listed before the run decide which bars appear. The list after the run is matched by
// index, not by code, so both must hold the same codons in the same order or counts land under the
// wrong codon.
void appendCodonSection(std::string& out, const RunSummary& summary) {
    std::vector<CodonUsageBar> codons;
    for (std::size_t i = 0; i < summary.startCodonsBefore.size(); ++i) {
        CodonUsageBar bar;
        bar.codon = codonText(summary.startCodonsBefore[i].code);
        bar.before = summary.startCodonsBefore[i].genes;
        // A shorter second list leaves the remaining bars at their default count instead of
        // reading past its end.
        if (i < summary.startCodonsAfter.size()) bar.after = summary.startCodonsAfter[i].genes;
        codons.push_back(bar);
    }
    out += "<section id=\"codons\"><h2>Start codon usage</h2><figure>";
    appendCodonUsageChart(out, "codon-usage", codons);
    out += "<figcaption>Start codons of the genes given to the models, as annotated (before) and as corrected "
           "(after).</figcaption></figure></section>";
}

// Bundles what both gene tables read. It holds references, so the objects behind them must outlive
// it; formatHtmlReport builds it from its own arguments and uses it before returning.
struct GeneTableContext {
    const CorrectionResult& result;
    const BaseComposition& genome;
    const ReportExtras& extras;
};

// Looks up the name by the gene's index in the result, so geneIds must follow that order. A gene
// beyond the list is numbered from 1: index 0 becomes "gene 1".
std::string geneName(const GeneTableContext& context, std::size_t index) {
    if (index < context.extras.geneIds.size()) return context.extras.geneIds[index];
    return "gene " + std::to_string(index + 1);
}

// Prints one row per entry of genes, in the order given, so ranking and row limit are up to the
// caller. The entries are indexes into result.genes and must be in range, as they are not checked
// here.
void appendGeneTable(std::string& out, const GeneTableContext& context, const std::vector<std::size_t>& genes,
                     const char* id, const std::string& caption) {
    out += "<table id=\"";
    out += id;
    out += "\"><caption>";
    appendHtmlText(out, caption);
    out += "</caption><thead><tr><th>gene</th><th>seqid</th><th>strand</th><th class=\"n\">start</th>"
           "<th class=\"n\">end</th><th class=\"n\">initial start</th><th class=\"n\">shift (codons)</th>"
           "<th>start codon</th><th class=\"n\">true</th><th class=\"n\">upstream</th><th class=\"n\">downstream</th>"
           "</tr></thead><tbody>";
    for (const std::size_t i : genes) {
        const GeneResult& gene = context.result.genes[i];
        const GeneRecord& g = gene.corrected;
        out += "<tr><td>";
        appendHtmlText(out, geneName(context, i));
        out += "</td><td>";
        // A record number outside the genome leaves the seqid cell empty rather than indexing past
        // the records.
        if (g.record >= 0 && static_cast<std::size_t>(g.record) < context.genome.records.size())
            appendHtmlText(out, gff3Seqid(context.genome.records[static_cast<std::size_t>(g.record)].id,
                                          static_cast<std::size_t>(g.record)));
        out += "</td><td>";
        out += g.forward ? '+' : '-';
        // GFF-style: start is the left end, whatever the strand.
        out += "</td><td class=\"n\">" + integerText(g.left) + "</td><td class=\"n\">" + integerText(g.right) +
               "</td><td class=\"n\">" + integerText(startCoordinate(gene.initial)) + "</td><td class=\"n\">";
        // Positive means upstream on either strand. On the reverse strand the initial start
        // compares with the end column, not the start column: a gene now at 101..400 that began at
        // 370 has moved (400 - 370) / 3 = 10 codons.
        appendSignedInteger(out, shiftCodons(gene.initial, g));
        out += "</td><td>";
        // Both codons are read from the genome, one at the initial start and one at the corrected
        // start. A single codon in this cell does not mean that the start was kept, since a move
        // can end on the same codon; the shift column tells.
        const std::string before = codonText(startCodonCode(context.genome, gene.initial));
        const std::string after = codonText(startCodonCode(context.genome, g));
        out += before == after ? after : before + " → " + after;
        out += "</td><td class=\"n\">" + realText(g.truePosterior) + "</td><td class=\"n\">" +
               realText(g.upstreamPosterior) + "</td><td class=\"n\">" + realText(g.downstreamPosterior) +
               "</td></tr>";
    }
    // The span of 11 matches the header's columns and has to change with them.
    if (genes.empty()) out += "<tr><td colspan=\"11\">none</td></tr>";
    out += "</tbody></table>";
}

}  // namespace

// Puts the page together in reading order: run facts, counts, convergence, models, the optional
// extended choice, histograms, codon usage and finally the gene tables. The whole page is built in
// memory and returned, and writing it is left to writeHtmlReport.
std::string formatHtmlReport(const RunSummary& summary, const CorrectionResult& result, const BaseComposition& genome,
                             const ReportExtras& extras) {
    std::string out;
    // Room for 256 KiB up front saves repeated regrowth while the sections are appended; a longer
    // page still grows as needed.
    out.reserve(256 * 1024);
    out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           // Nothing from elsewhere: not even a favicon request.
           "<link rel=\"icon\" href=\"data:,\"><title>Velmora report: ";
    appendHtmlText(out, summary.name);
    out += "</title>";
    out += styleSheet;
    out += "</head><body><header><h1>Velmora start correction: ";
    appendHtmlText(out, summary.name);
    out += "</h1><p class=\"note\">Velmora ";
    appendHtmlText(out, summary.version);
    out += ", run time " + realText(summary.runTimeSeconds) + " s.</p></header>\n";
    appendRunSection(out, summary);
    out += '\n';
    appendSummarySection(out, summary);
    out += '\n';
    appendConvergenceSection(out, summary);
    out += '\n';
    appendModelsSection(out, summary, result.parameters);
    out += '\n';
    // The view is optional, so its presence is tested before it is read. A view with both lists
    // empty is treated like a missing one.
    if (extras.extended && (!extras.extended->rbsKmers.empty() || !extras.extended->termWeights.empty())) {
        appendExtendedSection(out, *extras.extended);
        out += '\n';
    }
    appendPosteriorSection(out, result);
    out += '\n';
    appendShiftSection(out, result);
    out += '\n';
    appendCodonSection(out, summary);
    out += '\n';
    // Shared by the two tables below, which differ in the genes picked, the id and the caption. A
    // gene can appear in both, as the picks are made separately.
    const GeneTableContext context{result, genome, extras};
    out += "<section id=\"genes\"><h2>Genes worth a look</h2>";
    appendGeneTable(out, context, leastCertainGenes(result, reportTableRows), "least-certain",
                    "The " + std::to_string(reportTableRows) + " least certain genes (lowest true posterior)");
    appendGeneTable(out, context, largestMoves(result, reportTableRows), "largest-moves",
                    "The " + std::to_string(reportTableRows) + " largest moves");
    out += "<p class=\"note\">Coordinates are GFF-style: 1-based, start ≤ end; the initial start is the annotated "
           "start codon's first base on the gene's strand.</p></section>\n</body></html>\n";
    return out;
}

// Formats the full page before the file is written, and hands the result of the write back to the
// caller.
StageResult writeHtmlReport(const std::string& path, const RunSummary& summary, const CorrectionResult& result,
                            const BaseComposition& genome, const ReportExtras& extras) {
    return writeTextFile(path, formatHtmlReport(summary, result, genome, extras));
}

}  // namespace velmora
