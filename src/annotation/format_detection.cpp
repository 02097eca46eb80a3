#include "annotation/format_detection.h"

#include <vector>

#include "annotation/velmora_table.h"
#include "input/fields.h"
#include "input/leading_integer.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// "orf00001  101  400  +2  5.42"
bool isGlimmer3Row(std::string_view line, std::vector<std::string_view>& fields) {
    splitFields(line, fields);
    std::int32_t start = 0, end = 0;
    double score = 0;
    return fields.size() == 5 && parseWholeInteger(fields[1], start) && parseWholeInteger(fields[2], end) &&
           fields[3].size() == 2 && (fields[3][0] == '+' || fields[3][0] == '-') && fields[3][1] >= '1' &&
           fields[3][1] <= '3' && parseWholeReal(fields[4], score);
}

// Nine tab-separated columns that are a gene finder's row, not a GFF3 line:
// the strand stands in column 2 and column 7 holds no strand.
bool isTabbedGeneRow(std::string_view line) {
    std::vector<std::string_view> columns;
    splitColumns(line, '\t', columns);
    const auto strand = [](std::string_view c) { return c == "+" || c == "-" || c == "." || c == "?"; };
    return columns.size() > 6 && (columns[1] == "+" || columns[1] == "-") && !strand(columns[6]);
}

std::size_t countTabColumns(std::string_view line) {
    std::size_t columns = 1;
    for (char c : line)
        if (c == '\t') ++columns;
    return columns;
}

StageResult detect(TextSource& source, const std::string& name, std::string& format) {
    format.clear();
    std::vector<std::string_view> fields;
    std::string line;
    bool afterHeader = false;
    while (source.readLine(line)) {
        if (isBlankLine(line)) continue;
        if (line.starts_with("##gff-version")) {
            format = "GFF3";
            break;
        }
        // Comment lines may precede GFF3 feature lines.
        if (line.front() == '#' && !afterHeader) continue;
        if (countTabColumns(line) == 9 && !isTabbedGeneRow(line)) {
            format = "GFF3";
            break;
        }
        // Record lines of Glimmer3 output and multi-record Velmora tables.
        if (line.front() == '>') {
            afterHeader = true;
            continue;
        }
        if (isVelmoraTableLine(line, fields))
            format = "VELMORA";
        else if (afterHeader && isGlimmer3Row(line, fields))
            format = "GLIMMER3";
        break;
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Annotation file " + name + " " + problem);
    return std::nullopt;
}

// Lines a gene finder's list may put before its rows.
constexpr int listHeadLines = 64;

// "101 400 +": the gene list layout itself.
bool isMedRow(const std::vector<std::string_view>& fields) {
    std::int32_t left = 0, right = 0;
    return fields.size() == 3 && parseWholeInteger(fields[0], left) && parseWholeInteger(fields[1], right) &&
           (fields[2] == "+" || fields[2] == "-");
}

// The INPUT formats whose files say what they are only in their head: the
// GeneMarkS list names its program, the GenBank/RefSeq protein table has a
// "Location Strand ..." column line (both tables read alike), and a MED file
// starts with a gene list row.
std::string detectListFormat(std::string_view bytes) {
    TextSource source;
    source.openBytes(bytes);
    std::vector<std::string_view> fields;
    std::string line;
    bool first = true;
    for (int n = 0; n < listHeadLines && source.readLine(line); ++n) {
        if (isBlankLine(line)) continue;
        if (line.find("GeneMark") != std::string::npos) return "GENEMARKS";
        splitFields(line, fields);
        // GeneMarkS-2's tabbed list: its column header or a sequence line.
        if (fields.size() >= 4 && fields[0] == "Gene" && fields[1] == "Strand") return "GENEMARKS";
        if (line.find("FASTA definition line:") != std::string::npos || line.starts_with("SequenceID:"))
            return "GENEMARKS";
        if (fields.size() >= 2 && fields[0] == "Location" && fields[1] == "Strand") return "REFSEQ";
        if (first && isMedRow(fields)) return "MED";
        first = false;
    }
    return {};
}

}  // namespace

std::string detectAnnotationFormat(std::string_view bytes) {
    std::string format;
    if (detectComparisonFormat(bytes, {}, format)) return {};
    if (format == "GFF3" || format == "GLIMMER3") return format;
    // A Velmora table is an output; read as a gene list it would lose nothing
    // but is no annotation of a gene finder.
    if (format == "VELMORA") return {};
    return detectListFormat(bytes);
}

StageResult detectComparisonFormat(std::string_view bytes, const std::string& name, std::string& format) {
    TextSource source;
    source.openBytes(bytes);
    return detect(source, name, format);
}

StageResult detectComparisonFormat(const std::string& path, std::string& format) {
    format.clear();
    TextSource source;
    if (!source.open(path)) return fail("Annotation file " + path + " " + source.openProblem());
    return detect(source, path, format);
}

}  // namespace velmora
