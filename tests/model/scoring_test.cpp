#include "model/scoring.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "input/nucleotide_coding.h"
#include "model/site_counts.h"
#include "support/model_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

ScoringModels uniformModels(const SiteWindow& window) {
    return prepareScoring(testing::uniformParameters(window), window);
}

CodonTable standardCodons() { return testing::standardCodonTable(); }

TEST(ScoreAllCandidates, SpansInTheFileFrameForBothStrands) {
    // Strand-frame right 999 with start codons at 600 and 969 (within 30 of the stop: not a candidate).
    std::string strand(5000, '1');
    strand.replace(600, 3, "032");
    strand.replace(969, 3, "032");
    strand.replace(999, 3, "300");
    const std::string reverseOfStrand = [&] {
        std::string r(strand.rbegin(), strand.rend());
        for (char& c : r) c = static_cast<char>('0' + ('3' - c));
        return r;
    }();
    // The same strand text serves as forward strand of one genome and reverse strand of another.
    for (bool forward : {true, false}) {
        const BaseComposition composition =
            buildBaseComposition(buildEncodedGenome(forward ? strand : reverseOfStrand));
        GeneRecord gene;
        gene.forward = forward;
        gene.left = 600;
        gene.right = 999;
        const std::vector<GeneRecord> candidates =
            scoreAllCandidates(uniformModels(SiteWindow{20, 10, 0}), composition, {gene}, standardCodons(), 0);
        ASSERT_EQ(candidates.size(), 1u);
        EXPECT_EQ(candidates[0].left, forward ? 601 : 3999);
        EXPECT_EQ(candidates[0].right, forward ? 1002 : 4400);
        EXPECT_NEAR(candidates[0].truePosterior, 1.0 / 14, 1e-12);
    }
}

TEST(ScoreAllCandidates, EveryStartCodonIsScoredWithoutCapAndTheGateHolds) {
    // 25 in-frame start codons from 100 on, a stop at 1000.
    std::string strand(1200, '1');
    for (int i = 0; i < 25; ++i) strand.replace(100 + 30 * i, 3, "032");
    strand.replace(1000, 3, "300");
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome(strand));
    GeneRecord gene;
    gene.forward = true;
    gene.left = 700;  // the start training chose plays no part
    gene.right = 1000;
    EXPECT_EQ(scoreAllCandidates(uniformModels(SiteWindow{20, 10, 0}), composition, {gene}, standardCodons(), 0).size(),
              25u);
    // The first start lies fewer than UPSTREAM bases into the text: no candidates.
    EXPECT_TRUE(scoreAllCandidates(uniformModels(SiteWindow{101, 10, 0}), composition, {gene}, standardCodons(), 0)
                    .empty());
    // The stop lies within maxOrder + downstream + 1 of the end: no candidates.
    EXPECT_TRUE(
        scoreAllCandidates(uniformModels(SiteWindow{20, 10, 0}), composition, {gene}, standardCodons(), 190).empty());
    EXPECT_EQ(
        scoreAllCandidates(uniformModels(SiteWindow{20, 10, 0}), composition, {gene}, standardCodons(), 189).size(),
        25u);
}

// Models of the window learned from random counts, so that every cell differs.
ScoringModels randomModels(const SiteWindow& window, unsigned seed) {
    std::mt19937 random(seed);
    SiteCounts counts = emptySiteCounts(window);
    for (auto& table : counts.cells)
        for (std::uint32_t& cell : table) cell = random() % 500;
    counts.upstreamBases = {30, 20, 20, 30};
    counts.upstreamPositions = 100;
    ModelParameters parameters;
    EXPECT_FALSE(modelsFromCounts(parameters, counts));
    return prepareScoring(parameters, window);
}

bool sameBits(const ClassScores& a, const ClassScores& b) {
    return std::bit_cast<std::uint64_t>(a.upstream) == std::bit_cast<std::uint64_t>(b.upstream) &&
           std::bit_cast<std::uint64_t>(a.truth) == std::bit_cast<std::uint64_t>(b.truth) &&
           std::bit_cast<std::uint64_t>(a.downstream) == std::bit_cast<std::uint64_t>(b.downstream);
}

TEST(Scorers, GiveTheSameBitsForEveryWindowShapeAndBatch) {
    VELMORA_REQUIRE(widestInstructionSet() == InstructionSet::Avx2, "the processor lacks AVX2: one scorer only");
    struct Case {
        SiteWindow window;
        const char* what;
    };
    const Case cases[] = {
        {{30, 20, 0}, "the usual window at order 0"},
        {{30, 20, 1}, "order 1"},
        {{30, 20, 2}, "order 2"},
        {{12, 6, 4}, "order 4"},
        {{2, 2, 0}, "fewer than eight columns"},
        {{3, 2, 1}, "exactly eight columns"},
        {{45, 30, 3}, "more columns than the AVX2 scorer holds offsets for at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScoringModels models = randomModels(c.window, 7);
        // Windows from anywhere in the strand, the last one ending at its end;
        // the strand is a block of its own, so reading past it is caught by
        // the address sanitizer.
        const std::size_t length = 3000;
        const std::unique_ptr<char[]> strand(new char[length]);
        std::mt19937 random(11);
        for (std::size_t i = 0; i < length; ++i) strand[i] = static_cast<char>('0' + random() % 4);
        const std::size_t span = static_cast<std::size_t>(c.window.span());
        for (const std::size_t count : {1, 3, 4, 5, 8, 9, 12, 13, 16, 17, 40, 300}) {
            std::vector<const char*> windows(count);
            for (std::size_t k = 0; k + 1 < count; ++k) windows[k] = strand.get() + random() % (length - span + 1);
            windows[count - 1] = strand.get() + (length - span);
            std::vector<ClassScores> portable(count), wide(count);
            classScoresOfWindows(models, windows.data(), count, portable.data(), InstructionSet::Portable);
            classScoresOfWindows(models, windows.data(), count, wide.data(), InstructionSet::Avx2);
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_TRUE(sameBits(portable[k], wide[k])) << count << " windows, window " << k;
            // A window scores the same alone as among others.
            ClassScores alone;
            classScoresOfWindows(models, &windows[0], 1, &alone, InstructionSet::Avx2);
            EXPECT_TRUE(sameBits(alone, wide[0]));
        }
    }
}

TEST(PosteriorsOf, ExtremeScoresGiveExactOnesAndZeros) {
    // Far apart scores: the leading class takes all, the others exp(<-746) = 0 exactly.
    const PosteriorTriple triple = posteriorsOf(ClassScores{-2000.0, -1.0, -900.0});
    EXPECT_EQ(triple.truePosterior, 1.0);
    EXPECT_EQ(triple.upstreamPosterior, 0.0);
    EXPECT_EQ(triple.downstreamPosterior, 0.0);
    // Just above the underflow the exponential is a subnormal, not zero.
    const PosteriorTriple near = posteriorsOf(ClassScores{-745.0, 0.0, -1.0});
    EXPECT_GT(near.upstreamPosterior, 0.0);
    EXPECT_EQ(near.upstreamPosterior, std::exp(-745.0) / (std::exp(-745.0) + 1.0 + std::exp(-1.0)));
}

}  // namespace
}  // namespace velmora
