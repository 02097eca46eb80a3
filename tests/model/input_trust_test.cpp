#include "model/input_trust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/extended_fixtures.h"
#include "support/model_fixtures.h"

namespace velmora {
namespace {

using testing::gene;

TEST(InputTrust, MarginFromTheAgreementShare) {
    struct Case {
        double q;
        double expected;
    };
    const Case cases[] = {
        {0.5, 0},
        {0.977, 0},  // ln(0.977/0.023) = 3.749: just below the offset
        {0.99, std::log(99.0) - 3.75},
        {201.0 / 202, std::log(201.0) - 3.75},
        {1, 0},  // not an add-one share
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(trustMargin(c.q), c.expected, 1e-12) << c.q;
}

// A genome of one record: "TAA", then codons of C with ATG at 30 and 60, a stop at 300.
struct TrustFixture {
    BaseComposition composition;
    ExtendedState state;
    std::vector<GeneRecord> genes;
    std::vector<std::int32_t> firstStarts;
};

GeneChoice choiceOf(std::int32_t chosen, double value, double runnerUp, bool annotatedWeighed, double annotatedValue) {
    GeneChoice choice;
    choice.weighed = true;
    choice.chosen = chosen;
    choice.value = value;
    choice.runnerUp = runnerUp;
    choice.annotatedWeighed = annotatedWeighed;
    choice.annotatedValue = annotatedValue;
    choice.annotatedTriple = {0.6, 0.3, 0.1};
    return choice;
}

// confident genes whose choice is sure; disagreeing of them chose another start than the annotated one.
TrustFixture fixture(std::size_t confident, std::size_t disagreeing) {
    std::string letters = "TAA" + std::string(297, 'C') + "TAA" + std::string(100, 'C');
    letters.replace(30, 3, "ATG");
    letters.replace(60, 3, "ATG");
    TrustFixture f{testing::genome({letters}), {}, {}, {}};
    for (std::size_t g = 0; g < confident; ++g) {
        const bool agrees = g >= disagreeing;
        f.genes.push_back(gene(60, 300));
        f.state.annotatedStarts.push_back(agrees ? 60 : 30);
        f.state.choices.push_back(choiceOf(60, 20, 10, true, agrees ? 20 : 5));
    }
    f.firstStarts.assign(f.genes.size(), 30);
    return f;
}

// Adds a gene chosen at chosen, annotated at annotated, and returns its index.
std::size_t addGene(TrustFixture& f, std::int32_t chosen, std::int32_t annotated, const GeneChoice& choice) {
    GeneRecord g = gene(chosen, 300);
    g.truePosterior = 0.9;
    f.genes.push_back(g);
    f.state.annotatedStarts.push_back(annotated);
    f.state.choices.push_back(choice);
    f.firstStarts.push_back(30);
    return f.genes.size() - 1;
}

TEST(InputTrust, AGoodInputKeepsTheStartsTheChoiceBarelyBeats) {
    TrustFixture f = fixture(200, 0);
    const std::size_t narrow = addGene(f, 60, 30, choiceOf(60, 10, 9.2, true, 9));    // beaten by 1
    const std::size_t wide = addGene(f, 60, 30, choiceOf(60, 10, 5, true, 7));       // beaten by 3
    const std::size_t unweighed = addGene(f, 60, 30, choiceOf(60, 10, 5, false, 0)); // ATG at 30, not weighed
    const std::size_t noCodon = addGene(f, 60, 33, choiceOf(60, 10, 5, false, 0));   // CCC at 33
    const std::size_t offFrame = addGene(f, 60, 31, choiceOf(60, 10, 5, false, 0));  // out of frame
    const std::size_t beforeFrame = addGene(f, 60, 0, choiceOf(60, 10, 5, false, 0)); // the stop before the frame
    const InputTrustReport report =
        trustInputStarts(f.state, f.composition, testing::standardCodonTable(), f.firstStarts, f.genes);
    ASSERT_TRUE(report.applied);
    // None of the added genes is confident: each wins by less than 9 over its runner-up.
    EXPECT_EQ(report.confidentGenes, 200u);
    EXPECT_DOUBLE_EQ(report.agreement, 201.0 / 202);
    EXPECT_NEAR(report.margin, std::log(201.0) - 3.75, 1e-12);
    EXPECT_EQ(f.genes[narrow].left, 30);
    EXPECT_EQ(f.genes[narrow].truePosterior, 0.6);
    EXPECT_EQ(f.genes[wide].left, 60);
    EXPECT_EQ(f.genes[unweighed].left, 30);
    EXPECT_EQ(f.genes[unweighed].truePosterior, 0.0);
    EXPECT_EQ(f.genes[noCodon].left, 60);
    EXPECT_EQ(f.genes[offFrame].left, 60);
    EXPECT_EQ(f.genes[beforeFrame].left, 60);
    EXPECT_EQ(report.keptStarts, 2u);
}

TEST(InputTrust, AWeakInputEarnsNoMarginAndTheChoiceStands) {
    TrustFixture f = fixture(200, 20);
    const std::size_t narrow = addGene(f, 60, 30, choiceOf(60, 10, 9.2, true, 9.99));
    const std::size_t tied = addGene(f, 60, 30, choiceOf(60, 10, 9.2, true, 10));
    const InputTrustReport report =
        trustInputStarts(f.state, f.composition, testing::standardCodonTable(), f.firstStarts, f.genes);
    EXPECT_EQ(report.confidentGenes, 200u);
    EXPECT_DOUBLE_EQ(report.agreement, 181.0 / 202);
    EXPECT_EQ(report.margin, 0.0);
    EXPECT_EQ(f.genes[narrow].left, 60);
    // Beaten by nothing: the annotated start stands even without a margin.
    EXPECT_EQ(f.genes[tied].left, 30);
    // The disagreeing confident genes were beaten by 15 and keep their choice.
    EXPECT_EQ(f.genes[0].left, 60);
    EXPECT_EQ(report.keptStarts, 1u);
}

TEST(InputTrust, GenesWithoutAChoiceOrAnnotatedStartAreLeftAlone) {
    TrustFixture f = fixture(0, 0);
    const std::size_t unscored = addGene(f, 60, 30, GeneChoice{});   // failed the gate; its annotated start is an ATG
    const std::size_t startless = addGene(f, 60, -1, GeneChoice{});
    const InputTrustReport report =
        trustInputStarts(f.state, f.composition, testing::standardCodonTable(), f.firstStarts, f.genes);
    EXPECT_EQ(report.confidentGenes, 0u);
    EXPECT_DOUBLE_EQ(report.agreement, 0.5);
    EXPECT_EQ(f.genes[unscored].left, 30);  // never weighed, a start codon of its frame
    EXPECT_EQ(f.genes[startless].left, 60);
}

}  // namespace
}  // namespace velmora
