/*
 * Reads the same two genes from six annotation formats and expects identical results from a path,
 * from plain bytes and from gzip bytes. Each sample is written to a scratch directory, read by
 * readAnnotationSet into three separate sets, and the sets are then compared field by field. A
 * StageResult that tests true is a failure, so ASSERT_FALSE means the read succeeded. A last case
 * asks for a format name outside the table and expects a failure that quotes it.
 */
#include "annotation/annotation_set.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

// The same genes in every format the comparison reads: 101..400 on "+",
// 601..900 on "-".
TEST(AnnotationSet, BytesGzipAndPathGiveTheSameGenesInEveryFormat) {
    const struct {
        const char* format;
        std::string text;
    } cases[] = {
        {"GFF3", "##gff-version 3\nchr\t.\tCDS\t101\t400\t.\t+\t0\tID=a\nchr\t.\tCDS\t601\t900\t.\t-\t0\tID=b\n"},
        {"VELMORA",
         "       101       400 +             99            0.1            0.8            0.1\n"
         "       601       900 -             99            0.1            0.7            0.2\n"},
        {"MED", "101 400 +\n601 900 -\n"},
        {"GLIMMER3", ">chr\norf1  101  400  +2  5.0\norf2  900  601  -1  4.0\n"},
        {"GENEMARKS", "GeneMark.hmm\n   Gene    Strand    LeftEnd    RightEnd\n    #\n    1   +   101   400\n    2   -   601   900\n"},
        {"REFSEQ", "Location\tStrand\tLength\n101..400\t+\t99\n601..900\t-\t99\n"},
    };
    testing::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        testing::writeFile(dir.file("a.txt"), c.text);
        testing::writeGzipFile(dir.file("a.gz"), c.text);
        AnnotationSet fromPath, fromBytes, fromGzip;
        // Three arguments mean a path; four mean content plus a name, and that name need not exist
        // on disk.
        ASSERT_FALSE(readAnnotationSet(dir.file("a.txt"), c.format, fromPath));
        ASSERT_FALSE(readAnnotationSet(c.text, "a.txt", c.format, fromBytes));
        ASSERT_FALSE(readAnnotationSet(testing::readFile(dir.file("a.gz")), "a.gz", c.format, fromGzip));
        for (const AnnotationSet* set : {&fromPath, &fromBytes, &fromGzip}) {
            ASSERT_EQ(set->genes.size(), 2u);
            EXPECT_EQ(set->genes[0].start, 101);
            EXPECT_EQ(set->genes[0].stop, 400);
            EXPECT_TRUE(set->genes[0].forward);
            // start is where the gene begins on its own strand, so the reverse gene 601..900 has
            // start 900 and stop 601, even from formats that list the smaller end first.
            EXPECT_EQ(set->genes[1].start, 900);
            EXPECT_EQ(set->genes[1].stop, 601);
            EXPECT_FALSE(set->genes[1].forward);
            EXPECT_EQ(set->hasPosteriors, std::string(c.format) == "VELMORA");
            EXPECT_EQ(set->fromGff3, std::string(c.format) == "GFF3");
        }
    }
    AnnotationSet set;
    const StageResult unknown = readAnnotationSet(std::string_view("x"), "a.txt", "GFF", set);
    ASSERT_TRUE(unknown);
    // rfind with position 0 is a prefix test; the rest of the message stays free to change.
    EXPECT_EQ(unknown->message.rfind("Format \"GFF\" is not known", 0), 0u);
}

}  // namespace
}  // namespace velmora
