/*
 * Checks which lines of a plain gene list become genes, and how they are stored. Every text goes
 * through a scratch file and readGeneList, mostly by way of readText, against a genome of 1000
 * bases. One table covers the filter on a single gene, and the later tests cover line breaks,
 * stray text and a file that is absent.
 */
#include "annotation/gene_list_reader.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::writeFile;

// A failed read is recorded by EXPECT_FALSE, but the helper still returns whatever was read, so
// the caller's own checks run too.
std::vector<GeneRecord> readText(const std::string& text, std::int32_t genomeSize = 1000) {
    ScratchDir dir;
    writeFile(dir.file("genes.txt"), text);
    std::vector<GeneRecord> genes;
    const StageResult result = readGeneList(dir.file("genes.txt"), genomeSize, genes);
    EXPECT_FALSE(result);
    return genes;
}

TEST(GeneListReader, FilterOfOneLine) {
    // Most refused rows break one rule. 1..501 is 167 whole codons inside the genome, yet 501 is
    // not below 1000/2; 101..401 is short enough but has 301 bases. 700..999 and 701..1000 are
    // both 300 long and differ only in touching the last base.
    const struct {
        const char* line;
        bool kept;
        std::int32_t left, right;
        bool forward;
    } cases[] = {
        {"101 400 +", true, 101, 400, true},
        {"101 401 +", false, 0, 0, false},   // not whole codons
        {"0 299 +", false, 0, 0, false},     // a position 0
        {"-5 295 +", false, 0, 0, false},
        {"101 400 -", true, 101, 400, false},
        {"101 400 +1", true, 101, 400, false},  // only "+" is forward
        {"101 400  +", true, 101, 400, true},
        {"400 101 +", true, 101, 400, true},    // the smaller end is left
        {"700 999 +", true, 700, 999, true},
        {"701 1000 +", false, 0, 0, false},  // an end on the last base
        {"1 501 +", false, 0, 0, false},     // not below half the genome
        {"1 498 +", true, 1, 498, true},
        {"101 400 + thrA 8.5", true, 101, 400, true},
        {"101 2147483647 +", false, 0, 0, false},
        {"101 99999999999 +", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::vector<GeneRecord> genes = readText(std::string(c.line) + "\n");
        ASSERT_EQ(genes.size(), c.kept ? 1u : 0u) << c.line;
        if (!c.kept) continue;
        EXPECT_EQ(genes[0].left, c.left) << c.line;
        EXPECT_EQ(genes[0].right, c.right) << c.line;
        EXPECT_EQ(genes[0].forward, c.forward) << c.line;
        // The list has no columns for these two, so they must come out as zero.
        EXPECT_EQ(genes[0].truePosterior, 0.0);
        EXPECT_EQ(genes[0].previousLeft, 0);
    }
}

TEST(GeneListReader, SkipsLinesThatDoNotStartWithTwoIntegers) {
    EXPECT_EQ(readText("101 400 +\n101 400 -").size(), 2u) << "no final line break";
    EXPECT_EQ(readText("101 400 +\r\n101 400 -\r\n").size(), 2u);
    EXPECT_EQ(readText("").size(), 0u);
    EXPECT_EQ(readText("\n\n  \n").size(), 0u);
    // A header or comment line loses no gene after it.
    EXPECT_EQ(readText("gene 101 400 +\n101 400 +\n").size(), 1u);
    EXPECT_EQ(readText("101 400 +\nname 5 8 +\n101 400 -\n").size(), 2u);
    // A number with a letter attached does not count as an integer, and the line after it is still
    // read.
    EXPECT_EQ(readText("101 400 +\n101x 400 -\n101 400 -\n").size(), 2u);
    // Items cross line ends.
    const std::vector<GeneRecord> split = readText("101\n400\n+\n701 1000 +\n1 498 -\n");
    // The first three lines make up one gene, 701..1000 is dropped for its end, and 1..498
    // follows.
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1].right, 498);
}

TEST(GeneListReader, MissingFile) {
    ScratchDir dir;
    std::vector<GeneRecord> genes;
    const StageResult result = readGeneList(dir.file("none"), 1000, genes);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, "Open " + dir.file("none") + " errors");
    EXPECT_EQ(result->status, 1);
}

}  // namespace
}  // namespace velmora
