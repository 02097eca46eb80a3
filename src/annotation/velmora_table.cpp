/*
 * Reads a Velmora table into an AnnotationSet, one gene per record, strand and stop.
 * readVelmoraTable follows the record lines, has parseTableRow take each row apart, checks the
 * ends, and keeps the row with the highest middle posterior where several share a stop.
 * isVelmoraTableLine uses the same parser but first asks for the exact printed layout.
 */
#include "annotation/velmora_table.h"

#include <cmath>
#include <map>
#include <tuple>

#include "input/fields.h"
#include "input/leading_integer.h"
#include "report/table_layout.h"

namespace velmora {

namespace {

// A NaN posterior never wins over a number.
bool beats(double candidate, double best) { return !std::isnan(candidate) && (std::isnan(best) || candidate > best); }

}  // namespace

// The protein length and the two outer posteriors are parsed only to prove that the row is well
// formed. fields ends up pointing into line, and row may be partly filled when the result is
// false.
bool parseTableRow(std::string_view line, std::vector<std::string_view>& fields, TableRow& row) {
    splitFields(line, fields);
    if (fields.size() != 7 || (fields[2] != "+" && fields[2] != "-")) return false;
    std::int32_t proteinLength = 0;
    double upstream = 0, downstream = 0;
    row.forward = fields[2] == "+";
    return parseWholeInteger(fields[0], row.left) && parseWholeInteger(fields[1], row.right) &&
           parseWholeInteger(fields[3], proteinLength) && parseWholeReal(fields[4], upstream) &&
           parseWholeReal(fields[5], row.truePosterior) && parseWholeReal(fields[6], downstream);
}

bool isVelmoraTableLine(std::string_view line, std::vector<std::string_view>& fields) {
    TableRow row;
    // The length test goes first so that a short line is refused before its columns are indexed.
    return line.size() == tableLineLength && line[tableBlankColumn] == ' ' &&
           (line[tableStrandColumn] == '+' || line[tableStrandColumn] == '-') && parseTableRow(line, fields, row);
}

StageResult readVelmoraTable(TextSource& source, const std::string& path, AnnotationSet& set) {
    // Candidate tables hold several rows per stop: one gene each, at the index of its first row.
    std::map<std::tuple<std::string, bool, std::int32_t>, std::size_t> geneOfStop;
    std::vector<std::string_view> fields;
    std::string line;
    // Stays empty until a record line comes, so rows ahead of one get an empty record id.
    std::string record;
    std::int64_t lineNumber = 0;
    while (source.readLine(line)) {
        ++lineNumber;
        // A gzip stream cut inside a line shows as a bad line: the stream problem is the one to report.
        const auto lineFailure = [&](const std::string& problem) {
            if (std::string streamProblem = source.streamProblem(); !streamProblem.empty())
                return fail("Velmora table " + path + " " + streamProblem);
            return fail("Velmora table " + path + " line " + std::to_string(lineNumber) + ": " + problem);
        };
        if (isBlankLine(line)) continue;
        if (line.front() == '>') {
            splitFields(std::string_view(line).substr(1), fields);
            if (fields.empty()) return lineFailure("a record line without a record id");
            record = fields.front();
            continue;
        }
        TableRow row;
        if (!parseTableRow(line, fields, row))
            return lineFailure("not a table line (left right strand length and three posteriors)");
        if (row.left < 1 || row.right <= row.left)
            return lineFailure("the ends " + std::to_string(row.left) + " and " + std::to_string(row.right) +
                               " are not 1 <= left < right");
        if ((std::int64_t{row.right} - row.left + 1) % 3 != 0)
            return lineFailure("the gene is not a whole number of codons");
        ComparedGene gene = geneFromEnds(record, row.left, row.right, row.forward);
        gene.truePosterior = row.truePosterior;
        // set.genes.size() is the index a new gene is about to take; for a known stop it is
        // ignored and found leads to the stored gene. With posteriors 0.4 then 0.9 the second row
        // takes over the first one's place, and on a tie the first stays.
        const auto [found, added] = geneOfStop.try_emplace({gene.record, gene.forward, gene.stop}, set.genes.size());
        if (added)
            set.genes.push_back(std::move(gene));
        else if (beats(gene.truePosterior, set.genes[found->second].truePosterior))
            set.genes[found->second] = std::move(gene);
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Velmora table " + path + " " + problem);
    // Set only on success; genes added before a failure stay in set.
    set.hasPosteriors = true;
    return std::nullopt;
}

}  // namespace velmora
