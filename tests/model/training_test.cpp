/*
 * Runs trainStage on small synthetic genomes whose right answer is known from how they are built.
 * ordinaryGenes lays out genes with a single possible start, the tests append one special gene
 * where they need it, and runStage encodes the letters and trains on them. Training moves the
 * starts in the caller's gene list, so the tests compare that list, the trace of unchanged
 * fractions and the returned error with what the layout demands.
 */
#include "model/training.h"

#include <gtest/gtest.h>

#include <random>

#include "input/nucleotide_coding.h"
#include "model/scoring.h"

namespace velmora {
namespace {

// Sense codons that are neither start nor stop codons.
const char* const senseCodons[] = {"GCT", "GAA", "AAC", "CGC", "CCA", "GAT", "AAA", "TCT", "GGC", "ACC", "CAG", "ATC"};

// left is the index of the start codon's first base, right that of the closing stop codon's first
// base, both counted from 0 in letters.
struct SmallGenome {
    std::string letters;
    std::vector<GeneRecord> genes;  // strand frame, forward
};

// Forward genes, each: random spacer, an in-frame stop, 60 bases without an
// in-frame start, the gene's only start codon, a body of sense codons, a stop.
SmallGenome ordinaryGenes(int count, unsigned seed) {
    std::mt19937 random(seed);
    SmallGenome genome;
    auto randomBases = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "ACGT"[random() % 4];
        return s;
    };
    // A gene block is 40 + 3 + 60 + 3 + 360 + 3 = 469 bases long. The first gene thus has left 103
    // and right 466, and gene g lies 469 * g further on.
    for (int g = 0; g < count; ++g) {
        genome.letters += randomBases(40);
        genome.letters += "TAA";
        for (int i = 0; i < 20; ++i) genome.letters += senseCodons[random() % 12];
        GeneRecord gene;
        gene.forward = true;
        gene.left = static_cast<std::int32_t>(genome.letters.size());
        genome.letters += "ATG";
        for (int i = 0; i < 120; ++i) genome.letters += senseCodons[random() % 12];
        gene.right = static_cast<std::int32_t>(genome.letters.size());
        genome.letters += "TAA";
        genome.genes.push_back(gene);
    }
    // The tail leaves room for the last gene's window, as genes too near the end of the text are
    // not scored.
    genome.letters += randomBases(300);
    return genome;
}

struct StageRun {
    StageResult result;
    StageTrace trace;
    ModelParameters parameters;
};

// genes is taken by reference because the stage writes the new starts and posteriors into it; a
// test that needs the old starts must copy them first.
StageRun runStage(const std::string& letters, std::vector<GeneRecord>& genes, const SiteWindow& window) {
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome(encodeSequence(letters)));
    RunSettings settings;
    settings.startCodons = {14, 46, 62};
    settings.stopCodons = {48, 50, 56};
    StageRun run;
    run.result =
        trainStage(run.parameters, composition, genes, buildCodonTable(settings), window, window.order, run.trace);
    return run;
}

// The bound is strict: exactly 0.999 is not enough, while 0.9991 is.
TEST(Training, ConvergenceNeedsMoreThan999In1000) {
    EXPECT_FALSE(hasConverged(999.0 / 1000));
    EXPECT_TRUE(hasConverged(1000.0 / 1000));
    EXPECT_TRUE(hasConverged(9991.0 / 10000));
    EXPECT_FALSE(hasConverged(0.5));
}

TEST(Training, AStageWhereNoStartMovesEndsAfterOnePass) {
    SmallGenome genome = ordinaryGenes(40, 1);
    const std::vector<GeneRecord> before = genome.genes;
    const StageRun run = runStage(genome.letters, genome.genes, SiteWindow{20, 10, 0});
    ASSERT_FALSE(run.result) << run.result->message;
    EXPECT_EQ(run.trace.order, 0);
    // The single entry is the fraction of the first pass: all 40 genes kept their start, 1.0
    // passes hasConverged, and no second pass runs.
    EXPECT_EQ(run.trace.unchangedFractions, std::vector<double>{1.0});
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(genome.genes[i].left, before[i].left);
        EXPECT_EQ(genome.genes[i].previousLeft, before[i].left);
        EXPECT_GT(genome.genes[i].truePosterior, 0.0);
        // The three posteriors are rounded separately, so their sum may miss 1 by a few last bits.
        EXPECT_NEAR(genome.genes[i].truePosterior + genome.genes[i].upstreamPosterior +
                        genome.genes[i].downstreamPosterior,
                    1.0, 1e-12);
    }
}

TEST(Training, EqualPosteriorsGoToTheUpstreamCandidate) {
    SmallGenome genome = ordinaryGenes(40, 2);
    // A gene with two candidates 30 bases apart inside a stretch of period 30, so
    // that both windows (6 + 3 + 6 bases) read the same text.
    const std::string unit = "ATGGCTGAAAACCGCCCAGATAAATCTGGC";
    GeneRecord tied;
    tied.forward = true;
    genome.letters += "TAAGCTGAA";
    // The last 6 bases of the unit, TCTGGC, go before the first copy, since the second copy has
    // the same 6 before it. Without them the upstream parts of the two windows would differ and
    // there would be no tie.
    genome.letters += unit.substr(24);
    tied.left = static_cast<std::int32_t>(genome.letters.size()) + 30;  // annotated at the downstream copy
    const std::int32_t upstreamCopy = static_cast<std::int32_t>(genome.letters.size());
    genome.letters += unit + unit;
    for (int i = 0; i < 40; ++i) genome.letters += senseCodons[i % 12];
    tied.right = static_cast<std::int32_t>(genome.letters.size());
    genome.letters += "TGA" + std::string(200, 'C');
    genome.genes.push_back(tied);

    const StageRun run = runStage(genome.letters, genome.genes, SiteWindow{6, 6, 0});
    ASSERT_FALSE(run.result) << run.result->message;
    // The gene was annotated at the downstream copy, so keeping the input start on a tie would
    // fail here: it must move 30 bases upstream.
    EXPECT_EQ(genome.genes.back().left, upstreamCopy);
}

TEST(Training, GenesTooCloseToTheEndAreNotScoredButMoveToTheirFirstStart) {
    SmallGenome genome = ordinaryGenes(40, 3);
    GeneRecord late;
    late.forward = true;
    genome.letters += "TAAATGGCTATGGAA";
    // The appended text reads TAA ATG GCT ATG GAA, so the second ATG starts 6 bases before its end
    // and the first one 12 before it.
    late.left = static_cast<std::int32_t>(genome.letters.size()) - 6;  // the second ATG
    for (int i = 0; i < 20; ++i) genome.letters += "GAA";
    late.right = static_cast<std::int32_t>(genome.letters.size());
    // Just 8 bases follow right, where a window with 10 bases downstream asks for 11.
    genome.letters += "TAA" + std::string(5, 'C');  // right + 10 + 1 > size
    genome.genes.push_back(late);
    const StageRun run = runStage(genome.letters, genome.genes, SiteWindow{20, 10, 0});
    ASSERT_FALSE(run.result) << run.result->message;
    EXPECT_EQ(genome.genes.back().left, late.left - 6);
    // Still zero, as the gene was never scored; its move came from the rule for unscored genes.
    EXPECT_EQ(genome.genes.back().truePosterior, 0.0);
    // It moved once, in the first pass: 40 of 41 genes unchanged, then all.
    EXPECT_EQ(run.trace.unchangedFractions, (std::vector<double>{40.0 / 41.0, 1.0}));
}

TEST(Training, FailsWithoutUpstreamFalseWindows) {
    // Genes of at most 300 bases yield no training site at all.
    std::string letters = std::string(100, 'C') + "ATG" + std::string(90, 'C') + "TAA" + std::string(100, 'C');
    std::vector<GeneRecord> genes(1);
    genes[0].forward = true;
    genes[0].left = 100;
    genes[0].right = 193;
    const StageRun run = runStage(letters, genes, SiteWindow{20, 10, 0});
    // Asserted first because the lines below dereference the error, which exists just on failure.
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->status, 1);
    EXPECT_NE(run.result->message.find("no upstream-false training window"), std::string::npos);
}

}  // namespace
}  // namespace velmora
