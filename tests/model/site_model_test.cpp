/*
 * Tests the path from counted sites to class posteriors: shaping the tables, normalising and
 * taking logarithms, estimating class weights, and scoring windows with the prepared models. Small
 * tables are checked against sums worked by hand, and the batched scorer against the direct
 * formula with exact equality. The later tests turn to the counts behind the models, where genes
 * are removed and added again instead of recounting everything. There the updated counts must
 * equal those of a fresh count, for one order as well as for all orders kept together.
 */
#include "model/site_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/nucleotide_coding.h"
#include "model/scoring.h"
#include "model/site_counts.h"
#include "support/model_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// A window of 20 upstream and 10 downstream bases has 20 + 10 + 3 = 33 columns, the three being
// the start codon. The order changes only the rows, one for each run of order + 1 digits: 4 at
// order 0 and 64 at order 2.
TEST(SiteModel, TableShapesFollowOrderAndWindow) {
    ModelParameters parameters;
    resetModels(parameters, SiteWindow{20, 10, 0});
    EXPECT_EQ(parameters.trueModel.rows, 4);
    EXPECT_EQ(parameters.trueModel.columns, 33);
    // A reset table holds one in every cell, so a digit run that no site shows still gets a share
    // above zero.
    EXPECT_EQ(parameters.upstreamFalseModel.values, std::vector<double>(4 * 33, 1.0));
    resetModels(parameters, SiteWindow{20, 10, 2});
    EXPECT_EQ(parameters.downstreamFalseModel.rows, 64);
    EXPECT_EQ(parameters.downstreamFalseModel.values.size(), 64u * 33u);
}

// With even bases each further entry of the distribution is half the one before, from 0.5 down to
// 2^-14. The weights 1, 0.998291015625 and 12.001708984375 add up to 14, the candidate maximum.
// They are multiples of 1/4096, which a double holds exactly, hence the exact comparisons.
TEST(CandidatePriors, EvenComposition) {
    ModelParameters parameters;
    ASSERT_FALSE(estimateCandidatePriors(parameters, 0.25, 0.25, 0.25, 0.25));
    ASSERT_EQ(parameters.candidateCountDistribution.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i)
        EXPECT_DOUBLE_EQ(parameters.candidateCountDistribution[i], std::pow(0.5, static_cast<double>(i) + 1));
    EXPECT_EQ(parameters.maxCandidates, 14);
    EXPECT_EQ(parameters.trueWeight, 1.0);
    EXPECT_EQ(parameters.upstreamWeight, 0.998291015625);
    EXPECT_EQ(parameters.downstreamWeight, 12.001708984375);
}

TEST(CandidatePriors, SkewedCompositionAndWeightsAddUp) {
    ModelParameters parameters;
    ASSERT_FALSE(estimateCandidatePriors(parameters, 0.2, 0.3, 0.3, 0.2));
    EXPECT_EQ(parameters.maxCandidates, 17);
    EXPECT_NEAR(parameters.upstreamWeight, 1.3105, 5e-5);
    EXPECT_NEAR(parameters.downstreamWeight, 14.6895, 5e-5);
    EXPECT_DOUBLE_EQ(parameters.trueWeight + parameters.upstreamWeight + parameters.downstreamWeight,
                     parameters.maxCandidates);
}

TEST(CandidatePriors, RefusesCompositionsWithoutStopCodons) {
    ModelParameters parameters;
    for (const auto& shares : {std::array<double, 4>{0, 0.5, 0.25, 0.25}, std::array<double, 4>{0.5, 0.25, 0.25, 0},
                               std::array<double, 4>{0.00001, 0.5, 0.49998, 0.00001}}) {
        // The first two sets have an end share of zero. The third keeps both at 0.00001, so a
        // refusal must also cover shares that are tiny but not zero.
        const StageResult result = estimateCandidatePriors(parameters, shares[0], shares[1], shares[2], shares[3]);
        ASSERT_TRUE(result);
        // The message must stay on a single line.
        EXPECT_EQ(result->message.find('\n'), std::string::npos);
    }
}

TEST(SiteModel, OneWindowOfOrderZero) {
    // One true site; every column gives the seen digit 2/5 and the others 1/5.
    SiteModel model;
    model.rows = 4;
    model.columns = 3;
    // Cells are stored row by row, digit times columns plus column. The window "012" therefore
    // raises cells 0, 4 and 8 from 1 to 2, and each column adds up to 5.
    model.values = {2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1};
    normalizeColumns(model);
    EXPECT_DOUBLE_EQ(model.values[0], 0.4);
    EXPECT_DOUBLE_EQ(model.values[3], 0.2);
    EXPECT_DOUBLE_EQ(model.values[4], 0.4);
    toLogarithms(model);
    EXPECT_DOUBLE_EQ(model.values[0], std::log(0.4));
    // "012" scores ln 0.4 three times, plus the order-0 normaliser ln(sum of column 0) = ln 1.
    EXPECT_NEAR(windowLogScore(model, "012", 0, 0), 3 * std::log(0.4), 1e-12);
    SiteModel zero = model;
    // A zero cell is taken as 1e-8, so its logarithm is about -18.4 and not minus infinity. Only
    // this cell is looked at, because the copy's other cells already hold logarithms.
    zero.values[0] = 0;
    toLogarithms(zero);
    EXPECT_DOUBLE_EQ(zero.values[0], std::log(1e-8));
}

TEST(SiteModel, HigherOrderScoreIsAChainOfConditionals) {
    // Order 1, two columns: the window "013" reads digits 0,1 at position 0 and 1,3 at position 1.
    SiteModel model;
    model.rows = 16;
    model.columns = 2;
    model.values.resize(32);
    // Uneven values from 1 to 7 make a wrong row or column show up in the score.
    for (std::size_t i = 0; i < model.values.size(); ++i) model.values[i] = 1.0 + static_cast<double>(i % 7);
    normalizeColumns(model);
    toLogarithms(model);
    auto p = [&](int code, int column) { return std::exp(model.values[code * 2 + column]); };
    // Adds the four cells that share a first digit, which gives the weight of that digit as
    // context in the column.
    auto context = [&](int first, int column) {
        double total = 0;
        for (int n = 0; n < 4; ++n) total += p(first * 4 + n, column);
        return total;
    };
    // The score is P(0) times P(1 after 0) times P(3 after 1). In the raw values these are 16/60,
    // 3/16 and 2/17, whose product is 1/170. Leaving out the division by the context would score
    // pairs as if they did not overlap.
    const double expected = std::log(context(0, 0)) + std::log(p(0 * 4 + 1, 0) / context(0, 0)) +
                            std::log(p(1 * 4 + 3, 1) / context(1, 1));
    EXPECT_NEAR(windowLogScore(model, "013", 0, 1), expected, 1e-12);
}

TEST(Scoring, PreparedScoresEqualTheDirectFormulaBitForBit) {
    const std::string strand = [] {
        std::string bases = testing::randomBases(400, 11);
        for (char& c : bases) c = c == 'A' ? '0' : c == 'C' ? '1' : c == 'G' ? '2' : '3';
        return bases;
    }();
    for (std::int32_t order : {0, 1, 2, 3}) {
        const SiteWindow window{12, 9, order};
        ModelParameters parameters;
        resetModels(parameters, window);
        // Arbitrary uneven counts so that every table differs.
        for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel})
            for (std::size_t i = 0; i < model->values.size(); ++i)
                model->values[i] += static_cast<double>((i * (model == &parameters.trueModel ? 7 : 3)) % 11);
        // Normalising has to come before the logarithms, since the column sums are sums of plain
        // values.
        for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel}) {
            normalizeColumns(*model);
            toLogarithms(*model);
        }
        // The class weights must be in place before the models are prepared, because the scores
        // compared below include the logarithm of each weight.
        ASSERT_FALSE(estimateCandidatePriors(parameters, 0.3, 0.2, 0.2, 0.3));
        const ScoringModels models = prepareScoring(parameters, window);
        // The first position is the upstream length, so its window begins at digit 0. The bound
        // keeps the last window, with its extra context digits, inside the 400 digits of the
        // strand.
        std::vector<std::int32_t> positions;
        for (std::int32_t p = window.upstreamLength; p + window.downstreamLength + 3 + order < 400; p += 7)
            positions.push_back(p);
        // Every batch size from 1 to past one block of lanes, so that the
        // lanes that repeat a window are exercised too.
        for (std::size_t size = 1; size <= 6; ++size) {
            // Batches do not overlap, and positions left over at the end that cannot fill a batch
            // are skipped.
            for (std::size_t begin = 0; begin + size <= positions.size(); begin += size) {
                std::vector<ClassScores> scores(size);
                classScoresOfMany(models, strand, positions.data() + begin, size, scores.data());
                for (std::size_t k = 0; k < size; ++k) {
                    // The batch call takes start codon positions while the direct formula takes
                    // the window's first digit, which lies the upstream length before.
                    const std::int64_t ws = positions[begin + k] - window.upstreamLength;
                    EXPECT_EQ(scores[k].truth,
                              std::log(parameters.trueWeight) + windowLogScore(parameters.trueModel, strand, ws, order));
                    EXPECT_EQ(scores[k].upstream, std::log(parameters.upstreamWeight) +
                                                      windowLogScore(parameters.upstreamFalseModel, strand, ws, order));
                    EXPECT_EQ(scores[k].downstream,
                              std::log(parameters.downstreamWeight) +
                                  windowLogScore(parameters.downstreamFalseModel, strand, ws, order));
                }
            }
        }
    }
}

// Uniform models score a window alike in all three classes, so the window cancels out and only the
// weights remain, each divided by their sum of 14.
TEST(Scoring, EqualModelsGiveTheClassPriors) {
    const SiteWindow window{5, 5, 1};
    const ScoringModels models = prepareScoring(testing::uniformParameters(window), window);
    const PosteriorTriple triple = classPosteriors(models, "0123012301230123", 5);
    EXPECT_NEAR(triple.truePosterior, 1.0 / 14, 1e-12);
    EXPECT_NEAR(triple.upstreamPosterior, 0.998291015625 / 14, 1e-12);
    EXPECT_NEAR(triple.downstreamPosterior, 12.001708984375 / 14, 1e-12);
}

TEST(Scoring, PosteriorsStayDefinedWhereExponentialsWouldUnderflow) {
    // A window of 1000 bases scores about 1000 ln 0.25 = -1386 in every class:
    // exp() of that is 0, and the plain form would divide 0 by 0.
    const SiteWindow window{500, 497, 0};
    // The window of 500 + 3 + 497 bases fills the whole strand of 1000 digits when the start lies
    // at 500.
    const ScoringModels models = prepareScoring(testing::uniformParameters(window), window);
    const std::string strand(1000, '2');
    // Makes sure the case is really reached: the plain exponential must be zero here, or the
    // checks below would prove nothing about underflow.
    ASSERT_EQ(std::exp(classScores(models, strand, 500).truth), 0.0);
    const PosteriorTriple triple = classPosteriors(models, strand, 500);
    EXPECT_NEAR(triple.truePosterior, 1.0 / 14, 1e-12);
    EXPECT_NEAR(triple.truePosterior + triple.upstreamPosterior + triple.downstreamPosterior, 1.0, 1e-12);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(SiteCounts, MovingAGeneGivesTheTablesOfAFreshCount) {
    // Random genome, genes at every ATG of one frame with a stop 600 bases on.
    const std::string letters = testing::randomBases(30000, 21);
    std::string coded = encodeSequence(letters);
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome(coded));
    std::vector<GeneRecord> genes;
    // Genes lie 997 bases apart on alternating strands, each 600 bases or 200 codons long.
    // Coordinates count along the gene's own strand, and the loop's limit leaves 100 bases or more
    // past each right end for the windows.
    for (std::int32_t p = 300; p + 700 < 30000; p += 997) {
        GeneRecord gene;
        gene.forward = (p / 997) % 2 == 0;
        gene.left = p;
        gene.right = p + 600;
        genes.push_back(gene);
    }
    const CodonTable codons = testing::standardCodonTable();
    const SiteWindow window{30, 20, 2};
    SiteCounts counts = emptySiteCounts(window);
    std::vector<TrainingSite> sites;
    auto strandOf = [&](const GeneRecord& gene) { return recordStrand(composition, 0, gene.forward); };
    for (const GeneRecord& gene : genes) countGeneSites(counts, strandOf(gene), gene, codons, window, 2, +1, sites);
    // Move two genes; the counts follow by removing and adding.
    for (std::size_t g : {std::size_t{1}, std::size_t{4}}) {
        // The removal must see the gene exactly as it was counted, so it comes before left
        // changes. Otherwise it would take sites out that were never put in.
        countGeneSites(counts, strandOf(genes[g]), genes[g], codons, window, 2, -1, sites);
        // The shift is a multiple of three, which keeps the gene in its frame: gene 1 moves by 9
        // bases and gene 4 by 18.
        genes[g].left += 3 * static_cast<std::int32_t>(g + 2);
        countGeneSites(counts, strandOf(genes[g]), genes[g], codons, window, 2, +1, sites);
    }
    ModelParameters incremental, fresh;
    ASSERT_FALSE(modelsFromCounts(incremental, counts));
    resetModels(fresh, window);
    ASSERT_FALSE(estimateModels(fresh, composition, genes, codons, window, 2));
    // Exact equality is fair because the tables are built from whole-number counts, and adding and
    // removing those leaves no rounding behind.
    EXPECT_EQ(incremental.trueModel.values, fresh.trueModel.values);
    EXPECT_EQ(incremental.upstreamFalseModel.values, fresh.upstreamFalseModel.values);
    EXPECT_EQ(incremental.downstreamFalseModel.values, fresh.downstreamFalseModel.values);
    EXPECT_EQ(incremental.candidateCountDistribution, fresh.candidateCountDistribution);
    EXPECT_EQ(incremental.upstreamWeight, fresh.upstreamWeight);
    EXPECT_GT(counts.upstreamPositions, 0);
}

TEST(SiteCounts, TheCascadeCountsOfEachOrderAreThoseOfACountAtThatOrder) {
    // Non-base symbols inside some windows' extra context digits and genes
    // whose last windows reach the strand's end: windows whole at a low order
    // only, which the top order's table cannot hold.
    const std::int32_t length = 20000;
    std::string letters = testing::randomBases(length, 5);
    for (std::int32_t p = 700; p < length; p += 1301) letters[static_cast<std::size_t>(p)] = '-';  // read as no base
    const CodonTable codons = testing::standardCodonTable();
    const std::int32_t maxOrder = 3;
    const SiteWindow window{30, 20, 0};
    std::vector<GeneRecord> genes;
    for (std::int32_t p = 250; p + 650 < length; p += 211) {
        GeneRecord gene;
        gene.forward = (p / 211) % 2 == 0;
        gene.left = p;
        gene.right = p + 600;
        genes.push_back(gene);
    }
    // These genes end so near the strand's end that context runs out. For a right end of length -
    // 22 the last codon before it begins at length - 25, and its window of 3 + 20 bases stops at
    // length - 2. Two context digits still fit, a third does not.
    for (const std::int32_t right : {length - 22, length - 23, length - 24, length - 26})
        for (const bool forward : {true, false}) {
            GeneRecord gene;
            gene.forward = forward;
            gene.right = right;
            gene.left = right - 903;
            genes.push_back(gene);
        }
    // A start codon in the last codon of the forward genes at the end, and a
    // non-base symbol in the context digits past some true sites' windows.
    for (const GeneRecord& gene : genes) {
        // Reverse genes are skipped, since their coordinates count along the other strand and
        // would point at unrelated letters here.
        if (!gene.forward) continue;
        // Only the genes added for the strand's end pass this test, as the others end more than 50
        // bases before it. For the rest, left + 24 is the second digit past a window that covers
        // left to left + 22, so the window is whole at orders 0 and 1 but not at 2.
        if (gene.right > length - 30) letters.replace(static_cast<std::size_t>(gene.right - 3), 3, "ATG");
        else if (gene.left % 3 == 0) letters[static_cast<std::size_t>(gene.left + 24)] = '-';
    }
    // Built only after the last edit of the letters, so that both strands show the symbols and
    // start codons just placed.
    const BaseComposition composition = buildBaseComposition(buildEncodedGenome(encodeSequence(letters)));
    auto strandOf = [&](const GeneRecord& gene) { return recordStrand(composition, 0, gene.forward); };
    std::vector<TrainingSite> sites;
    std::vector<TrainingSite> otherSites;
    // Keeps the positions from before the move, which the removals below need.
    const std::vector<GeneRecord> initial = genes;
    // Every seventh gene moves by 3 to 15 bases, in whole codons so that its frame stays the same.
    for (std::size_t g = 0; g < genes.size(); g += 7) genes[g].left += 3 * static_cast<std::int32_t>(g % 5 + 1);
    // Counted by either instruction set; the moved genes removed and added
    // again, or moved in one step that counts only the sites that differ.
    auto cascadeOf = [&](InstructionSet set, bool inOneStep) {
        CascadeCounts cascade = emptyCascadeCounts(window, maxOrder);
        for (const GeneRecord& gene : initial)
            countCascadeSites(cascade, strandOf(gene), gene, codons, window, +1, sites, set);
        // Moving genes and adding worker deltas keeps them so.
        CascadeCounts delta = emptyCascadeCounts(window, maxOrder);
        // The delta starts empty, so a removal can take a cell below zero. Cells are unsigned
        // 32-bit numbers and wrap: a net -1 is held as 4294967295, and adding that to 5 in the
        // main counts gives 4.
        for (std::size_t g = 0; g < genes.size(); g += 7) {
            if (inOneStep) {
                moveCascadeSites(delta, strandOf(genes[g]), initial[g], genes[g], codons, window, sites, otherSites,
                                 set);
            } else {
                countCascadeSites(delta, strandOf(genes[g]), initial[g], codons, window, -1, sites, set);
                countCascadeSites(delta, strandOf(genes[g]), genes[g], codons, window, +1, sites, set);
            }
        }
        addCascadeCounts(cascade, delta);
        return cascade;
    };
    // The portable counter with separate removal and addition is the reference for the other ways
    // of counting.
    const CascadeCounts cascade = cascadeOf(InstructionSet::Portable, false);
    for (const InstructionSet set : {InstructionSet::Portable, widestInstructionSet()}) {
        const CascadeCounts moved = cascadeOf(set, true);
        EXPECT_EQ(moved.top.cells, cascade.top.cells);
        EXPECT_EQ(moved.top.upstreamBases, cascade.top.upstreamBases);
        EXPECT_EQ(moved.top.upstreamPositions, cascade.top.upstreamPositions);
        // The partial tables, one for each order below the top, hold the windows that are whole at
        // that order but not at the top one, so they need their own comparison.
        for (std::size_t k = 0; k < cascade.partial.size(); ++k) {
            EXPECT_EQ(moved.partial[k].cells, cascade.partial[k].cells);
            EXPECT_EQ(moved.partial[k].upstreamBases, cascade.partial[k].upstreamBases);
        }
    }
    std::int64_t partialWindows = 0;
    for (std::int32_t order = 0; order <= maxOrder; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        SiteWindow at = window;
        at.order = order;
        SiteCounts direct = emptySiteCounts(at);
        // The direct count uses the genes after the move and is given the highest order, not the
        // current one, so that the same limit applies whichever order is counted.
        for (const GeneRecord& gene : genes)
            countGeneSites(direct, strandOf(gene), gene, codons, at, maxOrder, +1, sites);
        SiteCounts carried;
        // Rows and columns are compared as well, because the call has to shape the empty result
        // for the order asked.
        cascadeCountsAt(cascade, order, carried);
        EXPECT_EQ(carried.rows, direct.rows);
        EXPECT_EQ(carried.columns, direct.columns);
        EXPECT_EQ(carried.cells, direct.cells);
        EXPECT_EQ(carried.upstreamBases, direct.upstreamBases);
        EXPECT_EQ(carried.upstreamPositions, direct.upstreamPositions);
        // The top order has no partial table, so indexing with it would run past the end.
        if (order < maxOrder)
            for (const auto& cells : cascade.partial[static_cast<std::size_t>(order)].cells)
                for (const std::uint32_t cell : cells) partialWindows += cell;
    }
    EXPECT_GT(partialWindows, 0);  // the fixture reaches the windows kept apart
    // The AVX2 counter, removing and adding.
    VELMORA_REQUIRE(widestInstructionSet() == InstructionSet::Avx2, "the processor lacks AVX2: one counter only");
    // The loop above ran the widest instruction set only with moves in one step; this run takes
    // the separate removal and addition through AVX2.
    const CascadeCounts wide = cascadeOf(InstructionSet::Avx2, false);
    EXPECT_EQ(wide.top.cells, cascade.top.cells);
    EXPECT_EQ(wide.top.upstreamBases, cascade.top.upstreamBases);
    EXPECT_EQ(wide.top.upstreamPositions, cascade.top.upstreamPositions);
}

}  // namespace
}  // namespace velmora
