/*
 * Builds two JSON documents for one run by joining fixed literals with the run's name and counts,
 * and hands each to the text file writer. The table takes its keys from a shared list and its
 * values from the summary's own text form, while the bar graph reads the count fields directly.
 * Both carry the same parent fields but different ids, so they appear as separate plots under one
 * heading.
 */
#include "report/multiqc.h"

#include "report/markup_text.h"
#include "report/output_file.h"
#include "report/summary_json.h"

namespace velmora {

namespace {

// Both files name the same parent, so MultiQC puts them under one heading.
constexpr const char* parentFields =
    "  \"parent_id\": \"velmora\",\n"
    "  \"parent_name\": \"Velmora\",\n"
    "  \"parent_description\": \"Start codons corrected by Velmora: how many starts were kept, moved upstream or "
    "downstream along the strand, or passed through unscored.\",\n";

}  // namespace

// MultiQC finds custom content by the _mqc ending of the file name, so both suffixes must keep it.
std::string multiqcTableFileName(const std::string& name) { return name + "_velmora_mqc.json"; }
std::string multiqcMovesFileName(const std::string& name) { return name + "_velmora_moves_mqc.json"; }

std::string formatMultiqcTable(const RunSummary& summary) {
    std::string out = "{\n  \"id\": \"velmora\",\n  \"section_name\": \"Velmora\",\n";
    out += parentFields;
    // MultiQC matches a header to its column by key. A key in summaryCountKeys needs the same
    // spelling here, or its column loses the title and number format given for it.
    out += "  \"description\": \"Genes per genome and the mean true posterior of the chosen starts.\",\n"
           "  \"plot_type\": \"table\",\n"
           "  \"pconfig\": {\"id\": \"velmora_table\", \"title\": \"Velmora: start correction\"},\n"
           "  \"headers\": {\n"
           "    \"genes\": {\"title\": \"Genes\", \"description\": \"Input genes\", \"format\": \"{:,.0f}\"},\n"
           "    \"scored\": {\"title\": \"Scored\", \"description\": \"Genes the models scored\", \"format\": \"{:,.0f}\"},\n"
           "    \"passed\": {\"title\": \"Passed\", \"description\": \"Genes passed through unchanged\", \"format\": \"{:,.0f}\"},\n"
           "    \"kept\": {\"title\": \"Kept\", \"description\": \"Scored genes whose start stayed\", \"format\": \"{:,.0f}\"},\n"
           "    \"moved_upstream\": {\"title\": \"Moved up\", \"description\": \"Starts moved upstream\", \"format\": \"{:,.0f}\"},\n"
           "    \"moved_downstream\": {\"title\": \"Moved down\", \"description\": \"Starts moved downstream\", \"format\": \"{:,.0f}\"},\n"
           "    \"mean_true_posterior\": {\"title\": \"Mean posterior\", \"description\": \"Mean true posterior of the chosen starts\", \"min\": 0, \"max\": 1, \"format\": \"{:,.3f}\"}\n"
           "  },\n"
           "  \"data\": {\n    ";
    // The name is free text and serves as the sample key, so it goes through the JSON escaper.
    // That call writes the quotes as well, which is why the literals around it have none.
    appendJsonString(out, summary.name);
    out += ": {";
    bool first = true;
    for (const char* key : summaryCountKeys) {
        // The comma goes before each entry except the first, since JSON allows none after the
        // last.
        if (!first) out += ", ";
        first = false;
        out += '"';
        out += key;
        // The value is inserted without quotes, so the text returned must itself be a complete
        // JSON value.
        out += "\": " + summaryValueText(summary, key);
    }
    out += "}\n  }\n}\n";
    return out;
}

std::string formatMultiqcMoves(const RunSummary& summary) {
    std::string out = "{\n  \"id\": \"velmora_moves\",\n  \"section_name\": \"Velmora: starts kept and moved\",\n";
    out += parentFields;
    // The category keys must match the data keys written below. The total and the scored count are
    // left out because the bar stacks its parts, and they would count the same genes again.
    out += "  \"description\": \"Genes by what the correction did to their start.\",\n"
           "  \"plot_type\": \"bargraph\",\n"
           "  \"pconfig\": {\"id\": \"velmora_moves_plot\", \"title\": \"Velmora: starts kept and moved\", "
           "\"ylab\": \"Genes\", \"cpswitch_counts_label\": \"Genes\"},\n"
           "  \"categories\": {\"kept\": {\"name\": \"kept\"}, \"moved_upstream\": {\"name\": \"moved upstream\"}, "
           "\"moved_downstream\": {\"name\": \"moved downstream\"}, \"passed\": {\"name\": \"passed\"}},\n"
           "  \"data\": {\n    ";
    appendJsonString(out, summary.name);
    out += ": {\"kept\": ";
    appendInteger(out, summary.kept);
    out += ", \"moved_upstream\": ";
    appendInteger(out, summary.movedUpstream);
    out += ", \"moved_downstream\": ";
    appendInteger(out, summary.movedDownstream);
    out += ", \"passed\": ";
    appendInteger(out, summary.passed);
    out += "}\n  }\n}\n";
    return out;
}

// The whole text is formed before the writer is called, and the writer's result goes back
// unchanged, so the caller sees any failure it reports.
StageResult writeMultiqcTable(const std::string& path, const RunSummary& summary) {
    return writeTextFile(path, formatMultiqcTable(summary));
}

StageResult writeMultiqcMoves(const std::string& path, const RunSummary& summary) {
    return writeTextFile(path, formatMultiqcMoves(summary));
}

}  // namespace velmora
