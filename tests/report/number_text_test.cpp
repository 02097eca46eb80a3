/*
 * Holds the report's number writers against a reference: each real is written both bare and in a
 * 15-wide field and compared with what std::to_chars gives at six significant digits. Hand-picked
 * edge values run first, then random bit patterns and values set close to the points where
 * rounding changes the text. Integers are compared with literal strings in a 10-wide field.
 */
#include "report/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace velmora {
namespace {

// The longest six-digit result, such as -1.23457e-308, takes 13 characters, so 64 are ample and
// the error code of to_chars is not looked at.
std::string expectedReal(double value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

// The fast writer must give to_chars' "%g" exactly: as a number and right-aligned in a field.
void expectSameReal(double value) {
    const std::string want = expectedReal(value);
    char text[maxNumberLength];
    ASSERT_EQ(std::string(text, writeReal(text, value)), want) << value;
    char field[maxFieldRoom];
    // Padding is computed only for shorter texts, since the unsigned difference would otherwise
    // wrap.
    const std::string padded = want.size() < 15 ? std::string(15 - want.size(), ' ') + want : want;
    ASSERT_EQ(std::string(field, writeRealField<15>(field, value)), padded) << value;
}

TEST(NumberText, RealsAreThoseOfToChars) {
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 0.25, 1.0 / 3, 2.0 / 3, 1e-4, 9.999995e-5, 1e-5, 0.00012345678, 123456.0, 999999.0,
        999999.5, 999998.5, 1e6, 1e-22, 1e-23, 9.9999999e-23, 1e300, 5e-324, 2.2250738585072014e-308,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        // Ties at the seventh digit, exactly representable: rounded to even.
        0.1171875, 0.1171845, 1.5, 2.5, 100000.5, 100001.5, 0.0001171875, 123456.5, 123457.5,
        // The carry into a new exponent.
        9.999995, 0.09999995, 99999.95, 9.9999949999, 0.999999999};
    for (const double value : cases) expectSameReal(value);
    // Every binary exponent, random mantissas and the values either side of six-digit borders and ties.
    std::mt19937_64 random(7);
    for (int i = 0; i < 300000; ++i) {
        // Raw 64-bit patterns also reach subnormals, infinities and NaNs.
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        expectSameReal(value);
        // Small integers over powers of two have short mantissas, so exact decimal ties turn up:
        // 15 / 128 is 0.1171875.
        expectSameReal(std::ldexp(static_cast<double>(random() % 4000000), -static_cast<int>(random() % 90)));
    }
    for (int exponent = -24; exponent < 8; ++exponent)
        for (std::int64_t digits = 100000; digits < 1000000; digits += 997) {
            // Digits 100000 with exponent 0 give the border 1 and the tie 1.000005. The power of
            // ten is itself rounded, hence the neighbours on both sides below.
            const double border = static_cast<double>(digits) * std::pow(10.0, exponent - 5);
            const double tie = (static_cast<double>(digits) + 0.5) * std::pow(10.0, exponent - 5);
            for (const double value : {border, tie})
                for (const double near : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)})
                    expectSameReal(near);
        }
}

// Values wider than ten places run past them in full, up to the 20 characters of the smallest
// int64.
TEST(NumberText, IntegerFieldsAreRightAlignedAndNeverCut) {
    const struct {
        std::int64_t value;
        const char* field;
    } cases[] = {
        {0, "         0"},           {7, "         7"},          {-7, "        -7"},
        {4641628, "   4641628"},     {999999999, " 999999999"}, {1234567890, "1234567890"},
        {-1234567890, "-1234567890"}, {12345678901, "12345678901"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        char field[maxFieldRoom];
        EXPECT_EQ(std::string(field, writeIntegerField<10>(field, c.value)), c.field);
    }
}

}  // namespace
}  // namespace velmora
