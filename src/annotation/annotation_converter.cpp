#include "annotation/annotation_converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <algorithm>

#include "annotation/gene_list_reader.h"
#include "annotation/token_cursor.h"
#include "input/fields.h"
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

void appendGlimmer3Row(std::string& out, const std::string& start, const std::string& end, const std::string& frame,
                       const std::string& recordTail) {
    const std::int32_t from = readLeadingInteger(start);
    const std::int32_t to = readLeadingInteger(end);
    if (frame.find('+') != std::string::npos)
        appendLine(out, from, to, "  +" + recordTail);
    else
        appendLine(out, to, from, "  -" + recordTail);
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
        appendGlimmer3Row(out, start, end, frame, "");
    }
}

// A Glimmer3 file of a genome of several records: a ">id" line opens each
// record's rows. Rows before any header or under an unknown id are counted.
void convertGlimmer3Records(TextSource& source, const std::vector<FastaRecord>& records, std::string& out,
                            ConversionTally& tally) {
    std::string line, id, start, end, frame;
    std::string current;
    bool known = false;
    while (source.readLine(line)) {
        if (!line.empty() && line[0] == '>') {
            current = headerId(line);
            known = std::any_of(records.begin(), records.end(),
                                [&](const FastaRecord& record) { return record.id == current; });
            continue;
        }
        std::size_t pos = 0;
        id = nextField(line, pos);
        if (id.empty()) continue;
        // Fields a short row lacks read as empty, not as the last row's.
        start = nextField(line, pos);
        end = nextField(line, pos);
        frame = nextField(line, pos);
        if (!known) {
            ++tally.unknownRecord;
            continue;
        }
        appendGlimmer3Row(out, start, end, frame, " " + current);
    }
}

// GFF3 CDS features on the genome's records; the rest is counted.
StageResult convertGff3(TextSource& source, const std::string& name, const std::vector<FastaRecord>& records,
                        std::string& out, ConversionTally& tally) {
    std::vector<CdsFeature> features;
    tally.gff3 = true;
    if (StageResult failure = readGff3Cds(source, name, features, tally.gff3Rows)) return failure;
    // A record is found by its FASTA id and by the seqid Velmora's own GFF3 output gives it.
    std::unordered_map<std::string, std::size_t> indexOf;
    for (std::size_t r = 0; r < records.size(); ++r) {
        indexOf.emplace(records[r].id, r);
        indexOf.emplace(gff3Seqid(records[r].id, r), r);
    }
    for (const CdsFeature& feature : features) {
        const auto found = indexOf.find(feature.seqid);
        if (found == indexOf.end()) {
            ++tally.unknownRecord;
            continue;
        }
        const FastaRecord& record = records[found->second];
        if (static_cast<std::size_t>(feature.end) > record.length) {
            ++tally.beyondRecord;
            continue;
        }
        appendLine(out, feature.start, feature.end, std::string(feature.forward ? " +" : " -") + " " + record.id);
    }
    return std::nullopt;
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

StageResult convertAnnotation(TextSource& source, const std::string& name, const std::string& format,
                              const std::vector<FastaRecord>& records, std::string& geneList,
                              ConversionTally& tally) {
    tally = ConversionTally{};
    geneList.clear();
    if (!isKnownInputFormat(format))
        return fail("INPUT format \"" + format + "\" is not known; use one of " + knownInputFormatList());
    if (format == "REFSEQ" || format == "GENBANK")
        convertProteinTable(source, geneList);
    else if (format == "MED")
        copyGeneList(source, geneList);
    else if (format == "GLIMMER3" && records.size() > 1)
        convertGlimmer3Records(source, records, geneList, tally);
    else if (format == "GLIMMER3")
        convertGlimmer3(source, geneList);
    else if (format == "GENEMARKS")
        convertGeneMarkS(source, geneList);
    else if (format == "GFF3") {
        if (StageResult failure = convertGff3(source, name, records, geneList, tally)) return failure;
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Annotation file " + name + " " + problem);
    return std::nullopt;
}

StageResult writeGeneList(const std::string& path, const std::string& geneList) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return fail("Prediction table " + path + " (which first holds the gene list) cannot be written: " +
                    std::strerror(errno));
    const bool written = std::fwrite(geneList.data(), 1, geneList.size(), file) == geneList.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return fail("Prediction table " + path + " (which first holds the gene list) could not be written");
    return std::nullopt;
}

StageResult readAnnotationGenes(TextSource& source, const std::string& name, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally) {
    GeneListTally listTally;
    return readAnnotationGenes(source, name, format, records, genes, tally, listTally, ReaderOptions{});
}

StageResult readAnnotationGenes(TextSource& source, const std::string& name, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally, GeneListTally& listTally, const ReaderOptions& options) {
    genes.clear();
    listTally = GeneListTally{};
    std::string geneList;
    if (StageResult failure = convertAnnotation(source, name, format, records, geneList, tally)) return failure;
    TextSource list;
    list.openBytes(geneList);
    return readGeneList(list, "the gene list of " + name, records, genes, listTally, options);
}

namespace {

StageResult openAnnotation(TextSource& source, const std::string& path) {
    if (source.open(path)) return std::nullopt;
    if (source.openProblem() == "does not exist") return fail("File " + path + " not found");
    return fail("Annotation file " + path + " " + source.openProblem());
}

}  // namespace

StageResult readAnnotationGenes(const std::string& path, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally) {
    GeneListTally listTally;
    return readAnnotationGenes(path, format, records, genes, tally, listTally, ReaderOptions{});
}

StageResult readAnnotationGenes(const std::string& path, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally, GeneListTally& listTally, const ReaderOptions& options) {
    genes.clear();
    tally = ConversionTally{};
    listTally = GeneListTally{};
    TextSource source;
    if (StageResult failure = openAnnotation(source, path)) return failure;
    return readAnnotationGenes(source, path, format, records, genes, tally, listTally, options);
}

StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format, const std::vector<FastaRecord>& records,
                              ConversionTally& tally) {
    tally = ConversionTally{};
    TextSource source;
    if (StageResult failure = openAnnotation(source, annotationPath)) return failure;
    std::string geneList;
    if (StageResult failure = convertAnnotation(source, annotationPath, format, records, geneList, tally))
        return failure;
    return writeGeneList(geneListPath, geneList);
}

StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format) {
    ConversionTally tally;
    return convertAnnotation(annotationPath, geneListPath, format, {FastaRecord{}}, tally);
}

}  // namespace velmora
