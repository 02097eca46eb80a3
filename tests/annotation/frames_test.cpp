/*
 * Converts gene ends between the 1-based file frame and a 0-based frame counted along the gene's
 * own strand, where right marks the first base of the last codon.
 */
#include "annotation/frames.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Frames, RoundTripInAGenomeOf1000) {
    // With length 1000, forward 101..400 becomes 101-1=100 and 400-3=397. Reverse 101..400 swaps
    // its ends: 1000-400=600 and 1000-101-2=897.
    const struct {
        bool forward;
        std::int32_t left, right;        // file frame
        std::int32_t strandLeft, strandRight;
    } cases[] = {
        {true, 101, 400, 100, 397},
        {false, 101, 400, 600, 897},
        {true, 1, 9, 0, 6},
        {false, 1, 999, 1, 997},
    };
    for (const auto& c : cases) {
        std::vector<GeneRecord> genes(1);
        genes[0].forward = c.forward;
        genes[0].left = c.left;
        genes[0].right = c.right;
        genes[0].previousLeft = 7;
        toStrandFrame(genes, {1000});
        EXPECT_EQ(genes[0].left, c.strandLeft);
        EXPECT_EQ(genes[0].right, c.strandRight);
        toFileFrame(genes, {1000});
        EXPECT_EQ(genes[0].left, c.left);
        EXPECT_EQ(genes[0].right, c.right);
        EXPECT_EQ(genes[0].previousLeft, 7) << "previous values are not converted";
    }
}

TEST(Frames, AMovedReverseStartComesBackAtTheRightEnd) {
    GeneRecord gene;
    gene.forward = false;
    gene.left = 597;  // strand frame, three bases upstream of 600
    gene.right = 897;
    // The strand's left end becomes the file's right end: 1000-597=403, while 1000-897-2=101 stays
    // put.
    geneToFileFrame(gene, 1000);
    EXPECT_EQ(gene.left, 101);
    EXPECT_EQ(gene.right, 403);
}

TEST(Frames, EachGeneUsesTheLengthOfItsOwnRecord) {
    std::vector<GeneRecord> genes(2);
    genes[0] = {101, 400, 0, 0, false, 0, 0, 0, 0};
    genes[1] = {101, 400, 0, 0, false, 0, 0, 0, 1};
    // The last field of each gene indexes this list of lengths; the second gene gives 500-400=100
    // and 500-101-2=397.
    toStrandFrame(genes, {1000, 500});
    EXPECT_EQ(genes[0].left, 600);
    EXPECT_EQ(genes[1].left, 100);
    EXPECT_EQ(genes[1].right, 397);
}

}  // namespace
}  // namespace velmora
