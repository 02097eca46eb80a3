#include "model/candidates.h"

#include <algorithm>
#include <cstring>

#include "input/nucleotide_coding.h"
#include "model/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velmora {

CodonTable buildCodonTable(const RunSettings& settings) {
    CodonTable table;
    for (int code : settings.startCodons)
        if (code >= 0 && code < 64) table.isStart[code] = true;
    for (int code : settings.stopCodons)
        if (code >= 0 && code < 64) table.isStop[code] = true;
    return table;
}

bool isCleanWindow(std::string_view strand, std::int64_t begin, std::int64_t length) {
    if (begin < 0 || length < 0 || begin + length > static_cast<std::int64_t>(strand.size())) return false;
    // Strand texts hold base digits and the one placeholder only.
    return std::memchr(strand.data() + begin, nonBaseSymbol, static_cast<std::size_t>(length)) == nullptr;
}

void findFirstStart(std::string_view strand, GeneRecord& gene, const CodonTable& codons) {
    std::int64_t first = -1;
    for (std::int64_t n = std::int64_t{gene.right} - 3; n >= 0; n -= 3) {
        const int code = codonCodeAt(strand, n);
        if (code < 0) continue;
        if (codons.isStop[code]) break;
        if (codons.isStart[code]) first = n;
    }
    gene.left = static_cast<std::int32_t>(first);
}

namespace {

// The sites of trainingSites, found codon by codon.
void trainingSitesPortable(std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                           const SiteWindow& window, std::int32_t maxOrder, std::vector<TrainingSite>& out) {
    const std::int64_t left = gene.left;
    const std::int64_t right = gene.right;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    auto admitted = [&](std::int64_t p) {
        return p - window.upstreamLength > 0 && p + window.downstreamLength + 4 < size &&
               p + window.downstreamLength + 2 + window.order < size;
    };
    if (left + maxOrder + window.downstreamLength + 1 < size) {
        // Every start-like codon ends in TG: test that first.
        for (std::int64_t u = std::max<std::int64_t>(left - 200, 0); u <= left - 4; ++u)
            if (strand[u + 2] == '2' && strand[u + 1] == '3' && isStartLikeCodon(codonCodeAt(strand, u)) && admitted(u))
                out.push_back({SiteClass::UpstreamFalse, static_cast<std::int32_t>(u - window.upstreamLength)});
    }
    for (std::int64_t i = left + 3; i < right; i += 3)
        if (isStartCodonAt(strand, i, codons) && admitted(i))
            out.push_back({SiteClass::DownstreamFalse, static_cast<std::int32_t>(i - window.upstreamLength)});
}

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_WIDE_SITES 1

// The same sites found 32 positions at a time: a mask of the positions
// whose triplet is a start codon (or start-like), read lowest first, so the
// sites come in the same order.
struct WideSiteTests {
    __m256i startTables[4];  // isStart of the codes 16h .. 16h + 15, in both halves
};

__attribute__((target("avx2"))) inline __m256i digitsAt(const char* text) {
    return _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), _mm256_set1_epi8('0'));
}

// Bytes 0xFF where the digit is a base (0..3), 0 where it is the placeholder.
__attribute__((target("avx2"))) inline __m256i baseMask(__m256i digits) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(3)), digits);
}

// Bits of the positions p..p+31 whose triplet is a start codon.
__attribute__((target("avx2"))) inline std::uint32_t startCodonMask(const char* text, const WideSiteTests& tests) {
    const __m256i first = digitsAt(text);
    const __m256i second = digitsAt(text + 1);
    const __m256i third = digitsAt(text + 2);
    const __m256i bases = _mm256_and_si256(baseMask(first), _mm256_and_si256(baseMask(second), baseMask(third)));
    // The low four bits of the code, 4 b + c, pick within the table its first digit a picks.
    const __m256i low = _mm256_add_epi8(_mm256_slli_epi16(_mm256_and_si256(second, _mm256_set1_epi8(3)), 2),
                                        _mm256_and_si256(third, _mm256_set1_epi8(3)));
    __m256i start = _mm256_setzero_si256();
    for (int h = 0; h < 4; ++h)
        start = _mm256_or_si256(start, _mm256_and_si256(_mm256_shuffle_epi8(tests.startTables[h], low),
                                                        _mm256_cmpeq_epi8(first, _mm256_set1_epi8(static_cast<char>(h)))));
    const __m256i hit = _mm256_and_si256(bases, _mm256_cmpgt_epi8(start, _mm256_setzero_si256()));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

__attribute__((target("avx2"))) inline WideSiteTests wideSiteTests(const CodonTable& codons) {
    WideSiteTests tests;
    for (int h = 0; h < 4; ++h) {
        alignas(16) char table[16];
        for (int n = 0; n < 16; ++n) table[n] = codons.isStart[static_cast<std::size_t>(16 * h + n)] ? 1 : 0;
        tests.startTables[h] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
    }
    return tests;
}

// A block of ten codons from an in-frame position: bits 0, 3, ..., 27 of its mask.
constexpr std::uint32_t tenCodons = 0x09249249u;

// Bits of the positions u..u+31 whose triplet is a base followed by TG.
__attribute__((target("avx2"))) inline std::uint32_t startLikeMask(const char* text) {
    const __m256i hit = _mm256_and_si256(
        baseMask(digitsAt(text)),
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 1)),
                                           _mm256_set1_epi8('3')),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 2)),
                                           _mm256_set1_epi8('2'))));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

// The in-frame start codons from p on, below end, ten codons at a time while
// the text lasts, handed to take until out holds cap; returns where the
// codon-by-codon scan goes on.
template <class Take>
__attribute__((target("avx2"))) std::int64_t candidateStartsWide(std::string_view strand, std::int64_t p,
                                                                 std::int64_t end, std::int32_t cap,
                                                                 const CodonTable& codons, Take& take,
                                                                 const std::vector<std::int32_t>& out) {
    const WideSiteTests tests = wideSiteTests(codons);
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    for (; p + 27 < end && p + 34 <= size; p += 30) {
        for (std::uint32_t bits = startCodonMask(strand.data() + p, tests) & tenCodons; bits != 0; bits &= bits - 1) {
            if (static_cast<std::int64_t>(out.size()) >= cap) return end;
            take(p + __builtin_ctz(bits));
        }
    }
    return static_cast<std::int64_t>(out.size()) >= cap ? end : p;
}

__attribute__((target("avx2"))) void trainingSitesWide(std::string_view strand, const GeneRecord& gene,
                                                       const CodonTable& codons, const SiteWindow& window,
                                                       std::int32_t maxOrder, std::vector<TrainingSite>& out) {
    const std::int64_t left = gene.left;
    const std::int64_t right = gene.right;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    const char* text = strand.data();
    auto admitted = [&](std::int64_t p) {
        return p - window.upstreamLength > 0 && p + window.downstreamLength + 4 < size &&
               p + window.downstreamLength + 2 + window.order < size;
    };
    auto take = [&](SiteClass siteClass, std::int64_t p) {
        if (admitted(p)) out.push_back({siteClass, static_cast<std::int32_t>(p - window.upstreamLength)});
    };
    if (left + maxOrder + window.downstreamLength + 1 < size) {
        std::int64_t u = std::max<std::int64_t>(left - 200, 0);
        // Blocks whose triplets all end by left - 2.
        for (; u + 31 <= left - 4; u += 32)
            for (std::uint32_t bits = startLikeMask(text + u); bits != 0; bits &= bits - 1)
                take(SiteClass::UpstreamFalse, u + __builtin_ctz(bits));
        for (; u <= left - 4; ++u)
            if (text[u + 2] == '2' && text[u + 1] == '3' && isStartLikeCodon(codonCodeAt(strand, u)))
                take(SiteClass::UpstreamFalse, u);
    }
    const WideSiteTests tests = wideSiteTests(codons);
    std::int64_t i = left + 3;
    for (; i + 32 <= right; i += 30) {
        for (std::uint32_t bits = startCodonMask(text + i, tests) & tenCodons; bits != 0; bits &= bits - 1)
            take(SiteClass::DownstreamFalse, i + __builtin_ctz(bits));
    }
    for (; i < right; i += 3)
        if (isStartCodonAt(strand, i, codons)) take(SiteClass::DownstreamFalse, i);
}

#endif

}  // namespace

void candidateStarts(std::string_view strand, const GeneRecord& gene, std::int32_t cap, const CodonTable& codons,
                     const SiteWindow& window, std::vector<std::int32_t>& out, InstructionSet set) {
    out.clear();
    if (gene.left < 0) return;
    const std::int64_t end = std::int64_t{gene.right} - 30;
    auto take = [&](std::int64_t p) {
        if (isCleanWindow(strand, p - window.upstreamLength, window.span())) out.push_back(static_cast<std::int32_t>(p));
    };
    std::int64_t p = gene.left;
#ifdef VELMORA_WIDE_SITES
    if (useAvx2(set)) p = candidateStartsWide(strand, p, end, cap, codons, take, out);
#endif
    (void)set;
    for (; p < end && static_cast<std::int64_t>(out.size()) < cap; p += 3)
        if (isStartCodonAt(strand, p, codons)) take(p);
}

void trainingSites(std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                   const SiteWindow& window, std::int32_t maxOrder, std::vector<TrainingSite>& out,
                   InstructionSet set) {
    out.clear();
    const std::int64_t left = gene.left;
    const std::int64_t right = gene.right;
    // A gene without a start codon in its reading frame trains nothing.
    if (left < 0 || right - left <= 300) return;
#ifdef VELMORA_WIDE_SITES
    if (useAvx2(set))
        trainingSitesWide(strand, gene, codons, window, maxOrder, out);
    else
#endif
        trainingSitesPortable(strand, gene, codons, window, maxOrder, out);
    (void)set;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    if (left - window.upstreamLength > 0 && left + window.downstreamLength + 4 < size &&
        left + window.downstreamLength + 2 + window.order < size)
        out.push_back({SiteClass::TrueSite, static_cast<std::int32_t>(left - window.upstreamLength)});
}

}  // namespace velmora
