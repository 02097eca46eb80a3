/*
 * Checks the text of the parameter file line by line, mostly with uniform models whose figures can
 * be worked out by hand. One test fixes the complete layout for order 0, and the others look at
 * single model tables: a header with rows and columns, then one line for each column of the model.
 */
#include "report/parameter_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/model_fixtures.h"

namespace velmora {
namespace {

using testing::uniformParameters;

// A closing newline adds no empty last line, but blank lines inside the text are counted.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ParameterFile, LayoutOfOrderZero) {
    const std::vector<std::string> lines = linesOf(formatParameterFile(uniformParameters(SiteWindow{1, 0, 0}), 0));
    // Title, 3 x (name, header, 4 column lines), distribution title, 14 entries, 5 closing lines.
    ASSERT_EQ(lines.size(), 1u + 3 * 6 + 1 + 14 + 5);
    EXPECT_EQ(lines[0], "0-TH MARKOV MODEL FOR");
    EXPECT_EQ(lines[1], "UPSTREAM FALSE TIS");
    // Rows are 4 to the power of order + 1. Columns are the first two window numbers plus 3: here
    // 1 + 0 + 3 = 4, in the order 2 test 30 + 20 + 3 = 53.
    EXPECT_EQ(lines[2], "              4              4");
    EXPECT_EQ(lines[3], "0.25 0.25 0.25 0.25 ");
    EXPECT_EQ(lines[7], "TRUE TIS");
    EXPECT_EQ(lines[13], "DOWNSTREAM FALSE TIS");
    EXPECT_EQ(lines[19], "PROBABILITIES FOR A TOTAL OF I CANDIDATES UPSTREAM TO TRUE:");
    EXPECT_EQ(lines[20], "0 0.5");
    // Entry i is 0.5 to the power of i + 1, so entry 13 is 1 / 16384.
    EXPECT_EQ(lines[33], "13 6.10352e-05");
    EXPECT_EQ(lines[34], "THE FOLLOWING PARAMTERS ARE CALCUALTED BASED ON THE ABOVE FIGURES.");
    EXPECT_EQ(lines[35], "MAXIMAL NUMBER OF CANDIDATES CONSIDERED: ");
    EXPECT_EQ(lines[36], "14");
    EXPECT_EQ(lines[37], "PRIOR PROBABILITIES FOR UPSTREAM FALSE, TRUE, AND DOWNSTREAM FALSE TISS:");
    // The middle prior is 1 / 14, and the three add up to 1 within the printed digits.
    EXPECT_EQ(lines[38], "0.0713065 0.0714286 0.857265");
}

TEST(ParameterFile, ModelTableIsWrittenTransposed) {
    SiteModel model;
    model.rows = 16;
    model.columns = 2;
    for (int i = 0; i < 32; ++i) model.values.push_back(std::log(i < 16 ? 1.0 / 16 : (i == 16 ? 0.5 : 0.5 / 15)));
    // values index r * columns + c: column 0 holds rows' even cells.
    std::string out;
    writeModelTable(out, model);
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "             16              2");
    std::istringstream column0(lines[1]);
    double value = 0;
    int count = 0;
    while (column0 >> value) ++count;
    // The count tells the layouts apart: two lines of 16 cells, not 16 lines of two.
    EXPECT_EQ(count, 16);
    EXPECT_EQ(lines[1].back(), ' ');
}

TEST(ParameterFile, TablesOfOrderTwoHold64ValuesPerLineSummingToOne) {
    const ModelParameters parameters = uniformParameters(SiteWindow{30, 20, 2});
    std::string out;
    writeModelTable(out, parameters.trueModel);
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], "             64             53");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        double value = 0, total = 0;
        int count = 0;
        while (in >> value) {
            total += value;
            ++count;
        }
        EXPECT_EQ(count, 64);
        // Cells near 1 / 64 printed with six digits are off by at most 5e-8, so 64 of them stay
        // well within 1e-5.
        EXPECT_NEAR(total, 1.0, 1e-5);
    }
}

}  // namespace
}  // namespace velmora
