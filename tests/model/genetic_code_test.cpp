#include "model/genetic_code.h"

#include <gtest/gtest.h>

#include "input/nucleotide_coding.h"

namespace velmora {
namespace {

std::int32_t code(const char* codon) { return codonCodeOfCoded(encodeSequence(codon)); }

TEST(GeneticCode, KnowsTables11And4And25Only) {
    for (std::int32_t table : {11, 4, 25}) {
        const std::optional<GeneticCode> genetic = geneticCodeOf(table);
        ASSERT_TRUE(genetic) << table;
        EXPECT_EQ(genetic->table, table);
    }
    for (std::int32_t table : {0, 1, 2, 12, -11, 26}) {
        EXPECT_FALSE(geneticCodeOf(table)) << table;
        EXPECT_TRUE(stopCodonsOf(table).empty()) << table;
    }
    EXPECT_EQ(stopCodonsOf(11), (std::set<std::int32_t>{code("TAA"), code("TAG"), code("TGA")}));
    EXPECT_EQ(stopCodonsOf(4), (std::set<std::int32_t>{code("TAA"), code("TAG")}));
    EXPECT_EQ(stopCodonsOf(25), (std::set<std::int32_t>{code("TAA"), code("TAG")}));
    EXPECT_EQ(code("TAA"), 48);  // the codes RunSettings holds
}

TEST(GeneticCode, Translation) {
    const struct {
        std::int32_t table;
        const char* cds;
        bool firstAsMethionine;
        const char* protein;
    } cases[] = {
        {11, "ATGGCTTAA", true, "MA"},
        {11, "GTGAAATTTTGA", true, "MKF"},  // GTG starts with M
        {11, "TTGTGGTAG", true, "MW"},
        {11, "ATGTGATAA", true, "M*"},  // an inner stop is kept visible
        {4, "ATGTGATAA", true, "MW"},   // Mycoplasma reads TGA as tryptophan
        {25, "ATGTGATAA", true, "MG"},
        {4, "ATGAAATGA", true, "MKW"},  // and a final TGA is no stop there
        {11, "ATGAAATGA", true, "MK"},
        {11, "ATGNNNTAA", true, "MG"},  // N codes as G: GGG is glycine
        {11, "ATGAUATAA", true, "MX"},  // a non-base symbol gives X
        {11, "AUGAAATAA", true, "XK"},  // even for the first codon
        {11, "ATGTAA", true, "M"},
        {11, "ATG", true, "M"},
        {11, "TAA", true, ""},
        {11, "", true, ""},
        {11, "ATGAAATA", true, "MK"},   // a part codon is ignored
        {11, "GTGAAATAA", false, "VK"},  // a CDS that may lack its start codon
        {11, "CTGAAA", false, "LK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translateCoded(encodeSequence(c.cds), *geneticCodeOf(c.table), c.firstAsMethionine), c.protein)
            << c.table << ' ' << c.cds;
    // Every sense codon once, in the usual T, C, A, G order after ATG.
    std::string all = "ATG";
    const std::string bases = "TCAG";
    for (char a : bases)
        for (char b : bases)
            for (char c : bases) all += std::string{a, b, c};
    all += "TAA";
    EXPECT_EQ(translateCoded(encodeSequence(all), *geneticCodeOf(11)),
              "MFFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG");
    EXPECT_EQ(translateCoded(encodeSequence(all), *geneticCodeOf(4)),
              "MFFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG");
    EXPECT_EQ(lettersOfCoded(encodeSequence("ACGTnU")), "ACGTGN");
}

}  // namespace
}  // namespace velmora
