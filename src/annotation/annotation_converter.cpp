/*
 * Turns annotations of several formats into gene list text, one "left right strand" line per gene
 * with a record id where it is needed, then writes that text to a file or has readGeneList turn it
 * into gene records. convertAnnotation picks a converter by format name; the converters append to
 * a shared output string and count what they leave out in a shared ConversionTally. GFF3 rows take
 * their own route through forEachMatchedFeature, in one step or in two. In the two-step form
 * readGff3Annotation has to finish before the overload taking a Gff3Annotation places the rows on
 * the records. Stream errors surface after the reading loops, so text gathered before a failure
 * must not be used.
 */
#include "annotation/annotation_converter.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
    // On true the source stands at the line after the marker, where the caller goes on reading.
    // The marker line is consumed whole, with anything else it holds.
    std::string line;
    while (source.readLine(line))
        if (line.find(marker) != std::string::npos) return true;
    return false;
}

// Nothing is put between the right end and the tails, so both tails bring their own leading blank:
// 101, 400, " +", " chr1" gives "101 400 + chr1". The ends are written in the order given, neither
// sorted nor checked.
void appendLine(std::string& out, std::int32_t left, std::int32_t right, std::string_view strandTail,
                std::string_view recordTail = {}) {
    char number[16];  // an int32 takes at most 11
    // to_chars writes no terminating null, so the length comes from the returned pointer. Its
    // error code needs no look because the buffer holds the longest int32.
    out.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, left).ptr - number));
    out += ' ';
    out.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, right).ptr - number));
    out += strandTail;
    out += recordTail;
    out += '\n';
}

// The GeneMarkS list the two-argument form has always read: rows after the
// first "#" line, fields crossing line ends.
void convertGeneMarkSTokens(TextSource& source, std::string& out, ConversionTally& tally) {
    // A list without a "#" line gives an empty gene list, not a failure.
    if (!skipToMarker(source, "#")) return;
    TokenCursor cursor(source);
    std::string number, strand, left, right;
    for (;;) {
        // Input that ends within these three fields ends the list, and the row begun is dropped
        // without being counted.
        if (!cursor.readToken(number) || !cursor.readToken(strand) || !cursor.readToken(left)) return;
        cursor.readToken(right);
        // Drops the columns after the right end, so that the next token read is the next row's
        // gene number.
        cursor.skipRestOfLine();
        const std::int32_t from = readLeadingInteger(left);
        const std::int32_t to = readLeadingInteger(right);
        ++tally.tableRows;
        // Written all the same: the gene list rules leave a 0 end out as "end of record".
        if (from == 0 || to == 0) ++tally.unreadableRows;
        // The strand token goes out as it was read; judging it is left to the reader of the gene
        // list. Tokens 1, +, 101, 400 become "101 400 +".
        appendLine(out, from, to, " " + strand);
    }
}

// The record a GeneMarkS-2 sequence line names ("# FASTA definition line: id
// text", "SequenceID: id"); false for any other line.
bool geneMarkSequenceLine(std::string_view line, std::string& id) {
    // Leading blanks and "#" are skipped before the labels are compared, so "# SequenceID: chr1"
    // and "SequenceID: chr1" both give chr1.
    static constexpr std::string_view labels[] = {"FASTA definition line:", "SequenceID:"};
    std::size_t at = 0;
    while (at < line.size() && (isFieldBlank(line[at]) || line[at] == '#')) ++at;
    for (std::string_view label : labels) {
        if (line.substr(at).starts_with(label)) {
            std::size_t pos = at + label.size();
            // Takes just the first field after the label, so "chr1 some text" gives chr1. A label
            // with nothing after it still counts as a sequence line, with an empty id.
            id = std::string(nextField(line, pos));
            return true;
        }
    }
    return false;
}

// GeneMarkS-2 lists: "#" comments (or, in its tab-separated layout, no "#"
// line at all), a sequence line over each record's rows. The token rule
// would let a short header line take the first gene's fields, so they are
// read line by line.
bool isGeneMarkS2(const std::string& text) {
    // These words decide at once, wherever they stand in the text. The tests below run from the
    // surest sign to the weakest, so their order matters.
    if (text.find("GeneMark.hmm-2") != std::string::npos || text.find("GeneMarkS-2") != std::string::npos ||
        text.find("FASTA definition line:") != std::string::npos || text.find("SequenceID:") != std::string::npos)
        return true;
    // Must come before the "GeneMark" test: a list with "#" lines and none of the words above is
    // the classic one, even where its comments mention GeneMark.
    if (text.find('#') != std::string::npos) return false;
    if (text.find("GeneMark") != std::string::npos) return true;
    TextSource source;
    source.openBytes(text);
    std::vector<std::string_view> fields;
    std::string line;
    while (source.readLine(line)) {
        splitFields(line, fields);
        // Last sign of the tab-separated layout is its column header. A text that fails here too
        // goes to the token rule, which finds no "#" in it and gives no genes.
        if (fields.size() >= 4 && fields[0] == "Gene" && fields[1] == "Strand") return true;
    }
    return false;
}

// One end of a GeneMarkS-2 row: digits, or "<" / ">" before them where the
// gene runs past a sequence end.
enum class RowEnd { Whole, Partial, Unreadable };
// value is meaningful for Whole alone. "345" gives Whole with 345, "<1" gives Partial without a
// look at its digits, and "0", "-5" or an empty field give Unreadable. The first character is
// tested for a digit so that a signed number is refused before parsing.
RowEnd readRowEnd(std::string_view field, std::int32_t& value) {
    if (!field.empty() && (field.front() == '<' || field.front() == '>')) return RowEnd::Partial;
    if (field.empty() || field.front() < '0' || field.front() > '9') return RowEnd::Unreadable;
    return parseWholeInteger(field, value) && value >= 1 ? RowEnd::Whole : RowEnd::Unreadable;
}

// Works line by line and puts a dropped row under one reason, tested in the order unreadable,
// partial, unknown record. With several records, the row "1 + 101 400 300" under "SequenceID:
// chr1" becomes "101 400 + chr1"; with one record it becomes "101 400 +".
void convertGeneMarkS2(const std::string& text, const std::vector<FastaRecord>& records, std::string& out,
                       ConversionTally& tally) {
    // With a single record the sequence lines are not compared with its id: the rows are taken
    // whatever id stands over them, and no id is written.
    const bool named = records.size() > 1;
    TextSource source;
    source.openBytes(text);
    std::vector<std::string_view> fields;
    std::string line, current, tail;
    // With several records this starts false, so rows before the first sequence line count as
    // unknownRecord instead of landing on some record.
    bool known = !named;
    std::int32_t number = 0;
    while (source.readLine(line)) {
        if (geneMarkSequenceLine(line, current)) {
            known = !named || std::any_of(records.begin(), records.end(),
                                          [&](const FastaRecord& record) { return record.id == current; });
            continue;
        }
        // The fields are views into line and last until the next readLine; what is needed longer
        // has to be copied.
        splitFields(line, fields);
        // Comments, column headers and sums are not rows: a row starts with its gene number.
        if (fields.empty() || fields[0].front() == '#' || !parseWholeInteger(fields[0], number)) continue;
        ++tally.tableRows;
        std::int32_t left = 0, right = 0;
        // The size test guards the index: a row of fewer than four fields is marked Unreadable
        // without touching fields[2] or fields[3].
        const RowEnd leftEnd = fields.size() >= 4 ? readRowEnd(fields[2], left) : RowEnd::Unreadable;
        const RowEnd rightEnd = fields.size() >= 4 ? readRowEnd(fields[3], right) : RowEnd::Unreadable;
        if (fields.size() < 4 || (fields[1] != "+" && fields[1] != "-") || leftEnd == RowEnd::Unreadable ||
            rightEnd == RowEnd::Unreadable) {
            ++tally.unreadableRows;
            continue;
        }
        // A partial end was given no value by readRowEnd and left or right is still 0, so such a
        // row cannot be written as a gene.
        if (leftEnd == RowEnd::Partial || rightEnd == RowEnd::Partial) {
            ++tally.partialRows;
            continue;
        }
        // Tested last, so unknownRecord counts rows that were otherwise usable.
        if (!known) {
            ++tally.unknownRecord;
            continue;
        }
        tail.assign(1, ' ');
        tail += fields[1];
        if (named) {
            tail += ' ';
            tail += current;
        }
        appendLine(out, left, right, tail);
    }
}

// The layout can be told only from the whole text, and the source is read just once, so the lines
// are gathered first and the chosen converter reads them from memory. A read error stays with the
// caller's source, where convertAnnotation asks for it after this returns.
void convertGeneMarkS(TextSource& source, const std::vector<FastaRecord>& records, std::string& out,
                      ConversionTally& tally) {
    std::string text, line;
    while (source.readLine(line)) {
        text += line;
        text += '\n';
    }
    if (isGeneMarkS2(text)) {
        convertGeneMarkS2(text, records, out, tally);
        return;
    }
    TextSource classic;
    classic.openBytes(text);
    convertGeneMarkSTokens(classic, out, tally);
}

// Glimmer3 gives the start of the gene first, which on the reverse strand is the higher position,
// so the ends are swapped there: 400, 101, -2 is written as left 101, right 400. The strand is
// decided by a "+" in frame alone; a frame without one, even an empty one, is written as reverse.
// Rows with an end of 0 are counted as unreadable and still written.
void appendGlimmer3Row(std::string& out, const std::string& start, const std::string& end, const std::string& frame,
                       const std::string& recordTail, ConversionTally& tally) {
    const std::int32_t from = readLeadingInteger(start);
    const std::int32_t to = readLeadingInteger(end);
    ++tally.tableRows;
    if (from == 0 || to == 0) ++tally.unreadableRows;
    if (frame.find('+') != std::string::npos)
        appendLine(out, from, to, "  +" + recordTail);
    else
        appendLine(out, to, from, "  -" + recordTail);
}

// "orf00001  101  400  +2  5.42": a prediction row, not the header line.
bool isGlimmer3Row(std::string_view line) {
    // Strict on purpose of telling a gene from loose text: exactly five fields, two whole numbers,
    // and a sign with a digit from 1 to 3. "+2" passes, "+0" and "+12" do not.
    std::vector<std::string_view> fields;
    splitFields(line, fields);
    std::int32_t start = 0, end = 0;
    return fields.size() == 5 && parseWholeInteger(fields[1], start) && parseWholeInteger(fields[2], end) &&
           fields[3].size() == 2 && (fields[3][0] == '+' || fields[3][0] == '-') && fields[3][1] >= '1' &&
           fields[3][1] <= '3';
}

// The first line is read on its own to see what it is. A ">" header is dropped, a prediction row
// is converted here, and other text is skipped; the token loop then begins with the second line.
void convertGlimmer3(TextSource& source, std::string& out, ConversionTally& tally) {
    std::string header;
    if (!source.readLine(header)) return;
    // A file cut from its ">" header starts with its first row: that row is a gene too.
    std::string first;
    if (header.empty() || header.front() != '>') {
        if (isGlimmer3Row(header)) first = header;
    }
    if (!first.empty()) {
        std::size_t pos = 0;
        // Steps over the gene name; the fields wanted follow it.
        nextField(first, pos);
        // Declarators are evaluated from left to right, so pos moves over start, end and frame in
        // that order. As arguments of one call their order would not be fixed.
        const std::string start(nextField(first, pos)), end(nextField(first, pos)), frame(nextField(first, pos));
        appendGlimmer3Row(out, start, end, frame, "", tally);
    }
    TokenCursor cursor(source);
    std::string id, start, end, frame;
    for (;;) {
        // Only a missing id ends the loop; the results of the other three reads are not looked at.
        if (!cursor.readToken(id)) return;
        cursor.readToken(start);
        cursor.readToken(end);
        cursor.readToken(frame);
        cursor.skipRestOfLine();
        appendGlimmer3Row(out, start, end, frame, "", tally);
    }
}

// A Glimmer3 file of a genome of several records: a ">id" line opens each
// record's rows. Rows before any header or under an unknown id are counted.
void convertGlimmer3Records(TextSource& source, const std::vector<FastaRecord>& records, std::string& out,
                            ConversionTally& tally) {
    // Reads by line, not by token, because a ">id" line has to be seen as such before the rows
    // under it can be placed.
    std::string line, id, start, end, frame;
    std::string current;
    bool known = false;
    while (source.readLine(line)) {
        if (!line.empty() && line[0] == '>') {
            current = headerId(line);
            // Kept until the next header, so the id is looked up once per header and not once per
            // row.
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
        // Rows dropped here are not in tableRows, which appendGlimmer3Row counts. In
        // convertGeneMarkS2 tableRows includes the rows of unknown records.
        if (!known) {
            ++tally.unknownRecord;
            continue;
        }
        appendGlimmer3Row(out, start, end, frame, " " + current, tally);
    }
}

// Calls take(feature, r) for every GFF3 CDS feature that lies on record r of
// the genome; the rest is counted.
template <class Take>
void forEachMatchedFeature(const std::vector<CdsFeature>& features, const std::vector<FastaRecord>& records,
                           ConversionTally& tally, Take&& take) {
    // A record is found by its FASTA id and by the seqid Velmora's own GFF3 output gives it.
    std::unordered_map<std::string, std::size_t> indexOf;
    // emplace keeps the entry already there, so where two records share a name the earlier one
    // gets the rows: with two records called chr1, features on chr1 go to record 0.
    for (std::size_t r = 0; r < records.size(); ++r) {
        indexOf.emplace(records[r].id, r);
        indexOf.emplace(gff3Seqid(records[r].id, r), r);
    }
    // Rows come grouped by record: the last row's seqid is looked up once.
    const std::string* lastSeqid = nullptr;
    // records.size() stands for "no such record", since it is one past the last valid index.
    std::size_t record = records.size();
    for (const CdsFeature& feature : features) {
        // Grouping only saves lookups: rows that jump between records are still matched correctly,
        // with one lookup per change. The pointer refers into features, which must therefore not
        // change during the loop.
        if (!lastSeqid || feature.seqid != *lastSeqid) {
            lastSeqid = &feature.seqid;
            const auto found = indexOf.find(feature.seqid);
            record = found == indexOf.end() ? records.size() : found->second;
        }
        if (record == records.size()) {
            ++tally.unknownRecord;
            continue;
        }
        // Positions are 1-based, so the end may equal the length: on a record of 1000 bases an end
        // of 1000 stays and 1001 is counted as beyond it.
        if (static_cast<std::size_t>(feature.end) > records[record].length) {
            ++tally.beyondRecord;
            continue;
        }
        take(feature, record);
    }
}

// The gene list lines of GFF3 CDS features on the genome's records; the rest is counted.
void matchGff3Features(const std::vector<CdsFeature>& features, const std::vector<FastaRecord>& records,
                       std::string& out, ConversionTally& tally) {
    // Starts at an index no record has, so the first feature builds its tail. After that the tail
    // is rebuilt just when the record changes.
    std::size_t tailRecord = records.size();
    std::string recordTail;
    // 24 bytes a line is an estimate that saves regrowth; longer lines still fit, as the string
    // grows.
    out.reserve(out.size() + features.size() * 24);
    forEachMatchedFeature(features, records, tally, [&](const CdsFeature& feature, std::size_t record) {
        if (record != tailRecord) {
            tailRecord = record;
            recordTail = " " + records[record].id;
        }
        // Writes the record's FASTA id and not the row's seqid, so a row that was matched by its
        // GFF3 seqid still names the genome's record.
        appendLine(out, feature.start, feature.end, feature.forward ? " +" : " -", recordTail);
    });
}

StageResult convertGff3(TextSource& source, const std::string& name, const std::vector<FastaRecord>& records,
                        std::string& out, ConversionTally& tally) {
    std::vector<CdsFeature> features;
    // Set before reading, so the tally tells the format even when the reader fails.
    tally.gff3 = true;
    if (StageResult failure = readGff3Cds(source, name, features, tally.gff3Rows)) return failure;
    matchGff3Features(features, records, out, tally);
    return std::nullopt;
}

// The row count a protein table announces in its head ("4140 proteins"); -1 without one.
std::int64_t announcedProteins(std::string_view line) {
    std::vector<std::string_view> fields;
    splitFields(line, fields);
    std::int32_t count = 0;
    // Exactly two fields are asked for: "4140 proteins" gives 4140, while "Found 4140 proteins"
    // gives -1.
    if (fields.size() == 2 && (fields[1] == "proteins" || fields[1] == "protein") &&
        parseWholeInteger(fields[0], count) && count >= 0)
        return count;
    return -1;
}

// The lines before the one with "Location" are searched for the announced count, the last one
// found winning. After it, rows are read as tokens: location, strand, rest of line dropped.
void convertProteinTable(TextSource& source, std::string& out, ConversionTally& tally) {
    std::string line;
    // Stays -1 when the head announces nothing; the comparison at the end is then false and
    // missingRows is left alone. With 4140 announced and 4138 rows read, missingRows becomes 2.
    std::int64_t announced = -1;
    bool marker = false;
    while (source.readLine(line)) {
        if (line.find("Location") != std::string::npos) {
            marker = true;
            break;
        }
        if (std::int64_t count = announcedProteins(line); count >= 0) announced = count;
    }
    // Without the "Location" line nothing is converted, and an announced count is not turned into
    // missing rows.
    if (!marker) return;
    TokenCursor cursor(source);
    std::string location, strand;
    for (;;) {
        if (!cursor.readToken(location)) break;
        cursor.readToken(strand);
        cursor.skipRestOfLine();
        // A location without ".." has no right end: 0, which the reader drops.
        const std::size_t dots = location.find("..");
        // Without ".." dots is npos and substr takes the whole field as the left end. "101..400"
        // gives left 101 and, from two characters past dots, right 400.
        const std::int32_t left = readLeadingInteger(std::string_view(location).substr(0, dots));
        const std::int32_t right =
            dots == std::string::npos ? 0 : readLeadingInteger(std::string_view(location).substr(dots + 2));
        ++tally.tableRows;
        if (left == 0 || right == 0) ++tally.unreadableRows;
        appendLine(out, left, right, " " + strand);
    }
    // Rows short of fields take the next row's: fewer rows than the head announces.
    if (announced > tally.tableRows) tally.missingRows = announced - tally.tableRows;
}

// This format already has the gene list's form, so the lines go through unchecked and untallied;
// the gene list reader judges them.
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
    // Turned away before the source is read. The chain below has no final else, so a name added to
    // the known formats needs a branch there too, or it would give an empty list without a
    // failure.
    if (!isKnownInputFormat(format))
        return fail("INPUT format \"" + format + "\" is not known; use one of " + knownInputFormatList());
    if (format == "REFSEQ" || format == "GENBANK")
        convertProteinTable(source, geneList, tally);
    else if (format == "MED")
        copyGeneList(source, geneList);
    else if (format == "GLIMMER3" && records.size() > 1)
        convertGlimmer3Records(source, records, geneList, tally);
    else if (format == "GLIMMER3")
        convertGlimmer3(source, geneList, tally);
    else if (format == "GENEMARKS")
        convertGeneMarkS(source, records, geneList, tally);
    else if (format == "GFF3") {
        // GFF3 is the one branch whose reader reports a failure itself; the other converters
        // return nothing.
        if (StageResult failure = convertGff3(source, name, records, geneList, tally)) return failure;
    }
    // To the converters a broken stream looks like the end of the input, so the source is asked
    // afterwards. On this failure geneList may already hold the lines read before the break.
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Annotation file " + name + " " + problem);
    return std::nullopt;
}

// Opening with "w" empties a file already at path, so a failed write does not leave its old
// contents.
StageResult writeGeneList(const std::string& path, const std::string& geneList) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return fail("Prediction table " + path + " (which first holds the gene list) cannot be written: " +
                    std::strerror(errno));
    const bool written = std::fwrite(geneList.data(), 1, geneList.size(), file) == geneList.size();
    // Closed even after a short write, so the handle is released. Its result counts as well,
    // because buffered data may fail to reach the disk only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return fail("Prediction table " + path + " (which first holds the gene list) could not be written");
    return std::nullopt;
}

// For callers with no use for the gene list reader's counts: default options, and listTally is
// thrown away.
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
    // convertAnnotation resets tally itself, so only genes and listTally are cleared above.
    if (StageResult failure = convertAnnotation(source, name, format, records, geneList, tally)) return failure;
    TextSource list;
    list.openBytes(geneList);
    // Messages about a line here refer to the converted text, hence "the gene list of" before the
    // name: its lines need not match those of the annotation file.
    return readGeneList(list, "the gene list of " + name, records, genes, listTally, options);
}

namespace {

StageResult openAnnotation(TextSource& source, const std::string& path) {
    if (source.open(path)) return std::nullopt;
    // Tied to the exact words of openProblem; if they change there, a missing file gets the
    // general message below.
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
    // Cleared here as well as in the overload called below, which is not reached when the file
    // cannot be opened.
    genes.clear();
    tally = ConversionTally{};
    listTally = GeneListTally{};
    TextSource source;
    if (StageResult failure = openAnnotation(source, path)) return failure;
    return readAnnotationGenes(source, path, format, records, genes, tally, listTally, options);
}

// Fills the features and the row counts only; unknownRecord and beyondRecord stay untouched until
// the features are matched to records.
StageResult readGff3Annotation(const std::string& path, Gff3Annotation& annotation) {
    annotation = Gff3Annotation{};
    TextSource source;
    if (StageResult failure = openAnnotation(source, path)) return failure;
    annotation.tally.gff3 = true;
    if (StageResult failure = readGff3Cds(source, path, annotation.features, annotation.tally.gff3Rows))
        return failure;
    // As convertAnnotation: what the reader left unsaid of the stream.
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Annotation file " + path + " " + problem);
    return std::nullopt;
}

namespace {

// Whether the gene list names each record back as itself: every id one item
// of a line, and no two the same.
bool idsReadBack(const std::vector<FastaRecord>& records) {
    // Holds views of the ids, not copies, which is fine while records outlives this call.
    std::unordered_set<std::string_view> seen;
    for (const FastaRecord& record : records) {
        // An id such as "chr 1" would be read back from a gene list line as two items.
        if (std::any_of(record.id.begin(), record.id.end(), isItemSpace)) return false;
        if (!seen.insert(record.id).second) return false;
    }
    return true;
}

}  // namespace

StageResult readAnnotationGenes(const Gff3Annotation& annotation, const std::string& name,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally, GeneListTally& listTally, const ReaderOptions& options) {
    genes.clear();
    listTally = GeneListTally{};
    // A copy: the record counts are added to it, while annotation stays as it was and can be used
    // again.
    tally = annotation.tally;
    if (idsReadBack(records)) {
        // The gene list's lines would name each gene's own record: its rules
        // are applied to the rows as they stand, without the text between.
        std::int64_t genomeLength = 0;
        // Summed in 64 bits, since the records together may exceed an int32.
        for (const FastaRecord& record : records) genomeLength += static_cast<std::int64_t>(record.length);
        genes.reserve(annotation.features.size());
        forEachMatchedFeature(annotation.features, records, tally, [&](const CdsFeature& feature, std::size_t record) {
            const std::int32_t length = static_cast<std::int32_t>(records[record].length);
            // With options.pipeline the last argument is the length of the whole genome, otherwise
            // the record's own: for records of 3000 and 2000 bases a gene on the first is checked
            // with 5000 or 3000. These rules have to stay those of readGeneList, or the two routes
            // through this method would keep different genes.
            switch (checkGene(feature.start, feature.end, length, options.pipeline ? genomeLength : length)) {
                // break leaves just the switch and goes on to build the gene; the returns below
                // leave the lambda, so a dropped feature is counted once and the next one follows.
                case GeneRule::Kept: break;
                case GeneRule::EndOfRecord: ++listTally.endOfRecord; return;
                case GeneRule::Length: ++listTally.length; return;
                case GeneRule::WholeCodons: ++listTally.wholeCodons; return;
            }
            GeneRecord gene;
            gene.left = std::min(feature.start, feature.end);
            gene.right = std::max(feature.start, feature.end);
            gene.forward = feature.forward;
            gene.record = static_cast<std::int32_t>(record);
            genes.push_back(gene);
        });
        return std::nullopt;
    }
    // Ids that contain blanks or repeat take the way through text, so the genes are what
    // readGeneList makes of those lines, as in the one-step form.
    std::string geneList;
    matchGff3Features(annotation.features, records, geneList, tally);
    TextSource list;
    list.openBytes(geneList);
    return readGeneList(list, "the gene list of " + name, records, genes, listTally, options);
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
    // Reached only after the conversion succeeded, so a bad annotation leaves a file already at
    // geneListPath as it was.
    return writeGeneList(geneListPath, geneList);
}

StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format) {
    ConversionTally tally;
    // One empty record makes the record count 1, which selects the converters' single-record
    // handling for Glimmer3 and GeneMarkS-2, where ids are not compared.
    return convertAnnotation(annotationPath, geneListPath, format, {FastaRecord{}}, tally);
}

}  // namespace velmora
