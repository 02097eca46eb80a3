#include "input/base_composition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(BaseComposition, StrandsAndFrequencies) {
    const struct {
        const char* coded;
        const char* reverse;
        std::array<double, 4> frequencies;
        std::int64_t nonBase;
    } cases[] = {
        {"0123", "0123", {0.25, 0.25, 0.25, 0.25}, 0},
        {"0012", "1233", {0.5, 0.25, 0.25, 0}, 0},
        {"000", "333", {1, 0, 0, 0}, 0},
        // '$' stays at the mirrored place and counts in the total only.
        {"0$12", "12$3", {0.25, 0.25, 0.25, 0}, 1},
    };
    for (const auto& c : cases) {
        const EncodedGenome genome = buildEncodedGenome(c.coded);
        EXPECT_EQ(genome.forwardStrand, c.coded);
        EXPECT_EQ(genome.reverseStrand, c.reverse);
        EXPECT_EQ(genome.length, static_cast<std::int32_t>(std::string(c.coded).size()));
        const BaseComposition composition = buildBaseComposition(genome);
        EXPECT_EQ(composition.reverseStrand, c.reverse);
        EXPECT_EQ(composition.frequencies, c.frequencies) << c.coded;
        EXPECT_EQ(composition.nonBaseSymbols, c.nonBase);
    }
}

TEST(BaseComposition, ComplementLeavesPlaceholders) {
    std::string text = "0123$0";
    complementDigits(text, 1, 5);
    EXPECT_EQ(text, "0210$0");
}

TEST(BaseComposition, RecordStrandsAreEachRecordsOwnTexts) {
    // Records "0012" and "23": each reverse text is that record's own reverse complement.
    std::vector<FastaRecord> records{{"a", 0, 4}, {"b", 4, 2}};
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome("001223"), records);
    EXPECT_EQ(recordStrand(composition, 0, true), "0012");
    EXPECT_EQ(recordStrand(composition, 0, false), "1233");
    EXPECT_EQ(recordStrand(composition, 1, true), "23");
    EXPECT_EQ(recordStrand(composition, 1, false), "01");
}

TEST(BaseComposition, MovingBuildKeepsTheSameRecord) {
    EncodedGenome genome = buildEncodedGenome("0123$");
    const BaseComposition copied = buildBaseComposition(genome);
    const BaseComposition moved = buildBaseComposition(std::move(genome));
    EXPECT_EQ(copied.forwardStrand, moved.forwardStrand);
    EXPECT_EQ(copied.reverseStrand, moved.reverseStrand);
    EXPECT_EQ(copied.frequencies, moved.frequencies);
    EXPECT_EQ(moved.records.size(), 1u);
}

}  // namespace
}  // namespace velmora
