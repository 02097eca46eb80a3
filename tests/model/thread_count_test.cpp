// The run's worker count changes no result: 1, 2 and 7 threads give the same
// genes, candidates, models, cascade and input-trust report, bit for bit, on
// the small fixture and on E. coli with Prodigal's genes (plain and extended).
// The E. coli cases skip without the shared data or the Prodigal cache, and
// fail then under CI.
#include "velmora/correction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "velmora/io.h"

namespace velmora {
namespace {

// Bitwise, so that a -0.0 or a NaN payload would count as a difference too.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult sameRecord(const GeneRecord& a, const GeneRecord& b) {
    // Coordinates, strand and record number compare by value, the posteriors by their bits. The
    // failure message shows just the coordinates, so two equal ranges in it mean that another
    // field differs.
    if (a.left != b.left || a.right != b.right || a.forward != b.forward || a.record != b.record ||
        !sameBits(a.truePosterior, b.truePosterior) || !sameBits(a.upstreamPosterior, b.upstreamPosterior) ||
        !sameBits(a.downstreamPosterior, b.downstreamPosterior))
        return ::testing::AssertionFailure() << a.left << ".." << a.right << " against " << b.left << ".." << b.right;
    return ::testing::AssertionSuccess();
}

bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes must match before the loop, which indexes b by a's length. A plain == on the
    // vectors would not do: it calls 0.0 and -0.0 equal and a NaN unequal to itself.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i])) return false;
    return true;
}

// Goes from genes to candidates to the model, the cascade and the trust report. A failed ASSERT
// leaves just this helper, so the caller still goes on to its next thread count.
void expectSameResult(const CorrectionResult& one, const CorrectionResult& other, std::int32_t threads) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    // Asserted, not expected, because the loop reads other.genes at indices taken from one.genes;
    // the candidates and stages below need the same guard.
    ASSERT_EQ(one.genes.size(), other.genes.size());
    for (std::size_t g = 0; g < one.genes.size(); ++g) {
        const GeneResult& a = one.genes[g];
        const GeneResult& b = other.genes[g];
        ASSERT_TRUE(sameRecord(a.corrected, b.corrected)) << "gene " << g;
        ASSERT_EQ(a.scored, b.scored) << "gene " << g;
        // The candidates lie in one flat list, and a gene refers to its own by first index and
        // count. A change in the order in which workers deliver them would show here even if the
        // corrected starts agreed.
        ASSERT_EQ(a.firstCandidate, b.firstCandidate) << "gene " << g;
        ASSERT_EQ(a.candidateCount, b.candidateCount) << "gene " << g;
    }
    ASSERT_EQ(one.candidates.size(), other.candidates.size());
    for (std::size_t c = 0; c < one.candidates.size(); ++c) {
        const CandidateResult& a = one.candidates[c];
        const CandidateResult& b = other.candidates[c];
        ASSERT_TRUE(a.start == b.start && a.gene == b.gene && sameBits(a.truePosterior, b.truePosterior) &&
                    sameBits(a.upstreamPosterior, b.upstreamPosterior) &&
                    sameBits(a.downstreamPosterior, b.downstreamPosterior))
            << "candidate " << c;
    }
    // The parameters are sums over many sites, and floating-point addition depends on order.
    // Bitwise equality therefore also demands that the order of summation does not follow the
    // number of workers.
    const ModelParameters& p = one.parameters;
    const ModelParameters& q = other.parameters;
    EXPECT_TRUE(sameValues(p.trueModel.values, q.trueModel.values));
    EXPECT_TRUE(sameValues(p.upstreamFalseModel.values, q.upstreamFalseModel.values));
    EXPECT_TRUE(sameValues(p.downstreamFalseModel.values, q.downstreamFalseModel.values));
    EXPECT_TRUE(sameValues(p.candidateCountDistribution, q.candidateCountDistribution));
    EXPECT_TRUE(sameBits(p.trueWeight, q.trueWeight) && sameBits(p.upstreamWeight, q.upstreamWeight) &&
                sameBits(p.downstreamWeight, q.downstreamWeight));
    ASSERT_EQ(one.stages.size(), other.stages.size());
    for (std::size_t s = 0; s < one.stages.size(); ++s) {
        EXPECT_EQ(one.stages[s].order, other.stages[s].order);
        // The fractions have one entry per training pass, so a differing number of passes fails
        // here too, through the size check in sameValues.
        EXPECT_TRUE(sameValues(one.stages[s].unchangedFractions, other.stages[s].unchangedFractions)) << "stage " << s;
    }
    EXPECT_EQ(one.inputTrust.applied, other.inputTrust.applied);
    EXPECT_TRUE(sameBits(one.inputTrust.agreement, other.inputTrust.agreement));
    EXPECT_EQ(one.inputTrust.confidentGenes, other.inputTrust.confidentGenes);
    EXPECT_TRUE(sameBits(one.inputTrust.margin, other.inputTrust.margin));
    EXPECT_EQ(one.inputTrust.keptStarts, other.inputTrust.keptStarts);
}

// Runs genes on genome with 1 thread, then with 2 and 7, and compares.
void expectTheSameForEveryThreadCount(const BaseComposition& genome, const Annotation& annotation,
                                      RunSettings settings) {
    // settings is a copy, so changing the thread count here does not reach the caller. The
    // single-threaded result is the reference for the other runs.
    settings.threads = 1;
    CorrectionResult single;
    // A StageResult that tests true carries an error, hence ASSERT_FALSE for success; its message
    // can be read just in that case.
    const StageResult failure = correctStarts(genome, annotation.genes, settings, single, annotation.tally);
    ASSERT_FALSE(failure) << failure->message;
    // Two empty results would compare equal and prove nothing.
    ASSERT_FALSE(single.candidates.empty());
    for (const std::int32_t threads : {2, 7}) {
        settings.threads = threads;
        // A fresh result for every run, so nothing left over from the run before can enter the
        // comparison.
        CorrectionResult several;
        ASSERT_FALSE(correctStarts(genome, annotation.genes, settings, several, annotation.tally));
        expectSameResult(single, several, threads);
    }
}

// One combination of the two scoring switches; the name goes into the trace of a failure.
struct Variant {
    const char* name;
    bool extended;
    bool inputTrust;
};
constexpr Variant variants[] = {{"plain", false, false}, {"extended", true, false}, {"extended with input trust", true, true}};

TEST(ThreadCount, ChangesNothingOnTheSmallFixture) {
    const std::string data = testing::sourceDir() + "/tests/data/small/";
    BaseComposition genome;
    Annotation annotation;
    // The genome comes first because reading the annotation takes it as an argument.
    ASSERT_FALSE(readGenome(data + "genome.fna", genome));
    ASSERT_FALSE(readAnnotation(data + "glimmer3.predict", "GLIMMER3", genome, annotation));
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Starts again from the recommended settings for every variant, so no switch carries over
        // from the one before.
        RunSettings settings = recommendedSettings();
        settings.extendedScoring = variant.extended;
        settings.inputTrust = variant.inputTrust;
        expectTheSameForEveryThreadCount(genome, annotation, settings);
    }
}

TEST(ThreadCount, ChangesNothingOnEcoliWithProdigalGenes) {
    const std::string prodigal = VELMORA_PRODIGAL_CACHE;
    // Both conditions are checked before anything is read, so an absent input is reported as such
    // and not as a failed read.
    VELMORA_REQUIRE(!testing::sharedDataDir().empty(), "no shared E. coli data");
    VELMORA_REQUIRE(std::filesystem::exists(prodigal), "no Prodigal predictions in " + prodigal);
    BaseComposition genome;
    Annotation annotation;
    ASSERT_FALSE(readGenome(testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz", genome));
    ASSERT_FALSE(readAnnotation(prodigal, "GFF3", genome, annotation));
    for (const Variant& variant : variants) {
        // Leaves two of the three variants, plain and extended with input trust. With three thread
        // counts each, that makes six corrections of the whole genome instead of nine.
        if (variant.extended && !variant.inputTrust) continue;  // the fixture covers it; the run is long enough
        SCOPED_TRACE(variant.name);
        RunSettings settings = recommendedSettings();
        settings.extendedScoring = variant.extended;
        settings.inputTrust = variant.inputTrust;
        expectTheSameForEveryThreadCount(genome, annotation, settings);
    }
}

}  // namespace
}  // namespace velmora
