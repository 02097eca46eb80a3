#include "report/start_comparison.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include <unistd.h>

#include "annotation/annotation_converter.h"
#include "annotation/gene_list_reader.h"
#include "input/text_source.h"
#include "report/output_file.h"

namespace velmora {

namespace {

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\v\f") == std::string_view::npos; }

std::size_t countTabColumns(std::string_view line) {
    std::size_t columns = 1;
    for (char c : line)
        if (c == '\t') ++columns;
    return columns;
}

void splitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t pos = 0;
    for (;;) {
        pos = line.find_first_not_of(" \t\v\f", pos);
        if (pos == std::string_view::npos) return;
        std::size_t end = line.find_first_of(" \t\v\f", pos);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

// The whole word as a number; false for anything else (out of range included).
template <typename Number>
bool parseWhole(std::string_view word, Number& value) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// One row of a Velmora table, file frame.
struct TableRow {
    std::int32_t left = 0;
    std::int32_t right = 0;
    bool forward = false;
    double truePosterior = 0;
};

// "left right strand length upstream true downstream", items split by blanks.
bool parseTableRow(std::string_view line, std::vector<std::string_view>& words, TableRow& row) {
    splitWords(line, words);
    if (words.size() != 7 || (words[2] != "+" && words[2] != "-")) return false;
    std::int32_t proteinLength = 0;
    double upstream = 0, downstream = 0;
    row.forward = words[2] == "+";
    return parseWhole(words[0], row.left) && parseWhole(words[1], row.right) && parseWhole(words[3], proteinLength) &&
           parseWhole(words[4], upstream) && parseWhole(words[5], row.truePosterior) &&
           parseWhole(words[6], downstream);
}

// The fixed-width shape Velmora writes ("%10d%10d %c%15d%15g%15g%15g"), for detection.
bool isVelmoraTableLine(std::string_view line, std::vector<std::string_view>& words) {
    TableRow row;
    return line.size() == 82 && line[20] == ' ' && (line[21] == '+' || line[21] == '-') &&
           parseTableRow(line, words, row);
}

// "orf00001  101  400  +2  5.42"
bool isGlimmer3Row(std::string_view line, std::vector<std::string_view>& words) {
    splitWords(line, words);
    std::int32_t start = 0, end = 0;
    double score = 0;
    return words.size() == 5 && parseWhole(words[1], start) && parseWhole(words[2], end) && words[3].size() == 2 &&
           (words[3][0] == '+' || words[3][0] == '-') && words[3][1] >= '1' && words[3][1] <= '3' &&
           parseWhole(words[4], score);
}

ComparedGene geneFromEnds(std::string record, std::int32_t left, std::int32_t right, bool forward) {
    ComparedGene gene;
    gene.record = std::move(record);
    gene.forward = forward;
    gene.start = forward ? left : right;
    gene.stop = forward ? right : left;
    return gene;
}

// A NaN posterior never wins over a number.
bool beats(double candidate, double best) { return !std::isnan(candidate) && (std::isnan(best) || candidate > best); }

StageResult readVelmoraTable(const std::string& path, AnnotationSet& set) {
    TextSource source;
    if (!source.open(path)) return fail("Velmora table " + path + " " + source.openProblem());
    // Candidate tables hold several rows per stop: one gene each, at the index of its first row.
    std::map<std::tuple<std::string, bool, std::int32_t>, std::size_t> geneOfStop;
    std::vector<std::string_view> words;
    std::string line;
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
        if (isBlank(line)) continue;
        if (line.front() == '>') {
            splitWords(std::string_view(line).substr(1), words);
            if (words.empty()) return lineFailure("a record line without a record id");
            record = words.front();
            continue;
        }
        TableRow row;
        if (!parseTableRow(line, words, row))
            return lineFailure("not a table line (left right strand length and three posteriors)");
        if (row.left < 1 || row.right <= row.left)
            return lineFailure("the ends " + std::to_string(row.left) + " and " + std::to_string(row.right) +
                               " are not 1 <= left < right");
        if ((std::int64_t{row.right} - row.left + 1) % 3 != 0)
            return lineFailure("the gene is not a whole number of codons");
        ComparedGene gene = geneFromEnds(record, row.left, row.right, row.forward);
        gene.truePosterior = row.truePosterior;
        const auto [found, added] = geneOfStop.try_emplace({gene.record, gene.forward, gene.stop}, set.genes.size());
        if (added)
            set.genes.push_back(std::move(gene));
        else if (beats(gene.truePosterior, set.genes[found->second].truePosterior))
            set.genes[found->second] = std::move(gene);
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Velmora table " + path + " " + problem);
    set.hasPosteriors = true;
    return std::nullopt;
}

// The INPUT formats, through the converter and the gene list reader Velmora uses.
StageResult readThroughGeneList(const std::string& path, const std::string& format, AnnotationSet& set) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::string geneListPath = (folder / "velmora-compare-XXXXXX").string();
    const int descriptor = mkstemp(geneListPath.data());
    if (descriptor < 0) return fail("A temporary gene list file cannot be created in " + folder.string());
    ::close(descriptor);
    std::vector<GeneRecord> records;
    StageResult failure = convertAnnotation(path, geneListPath, format);
    // The genome is not known here: the largest size leaves only the codon check of the filter.
    if (!failure) failure = readGeneList(geneListPath, std::numeric_limits<std::int32_t>::max(), records);
    std::remove(geneListPath.c_str());
    if (failure) return failure;
    for (const GeneRecord& record : records)
        set.genes.push_back(geneFromEnds({}, record.left, record.right, record.forward));
    return std::nullopt;
}

std::int64_t stopKey(const ComparedGene& gene) { return (std::int64_t{gene.stop} << 1) | (gene.forward ? 1 : 0); }

bool sameRecord(const ComparedGene& a, const ComparedGene& b) {
    return a.record.empty() || b.record.empty() || a.record == b.record;
}

void appendCount(std::string& out, const char* label, std::int64_t value) {
    out += label;
    out += ": ";
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

bool isComparisonFormat(const std::string& name) {
    for (const char* known : comparisonFormats)
        if (name == known) return true;
    return false;
}

std::string comparisonFormatList() {
    std::string list;
    for (const char* known : comparisonFormats) {
        if (!list.empty()) list += ", ";
        list += known;
    }
    return list;
}

StageResult detectAnnotationFormat(const std::string& path, std::string& format) {
    format.clear();
    TextSource source;
    if (!source.open(path)) return fail("Annotation file " + path + " " + source.openProblem());
    std::vector<std::string_view> words;
    std::string line;
    bool afterHeader = false;
    while (source.readLine(line)) {
        if (isBlank(line)) continue;
        if (line.starts_with("##gff-version")) {
            format = "GFF3";
            break;
        }
        // Comment lines may precede GFF3 feature lines.
        if (line.front() == '#' && !afterHeader) continue;
        if (countTabColumns(line) == 9) {
            format = "GFF3";
            break;
        }
        // Record lines of Glimmer3 output and multi-record Velmora tables.
        if (line.front() == '>') {
            afterHeader = true;
            continue;
        }
        if (isVelmoraTableLine(line, words))
            format = "VELMORA";
        else if (afterHeader && isGlimmer3Row(line, words))
            format = "GLIMMER3";
        break;
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Annotation file " + path + " " + problem);
    return std::nullopt;
}

StageResult readAnnotationSet(const std::string& path, const std::string& format, AnnotationSet& set) {
    set = AnnotationSet{};
    if (format == "GFF3") {
        std::vector<CdsFeature> features;
        if (StageResult failure = readGff3Cds(path, features, set.gff3)) return failure;
        set.fromGff3 = true;
        set.genes.reserve(features.size());
        for (CdsFeature& feature : features)
            set.genes.push_back(geneFromEnds(std::move(feature.seqid), feature.start, feature.end, feature.forward));
        return std::nullopt;
    }
    if (format == "VELMORA") return readVelmoraTable(path, set);
    if (!isComparisonFormat(format))
        return fail("Format \"" + format + "\" is not known; use one of " + comparisonFormatList());
    return readThroughGeneList(path, format, set);
}

StartComparison compareStarts(const AnnotationSet& reference, const AnnotationSet& prediction) {
    StartComparison comparison;
    comparison.referenceGenes = static_cast<std::int64_t>(reference.genes.size());
    comparison.predictedGenes = static_cast<std::int64_t>(prediction.genes.size());
    std::unordered_map<std::int64_t, std::vector<std::size_t>> referenceByStop;
    for (std::size_t r = 0; r < reference.genes.size(); ++r) referenceByStop[stopKey(reference.genes[r])].push_back(r);

    constexpr std::size_t unpaired = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> partnerOfReference(reference.genes.size(), unpaired);
    std::vector<bool> predictionPaired(prediction.genes.size(), false);
    // First pass pairs equal starts, so that a gene sharing its stop with
    // another cannot take the partner the other one matches exactly.
    for (const bool requireSameStart : {true, false}) {
        for (std::size_t p = 0; p < prediction.genes.size(); ++p) {
            if (predictionPaired[p]) continue;
            const ComparedGene& predicted = prediction.genes[p];
            const auto candidates = referenceByStop.find(stopKey(predicted));
            if (candidates == referenceByStop.end()) continue;
            for (std::size_t r : candidates->second) {
                const ComparedGene& annotated = reference.genes[r];
                if (partnerOfReference[r] != unpaired || !sameRecord(annotated, predicted)) continue;
                if (requireSameStart && annotated.start != predicted.start) continue;
                partnerOfReference[r] = p;
                predictionPaired[p] = true;
                break;
            }
        }
    }

    for (std::size_t r = 0; r < reference.genes.size(); ++r) {
        const std::size_t p = partnerOfReference[r];
        if (p == unpaired) continue;
        ++comparison.matchingStops;
        const ComparedGene& annotated = reference.genes[r];
        const ComparedGene& predicted = prediction.genes[p];
        if (annotated.start == predicted.start) {
            ++comparison.sameStarts;
            continue;
        }
        const bool upstream = annotated.forward ? predicted.start < annotated.start : predicted.start > annotated.start;
        ++(upstream ? comparison.upstreamStarts : comparison.downstreamStarts);
        comparison.differing.push_back(GenePair{r, p});
    }
    return comparison;
}

std::int32_t startShiftInCodons(const ComparedGene& reference, const ComparedGene& predicted) {
    const std::int64_t bases = reference.forward ? std::int64_t{reference.start} - predicted.start
                                                 : std::int64_t{predicted.start} - reference.start;
    return static_cast<std::int32_t>(bases / 3);
}

std::string formatGff3Tally(const std::string& role, const Gff3Tally& tally) {
    return role + " GFF3 CDS rows: " + std::to_string(tally.cdsRows) + " read, " + std::to_string(tally.kept) +
           " kept, " + std::to_string(tally.pseudo) + " pseudo, " + std::to_string(tally.partial) + " partial, " +
           std::to_string(tally.split) + " split, " + std::to_string(tally.notWholeCodons) + " not whole codons, " +
           std::to_string(tally.badCoordinates) + " bad coordinates, " + std::to_string(tally.badStrand) +
           " bad strand\n";
}

std::string formatComparison(const StartComparison& comparison) {
    std::string out;
    appendCount(out, "genes in reference", comparison.referenceGenes);
    appendCount(out, "genes in prediction", comparison.predictedGenes);
    appendCount(out, "genes with matching stop", comparison.matchingStops);
    appendCount(out, "  of these with the same start", comparison.sameStarts);
    // No pair at all gives 0.00 rather than a number that is not one.
    const double share =
        comparison.matchingStops == 0 ? 0.0 : 100.0 * static_cast<double>(comparison.sameStarts) /
                                                  static_cast<double>(comparison.matchingStops);
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.2f", share);
    out += "  same start (%): ";
    out.append(buffer, static_cast<std::size_t>(n));
    out += '\n';
    appendCount(out, "  predicted start upstream of reference", comparison.upstreamStarts);
    appendCount(out, "  predicted start downstream of reference", comparison.downstreamStarts);
    return out;
}

std::string formatStartList(const StartComparison& comparison, const AnnotationSet& reference,
                            const AnnotationSet& prediction) {
    std::string out = "record\tstrand\tstop\treference_start\tpredicted_start\tshift_codons\tposterior\n";
    for (const GenePair& pair : comparison.differing) {
        const ComparedGene& annotated = reference.genes[pair.reference];
        const ComparedGene& predicted = prediction.genes[pair.prediction];
        const std::string& record = !annotated.record.empty() ? annotated.record : predicted.record;
        out += record.empty() ? "-" : record;
        out += annotated.forward ? "\t+\t" : "\t-\t";
        out += std::to_string(annotated.stop) + '\t' + std::to_string(annotated.start) + '\t' +
               std::to_string(predicted.start) + '\t' + std::to_string(startShiftInCodons(annotated, predicted)) + '\t';
        if (prediction.hasPosteriors)
            appendReal(out, predicted.truePosterior);
        else
            out += '-';
        out += '\n';
    }
    return out;
}

}  // namespace velmora
