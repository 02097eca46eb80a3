#pragma once
// AVX2 tests of 32 positions of a strand text at once: bit r of a mask is the
// test of the triplet at text + r. The scans that use them read the bits in
// order and give what the codon-by-codon scans give. Only for x86 builds;
// callers take them where widestInstructionSet() says Avx2.

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_CODON_MASKS 1

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace velmora {

// A codon set as four lookup tables: byte n of table h (and n + 16, for the
// upper half of a vector) is whether code 16h + n is in the set. Plain bytes,
// so that code built without AVX2 may make and hold them.
struct CodonMaskTables {
    alignas(32) std::uint8_t tables[4][32];
};

inline CodonMaskTables codonMaskTables(const std::array<bool, 64>& set) {
    CodonMaskTables tables;
    for (int h = 0; h < 4; ++h)
        for (int n = 0; n < 32; ++n) tables.tables[h][n] = set[static_cast<std::size_t>(16 * h + n % 16)] ? 1 : 0;
    return tables;
}

// The digits 0..3 of 32 characters; the placeholder comes out above 3.
__attribute__((target("avx2"))) inline __m256i digitsAt(const char* text) {
    return _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), _mm256_set1_epi8('0'));
}

// Bytes 0xFF where the digit is a base (0..3), 0 where it is the placeholder.
__attribute__((target("avx2"))) inline __m256i baseMask(__m256i digits) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(3)), digits);
}

// Bits of the positions text..text+31 whose triplet is three bases coding a
// codon of the set (reads text[0, 34)).
__attribute__((target("avx2"))) inline std::uint32_t codonMask(const char* text, const CodonMaskTables& set) {
    const __m256i first = digitsAt(text);
    const __m256i second = digitsAt(text + 1);
    const __m256i third = digitsAt(text + 2);
    const __m256i bases = _mm256_and_si256(baseMask(first), _mm256_and_si256(baseMask(second), baseMask(third)));
    // The low four bits of the code, 4 b + c, pick within the table its first digit a picks.
    const __m256i low = _mm256_add_epi8(_mm256_slli_epi16(_mm256_and_si256(second, _mm256_set1_epi8(3)), 2),
                                        _mm256_and_si256(third, _mm256_set1_epi8(3)));
    __m256i in = _mm256_setzero_si256();
    for (int h = 0; h < 4; ++h) {
        const __m256i table = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.tables[h]));
        const __m256i picked = _mm256_cmpeq_epi8(first, _mm256_set1_epi8(static_cast<char>(h)));
        in = _mm256_or_si256(in, _mm256_and_si256(_mm256_shuffle_epi8(table, low), picked));
    }
    const __m256i hit = _mm256_and_si256(bases, _mm256_cmpgt_epi8(in, _mm256_setzero_si256()));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

// Bits of the positions u..u+31 whose triplet is a base followed by TG (reads text[0, 34)).
__attribute__((target("avx2"))) inline std::uint32_t startLikeMask(const char* text) {
    const __m256i hit = _mm256_and_si256(
        baseMask(digitsAt(text)),
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 1)),
                                           _mm256_set1_epi8('3')),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 2)),
                                           _mm256_set1_epi8('2'))));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

// A block of ten codons from an in-frame position: bits 0, 3, ..., 27 of its mask.
inline constexpr std::uint32_t tenCodons = 0x09249249u;

}  // namespace velmora

#endif
