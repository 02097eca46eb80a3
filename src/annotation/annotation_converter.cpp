#include "annotation/annotation_converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "annotation/token_cursor.h"
#include "input/leading_integer.h"
#include "input/run_settings.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// Skips every line up to and including the first that contains marker;
// false when no line holds it.
bool skipToMarker(TextSource& source, const char* marker) {
    std::string line;
    while (source.readLine(line))
        if (line.find(marker) != std::string::npos) return true;
    return false;
}

void appendLine(std::string& out, std::int32_t left, std::int32_t right, const std::string& strandTail) {
    out += std::to_string(left);
    out += ' ';
    out += std::to_string(right);
    out += strandTail;
    out += '\n';
}

void convertGeneMarkS(TextSource& source, std::string& out) {
    if (!skipToMarker(source, "#")) return;
    TokenCursor cursor(source);
    std::string number, strand, left, right;
    for (;;) {
        if (!cursor.readToken(number) || !cursor.readToken(strand) || !cursor.readToken(left)) return;
        cursor.readToken(right);
        cursor.skipRestOfLine();
        appendLine(out, readLeadingInteger(left), readLeadingInteger(right), " " + strand);
    }
}

void convertGlimmer3(TextSource& source, std::string& out) {
    std::string header;
    if (!source.readLine(header)) return;
    TokenCursor cursor(source);
    std::string id, start, end, frame;
    for (;;) {
        if (!cursor.readToken(id)) return;
        cursor.readToken(start);
        cursor.readToken(end);
        cursor.readToken(frame);
        cursor.skipRestOfLine();
        const std::int32_t from = readLeadingInteger(start);
        const std::int32_t to = readLeadingInteger(end);
        if (frame.find('+') != std::string::npos)
            appendLine(out, from, to, "  +");
        else
            appendLine(out, to, from, "  -");
    }
}

void convertProteinTable(TextSource& source, std::string& out) {
    if (!skipToMarker(source, "Location")) return;
    TokenCursor cursor(source);
    std::string location, strand;
    for (;;) {
        if (!cursor.readToken(location)) return;
        cursor.readToken(strand);
        cursor.skipRestOfLine();
        // A location without ".." has no right end: 0, which the reader drops.
        const std::size_t dots = location.find("..");
        const std::int32_t left = readLeadingInteger(std::string_view(location).substr(0, dots));
        const std::int32_t right =
            dots == std::string::npos ? 0 : readLeadingInteger(std::string_view(location).substr(dots + 2));
        appendLine(out, left, right, " " + strand);
    }
}

void copyGeneList(TextSource& source, std::string& out) {
    std::string line;
    while (source.readLine(line)) {
        out += line;
        out += '\n';
    }
}

}  // namespace

StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format) {
    TextSource source;
    if (!source.open(annotationPath)) {
        if (source.openProblem() == "does not exist") return fail("File " + annotationPath + " not found");
        return fail("Annotation file " + annotationPath + " " + source.openProblem());
    }
    if (!isKnownInputFormat(format))
        return fail("INPUT format \"" + format + "\" is not known; use one of " + knownInputFormatList());

    std::string geneList;
    if (format == "REFSEQ" || format == "GENBANK")
        convertProteinTable(source, geneList);
    else if (format == "MED")
        copyGeneList(source, geneList);
    else if (format == "GLIMMER3")
        convertGlimmer3(source, geneList);
    else if (format == "GENEMARKS")
        convertGeneMarkS(source, geneList);
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Annotation file " + annotationPath + " " + problem);

    std::FILE* file = std::fopen(geneListPath.c_str(), "w");
    if (!file) return fail("Gene list file " + geneListPath + " cannot be written: " + std::strerror(errno));
    const bool written = std::fwrite(geneList.data(), 1, geneList.size(), file) == geneList.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return fail("Gene list file " + geneListPath + " could not be written completely");
    return std::nullopt;
}

}  // namespace velmora
