/*
 * Checks how an annotation's format is told from its content alone, for two callers with different
 * answers. detectComparisonFormat reports through an output argument and can fail, while
 * detectAnnotationFormat returns the name directly. The same text goes through both, plain and
 * gzipped, so a table of samples pins down which formats each one accepts. Fixture files and
 * damaged input cover the layouts and errors that the table leaves out.
 */
#include "annotation/format_detection.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

const std::string tableLine = "       101       400 +             99       0.100000       0.800000       0.100000";

TEST(FormatDetection, TellsTheFormatFromTheFirstLines) {
    const struct {
        const char* name;
        std::string text;
        // The two columns differ on purpose: a Velmora table is known only to the comparison, and
        // a MED, GeneMarkS or protein table only to the input side. GFF3 and Glimmer3 are known to
        // both.
        std::string comparison;  // what velmora-compare sees
        std::string input;       // the INPUT format, for runs that do not name one
    } cases[] = {
        {"GFF3 header", "##gff-version 3\nchr\t.\tCDS\t1\t9\t.\t+\t0\tID=a\n", "GFF3", "GFF3"},
        {"GFF3 rows after comments", "# made by hand\n\nchr\t.\tCDS\t1\t9\t.\t+\t0\tID=a\n", "GFF3", "GFF3"},
        {"Glimmer3", ">chr\norf00001      101      400  +2     5.42\n", "GLIMMER3", "GLIMMER3"},
        {"Velmora table", tableLine + "\n", "VELMORA", ""},
        {"Velmora table with records", ">chr\n" + tableLine + "\n", "VELMORA", ""},
        {"MED gene list", "101 400 +\n602 900 -\n", "", "MED"},
        {"GeneMarkS list", "GeneMark.hmm PROKARYOTIC (Version 3.25)\nSequence file name: g.fna\n\n"
                           "   Gene    Strand    LeftEnd    RightEnd       Gene     Class\n"
                           "    #                                         Length\n    1        +         101         400\n",
         "", "GENEMARKS"},
        {"protein table", "Escherichia coli, complete genome - 1..4641652\n4140 proteins\n"
                          "Location\tStrand\tLength\tPID\tGene\tSynonym\tCode\tCOG\tProduct\n190..255\t+\t21\t1\tthrL\n",
         "", "REFSEQ"},
        {"text of no format", "hello\n101 400 +\n", "", ""},
        {"Glimmer3 rows without a header", "orf00001      101      400  +2     5.42\n", "", ""},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a stale value shows that the output is overwritten even when no format is
        // recognised, which is not a failure.
        std::string format = "stale";
        EXPECT_FALSE(detectComparisonFormat(c.text, "a.txt", format));
        EXPECT_EQ(format, c.comparison);
        EXPECT_EQ(detectAnnotationFormat(c.text), c.input);
        testing::ScratchDir dir;
        testing::writeGzipFile(dir.file("a.gz"), c.text);
        EXPECT_EQ(detectAnnotationFormat(testing::readFile(dir.file("a.gz"))), c.input);
        EXPECT_FALSE(detectComparisonFormat(dir.file("a.gz"), format));
        EXPECT_EQ(format, c.comparison);
    }
}

TEST(FormatDetection, TellsEveryGeneFinderListFixture) {
    const struct {
        const char* file;
        const char* input;
    } cases[] = {
        {"genemark_hmm.lst", "GENEMARKS"},
        {"gms2.lst", "GENEMARKS"},
        {"gms2_tabbed.lst", "GENEMARKS"},
        {"odd_rows.ptt", "REFSEQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(detectAnnotationFormat(testing::readFile(testing::sourceDir() + "/tests/data/annotation/" + c.file)),
                  c.input);
    }
    // The tabbed layout without its program lines still has its column header.
    EXPECT_EQ(detectAnnotationFormat("Gene\tStrand\tLeftEnd\tRightEnd\tLength\tClass\n1\t+\t1\t1524\t1524\t1\n"),
              "GENEMARKS");
    // Nine tab-separated columns are GFF3 only with a strand in column 7.
    EXPECT_EQ(detectAnnotationFormat("FASTA definition line: c1\n1\t+\t1\t1524\t1524\tnative\tATG\t1\t2\n"),
              "GENEMARKS");
}

TEST(FormatDetection, AnUnreadableInputIsAFailureNamingIt) {
    testing::ScratchDir dir;
    testing::writeGzipFile(dir.file("a.gz"), "##gff-version 3\n");
    const std::string packed = testing::readFile(dir.file("a.gz"));
    std::string format;
    // Eight bytes keep the gzip signature but end inside the ten-byte gzip header, so the data is
    // known as gzip and cannot be unpacked.
    const StageResult cut = detectComparisonFormat(packed.substr(0, 8), "cut.gz", format);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->message, "Annotation file cut.gz is a truncated gzip file");
    // This function has no way to return a failure, so damaged input looks like an unknown format.
    EXPECT_EQ(detectAnnotationFormat(packed.substr(0, 8)), "");
    const StageResult missing = detectComparisonFormat(dir.file("absent"), format);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "Annotation file " + dir.file("absent") + " does not exist");
}

}  // namespace
}  // namespace velmora
