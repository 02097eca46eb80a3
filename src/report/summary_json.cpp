/*
 * Writes a RunSummary out as one JSON object, built by hand as a growing string. formatSummaryJson
 * fixes the order of the keys and places the commas between them, while small helpers append the
 * codon lists, codon tallies and reason counts. Text values go through appendJsonString, which
 * supplies their quotes. The headline counts are fetched by key through summaryValueText, and
 * writeSummaryJson hands the finished text to the file writer.
 */
#include "report/summary_json.h"

#include "report/markup_text.h"
#include "report/output_file.h"
#include "velmora/learned_model.h"

namespace velmora {

namespace {

// The set iterates in ascending code order, so equal settings give equal text. Codes {14, 46, 62}
// come out as ATG, GTG, TTG.
void appendCodonList(std::string& out, const std::set<std::int32_t>& codons) {
    out += '[';
    bool first = true;
    for (const std::int32_t code : codons) {
        if (!first) out += ", ";
        first = false;
        appendJsonString(out, codonText(code));
    }
    out += ']';
}

// Codon texts serve as object keys, so each code may occur only once in usage; codonUsage sees to
// that, and its final -1 entry becomes "other".
void appendCodonUsage(std::string& out, const std::vector<CodonCount>& usage) {
    out += '{';
    for (std::size_t i = 0; i < usage.size(); ++i) {
        if (i) out += ", ";
        appendJsonString(out, codonText(usage[i].code));
        out += ": ";
        appendInteger(out, usage[i].genes);
    }
    out += '}';
}

}  // namespace

// Returns the bare number for one key. An unknown key gives an empty string, which would leave a
// key without a value in the JSON, so a key added to summaryCountKeys needs a branch here too.
std::string summaryValueText(const RunSummary& summary, const std::string& key) {
    std::string out;
    if (key == "genes") appendInteger(out, summary.genes);
    else if (key == "scored") appendInteger(out, summary.scored);
    else if (key == "passed") appendInteger(out, summary.passed);
    else if (key == "kept") appendInteger(out, summary.kept);
    else if (key == "moved_upstream") appendInteger(out, summary.movedUpstream);
    else if (key == "moved_downstream") appendInteger(out, summary.movedDownstream);
    else if (key == "mean_true_posterior") appendJsonReal(out, summary.meanTruePosterior);
    return out;
}

namespace {

// {"reason": count, ...} in name order.
void appendReasonCounts(std::string& out, const std::map<std::string, std::int64_t>& counts) {
    out += "{";
    bool first = true;
    // The separator goes before each entry but the first, so an empty map gives {} and no comma
    // trails.
    for (const auto& [reason, count] : counts) {
        if (!first) out += ", ";
        first = false;
        appendJsonString(out, reason);
        out += ": ";
        appendInteger(out, count);
    }
    out += "}";
}

}  // namespace

// Each section opens with the comma that ends the one before it, or ends with its own, so moving
// or adding a section means checking the literals on both sides of it.
std::string formatSummaryJson(const RunSummary& summary) {
    std::string out = "{\n  \"name\": ";
    appendJsonString(out, summary.name);
    out += ",\n  \"version\": ";
    appendJsonString(out, summary.version);
    out += ",\n  \"inputs\": {\"genome\": ";
    appendJsonString(out, summary.genomePath);
    out += ", \"annotation\": ";
    // null: the genome file held the annotation too.
    if (summary.annotationPath.empty()) out += "null";
    else appendJsonString(out, summary.annotationPath);
    out += "},\n  \"model\": {\"trained\": ";
    // An empty modelPath is the one sign that the run trained its own model; it decides both this
    // flag and the null below, so the two cannot disagree.
    out += summary.modelPath.empty() ? "true" : "false";
    out += ", \"file\": ";
    // null: the run learned the model it wrote as NAME.model.txt.
    if (summary.modelPath.empty()) out += "null";
    else appendJsonString(out, summary.modelPath);
    out += ", \"format\": ";
    // A constant of the program, not a figure carried in the summary.
    appendInteger(out, modelFormatVersion);
    out += ", \"fingerprint\": ";
    appendJsonString(out, summary.modelFingerprint);
    out += "},\n";
    for (const char* key : summaryCountKeys) {
        out += "  \"";
        out += key;
        // The comma is unconditional because passed_by_reason follows the last count.
        out += "\": " + summaryValueText(summary, key) + ",\n";
    }
    out += "  \"passed_by_reason\": ";
    appendReasonCounts(out, summary.passedByReason);
    out += ",\n  \"left_out_by_reason\": ";
    appendReasonCounts(out, summary.leftOutByReason);
    out += ",\n  \"input_trust_result\": {\"applied\": ";
    // These are the findings of input trust for this result; whether the rule was switched on is
    // written separately, as input_trust under settings.
    out += summary.trust.applied ? "true" : "false";
    out += ", \"q\": ";
    appendJsonReal(out, summary.trust.agreement);
    out += ", \"confident_genes\": ";
    appendInteger(out, static_cast<std::int64_t>(summary.trust.confidentGenes));
    out += ", \"t\": ";
    appendJsonReal(out, summary.trust.margin);
    out += ", \"kept_starts\": ";
    appendInteger(out, static_cast<std::int64_t>(summary.trust.keptStarts));
    out += "},\n  \"start_codons_before\": ";
    appendCodonUsage(out, summary.startCodonsBefore);
    out += ",\n  \"start_codons_after\": ";
    appendCodonUsage(out, summary.startCodonsAfter);
    out += ",\n  \"stages\": [";
    for (std::size_t s = 0; s < summary.stages.size(); ++s) {
        const StageSummary& stage = summary.stages[s];
        // The first stage opens its own line without a comma and later ones bring the comma along,
        // giving one stage per line.
        out += s ? ",\n    {\"order\": " : "\n    {\"order\": ";
        appendInteger(out, stage.order);
        out += ", \"passes\": ";
        // The number of passes is not stored; it is the number of fractions, one per pass.
        appendInteger(out, static_cast<std::int64_t>(stage.unchangedFractions.size()));
        out += ", \"unchanged_fractions\": [";
        for (std::size_t p = 0; p < stage.unchangedFractions.size(); ++p) {
            if (p) out += ", ";
            appendJsonReal(out, stage.unchangedFractions[p]);
        }
        out += "]}";
    }
    // Without stages the bracket closes at once, as "stages": []; otherwise it goes on a line of
    // its own below the last stage.
    out += summary.stages.empty() ? "],\n" : "\n  ],\n";
    const RunSettings& settings = summary.settings;
    out += "  \"settings\": {\"format\": ";
    appendJsonString(out, settings.inputFormat);
    out += ", \"translation_table\": ";
    // Taken from the summary and not from settings, as RunSettings is not its source here;
    // input_trust below is the same.
    appendInteger(out, summary.translationTable);
    out += ", \"start_codons\": ";
    appendCodonList(out, settings.startCodons);
    out += ", \"stop_codons\": ";
    appendCodonList(out, settings.stopCodons);
    out += ", \"upstream\": ";
    appendInteger(out, settings.upstreamLength);
    out += ", \"downstream\": ";
    appendInteger(out, settings.downstreamLength);
    out += ", \"max_order\": ";
    appendInteger(out, settings.maxOrder);
    out += ", \"extended\": ";
    out += settings.extendedScoring ? "true" : "false";
    out += ", \"input_trust\": ";
    out += summary.inputTrust ? "true" : "false";
    out += "},\n  \"run_time_seconds\": ";
    appendJsonReal(out, summary.runTimeSeconds);
    out += ",\n  \"outputs\": [";
    for (std::size_t i = 0; i < summary.outputs.size(); ++i) {
        if (i) out += ", ";
        appendJsonString(out, summary.outputs[i]);
    }
    // Closes the outputs array and the outer object, and ends the text with a newline.
    out += "]\n}\n";
    return out;
}

// The whole text is built in memory before the file is touched, and the writer's failure, if there
// is one, is passed to the caller.
StageResult writeSummaryJson(const std::string& path, const RunSummary& summary) {
    return writeTextFile(path, formatSummaryJson(summary));
}

}  // namespace velmora
