/*
 * Turns progress events and the figures of a finished run into console text, returning strings and
 * printing nothing itself. Both helpers for reason counts ignore values of zero or less, so the
 * left-out total is above zero exactly when its list has something to show. The closing summary
 * grows by appending to one string whose lines carry their own newline, while a progress line is
 * returned without one.
 */
#include "report/correct_console.h"

#include <cstdio>

namespace velmora {

namespace {

// snprintf writes at most 63 characters and a terminator here, so a huge value is cut short
// instead of overrunning the buffer.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "partial 8, unscorable 4"; zero counts left out.
std::string byReason(const std::map<std::string, std::int64_t>& counts) {
    std::string out;
    for (const auto& [reason, count] : counts) {
        if (count <= 0) continue;
        if (!out.empty()) out += ", ";
        out += reason + " " + std::to_string(count);
    }
    return out;
}

// Skips the same counts as byReason, so the number matches the list beside it: partial 8,
// unscorable 4 and another reason at 0 give 12.
std::int64_t total(const std::map<std::string, std::int64_t>& counts) {
    std::int64_t sum = 0;
    for (const auto& [reason, count] : counts) sum += count > 0 ? count : 0;
    return sum;
}

}  // namespace

std::string formatProgressLine(const ProgressEvent& event) {
    switch (event.kind) {
        case ProgressEvent::Kind::CascadeStarted: return "velmora: training";
        case ProgressEvent::Kind::StageStarted: return "velmora: order " + std::to_string(event.order);
        case ProgressEvent::Kind::PassFinished:
            // Passes are counted from zero inside and from one on the console; a pass of 0 with a
            // fraction of 0.9876 reads "pass 1: 98.76 %".
            return "velmora: order " + std::to_string(event.order) + " pass " + std::to_string(event.pass + 1) +
                   ": " + fixed(100.0 * event.unchangedFraction, 2) + " % of starts unchanged";
    }
    return {};
}

std::string formatClosingSummary(const RunSummary& summary, const ClosingFacts& facts) {
    std::string out = "velmora: " + std::to_string(facts.genesRead) + " genes read (" + facts.format + ")";
    const std::int64_t leftOut = total(facts.leftOut);
    out += leftOut > 0 ? ", " + std::to_string(leftOut) + " rows left out (" + byReason(facts.leftOut) + ")\n" : "\n";
    out += "velmora: " + std::to_string(summary.scored) + " scored, " + std::to_string(summary.passed) +
           " passed unchanged";
    out += summary.passed > 0 ? " (" + byReason(summary.passedByReason) + ")\n" : "\n";
    out += "velmora: " + std::to_string(summary.kept) + " kept, " +
           std::to_string(summary.movedUpstream + summary.movedDownstream) + " moved (" +
           std::to_string(summary.movedUpstream) + " upstream, " + std::to_string(summary.movedDownstream) +
           " downstream), mean true posterior " + fixed(summary.meanTruePosterior, 3) + "\n";
    if (facts.inputTrust.applied)
        out += "velmora: input trust: q " + fixed(facts.inputTrust.agreement, 4) + " over " +
               std::to_string(facts.inputTrust.confidentGenes) + " confident genes, t " +
               fixed(facts.inputTrust.margin, 3) + ", " + std::to_string(facts.inputTrust.keptStarts) +
               " annotated starts kept\n";
    for (const std::string& output : facts.outputs) out += "velmora: wrote " + output + "\n";
    out += "velmora: done in " + fixed(facts.runTimeSeconds, 1) + " s\n";
    return out;
}

}  // namespace velmora
