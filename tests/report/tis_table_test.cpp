/*
 * Checks the fixed-width table of gene positions and posteriors, from a single line through the
 * sort order to the finished file. The file is written in two ways, directly or staged in an
 * output set and then committed, and the staged text must equal the text formatted in memory. A
 * result that converts to true carries an error, so ASSERT_FALSE stands for success. The checks on
 * /dev/full run only where a shell finds that device writable.
 */
#include "report/tis_table.h"

#include <gtest/gtest.h>

#include "report/output_set.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// The posteriors are passed in the order of the table's last three columns: upstream, true,
// downstream.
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
    // The length column is one less than the number of whole codons: 337 to 2799 is 2463 bases,
    // 821 codons, printed as 820. A length that is no multiple of three is rounded down first: 191
    // bases give 63, printed as 62.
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
    // The two rows at 100 to 5000 tie on both keys, so only their input order puts 0.1 before 0.2.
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
    // The row ending at 9 went in first, yet the one ending at 40 leads the file: the writer sorts
    // by itself.
    EXPECT_EQ(testing::readFile(dir.file("two.txt")).substr(0, 20), "        20        40");
    const StageResult failure = writeTisTable(two, dir.file("missing/two.txt"));
    ASSERT_TRUE(failure);
    // rfind with position 0 matches only at the beginning, so the message may go on after this
    // text.
    EXPECT_EQ(failure->message.rfind("Output file " + dir.file("missing/two.txt") + " cannot be created", 0), 0u);
    // /dev/full can be opened but refuses writes, so this failure comes later than the one for a
    // missing directory.
    if (testing::runProgram("/bin/sh", {"-c", "test -w /dev/full"}, "").status == 0) {
        const StageResult full = writeTisTable(two, "/dev/full");
        ASSERT_TRUE(full) << "a write that fails is reported";
    }
}

// The staged table is written in pieces of many rows; its file must be the
// formatted text whatever the piece borders cut: a group across borders,
// empty groups at the start, between pieces and at the end, rows of a record
// the genome lacks.
TEST(TisTable, StagedInPiecesIsTheFormattedText) {
    const auto genomeOf = [](std::size_t count) {
        std::vector<FastaRecord> genome(count);
        for (std::size_t r = 0; r < count; ++r) genome[r].id = std::string("r").append(std::to_string(r));
        return genome;
    };
    const auto genesOn = [](const std::vector<std::pair<std::int32_t, std::int32_t>>& counts) {
        std::vector<GeneRecord> genes;
        for (const auto& [recordIndex, count] : counts)
            for (std::int32_t i = 0; i < count; ++i) {
                // Right ends fall by one per row, so no two rows of a record tie in the sort, and
                // the changing posteriors vary the digits.
                GeneRecord gene = record(1 + 3 * (i % 5000), 100000 - i, i % 2 == 0, i * 1e-6, 0.5, 1.0 / (i + 1));
                gene.record = recordIndex;
                genes.push_back(gene);
            }
        return genes;
    };
    const struct {
        const char* name;
        std::size_t records;
        // In the third case records 0, 2 and 4 have no rows; in the last, record 2 lies past the
        // end of a genome of two.
        std::vector<std::pair<std::int32_t, std::int32_t>> genes;  // record, gene count
    } cases[] = {
        {"one record", 1, {{0, 150000}}},
        {"no rows", 3, {}},
        {"empty groups around the borders", 6, {{1, 65536}, {3, 70000}, {5, 1}}},
        {"rows of a missing record", 2, {{0, 65537}, {2, 10}}},
    };
    for (const auto& c : cases) {
        for (std::int32_t threads : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            // Each path gets its own copy, so whatever one does to its rows cannot reach the
            // other.
            std::vector<GeneRecord> formatted = genesOn(c.genes);
            std::vector<GeneRecord> staged = formatted;
            const std::vector<FastaRecord> genome = genomeOf(c.records);
            testing::ScratchDir dir;
            OutputSet set;
            ASSERT_FALSE(stageTisTable(set, dir.file("table.txt"), staged, genome, threads));
            ASSERT_FALSE(commitOutputs(set));
            // Every thread count gives the text of one.
            EXPECT_EQ(testing::readFile(dir.file("table.txt")), formatTisTable(formatted, genome, 1));
        }
    }
    if (testing::runProgram("/bin/sh", {"-c", "test -w /dev/full"}, "").status == 0) {
        OutputSet set;
        std::vector<GeneRecord> genes = genesOn({{0, 10}});
        // With an empty genome record 0 is a missing one as well; staging still succeeds, and the
        // write error comes from the commit.
        ASSERT_FALSE(stageTisTable(set, "/dev/full", genes, {}));
        EXPECT_TRUE(commitOutputs(set)) << "a device takes the text at commit, and a failed write is reported";
    }
}

}  // namespace
}  // namespace velmora
