#pragma once
// The notation of the numbers in the output files, written straight into a
// character buffer: integers in decimal, reals as printf's "%g" (6 significant
// digits, the trailing zeros of the fraction dropped). The reals of a table
// are almost all between 1e-22 and 1e6; those are rounded here exactly (the
// binary value times a power of ten in 128-bit integers, a tie to even), every
// other value goes to std::to_chars, which gives the same text more slowly.

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora {

// Room enough for any real or integer this header writes.
inline constexpr std::size_t maxNumberLength = 24;

// std::to_chars in general form with precision 6: "%g" of value.
char* writeRealSlowly(char* out, double value);

namespace number_text_detail {

// The digits are put together in registers, first character in the lowest byte.
static_assert(std::endian::native == std::endian::little);

inline constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline std::uint64_t pairAt(std::uint64_t value) {
    std::uint16_t pair;
    std::memcpy(&pair, pairs + 2 * value, 2);
    return pair;
}

inline void store8(char* out, std::uint64_t word) { std::memcpy(out, &word, 8); }

// A real rounded to six significant digits: text holds their characters,
// the first in the lowest byte; kept of them remain with the trailing zeros
// dropped; exponent is that of the first digit. The characters are built in
// a register and stored as whole words, never read back from memory.
struct SixDigits {
    std::uint64_t text = 0;
    int kept = 0;
    int exponent = 0;
};

// False for zero and for a value the slow way writes: not finite, subnormal,
// or of an exponent outside -22..5.
inline bool sixDigitsOf(std::uint64_t bits, SixDigits& six) {
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // floor(log10(2^k)) for the binary exponent k: the decimal exponent or one less.
    const int binary = biased - 1023;
    int exponent = (binary * 78913) >> 18;
    int scale = 5 - exponent;  // value * 10^scale has six digits before the point, or seven
    if (biased == 0 || biased == 0x7FF || scale < 0 || scale > 27) return false;
    __extension__ using Wide = unsigned __int128;
    // 5^(i-1); the 0 below 5^0 sends a scale of -1 to the slow way.
    static constexpr std::uint64_t powersOfFive[29] = {0ULL,
                                                       1ULL,
                                                       5ULL,
                                                       25ULL,
                                                       125ULL,
                                                       625ULL,
                                                       3125ULL,
                                                       15625ULL,
                                                       78125ULL,
                                                       390625ULL,
                                                       1953125ULL,
                                                       9765625ULL,
                                                       48828125ULL,
                                                       244140625ULL,
                                                       1220703125ULL,
                                                       6103515625ULL,
                                                       30517578125ULL,
                                                       152587890625ULL,
                                                       762939453125ULL,
                                                       3814697265625ULL,
                                                       19073486328125ULL,
                                                       95367431640625ULL,
                                                       476837158203125ULL,
                                                       2384185791015625ULL,
                                                       11920928955078125ULL,
                                                       59604644775390625ULL,
                                                       298023223876953125ULL,
                                                       1490116119384765625ULL,
                                                       7450580596923828125ULL};
    // value = mantissa * 2^(binary - 52), so value * 10^scale = mantissa * 5^scale * 2^(binary - 52 + scale):
    // a shift right by 28 to 100 bits. When that leaves seven digits the
    // exponent was one more and the scale one less.
    const std::uint64_t mantissa = fraction | std::uint64_t{1} << 52;
    int shift = 52 - binary - scale;
    const bool seven = static_cast<std::uint64_t>((Wide{mantissa} * powersOfFive[scale + 1]) >> shift) >= 1000000;
    exponent += seven;
    scale -= seven;
    shift += seven;
    const Wide scaled = Wide{mantissa} * powersOfFive[scale + 1];
    std::uint64_t digits = static_cast<std::uint64_t>(scaled >> shift);
    if (digits < 100000 || digits >= 1000000) return false;
    // Rounded to nearest, a tie to even, on the exact binary value.
    const Wide rest = scaled & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    digits += (rest > half) | ((rest == half) & ((digits & 1) != 0));
    if (digits == 1000000) {
        digits = 100000;
        ++exponent;
    }
    const std::uint64_t low = digits % 10000;
    six.text = pairAt(digits / 10000) | pairAt(low / 100) << 16 | pairAt(low % 100) << 32;
    // The trailing zeros: the high bytes of the digits' values that are zero (the first never is).
    const std::uint64_t values = (six.text ^ 0x303030303030ULL) << 16;
    six.kept = 6 - __builtin_clzll(values) / 8;
    six.exponent = exponent;
    return true;
}

// Characters of six with its sign in "%g".
inline std::size_t lengthOf(const SixDigits& six, bool negative) {
    const int sign = negative ? 1 : 0;
    if (six.exponent >= -4 && six.exponent < 0) return static_cast<std::size_t>(sign + 1 - six.exponent + six.kept);
    if (six.exponent >= 0 && six.exponent < 6) {
        const int whole = six.exponent + 1;
        return static_cast<std::size_t>(sign + (six.kept > whole ? six.kept + 1 : whole));
    }
    return static_cast<std::size_t>(sign + six.kept + (six.kept > 1 ? 1 : 0) + 4);
}

// Writes six at out and returns the end; stores up to 16 characters from out,
// those past the end to be written over.
inline char* writeSix(char* out, const SixDigits& six, bool negative) {
    *out = '-';
    out += negative ? 1 : 0;
    if (six.exponent >= -4 && six.exponent < 0) {
        // "0.", the zeros after the point, the digits.
        std::memcpy(out, "0.000000", 8);
        out += 1 - six.exponent;
        store8(out, six.text);
        return out + six.kept;
    }
    if (six.exponent >= 0 && six.exponent < 6) {
        const int whole = six.exponent + 1;
        store8(out, six.text);
        if (six.kept <= whole) return out + whole;
        out[whole] = '.';
        store8(out + whole + 1, six.text >> (8 * whole));
        return out + six.kept + 1;
    }
    // d.ddddde-XX: the point only before further digits; an exponent of two digits here.
    store8(out, (six.text & 0xFF) | std::uint64_t{'.'} << 8 | (six.text & ~std::uint64_t{0xFF}) << 8);
    out += six.kept + (six.kept > 1 ? 1 : 0);
    const int magnitude = six.exponent < 0 ? -six.exponent : six.exponent;
    const std::uint32_t tail = static_cast<std::uint32_t>('e' | (six.exponent < 0 ? '-' : '+') << 8 |
                                                          pairAt(static_cast<std::uint64_t>(magnitude)) << 16);
    std::memcpy(out, &tail, 4);
    return out + 4;
}

}  // namespace number_text_detail

// Writes value as "%g" at out and returns the end: at most 13 characters, but
// it may store up to maxNumberLength characters from out (those past the end
// are of no meaning).
inline char* writeReal(char* out, double value) {
    using namespace number_text_detail;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SixDigits six;
    if (sixDigitsOf(bits, six)) return writeSix(out, six, (bits >> 63) != 0);
    if ((bits << 1) == 0) {
        *out = '-';
        out += bits >> 63;
        *out = '0';
        return out + 1;
    }
    return writeRealSlowly(out, value);
}

// Writes value in decimal at out and returns the end; at most 20 characters.
inline char* writeInteger(char* out, std::int64_t value) {
    return std::to_chars(out, out + maxNumberLength, value).ptr;
}

// Fields: the text right-aligned in width (at most 16) blanks, a longer text
// in full; each writes at out and returns the end, and may store up to
// maxFieldRoom characters from out (those past the end are of no meaning).
inline constexpr std::size_t maxFieldWidth = 16;
inline constexpr std::size_t maxFieldRoom = maxFieldWidth + maxNumberLength;

template <std::size_t width>
char* writeRealField(char* out, double value) {
    static_assert(width <= maxFieldWidth);
    using namespace number_text_detail;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SixDigits six;
    std::memset(out, ' ', maxFieldWidth);
    if (sixDigitsOf(bits, six)) {
        const bool negative = (bits >> 63) != 0;
        const std::size_t length = lengthOf(six, negative);
        if (length <= width) {
            writeSix(out + width - length, six, negative);
            return out + width;
        }
        return writeSix(out, six, negative);
    }
    char text[maxNumberLength];
    const char* const end = writeReal(text, value);
    const std::size_t length = static_cast<std::size_t>(end - text);
    const std::size_t pad = length < width ? width - length : 0;
    std::memcpy(out + pad, text, length);
    return out + pad + length;
}

template <std::size_t width>
char* writeIntegerField(char* out, std::int64_t value) {
    static_assert(width <= maxFieldWidth);
    using namespace number_text_detail;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::size_t length = 1;
    for (std::uint64_t rest = magnitude; rest >= 10; rest /= 10) ++length;
    length += value < 0 ? 1 : 0;
    std::memset(out, ' ', maxFieldWidth);
    char* const end = out + (length < width ? width : length);
    // The digits backwards from the end, two at a time.
    char* at = end;
    while (magnitude >= 100) {
        at -= 2;
        std::memcpy(at, pairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        at -= 2;
        std::memcpy(at, pairs + 2 * magnitude, 2);
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    if (value < 0) at[-1] = '-';
    return end;
}

}  // namespace velmora
