/*
 * Checks the lenient integer reader, which yields a number for whatever text it gets, and the
 * prefix parser, which also tells how many characters it used. The reader clamps values out of
 * range to the nearer 32-bit limit. It skips leading blanks, while the parser does not.
 */
#include "input/leading_integer.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

TEST(LeadingInteger, ReadsSignDigitsAndStopsAtTheFirstOtherCharacter) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"20", 20},          {"020", 20},        {"  \t17", 17},     {"-1", -1},      {"+5x", 5},
        {"12abc", 12},       {"abc", 0},         {"", 0},            {"-", 0},        {" - 3", 0},
        {"2147483647", max}, {"2147483648", max}, {"99999999999999999999", max},
        {"-2147483648", min}, {"-2147483649", min}, {"-99999999999999999999", min},
    };
    for (const auto& c : cases) EXPECT_EQ(readLeadingInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(LeadingInteger, PrefixParserReportsTheCharactersUsed) {
    std::int32_t value = 7;
    EXPECT_EQ(parseIntegerPrefix("337x", value), 3u);
    EXPECT_EQ(value, 337);
    // value still holds 337 here, so the 0 checked next shows that a failed parse overwrites it.
    EXPECT_EQ(parseIntegerPrefix("x337", value), 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(parseIntegerPrefix(" 5", value), 0u) << "no white space is skipped";
}

}  // namespace
}  // namespace velmora
