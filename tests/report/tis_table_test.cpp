#include "report/tis_table.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

GeneRecord record(std::int32_t left, std::int32_t right, bool forward, double up = 0, double truth = 0,
                  double down = 0) {
    GeneRecord r;
    r.left = left;
    r.right = right;
    r.forward = forward;
    r.upstreamPosterior = up;
    r.truePosterior = truth;
    r.downstreamPosterior = down;
    return r;
}

TEST(TisTable, LineLayout) {
    const struct {
        GeneRecord record;
        const char* line;
    } cases[] = {
        {record(1, 9, true), "         1         9 +              2              0              0              0\n"},
        {record(337, 2799, false, 0.25, 0.5, 0.25),
         "       337      2799 -            820           0.25            0.5           0.25\n"},
        {record(10, 200, true, 0.000012345678, 1, 1.0 / 3),
         "        10       200 +             62    1.23457e-05              1       0.333333\n"},
        // Wider values push the line on; nothing is cut.
        {record(1234567890, 2134567890, true, 0, 1, 0),
         "12345678902134567890 +      299999999              0              1              0\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        appendTableLine(line, c.record);
        EXPECT_EQ(line, c.line);
    }
}

TEST(TisTable, SortsByRightDescendingThenLeftAscendingAndKeepsTies) {
    std::vector<GeneRecord> records{record(100, 5000, true, 0.1), record(10, 4000, false), record(40, 5000, true),
                                    record(100, 5000, false, 0.2), record(5, 6000, true)};
    sortForTable(records);
    const std::vector<std::pair<std::int32_t, std::int32_t>> order{{5, 6000}, {40, 5000}, {100, 5000}, {100, 5000},
                                                                   {10, 4000}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].left, order[i].first);
        EXPECT_EQ(records[i].right, order[i].second);
    }
    EXPECT_EQ(records[2].upstreamPosterior, 0.1) << "equal keys keep their order";
    EXPECT_EQ(records[3].upstreamPosterior, 0.2);
}

TEST(TisTable, WritesTheFileAndReportsFailures) {
    testing::ScratchDir dir;
    std::vector<GeneRecord> none;
    ASSERT_FALSE(writeTisTable(none, dir.file("empty.txt")));
    EXPECT_EQ(testing::readFile(dir.file("empty.txt")), "");
    std::vector<GeneRecord> two{record(1, 9, true), record(20, 40, false)};
    ASSERT_FALSE(writeTisTable(two, dir.file("two.txt")));
    EXPECT_EQ(testing::readFile(dir.file("two.txt")).substr(0, 20), "        20        40");
    const StageResult failure = writeTisTable(two, dir.file("missing/two.txt"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message.rfind("Output file " + dir.file("missing/two.txt") + " cannot be created", 0), 0u);
    if (testing::runProgram("/bin/sh", {"-c", "test -w /dev/full"}, "").status == 0) {
        const StageResult full = writeTisTable(two, "/dev/full");
        ASSERT_TRUE(full) << "a write that fails is reported";
    }
}

}  // namespace
}  // namespace velmora
