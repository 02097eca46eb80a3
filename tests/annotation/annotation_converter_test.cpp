/*
 * Runs annotations of each supported format through the converter and compares the gene list text,
 * the tallies of rows left out and the failure messages. The early tests convert file to file
 * through convert; the later ones convert text in memory through convertText, which also gives the
 * tally and takes the genome's records. The last test sets the one-step GFF3 reading beside the
 * two-step one on the same file. A StageResult holds a value only on failure, so ASSERT_FALSE on
 * it means that the step succeeded.
 */
#include "annotation/annotation_converter.h"

#include "annotation/gene_list_reader.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

struct Conversion {
    StageResult result;
    std::string geneList;
};

// Writes the annotation to a scratch file, plain or gzipped, converts it and reads the list back
// into the returned string, so that callers need no files of their own.
Conversion convert(const std::string& annotation, const std::string& format, bool gzip = false) {
    ScratchDir dir;
    const std::string path = dir.file("annotation");
    if (gzip)
        testing::writeGzipFile(path, annotation);
    else
        writeFile(path, annotation);
    Conversion conversion;
    conversion.result = convertAnnotation(path, dir.file("genes.txt"), format);
    // After a failure geneList stays empty, which is also what a valid empty list looks like, so
    // callers have to check result first.
    if (!conversion.result) conversion.geneList = readFile(dir.file("genes.txt"));
    return conversion;
}

TEST(AnnotationConverter, EachFormatBecomesTheGeneListLayout) {
    // In GLIMMER3 rows the strand and not the size of the numbers decides the swap: "5683 3581 -2"
    // becomes 3581 5683, while "100 200 forward" counts as reverse and becomes 200 100. When a
    // short GENEMARKS row borrows 2799 from the next line, the rest of that line ("2463 1") is
    // dropped, so the following row starts cleanly at "2 -". At the end of the file a GENEMARKS
    // row needs at least its left end: "2 -" gives nothing, "1 + 337" gives 337 0.
    const struct {
        const char* format;
        const char* annotation;
        const char* geneList;
    } cases[] = {
        {"GENEMARKS",
         "GeneMark.hmm PROKARYOTIC\n   Gene    Strand    LeftEnd    RightEnd       Gene     Class\n"
         "    #                                       Length\n\n"
         "    1        +        337        2799       2463         1\n"
         "    2        -       2801        3733        933         2\n",
         "337 2799 +\n2801 3733 -\n"},
        {"GLIMMER3",
         ">NC_000913.3 genome\norf00001      337     2799  +1     8.13\norf00003     5683     3581  -2     4.10\n",
         "337 2799  +\n3581 5683  -\n"},
        {"GENBANK",
         "Title - 1..1000\n2 proteins\nLocation\tStrand\tLength\tPID\n190..255\t+\t21\t1\tthrL\n"
         "337..2799\t-\t820\t2\tthrA\n",
         "190 255 +\n337 2799 -\n"},
        {"REFSEQ", "Location Strand\n\n190..255 + 21\n\n\n337..2799 - 820\n", "190 255 +\n337 2799 -\n"},
        {"MED", "337 2799 +\n# a header line is copied too\n3581 5683 -\n",
         "337 2799 +\n# a header line is copied too\n3581 5683 -\n"},
        // The strand token is copied as it stands; the reader decides.
        {"GENEMARKS", "#\n1 forward 10 20\n", "10 20 forward\n"},
        // A frame without "+" is a reverse gene, even a word.
        {"GLIMMER3", "header\norf1 100 200 forward 1\n", "200 100  -\n"},
        // Missing marker lines give an empty list.
        {"GENEMARKS", "1 + 337 2799\n", ""},
        {"GENBANK", "190..255 +\n", ""},
        {"GENEMARKS", "line\n#\n", ""},
        // Fields that hold no number give 0; a location without ".." has no right end.
        {"GENEMARKS", "#\n1 + <337 2799\n", "0 2799 +\n"},
        {"REFSEQ", "Location\ncomplement(190..255) -\n190 +\n", "0 255 -\n190 0 +\n"},
        // A short row takes its missing fields from the next line.
        {"GENEMARKS", "#\n1 + 337\n2799 2463 1\n2 - 5 8 9\n", "337 2799 +\n5 8 -\n"},
        // The file ends before the fields a row needs: no row, or zeros for the rest.
        {"GENEMARKS", "#\n1 + 337 2799\n2 -\n", "337 2799 +\n"},
        {"GENEMARKS", "#\n1 + 337\n", "337 0 +\n"},
        {"GLIMMER3", "header\norf1", "0 0  -\n"},
        // Numbers beyond 32 bits saturate.
        {"MED", "1 2 +\n", "1 2 +\n"},
        {"GENEMARKS", "#\n1 + 99999999999 5\n", "2147483647 5 +\n"},
        {"GLIMMER3", "", ""},
    };
    for (const auto& c : cases) {
        const Conversion conversion = convert(c.annotation, c.format);
        // The message is read only when the assertion fails, which is when result holds a value.
        ASSERT_FALSE(conversion.result) << conversion.result->message;
        EXPECT_EQ(conversion.geneList, c.geneList) << c.format << ": " << c.annotation;
    }
}

TEST(AnnotationConverter, LineEndsWithCarriageReturnsAndGzipChangeNothing) {
    const std::string glimmer = ">chr\r\norf1 337 2799 +1 8.1\r\norf2 5683 3581 -2 4.1\r\n";
    EXPECT_EQ(convert(glimmer, "GLIMMER3").geneList, "337 2799  +\n3581 5683  -\n");
    EXPECT_EQ(convert(glimmer, "GLIMMER3", true).geneList, "337 2799  +\n3581 5683  -\n");
    // MED lines are copied rather than rebuilt from fields, so a carriage return left on the line
    // would show up in the list.
    EXPECT_EQ(convert("337 2799 +\r\n", "MED").geneList, "337 2799 +\n");
}

TEST(AnnotationConverter, Failures) {
    ScratchDir dir;
    writeFile(dir.file("annotation"), "337 2799 +\n");
    const StageResult missing = convertAnnotation(dir.file("none"), dir.file("genes.txt"), "MED");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "File " + dir.file("none") + " not found");
    EXPECT_EQ(missing->status, 1);

    // The annotation file exists and only the case of the format name differs from GENEMARKS, so
    // this pins that names are matched exactly.
    const StageResult unknown = convertAnnotation(dir.file("annotation"), dir.file("genes.txt"), "Genemarks");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->message,
              "INPUT format \"Genemarks\" is not known; use one of GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED, GFF3");

    const StageResult unwritable = convertAnnotation(dir.file("annotation"), dir.file("no/such/genes.txt"), "MED");
    ASSERT_TRUE(unwritable);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves its ending open.
    EXPECT_EQ(unwritable->message.rfind("Prediction table " + dir.file("no/such/genes.txt") + " (which first holds the "
                                        "gene list) cannot be written",
                                        0),
              0u);

    // Here the annotation path is the scratch directory itself, which exists, so the answer has to
    // differ from "not found".
    const StageResult directory = convertAnnotation(dir.path().string(), dir.file("genes.txt"), "MED");
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->message, "Annotation file " + dir.path().string() + " is a directory");
}

std::string fixture(const std::string& name) { return testing::sourceDir() + "/tests/data/annotation/" + name; }

// A conversion of text for a genome of the given records, with its tally.
struct Tallied {
    StageResult result;
    std::string geneList;
    ConversionTally tally;
};

// Converts from memory into a string, with no file on either side; the name "annotation" only
// stands where a path would in messages.
Tallied convertText(const std::string& text, const std::string& format, const std::vector<FastaRecord>& records) {
    TextSource source;
    source.openBytes(text);
    Tallied out;
    out.result = convertAnnotation(source, "annotation", format, records, out.geneList, out.tally);
    return out;
}

TEST(AnnotationConverter, EveryLayoutKeepsItsFirstGeneAndCountsTheRowsItLeavesOut) {
    const std::string threeGenes = "1 1524 +\n2052 3260 +\n3280 4437 -\n";
    // The four numbers are rows seen, unreadable, partial and missing. In the GeneMarkS-2 lists
    // five rows less two partial ones leave three genes. Under the "GeneMark.hmm-2" head "1 + 10"
    // is not completed from the next line, and the strand "x" makes a row unreadable. In the
    // protein table the two unreadable rows are still written, with a 0 for the end that could not
    // be read, and six announced less five found gives one missing.
    const struct {
        const char* name;
        std::string text;
        const char* format;
        std::string geneList;
        std::int64_t rows, unreadable, partial, missing;
    } cases[] = {
        {"GeneMark.hmm list", readFile(fixture("genemark_hmm.lst")), "GENEMARKS", threeGenes, 3, 0, 0, 0},
        // A short "SequenceID:" line over the rows would take gene 1's fields by the token rule.
        {"GeneMarkS-2 list", readFile(fixture("gms2.lst")), "GENEMARKS", threeGenes, 5, 0, 2, 0},
        // Tab-separated, without any "#" line.
        {"GeneMarkS-2 tabbed list", readFile(fixture("gms2_tabbed.lst")), "GENEMARKS", threeGenes, 5, 0, 2, 0},
        {"GeneMarkS-2 row short of its ends", "# GeneMark.hmm-2 LST format\n1 + 10\n2 x 20 30\n3 - 40 99\n",
         "GENEMARKS", "40 99 -\n", 3, 2, 0, 0},
        // A join location and a row broken over two lines; the head announces 6.
        {"protein table with odd rows", readFile(fixture("odd_rows.ptt")), "REFSEQ",
         "1 1524 +\n2052 3260 +\n0 3500 -\n5123 0 -\n6000 6500 +\n", 5, 2, 0, 1},
        {"Glimmer3 with its header", ">chr\norf1 337 2799 +1 8.13\norf3 5683 3581 -2 4.10\n", "GLIMMER3",
         "337 2799  +\n3581 5683  -\n", 2, 0, 0, 0},
        {"Glimmer3 cut from its header", "orf1 337 2799 +1 8.13\norf3 5683 3581 -2 4.10\n", "GLIMMER3",
         "337 2799  +\n3581 5683  -\n", 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a single record the list lines carry no record id, unlike those of the tests with
        // two records below.
        const Tallied out = convertText(c.text, c.format, {FastaRecord{}});
        ASSERT_FALSE(out.result) << out.result->message;
        EXPECT_EQ(out.geneList, c.geneList);
        EXPECT_EQ(out.tally.tableRows, c.rows);
        EXPECT_EQ(out.tally.unreadableRows, c.unreadable);
        EXPECT_EQ(out.tally.partialRows, c.partial);
        EXPECT_EQ(out.tally.missingRows, c.missing);
        EXPECT_EQ(out.tally.leftOutRows(), c.unreadable + c.partial + c.missing);
    }
}

TEST(AnnotationConverter, GeneMarkS2RowsNameTheRecordOfTheirSequenceLine) {
    // A definition line holds for the rows after it until the next one, and its first word is the
    // id: "c1 first contig" matches the record c1. The row under c9 is dropped and counted, and is
    // not credited to the record before it.
    const std::string text =
        "# GeneMark.hmm-2 LST format\n# FASTA definition line: c1 first contig\n1 + 10 99 90 native\n"
        "# FASTA definition line: c9 not in the genome\n1 + 10 99 90 native\n"
        "# FASTA definition line: c2\n1 - 20 109 90 native\n";
    const Tallied out = convertText(text, "GENEMARKS", {FastaRecord{"c1", 0, 500}, FastaRecord{"c2", 500, 500}});
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.geneList, "10 99 + c1\n20 109 - c2\n");
    EXPECT_EQ(out.tally.unknownRecord, 1);
}

// Rows that switch records, return to one and name an unknown one between:
// each row is matched to its own record, and the gene list reads back so.
TEST(AnnotationConverter, Gff3RowsSwitchingRecordsKeepTheirOwnRecord) {
    const std::vector<FastaRecord> records{FastaRecord{"c1", 0, 500}, FastaRecord{"c 2", 500, 300}};
    // Every row built here spans 90 bases, which is 30 codons and under half of either record, so
    // length rules cannot remove one and only the matching of records is tested.
    auto row = [](const std::string& seqid, int start, int end, char strand) {
        return seqid + "\tpred\tCDS\t" + std::to_string(start) + "\t" + std::to_string(end) + "\t.\t" + strand +
               "\t0\t.\n";
    };
    const std::string text = "##gff-version 3\n" + row("c1", 10, 99, '+') + row("c1", 20, 109, '-') +
                             row("c%202", 30, 119, '+') + row("nowhere", 30, 119, '+') + row("c1", 40, 129, '-') +
                             row("c%202", 250, 339, '+') + row("c1", 50, 139, '+');
    const Tallied out = convertText(text, "GFF3", records);
    ASSERT_FALSE(out.result);
    // Five of the seven rows remain: "nowhere" is no record, and 250..339 runs past the 300 bases
    // of "c 2". The escaped seqid c%202 is written decoded.
    EXPECT_EQ(out.geneList, "10 99 + c1\n20 109 - c1\n30 119 + c 2\n40 129 - c1\n50 139 + c1\n");
    EXPECT_EQ(out.tally.unknownRecord, 1);
    EXPECT_EQ(out.tally.beyondRecord, 1);
    // The reading half of the round trip: the line naming c9 is skipped and counted, and the c1
    // line after it must still find record 0.
    TextSource list;
    list.openBytes("10 99 + c1\n30 119 + c\n40 129 - c1\n30 119 + c\n20 109 - c9\n50 139 + c1\n");
    std::vector<GeneRecord> genes;
    GeneListTally listTally;
    const std::vector<FastaRecord> named{FastaRecord{"c1", 0, 500}, FastaRecord{"c", 500, 300}};
    ASSERT_FALSE(readGeneList(list, "list", named, genes, listTally));
    ASSERT_EQ(genes.size(), 5u);
    const std::int32_t expected[] = {0, 1, 0, 1, 0};
    for (std::size_t i = 0; i < genes.size(); ++i) EXPECT_EQ(genes[i].record, expected[i]) << i;
    EXPECT_EQ(listTally.unknownRecord, 1);
}

// Reading a GFF3 annotation in two steps (its rows first, while the genome is
// read) gives the one-step reading's genes, tallies and failures.
TEST(AnnotationConverter, Gff3ReadInTwoStepsMatchesOneStep) {
    // The records hold 500 and 300 bases, so half of c2 is 150 and half of the genome is 400;
    // 10..168 on c2, with 159 bases, falls between the two limits.
    const std::vector<FastaRecord> two{FastaRecord{"c1", 0, 500}, FastaRecord{"c2", 500, 300}};
    const std::vector<FastaRecord> one{FastaRecord{"c1", 0, 500}};
    // Rows on both records, one on none, one past its record, one ending on
    // its last base, one too long for its record but not for the genome,
    // one of no whole codons, one partial.
    auto row = [](const std::string& seqid, int start, int end, char strand, const char* attributes = ".") {
        return seqid + "\tp\tCDS\t" + std::to_string(start) + "\t" + std::to_string(end) + "\t.\t" + strand +
               "\t0\t" + attributes + "\n";
    };
    // The seqid record_2 is the name that the AnnotatedCds tests expect for a second record with
    // an empty id, which is the situation of the case "an empty id". The row 40..128 has 89 bases
    // and so no whole number of codons.
    const std::string rows = "##gff-version 3\n" + row("c1", 10, 99, '+', "ID=a") + row("c2", 30, 119, '-') +
                             row("c9", 30, 119, '+') + row("c2", 250, 339, '+') + row("c2", 211, 300, '-') +
                             row("c2", 10, 168, '+') + row("c1", 40, 128, '+') + row("record_2", 40, 129, '-') +
                             row("c1", 5, 460, '-', "partial=true");
    const std::string gzipped = testing::gzipMember(rows);
    const struct {
        const char* name;
        std::string bytes;  // empty: no file at all
        std::vector<FastaRecord> records;
        bool pipeline;
    } cases[] = {
        {"rows on two records", rows, two, false},
        {"the whole genome's half", rows, two, true},
        {"rows on one record", rows, one, false},
        {"an id of two items", rows, {FastaRecord{"c1", 0, 500}, FastaRecord{"c2 x", 500, 300}}, false},
        {"an empty id", rows, {FastaRecord{"c1", 0, 500}, FastaRecord{"", 500, 300}}, false},
        {"one id twice", rows, {FastaRecord{"c2", 0, 500}, FastaRecord{"c2", 500, 300}}, false},
        {"gzip", gzipped, two, false},
        {"gzip cut short", gzipped.substr(0, gzipped.size() - 6), two, false},
        {"no feature line", "##gff-version 3\n# nothing\n", two, false},
        {"eight columns", "##gff-version 3\nc1\tp\tCDS\t10\t99\t.\t+\t0\n", two, false},
        {"missing file", "", two, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Both readings get the same path, because their messages contain it and are compared word
        // for word.
        const std::string path = dir.file("annotation.gff");
        if (!c.bytes.empty()) writeFile(path, c.bytes);
        std::vector<GeneRecord> oneGenes, twoGenes;
        ConversionTally oneTally, twoTally;
        GeneListTally oneList, twoList;
        const ReaderOptions options{c.pipeline};
        const StageResult oneStep =
            readAnnotationGenes(path, "GFF3", c.records, oneGenes, oneTally, oneList, options);
        Gff3Annotation annotation;
        StageResult twoSteps = readGff3Annotation(path, annotation);
        // The second step runs only on rows that were read, so twoSteps holds the failure of
        // whichever step failed first.
        if (!twoSteps)
            twoSteps = readAnnotationGenes(annotation, path, c.records, twoGenes, twoTally, twoList, options);
        // Both results must agree before the messages are compared, since twoSteps is dereferenced
        // whenever oneStep holds a failure.
        ASSERT_EQ(oneStep.has_value(), twoSteps.has_value());
        if (oneStep) {
            EXPECT_EQ(twoSteps->message, oneStep->message);
            EXPECT_EQ(twoSteps->status, oneStep->status);
            continue;
        }
        // A fatal assertion inside a helper returns only from the helper; this wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(testing::expectSameGenes(twoGenes, oneGenes));
        EXPECT_TRUE(twoTally.gff3);
        EXPECT_EQ(twoTally.gff3Rows.cdsRows, oneTally.gff3Rows.cdsRows);
        EXPECT_EQ(twoTally.gff3Rows.kept, oneTally.gff3Rows.kept);
        EXPECT_EQ(twoTally.gff3Rows.partial, oneTally.gff3Rows.partial);
        EXPECT_EQ(twoTally.unknownRecord, oneTally.unknownRecord);
        EXPECT_EQ(twoTally.beyondRecord, oneTally.beyondRecord);
        // The reasons for dropping a gene are compared one by one, so a gene dropped by both
        // readings but for different reasons is still noticed.
        EXPECT_EQ(twoList.unknownRecord, oneList.unknownRecord);
        EXPECT_EQ(twoList.endOfRecord, oneList.endOfRecord);
        EXPECT_EQ(twoList.length, oneList.length);
        EXPECT_EQ(twoList.wholeCodons, oneList.wholeCodons);
    }
}

}  // namespace
}  // namespace velmora
