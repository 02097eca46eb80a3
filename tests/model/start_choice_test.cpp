/*
 * Checks that the two overloads of choosePlainCandidate agree: one takes ready posteriors, the
 * other takes class scores and hands back the winner's triple. The helper turns the scores into
 * triples with posteriorsOf, takes the choice over those as the expected one, and compares the
 * index first and the posteriors after it. Hand-picked score sets bring in ties, rounding,
 * infinities and NaN, and genes drawn from a fixed seed add bulk.
 */
#include "model/start_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace velmora {
namespace {

// The plain choice from scores, which skips candidates that cannot win,
// against the choice over every candidate's posteriors.
void expectSameChoice(const std::vector<ClassScores>& scores) {
    std::vector<PosteriorTriple> triples;
    for (const ClassScores& s : scores) triples.push_back(posteriorsOf(s));
    const int expected = choosePlainCandidate(triples.data(), triples.size());
    PosteriorTriple triple;
    const int chosen = choosePlainCandidate(scores.data(), scores.size(), triple);
    ASSERT_EQ(chosen, expected);
    // A negative index means that no candidate won. There is no triple to compare then, and the
    // cast below would turn the index into a huge one.
    if (chosen < 0) return;
    const PosteriorTriple& want = triples[static_cast<std::size_t>(chosen)];
    // Exact equality, not a tolerance: the choice from scores must hand back the very doubles that
    // posteriorsOf gives.
    EXPECT_EQ(triple.truePosterior, want.truePosterior);
    EXPECT_EQ(triple.upstreamPosterior, want.upstreamPosterior);
    EXPECT_EQ(triple.downstreamPosterior, want.downstreamPosterior);
}

TEST(PlainChoice, FromScoresIsTheChoiceOverEveryPosterior) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ClassScores a{-60.0, -58.0, -61.0};
    const ClassScores b{-70.0, -58.5, -59.0};
    struct Case {
        std::vector<ClassScores> scores;
        const char* what;
    };
    // In the rounding case the middle score leads by at least 100 in both candidates. exp(-100) is
    // about 4e-44, far below the spacing of doubles near 1, so the leads differ where the
    // posteriors no longer do.
    const std::vector<Case> cases = {
        {{}, "no candidate"},
        {{a}, "one candidate"},
        {{b, a, b}, "the winner in the middle"},
        {{a, b, a}, "a tie goes to the first"},
        {{{-1.0, -1.0 + 1e-13, -1.0}, {-1.0, -1.0, -1.0}}, "nearly equal posteriors"},
        {{{-100.0, 0.0, -100.0}, {-200.0, 0.0, -100.0}}, "two that round to one"},
        {{{-3.0, 0.0, -3.0}, {-2.9, 0.0, -100.0}}, "the largest lead is not the winner"},
        {{{-inf, -5.0, -inf}, {-inf, -5.0, -6.0}}, "classes without weight"},
        {{{nan, nan, nan}, a}, "a NaN candidate never wins"},
        {{{nan, nan, nan}}, "only a NaN candidate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameChoice(c.scores);
    }
}

TEST(PlainChoice, FromScoresMatchesOnRandomGenes) {
    std::mt19937 random(5);
    std::normal_distribution<double> spread(0.0, 4.0);
    for (int gene = 0; gene < 2000; ++gene) {
        // Gives 1 to 20 candidates; the copy added below can make it 21.
        std::vector<ClassScores> scores(1 + random() % 20);
        for (ClassScores& s : scores) s = {-50 + spread(random), -50 + spread(random), -50 + spread(random)};
        // Copies of a candidate make exact ties.
        if (gene % 3 == 0) scores.push_back(scores[random() % scores.size()]);
        expectSameChoice(scores);
    }
}

}  // namespace
}  // namespace velmora
