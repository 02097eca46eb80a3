/*
 * Checks the helpers that cut an input line into pieces and those that turn a piece into a number.
 * The splitters fill a vector the caller supplies, and the tests pass the same vector again, so a
 * call that kept old entries would fail the next comparison. The number parsers take a field only
 * if it is a number from its first to its last byte.
 */
#include "input/fields.h"

#include <gtest/gtest.h>

#include "input/leading_integer.h"

namespace velmora {
namespace {

TEST(Fields, SplitAtEveryBlankButNotAtOtherBytes) {
    const struct {
        const char* line;
        std::vector<std::string_view> fields;
    } cases[] = {
        {"orf1  101\t400 +2  5.42", {"orf1", "101", "400", "+2", "5.42"}},
        {" \t\v\f\r", {}},
        {"", {}},
        {"a\rb", {"a", "b"}},
        {"x,y;z\x01w", {"x,y;z\x01w"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
    };
    std::vector<std::string_view> fields;
    for (const auto& c : cases) {
        splitFields(c.line, fields);
        EXPECT_EQ(fields, c.fields) << '"' << c.line << '"';
        EXPECT_EQ(isBlankLine(c.line), c.fields.empty()) << '"' << c.line << '"';
    }
    // pos is the only state between these calls: it moves past each field handed out, and an empty
    // view means that none is left.
    std::size_t pos = 0;
    EXPECT_EQ(nextField("  ab cd", pos), "ab");
    EXPECT_EQ(nextField("  ab cd", pos), "cd");
    EXPECT_EQ(nextField("  ab cd", pos), "");
}

TEST(Fields, ColumnsKeepEmptyOnes) {
    std::vector<std::string_view> columns;
    splitColumns("a\t\tb\t", '\t', columns);
    EXPECT_EQ(columns, (std::vector<std::string_view>{"a", "", "b", ""}));
    splitColumns("no tab", '\t', columns);
    EXPECT_EQ(columns, (std::vector<std::string_view>{"no tab"}));
}

TEST(Fields, WholeNumbersOnly) {
    const struct {
        const char* field;
        bool integer;
        std::int32_t value;
    } integers[] = {
        {"17", true, 17},           {"-17", true, -17},          {"+17", true, 17},   {"0017", true, 17},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},   {"-2147483649", false, 0},   {"99999999999999999999", false, 0},
        {"12x", false, 0},          {"", false, 0},              {"-", false, 0},     {" 5", false, 0},
    };
    for (const auto& c : integers) {
        std::int32_t value = 0;
        EXPECT_EQ(parseWholeInteger(c.field, value), c.integer) << c.field;
        // What a refused field leaves in value is not checked; the 0 in those rows only fills the
        // table.
        if (c.integer) {
            EXPECT_EQ(value, c.value) << c.field;
        }
    }
    double real = 0;
    EXPECT_TRUE(parseWholeReal("0.25", real));
    EXPECT_EQ(real, 0.25);
    EXPECT_TRUE(parseWholeReal("1e-300", real));
    EXPECT_FALSE(parseWholeReal("0.25x", real));
    EXPECT_FALSE(parseWholeReal("", real));
}

}  // namespace
}  // namespace velmora
