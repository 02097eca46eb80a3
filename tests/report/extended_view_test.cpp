// The report's view of the extended choice: 4-mers named base by base from
// their codes, strongest first, and every term's weight.
#include <gtest/gtest.h>

#include "report/extended_view.h"

namespace velmora {
namespace {

TEST(ExtendedView, StrongestKmersFirstByTheirLetters) {
    LearnedModel model;
    EXPECT_FALSE(extendedChoiceViewOf(model));
    model.extended = true;
    model.extendedTerms.rbsKmer.fill(-1);
    const std::pair<std::size_t, double> planted[] = {
        {0b10100010, 2.0},  // GGAG
        {0b00101000, 1.5},  // AGGA
        {0b11111111, 0.5},  // TTTT
        {0b00000001, 0.5},  // AAAC: ties keep code order
    };
    for (const auto& [code, weight] : planted) model.extendedTerms.rbsKmer[code] = weight;
    model.extendedTerms.motifWeight = 0.35;
    const std::optional<ExtendedChoiceView> view = extendedChoiceViewOf(model);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->rbsKmers.size(), reportedRbsKmers);
    const std::vector<std::pair<std::string, double>> top(view->rbsKmers.begin(), view->rbsKmers.begin() + 4);
    EXPECT_EQ(top, (std::vector<std::pair<std::string, double>>{{"GGAG", 2.0}, {"AGGA", 1.5}, {"AAAC", 0.5},
                                                                {"TTTT", 0.5}}));
    ASSERT_EQ(view->termWeights.size(), 6u);
    EXPECT_EQ(view->termWeights.back(), (std::pair<std::string, double>{"upstream motif", 0.35}));
}

}  // namespace
}  // namespace velmora
