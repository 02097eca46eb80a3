/*
 * Checks the text that a run's summary turns into: JSON strings and reals on their own, then a
 * whole summary file, then two files for MultiQC. The string and real helpers append to a string
 * handed in by the caller, so each case starts from an empty one. The later tests share one
 * hand-filled summary, so a change to its values has to be carried into their expected texts.
 */
#include "report/summary_json.h"

#include <gtest/gtest.h>

#include <limits>

#include "report/markup_text.h"
#include "report/multiqc.h"

namespace velmora {
namespace {

// Malformed UTF-8 costs one U+FFFD for each rejected byte, not one for each broken sequence: the
// two bytes E2 82 give two, and the three surrogate bytes ED A0 80 give three.
TEST(SummaryJson, StringsAreAlwaysValidJson) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nnext\ttab\r", R"("line\nnext\ttab\r")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},   // UTF-8 stays
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},                            // not UTF-8: U+FFFD
        {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},            // truncated sequence
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

// Six significant digits are kept, so 0.123456789 becomes 0.123457 and 123456789 becomes
// 1.23457e+08. JSON has no spelling for NaN or infinity, hence null.
TEST(SummaryJson, RealsInTheOutputNotationAndNoNonFiniteNumber) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"}, {1, "1"}, {0.123456789, "0.123457"}, {1e-5, "1e-05"}, {123456789.0, "1.23457e+08"},
        {std::numeric_limits<double>::quiet_NaN(), "null"}, {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendJsonReal(out, c.value);
        EXPECT_EQ(out, c.text);
    }
}

// The counts agree with each other: 8 scored and 2 passed make 10 genes, and 5 kept, 2 moved
// upstream and 1 moved downstream make the 8 scored.
RunSummary smallSummary() {
    RunSummary s;
    s.name = "my\"genome";
    s.genes = 10;
    s.scored = 8;
    s.passed = 2;
    s.kept = 5;
    s.movedUpstream = 2;
    s.movedDownstream = 1;
    s.meanTruePosterior = 0.875;
    s.passedByReason = {{"partial", 1}, {"unscorable", 1}};
    s.leftOutByReason = {{"beyond_record", 3}};
    s.trust = InputTrustReport{true, 0.99, 120, 0.845, 4};
    // Codons are base-4 numbers with A, C, G, T as 0 to 3: ATG is 0*16 + 3*4 + 2 = 14. The key -1
    // is printed as "other". Both lists add up to the 8 scored genes.
    s.startCodonsBefore = {{14, 6}, {46, 1}, {62, 1}, {-1, 0}};
    s.startCodonsAfter = {{14, 7}, {46, 1}, {62, 0}, {-1, 0}};
    // The printed passes are the length of the fraction list: two fractions at order 0 give 2.
    s.stages = {{0, {0.75, 1}}, {1, {1}}};
    s.settings.inputFormat = "GFF3";
    s.settings.startCodons = {14, 46, 62};
    s.settings.stopCodons = {48, 50, 56};
    s.settings.upstreamLength = 30;
    s.settings.downstreamLength = 20;
    s.settings.maxOrder = 1;
    s.settings.extendedScoring = true;
    s.version = "1.0.0";
    s.genomePath = "in/g.fna";
    s.runTimeSeconds = 2.5;
    s.outputs = {"g.gff3"};
    return s;
}

TEST(SummaryJson, WholeFile) {
    // Compared as one exact text, so key order, spacing and the final newline count too.
    EXPECT_EQ(formatSummaryJson(smallSummary()),
              R"({
  "name": "my\"genome",
  "version": "1.0.0",
  "inputs": {"genome": "in/g.fna", "annotation": null},
  "model": {"trained": true, "file": null, "format": 1, "fingerprint": ""},
  "genes": 10,
  "scored": 8,
  "passed": 2,
  "kept": 5,
  "moved_upstream": 2,
  "moved_downstream": 1,
  "mean_true_posterior": 0.875,
  "passed_by_reason": {"partial": 1, "unscorable": 1},
  "left_out_by_reason": {"beyond_record": 3},
  "input_trust_result": {"applied": true, "q": 0.99, "confident_genes": 120, "t": 0.845, "kept_starts": 4},
  "start_codons_before": {"ATG": 6, "GTG": 1, "TTG": 1, "other": 0},
  "start_codons_after": {"ATG": 7, "GTG": 1, "TTG": 0, "other": 0},
  "stages": [
    {"order": 0, "passes": 2, "unchanged_fractions": [0.75, 1]},
    {"order": 1, "passes": 1, "unchanged_fractions": [1]}
  ],
  "settings": {"format": "GFF3", "translation_table": 11, "start_codons": ["ATG", "GTG", "TTG"], "stop_codons": ["TAA", "TAG", "TGA"], "upstream": 30, "downstream": 20, "max_order": 1, "extended": true, "input_trust": false},
  "run_time_seconds": 2.5,
  "outputs": ["g.gff3"]
}
)");
}

TEST(SummaryJson, MultiqcFilesKeyTheCountsByName) {
    const RunSummary summary = smallSummary();
    EXPECT_EQ(multiqcTableFileName("g"), "g_velmora_mqc.json");
    EXPECT_EQ(multiqcMovesFileName("g"), "g_velmora_moves_mqc.json");
    const std::string table = formatMultiqcTable(summary);
    EXPECT_NE(table.find("\"section_name\": \"Velmora\""), std::string::npos);
    EXPECT_NE(table.find("\"plot_type\": \"table\""), std::string::npos);
    EXPECT_NE(table.find(R"("my\"genome": {"genes": 10, "scored": 8, "passed": 2, "kept": 5, "moved_upstream": 2, )"
                         R"("moved_downstream": 1, "mean_true_posterior": 0.875})"),
              std::string::npos)
        << table;
    const std::string moves = formatMultiqcMoves(summary);
    EXPECT_NE(moves.find("\"plot_type\": \"bargraph\""), std::string::npos);
    EXPECT_NE(moves.find("\"parent_id\": \"velmora\""), std::string::npos);
    EXPECT_NE(table.find("\"parent_id\": \"velmora\""), std::string::npos);
    // The four counts add up to all 10 genes (5 + 2 + 1 + 2); scored is absent because it already
    // covers the first three.
    EXPECT_NE(moves.find(R"("my\"genome": {"kept": 5, "moved_upstream": 2, "moved_downstream": 1, "passed": 2})"),
              std::string::npos)
        << moves;
}

}  // namespace
}  // namespace velmora
