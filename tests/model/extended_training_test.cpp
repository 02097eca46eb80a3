#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "input/nucleotide_coding.h"
#include "model/training.h"
#include "support/model_fixtures.h"

namespace velmora {
namespace {

// Sense codons that are neither start nor stop codons.
const char* const senseCodons[] = {"GCT", "GAA", "AAC", "CGC", "CCA", "GAT", "AAA", "TCT", "GGC", "ACC", "CAG", "ATC"};

// One stage of the extended choice over genes (strand frame, forward).
StageResult runExtendedStage(const BaseComposition& composition, std::vector<GeneRecord>& genes,
                             const SiteWindow& window, ModelParameters& parameters) {
    ExtendedChoice extended{prepareExtendedChoice(composition, genes), {}};
    StageTrace trace;
    return trainStage(parameters, composition, genes, testing::standardCodonTable(), window, window.order, trace, {},
                      {}, &extended);
}

TEST(ExtendedTraining, EveryCandidateOfTheFrameIsWeighed) {
    // Sixty ordinary genes, then one whose true start follows a run of
    // seventeen in-frame ATGs, more than the cap lets train the tables.
    std::mt19937 random(5);
    std::string letters;
    std::vector<GeneRecord> genes;
    auto body = [&](int codons) {
        for (int i = 0; i < codons; ++i) letters += senseCodons[random() % 12];
    };
    auto spacer = [&] {
        for (int i = 0; i < 40; ++i) letters += "ACGT"[random() % 4];
    };
    auto finish = [&](std::int32_t left) {
        GeneRecord gene;
        gene.forward = true;
        gene.left = left;
        gene.right = static_cast<std::int32_t>(letters.size());
        letters += "TAA";
        genes.push_back(gene);
    };
    for (int g = 0; g < 60; ++g) {
        spacer();
        letters += "TAA";
        body(20);
        const std::int32_t left = static_cast<std::int32_t>(letters.size());
        letters += "ATG";
        body(120);
        finish(left);
    }
    spacer();
    letters += "TAA";
    body(10);
    const std::int32_t firstDecoy = static_cast<std::int32_t>(letters.size());
    for (int i = 0; i < 17; ++i) letters += "ATGCCA";
    body(10);
    const std::int32_t trueStart = static_cast<std::int32_t>(letters.size());
    letters += "ATG";
    body(120);
    finish(trueStart);
    letters += std::string(300, 'C');

    const BaseComposition composition = buildBaseComposition(buildEncodedGenome(encodeSequence(letters)));
    ModelParameters parameters;
    const StageResult result = runExtendedStage(composition, genes, SiteWindow{20, 10, 0}, parameters);
    ASSERT_FALSE(result) << result->message;
    // The true start is the eighteenth candidate (index 17), beyond the cap.
    ASSERT_GE(17, parameters.maxCandidates);
    EXPECT_EQ(genes.back().left - firstDecoy, 17 * 6 + 30);
    EXPECT_EQ(genes.back().left, trueStart);
    EXPECT_GT(genes.back().truePosterior, 0.0);
}

}  // namespace
}  // namespace velmora
