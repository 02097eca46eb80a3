#include "model/scoring.h"

#include <gtest/gtest.h>

#include "input/nucleotide_coding.h"
#include "support/model_fixtures.h"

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

}  // namespace
}  // namespace velmora
