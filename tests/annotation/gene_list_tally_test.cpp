/*
 * Checks the counts kept for genes that a list loses, and the order in which the rules are
 * applied. The same positions go to checkGene directly and, as text, through readGeneList, so the
 * single verdict and the totals must agree. Genes are measured against FastaRecord entries, by
 * name where a line gives one.
 */
#include <gtest/gtest.h>

#include "annotation/gene_list_reader.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::writeFile;

// Every left-out line counts under the first rule it breaks; lines that are no genes are not counted.
TEST(GeneListTally, EachLeftOutGeneCountsUnderItsRule) {
    const struct {
        const char* line;
        GeneRule rule;
    } cases[] = {
        {"101 400 +", GeneRule::Kept},
        {"101 401 +", GeneRule::WholeCodons},
        {"0 299 +", GeneRule::EndOfRecord},
        {"-5 295 +", GeneRule::EndOfRecord},
        {"701 1000 +", GeneRule::EndOfRecord},
        {"1 501 +", GeneRule::Length},
        {"1 502 +", GeneRule::Length},          // too long and not whole codons: length first
        {"0 1000 +", GeneRule::EndOfRecord},   // every rule broken: the ends first
        {"400 101 -", GeneRule::Kept},
    };
    ScratchDir dir;
    // This line has no positions, so it must add to neither the genes nor the tally.
    std::string text = "a header line\n";
    GeneListTally expected;
    for (const auto& c : cases) {
        text += std::string(c.line) + "\n";
        std::int32_t a = 0, b = 0;
        ASSERT_EQ(std::sscanf(c.line, "%d %d", &a, &b), 2);
        // checkGene takes the ends in either order: 400 and 101 are kept just like 101 and 400.
        EXPECT_EQ(checkGene(a, b, 1000), c.rule) << c.line;
        switch (c.rule) {
            case GeneRule::Kept: break;
            case GeneRule::EndOfRecord: ++expected.endOfRecord; break;
            case GeneRule::Length: ++expected.length; break;
            case GeneRule::WholeCodons: ++expected.wholeCodons; break;
        }
    }
    writeFile(dir.file("genes.txt"), text);
    std::vector<GeneRecord> genes;
    GeneListTally tally;
    // The lines name no record, which works here with a single record in the list.
    ASSERT_FALSE(readGeneList(dir.file("genes.txt"), {FastaRecord{"r", 0, 1000}}, genes, tally));
    EXPECT_EQ(genes.size(), 2u);
    EXPECT_EQ(tally.endOfRecord, expected.endOfRecord);
    EXPECT_EQ(tally.length, expected.length);
    EXPECT_EQ(tally.wholeCodons, expected.wholeCodons);
    EXPECT_EQ(tally.unknownRecord, 0);
    // Two genes are kept, and four fall to the ends, two to the length and one to the codons. That
    // makes nine, so no line is lost or counted twice.
    EXPECT_EQ(tally.total() + static_cast<std::int64_t>(genes.size()), 9);
}

TEST(GeneListTally, RecordsAreMatchedByNameAndMeasuredByTheirOwnLength) {
    ScratchDir dir;
    writeFile(dir.file("genes.txt"),
              "101 400 + a\n"     // kept
              "101 400 + c\n"     // no such record
              "101 400 + b\n"     // b is 300 long: the end is past it
              "1 300 + a\n");     // kept
    std::vector<GeneRecord> genes;
    GeneListTally tally;
    // The fields are id, offset and length. The end 400 fits in a (1000) but not in b (300),
    // although b begins at offset 1000 of the joined sequence.
    ASSERT_FALSE(readGeneList(dir.file("genes.txt"), {FastaRecord{"a", 0, 1000}, FastaRecord{"b", 1000, 300}}, genes,
                              tally));
    EXPECT_EQ(genes.size(), 2u);
    EXPECT_EQ(tally.unknownRecord, 1);
    EXPECT_EQ(tally.endOfRecord, 1);
    // total() includes the unknown record as well as the gene past the end of b.
    EXPECT_EQ(tally.total(), 2);
}

}  // namespace
}  // namespace velmora
