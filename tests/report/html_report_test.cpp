/*
 * Checks the HTML report by searching its text. Several tests build a synthetic run, summarise it
 * with summarizeRun and pass summary, result and genome to formatHtmlReport; one then compares the
 * counts in the page's SVG figures with the summary, so a figure that loses a gene shows up.
 * Others call the logo and number helpers directly. The page is also held to wider limits: escaped
 * text, no fetched resources, bounded size, and complete output when models and genome are empty.
 */
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <regex>

#include "report/markup_text.h"
#include "report/summary_json.h"
#include "report/svg_logo.h"
#include "report/synthetic_run.h"

namespace velmora {
namespace {

std::size_t occurrences(const std::string& text, const std::string& pattern) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count as well.
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) ++n;
    return n;
}

// The markup of the element <svg id="id"> ... </svg>.
std::string svgById(const std::string& page, const std::string& id) {
    // The closing quote in the pattern keeps an id from matching a longer one with the same
    // beginning. An absent figure yields an empty string, in which later searches count zero.
    const std::size_t begin = page.find("<svg id=\"" + id + "\"");
    if (begin == std::string::npos) return {};
    return page.substr(begin, page.find("</svg>", begin) - begin);
}

TEST(HtmlReport, FiguresHoldWhatTheResultSays) {
    const testing::SyntheticRun run = testing::makeSyntheticRun(300, 3, "demo");
    const RunSummary summary = summarizeRun(run.result, run.genome, run.context);
    const std::string page = formatHtmlReport(summary, run.result, run.genome);

    // The 53 columns are 30 before the start codon and 23 from it on, the range the position test
    // below maps to -30..23.
    for (const char* logo : {"logo-true", "logo-upstream", "logo-downstream"})
        EXPECT_EQ(occurrences(svgById(page, logo), "<g class=\"logo-column\""), 53u) << logo;

    const std::string histogram = svgById(page, "posterior-histogram");
    const std::regex bar(R"re(<rect class="bar" data-count="(\d+)")re");
    std::int64_t total = 0, bars = 0;
    for (auto it = std::sregex_iterator(histogram.begin(), histogram.end(), bar); it != std::sregex_iterator(); ++it) {
        total += std::stoll((*it)[1]);
        ++bars;
    }
    // Empty bins are drawn too, so the number of bars is fixed, and their counts must add up to
    // the scored genes: none dropped or counted twice at a bin edge.
    EXPECT_EQ(bars, 20);
    EXPECT_EQ(total, summary.scored);

    // Shifts: one bar per codon -50..50 and two end bins; every moved gene counted once.
    const std::string shifts = svgById(page, "shift-histogram");
    // The optional part of the class lets the two end bins match; the pattern used for the
    // posteriors would miss them and the genes they hold.
    const std::regex anyBar(R"re(<rect class="bar(?: end)?" data-count="(\d+)")re");
    total = bars = 0;
    for (auto it = std::sregex_iterator(shifts.begin(), shifts.end(), anyBar); it != std::sregex_iterator(); ++it) {
        total += std::stoll((*it)[1]);
        ++bars;
    }
    EXPECT_EQ(bars, 103);
    EXPECT_EQ(total, summary.movedUpstream + summary.movedDownstream);

    for (const char* key : summaryCountKeys)
        EXPECT_NE(page.find(std::string("id=\"summary-") + key + "\">" + summaryValueText(summary, key) + "<"),
                  std::string::npos)
            << key;
    EXPECT_NE(page.find("<svg id=\"codon-usage\""), std::string::npos);
    EXPECT_NE(page.find("id=\"least-certain\""), std::string::npos);
    EXPECT_NE(page.find("id=\"largest-moves\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"extended\""), std::string::npos);  // no extended record given
}

TEST(HtmlReport, SelfContainedAndEscaped) {
    testing::SyntheticRun run = testing::makeSyntheticRun(50, 4, "x");
    run.context.name = "<script>alert(1)</script>";
    run.context.genomePath = "a&b\"c'.fna";
    ReportExtras extras;
    // Supplying this view is what makes the extended section appear; its label carries markup to
    // check that term names are escaped as well.
    extras.extended = ExtendedChoiceView{{{"GGAG", 1.5}}, {{"coding <C>", 0.3}}};
    const std::string page =
        formatHtmlReport(summarizeRun(run.result, run.genome, run.context), run.result, run.genome, extras);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("a&amp;b&quot;c&#39;.fna"), std::string::npos);
    EXPECT_NE(page.find("coding &lt;C&gt;"), std::string::npos);
    EXPECT_NE(page.find("id=\"extended\""), std::string::npos);
    EXPECT_NE(page.find("@media print"), std::string::npos);
    // Nothing is fetched: the only URL is the SVG namespace name.
    std::string rest = page;
    // Each namespace name, 26 characters long, is erased first; otherwise the search for http:
    // below would hit it.
    for (std::size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) rest.erase(at, 26);
    EXPECT_EQ(rest.find("http:"), std::string::npos);
    EXPECT_EQ(rest.find("https:"), std::string::npos);
    EXPECT_EQ(rest.find(" src="), std::string::npos);
    EXPECT_EQ(rest.find("@import"), std::string::npos);
}

TEST(HtmlReport, LogoPositionsCountFromTheStartCodonWithoutZero) {
    const struct {
        std::int32_t column, position;
    } cases[] = {{0, -30}, {29, -1}, {30, 1}, {32, 3}, {52, 23}};
    // With 30 upstream columns, column 29 gives 29 - 30 = -1 and column 30 gives 30 - 29 = 1, so
    // zero is skipped.
    for (const auto& c : cases) EXPECT_EQ(logoPosition(c.column, 30), c.position) << c.column;
    // A column certain of one base is 2 bits high: one glyph, 120 pixels.
    LogoColumn certain;
    certain.probabilities = {0, 0, 0, 1};
    certain.bits = 2;
    std::string svg;
    appendLogoSvg(svg, "logo", "one column", {certain}, 0);
    EXPECT_EQ(occurrences(svg, "<use "), 1u);
    EXPECT_NE(svg.find("href=\"#glyph-T\" transform=\"translate(45 22) scale(0.14 1.2)\""), std::string::npos) << svg;
}

TEST(HtmlReport, DrawingNumbersAreShortAndStable) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{12.5, 2, "12.5"}, {100, 2, "100"}, {-0.001, 2, "0"}, {1.0 / 3, 2, "0.33"}, {2.0 / 3, 4, "0.6667"},
                 {7, 0, "7"}, {1e300, 2, "0"}};
    // Trailing zeros go, so 12.50 becomes 12.5; -0.001 rounds to zero and must lose its sign;
    // 1e300 is expected as 0 instead of hundreds of digits.
    for (const auto& c : cases) {
        std::string out;
        appendFixed(out, c.value, c.decimals);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(HtmlReport, AResultWithoutModelsOrGenomeStillFormats) {
    // Nothing learned, and a gene naming a record the genome lacks: no read outside either.
    CorrectionResult result;
    GeneResult gene;
    gene.scored = true;
    // The last value names record 3, while the default genome holds none. The left end then moves
    // from 10 to 4, two codons upstream, so the gene still counts as moved though its bases cannot
    // be read.
    gene.initial = {10, 99, 0, 0, true, 0, 0, 0, 3};
    gene.corrected = gene.initial;
    gene.corrected.left = 4;
    result.genes.push_back(gene);
    const BaseComposition genome;
    RunContext context;
    context.settings.upstreamLength = 30;
    const RunSummary summary = summarizeRun(result, genome, context);
    EXPECT_EQ(summary.startCodonsBefore.back().genes, 1);  // "other"
    const std::string page = formatHtmlReport(summary, result, genome);
    EXPECT_EQ(occurrences(svgById(page, "posterior-histogram"), "<rect class=\"bar\""), 20u);
    EXPECT_EQ(occurrences(svgById(page, "logo-true"), "logo-column"), 0u);
    EXPECT_NE(page.find("id=\"summary-moved_upstream\">1<"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST(HtmlReport, StaysSmallForAGenomeOfEColiSize) {
    const testing::SyntheticRun run = testing::makeSyntheticRun(4300, 5, "big");
    const std::string page =
        formatHtmlReport(summarizeRun(run.result, run.genome, run.context), run.result, run.genome);
    // Spread over 4300 genes, 2 MiB is about 487 bytes each, figures and styles included.
    EXPECT_LT(page.size(), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace velmora
