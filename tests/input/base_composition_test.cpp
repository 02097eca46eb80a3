/*
 * Checks the strands, base shares and placeholder counts computed from a genome coded as the
 * digits 0 to 3 and '$'. Small genomes with hand-worked answers fix the plain build, which takes
 * an EncodedGenome; that build then serves as the reference for the one taking coded text and a
 * thread count. Inputs handed over with std::move are used up, so a copy is kept where the text is
 * needed again.
 */
#include "input/base_composition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/nucleotide_coding.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// A reverse strand is the text read backwards with each digit d turned into 3 - d: "0012" reads
// back as 2100 and becomes 1233.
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
        // Exact comparison of doubles works because quarters and whole numbers have exact binary
        // forms.
        EXPECT_EQ(composition.frequencies, c.frequencies) << c.coded;
        EXPECT_EQ(composition.nonBaseSymbols, c.nonBase);
    }
}

TEST(BaseComposition, ComplementLeavesPlaceholders) {
    std::string text = "0123$0";
    // The range is half open: positions 1 to 4 change, while the 0 at position 5 stays.
    complementDigits(text, 1, 5);
    EXPECT_EQ(text, "0210$0");
}

TEST(BaseComposition, RecordStrandsAreEachRecordsOwnTexts) {
    // Records "0012" and "23": each reverse text is that record's own reverse complement.
    std::vector<FastaRecord> records{{"a", 0, 4}, {"b", 4, 2}};
    // The whole text reverses to 011233, so the records' reverse texts lie there in opposite
    // order: 01 of the second, then 1233 of the first.
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome("001223"), records);
    EXPECT_EQ(recordStrand(composition, 0, true), "0012");
    EXPECT_EQ(recordStrand(composition, 0, false), "1233");
    EXPECT_EQ(recordStrand(composition, 1, true), "23");
    EXPECT_EQ(recordStrand(composition, 1, false), "01");
}

TEST(BaseComposition, MovingBuildKeepsTheSameRecord) {
    EncodedGenome genome = buildEncodedGenome("0123$");
    // The copying build has to come first, since the moved-from genome may no longer hold its
    // text.
    const BaseComposition copied = buildBaseComposition(genome);
    const BaseComposition moved = buildBaseComposition(std::move(genome));
    EXPECT_EQ(copied.forwardStrand, moved.forwardStrand);
    EXPECT_EQ(copied.reverseStrand, moved.reverseStrand);
    EXPECT_EQ(copied.frequencies, moved.frequencies);
    EXPECT_EQ(moved.records.size(), 1u);
}

// The one-pass build over blocks against the plain build, on lengths around
// its eight-symbol steps and its block size, with placeholders sprinkled in.
TEST(BaseComposition, BlockBuildMatchesThePlainBuildForEveryThreadCount) {
    for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{4101},
                             (std::size_t{1} << 20) + 13, (std::size_t{3} << 20) - 5}) {
        std::string coded = encodeSequence(testing::randomBases(size, static_cast<std::uint32_t>(size)));
        // The step leaves remainder 5 when divided by 8, so successive placeholders move through
        // all eight positions of a step.
        for (std::size_t i = 3; i < size; i += 1237) coded[i] = nonBaseSymbol;
        const BaseComposition plain = buildBaseComposition(buildEncodedGenome(coded), {FastaRecord{"a", 0, size}});
        for (std::int32_t threads : {1, 2, 7}) {
            std::string copy = coded;
            const BaseComposition blocks = buildBaseComposition(std::move(copy), {FastaRecord{"a", 0, size}}, threads);
            EXPECT_EQ(blocks.forwardStrand, plain.forwardStrand) << size;
            EXPECT_TRUE(blocks.reverseStrand == plain.reverseStrand) << size << " threads " << threads;
            EXPECT_EQ(blocks.frequencies, plain.frequencies) << size;
            EXPECT_EQ(blocks.nonBaseSymbols, plain.nonBaseSymbols) << size;
            EXPECT_EQ(blocks.length, plain.length);
        }
    }
    // Every byte value: only the base digits are complemented.
    std::string every;
    // The counter is an int because an 8-bit char could not reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    const BaseComposition plain = buildBaseComposition(buildEncodedGenome(every));
    EXPECT_TRUE(buildBaseComposition(std::string(every), {}, 1).reverseStrand == plain.reverseStrand);
}

}  // namespace
}  // namespace velmora
