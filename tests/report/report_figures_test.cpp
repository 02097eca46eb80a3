#include "report/report_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

GeneResult moved(std::int32_t initialLeft, std::int32_t correctedLeft, double posterior, bool scored = true) {
    GeneResult gene;
    gene.scored = scored;
    gene.initial.left = initialLeft;
    gene.initial.right = 10000;
    gene.initial.forward = true;
    gene.corrected = gene.initial;
    gene.corrected.left = correctedLeft;
    gene.corrected.truePosterior = posterior;
    return gene;
}

TEST(ReportFigures, PosteriorBinsHaveWidthOneTwentieth) {
    const struct {
        double posterior;
        std::size_t bin;
    } cases[] = {
        {0, 0}, {0.0499, 0}, {0.05, 1}, {0.15, 3}, {0.35, 7}, {0.7, 14}, {0.9499, 18}, {0.95, 19}, {0.9999, 19}, {1, 19},
        {-0.1, 0}, {1.5, 19}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        CorrectionResult result;
        result.genes = {moved(100, 100, c.posterior), moved(100, 100, 0.5, false)};  // unscored: not counted
        const auto bins = posteriorHistogram(result);
        std::int64_t total = 0;
        for (const std::int64_t n : bins) total += n;
        EXPECT_EQ(total, 1) << c.posterior;
        EXPECT_EQ(bins[c.bin], 1) << c.posterior;
    }
}

TEST(ReportFigures, ShiftsBeyondFiftyCodonsGoToTheEndBins) {
    CorrectionResult result;
    result.genes = {
        moved(400, 400, 1),            // kept: left out
        moved(400, 250, 1),            // +50 upstream: last inner bin
        moved(400, 247, 1),            // +51: end bin
        moved(400, 550, 1),            // -50
        moved(400, 553, 1),            // -51
        moved(400, 397, 1),            // +1
        moved(400, 403, 1, false),     // unscored: left out
    };
    const ShiftHistogram histogram = shiftHistogram(result);
    EXPECT_EQ(histogram.aboveRange, 1);
    EXPECT_EQ(histogram.belowRange, 1);
    EXPECT_EQ(histogram.counts[maxShownShift + 50], 1);
    EXPECT_EQ(histogram.counts[maxShownShift - 50], 1);
    EXPECT_EQ(histogram.counts[maxShownShift + 1], 1);
    EXPECT_EQ(histogram.counts[maxShownShift], 0);
    EXPECT_EQ(histogram.counts[maxShownShift - 1], 0);
}

// An order-1 model over two columns from joint probabilities of 2-mers.
SiteModel order1(const std::array<std::array<double, 16>, 2>& joint) {
    SiteModel model;
    model.rows = 16;
    model.columns = 2;
    model.values.resize(32);
    for (std::size_t r = 0; r < 16; ++r)
        for (std::size_t c = 0; c < 2; ++c) model.values[r * 2 + c] = std::log(joint[c][r]);
    return model;
}

TEST(ReportFigures, LogoShowsTheFirstBaseOfEachKmerInBits) {
    std::array<std::array<double, 16>, 2> joint{};
    // Column 0: the first base is always C (code 1), the second uniform.
    for (std::size_t second = 0; second < 4; ++second) joint[0][4 * 1 + second] = 0.25;
    // Column 1: every 2-mer alike; the zeros of column 0 stand as a tiny log value.
    joint[1].fill(1.0 / 16);
    for (double& p : joint[0])
        if (p == 0) p = 1e-300;
    const std::vector<LogoColumn> logo = siteLogo(order1(joint));
    ASSERT_EQ(logo.size(), 2u);
    EXPECT_NEAR(logo[0].probabilities[1], 1, 1e-12);
    EXPECT_NEAR(logo[0].bits, 2, 1e-9);
    for (const double p : logo[1].probabilities) EXPECT_NEAR(p, 0.25, 1e-12);
    EXPECT_NEAR(logo[1].bits, 0, 1e-12);
    EXPECT_TRUE(siteLogo(SiteModel{}).empty());
}

TEST(ReportFigures, TablesPickTheLeastCertainAndTheLargestMoves) {
    CorrectionResult result;
    result.genes = {
        moved(400, 400, 0.9), moved(400, 100, 0.2), moved(400, 700, 0.2), moved(400, 394, 0.1, false),
        moved(400, 391, 0.95), moved(400, 409, 0.05),
    };
    EXPECT_EQ(leastCertainGenes(result, 3), (std::vector<std::size_t>{5, 1, 2}));
    EXPECT_EQ(leastCertainGenes(result, 20).size(), 5u);  // the unscored gene is not listed
    // 1 and 2 both move 100 codons: input order breaks the tie; kept and unscored genes are not moves.
    EXPECT_EQ(largestMoves(result, 20), (std::vector<std::size_t>{1, 2, 4, 5}));
    EXPECT_EQ(largestMoves(result, 1), (std::vector<std::size_t>{1}));
}

}  // namespace
}  // namespace velmora
