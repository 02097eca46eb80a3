#include "model/site_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/nucleotide_coding.h"
#include "support/extended_fixtures.h"

namespace velmora {
namespace {

using testing::gene;
using testing::kmerCode;

// The R class of the site at p of text under terms' ρ, which the 4-mer
// classes must give alike.
std::int32_t rbsClassAt(const SiteTerms& terms, std::string_view text, std::int64_t p) {
    const SiteReading site = readSite(text, p, -1);
    const std::int32_t k = rbsClass(terms, site);
    EXPECT_EQ(rbsClass(rbsKmerClasses(terms), site), k) << "p " << p;
    return k;
}

TEST(Neighbours, LargestRightBelowOnTheSameRecordAndStrand) {
    const std::vector<GeneRecord> genes = {
        gene(0, 500, true, 0),  // 0: below it 300 twice
        gene(0, 100, true, 0),  // 1: first on its strand
        gene(0, 300, true, 0),  // 2
        gene(0, 300, true, 0),  // 3: same right as 2, so not each other's neighbour
        gene(0, 200, false, 0), // 4: the forward genes are on another strand
        gene(0, 400, true, 1),  // 5: the genes of record 0 do not count
        gene(0, 250, false, 0), // 6
    };
    const std::vector<std::int32_t> neighbours = findNeighbours(genes);
    ASSERT_EQ(neighbours.size(), genes.size());
    ASSERT_GE(neighbours[0], 0);
    EXPECT_EQ(genes[static_cast<std::size_t>(neighbours[0])].right, 300);
    EXPECT_EQ(neighbours[1], -1);
    EXPECT_EQ(neighbours[2], 1);
    EXPECT_EQ(neighbours[3], 1);
    EXPECT_EQ(neighbours[4], -1);
    EXPECT_EQ(neighbours[5], -1);
    EXPECT_EQ(neighbours[6], 4);
}

TEST(Overlap, ClassOfTheDistanceToTheNeighboursStop) {
    struct Case {
        std::int64_t p;
        std::int64_t neighbourRight;
        std::int32_t expected;
    };
    const Case cases[] = {
        {99, 100, overlapFourBases},  // ATGA: the stop codon starts at p + 1
        {102, 100, overlapOneBase},   // TAATG: the stop's last base is the start's first
        {103, 100, overlapOther},     // adjacent, no overlap
        {98, 100, overlapOther},
        {100, 100, overlapOther},
        {99, -1, overlapOther},       // no neighbour
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlapClass(c.p, c.neighbourRight), c.expected) << "p " << c.p << " right " << c.neighbourRight;
}

TEST(RbsClass, ClassCountsTheEdgesAtOrBelowTheBestFourMer) {
    struct Case {
        double weight;  // ρ of every 4-mer
        std::int32_t expected;
    };
    const Case cases[] = {{-0.1, 0}, {0, 1}, {0.49, 1}, {0.5, 2}, {1, 3}, {1.5, 4},
                          {2, 5},    {2.5, 6}, {2.99, 6}, {3, 7}, {9, 7}};
    const std::string text = encodeSequence(std::string(40, 'C'));
    for (const Case& c : cases) {
        SiteTerms terms;
        terms.rbsKmer.fill(c.weight);
        EXPECT_EQ(rbsClassAt(terms, text, 30), c.expected) << "weight " << c.weight;
    }
    // The best of the window's 4-mers decides, wherever it lies in the window.
    SiteTerms terms;
    terms.rbsKmer.fill(-1);
    terms.rbsKmer[kmerCode("AGGA")] = 2.2;
    for (int at : {10, 23}) {
        std::string letters(40, 'C');
        letters.replace(at, 4, "AGGA");
        EXPECT_EQ(rbsClassAt(terms, encodeSequence(letters), 30), 5) << "AGGA at " << at;
    }
    // Not wholly inside [p - 20, p - 3): not seen.
    for (int at : {6, 9, 24, 27}) {
        std::string letters(40, 'C');
        letters.replace(at, 4, "AGGA");
        EXPECT_EQ(rbsClassAt(terms, encodeSequence(letters), 30), 0) << "AGGA at " << at;
    }
}

TEST(RbsClass, WindowsWithNonBaseSymbolsOrBeforeTheTextAreNotSeen) {
    std::string letters(130, 'C');
    letters[80] = '*';
    const std::string text = encodeSequence(letters);
    const SiteTerms terms;
    struct Case {
        std::int64_t p;
        std::int32_t expected;
    };
    // The window of p is [p - 20, p - 3): it holds 80 for p in 84..100.
    const Case cases[] = {{19, -1}, {20, 1}, {83, 1}, {84, -1}, {100, -1}, {101, 1}, {-5, -1}, {134, -1}};
    for (const Case& c : cases) EXPECT_EQ(rbsClassAt(terms, text, c.p), c.expected) << "p " << c.p;
}

}  // namespace
}  // namespace velmora
