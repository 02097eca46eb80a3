#pragma once
// The windows of the coding sweeps' steps, 32 positions at a time with AVX2:
// a step reads its window from a buffer instead of gathering it base by
// base. Only for x86 builds; callers take it where useAvx2 says so, from
// code built for AVX2 so that it inlines.

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_WIDE_WINDOWS 1

#include <immintrin.h>

#include <cstdint>

namespace velmora {

// Positions whose windows one block holds.
inline constexpr std::int64_t windowBlock = 32;

namespace window_detail {

// The digits of the 32 bases from t: a coded base's digit is its low two
// bits ('0' is a multiple of 4).
__attribute__((target("avx2"), always_inline)) inline __m256i digitsFrom(const char* t) {
    return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)), _mm256_set1_epi8(3));
}

// Bytes 4 d(k) + d(k + 1) of the 32 positions k from t: no byte reaches into
// the next, so 16-bit shifts serve.
__attribute__((target("avx2"), always_inline)) inline __m256i pairsFrom(const char* t) {
    return _mm256_or_si256(_mm256_slli_epi16(digitsFrom(t), 2), digitsFrom(t + 1));
}

// Bytes holding the four bases from each of the 32 positions from t.
__attribute__((target("avx2"), always_inline)) inline __m256i quadsFrom(const char* t) {
    return _mm256_or_si256(_mm256_slli_epi16(pairsFrom(t), 4), pairsFrom(t + 2));
}

}  // namespace window_detail

// Into windows[0, 32 * blocks) the digits of bases p - 5 .. p + 2 of t, two
// bits each, the first highest, for each position p from .. from + 32 *
// blocks - 1: the 6-mers ending at p, p + 1 and p + 2 are its bits 4..15,
// 2..13 and 0..11. Reads t[from - 5, from + 32 * blocks + 2), which must
// hold only bases.
__attribute__((target("avx2"), always_inline)) inline void stepWindowsWide(const char* t, std::int64_t from,
                                                                          std::int64_t blocks,
                                                                          std::uint16_t* windows) {
    using namespace window_detail;
    for (std::int64_t b = 0; b < blocks; ++b, from += windowBlock, windows += windowBlock) {
        const char* const at = t + from;
        const __m256i high = quadsFrom(at - 5);
        const __m256i low = quadsFrom(at - 1);
        // Unpacking interleaves within each 128-bit half; the quarters are
        // put in the order 0, 2, 1, 3 first so positions come out in order.
        const __m256i lowOrdered = _mm256_permute4x64_epi64(low, 0xD8);
        const __m256i highOrdered = _mm256_permute4x64_epi64(high, 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(windows), _mm256_unpacklo_epi8(lowOrdered, highOrdered));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(windows + 16),
                            _mm256_unpackhi_epi8(lowOrdered, highOrdered));
    }
}

}  // namespace velmora

#endif
