#include "report/gene_features.h"

#include <gtest/gtest.h>

#include "input/nucleotide_coding.h"

namespace velmora {
namespace {

TEST(Translation, Table11WithTheStartAsMethionine) {
    const struct {
        const char* cds;
        const char* protein;
    } cases[] = {
        {"ATGGCTTAA", "MA"},
        {"GTGAAATTTTGA", "MKF"},          // GTG starts with M
        {"TTGTGGTAG", "MW"},
        {"ATGTGATAA", "M*"},              // an inner stop is kept visible
        {"ATGNNNTAA", "MG"},              // N codes as G: GGG is glycine
        {"ATGAUATAA", "MX"},              // a non-base symbol gives X
        {"ATGTAA", "M"},
        {"ATG", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(translateCds(encodeSequence(c.cds)), c.protein) << c.cds;
    // Every sense codon once, in the usual T, C, A, G order after ATG.
    std::string all = "ATG";
    const char bases[] = "TCAG";
    for (char a : std::string(bases))
        for (char b : std::string(bases))
            for (char c : std::string(bases)) all += std::string{a, b, c};
    all += "TAA";
    EXPECT_EQ(translateCds(encodeSequence(all)), "MFFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG");
}

TEST(GeneFeatures, SeqidsAndIds) {
    EXPECT_EQ(gff3Seqid("NC_000913.3", 0), "NC_000913.3");
    EXPECT_EQ(gff3Seqid("contig 7;x=1", 0), "contig%207%3Bx%3D1");
    EXPECT_EQ(gff3Seqid("", 2), "record_3");
    EXPECT_EQ(featureId(0), "velmora_00001");
    EXPECT_EQ(featureId(123455), "velmora_123456");
}

// Two records: "r1" forward text ATG AAA CCC TAA ... and "r2".
BaseComposition twoRecords() {
    const std::string r1 = "CCATGAAACCCTAACC";   // forward gene 3..14
    const std::string r2 = "GGTTAGGGTTTCATGG";   // reverse gene 3..14: the same gene read backwards
    std::vector<FastaRecord> records{{"r1", 0, r1.size()}, {"r2 x", r1.size(), r2.size()}};
    return buildBaseComposition(buildEncodedGenome(encodeSequence(r1 + r2)), records);
}

TEST(GeneFeatures, Gff3LinesForBothStrandsAndMovedStarts) {
    const BaseComposition composition = twoRecords();
    GeneRecord forward{3, 14, 0, 0, true, 0.5, 0.25, 0.25, 0};
    GeneRecord reverse{3, 14, 0, 0, false, 0.9, 0.05, 0.05, 1};
    GeneRecord initialReverse = reverse;
    initialReverse.right = 11;  // annotated one codon downstream; now moved up by one
    const std::string gff3 = formatGff3({reverse, forward}, {initialReverse, forward}, composition);
    EXPECT_EQ(gff3,
              "##gff-version 3\n"
              "##sequence-region r1 1 16\n"
              "##sequence-region r2%20x 1 16\n"
              "r1\tVelmora\tCDS\t3\t14\t0.5\t+\t0\tID=velmora_00001;start_codon=ATG;upstream_posterior=0.25;"
              "true_posterior=0.5;downstream_posterior=0.25\n"
              "r2%20x\tVelmora\tCDS\t3\t14\t0.9\t-\t0\tID=velmora_00002;start_codon=ATG;upstream_posterior=0.05;"
              "true_posterior=0.9;downstream_posterior=0.05;initial_start=11;shift_codons=1\n");
    EXPECT_EQ(formatProteins({reverse, forward}, composition),
              ">velmora_00001 r1:3..14 +\nMKP\n>velmora_00002 r2%20x:3..14 -\nMKP\n");
}

}  // namespace
}  // namespace velmora
