#include "input/base_composition.h"

#include <algorithm>
#include <cstring>

#include "input/huge_pages.h"
#include "input/nucleotide_coding.h"
#include "model/parallel_blocks.h"

namespace velmora {

namespace {

// Symbols per block of the strand pass: large enough that taking a block
// costs nothing against copying it.
constexpr std::size_t strandBlock = std::size_t{1} << 20;
constexpr std::size_t cacheSlice = std::size_t{16} << 10;

// Counts of the base digits '0'..'3' (the rest are non-base symbols).
using DigitCounts = std::array<std::int64_t, 4>;

// Adds the base digits of symbols[0, n) to counts. Byte counters over runs
// of 255 keep the loop free of dependent adds, so the compiler vectorises it.
void countDigits(const unsigned char* symbols, std::size_t n, DigitCounts& counts) {
    for (std::size_t run = 0; run < n; run += 255) {
        const std::size_t runEnd = std::min(n, run + 255);
        std::uint8_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (std::size_t i = run; i < runEnd; ++i) {
            const unsigned char c = symbols[i];
            c0 += static_cast<std::uint8_t>(c == '0');
            c1 += static_cast<std::uint8_t>(c == '1');
            c2 += static_cast<std::uint8_t>(c == '2');
            c3 += static_cast<std::uint8_t>(c == '3');
        }
        counts[0] += c0;
        counts[1] += c1;
        counts[2] += c2;
        counts[3] += c3;
    }
}

// The eight bytes of word in the opposite order (compilers make one
// instruction of it).
std::uint64_t byteSwapped(std::uint64_t word) {
    word = ((word & 0x00FF00FF00FF00FFULL) << 8) | ((word >> 8) & 0x00FF00FF00FF00FFULL);
    word = ((word & 0x0000FFFF0000FFFFULL) << 16) | ((word >> 16) & 0x0000FFFF0000FFFFULL);
    return (word << 32) | (word >> 32);
}

constexpr std::uint64_t everyByte = 0x0101010101010101ULL;

// The complement of eight symbols at once: a base digit (0x30..0x33, top six
// bits 001100) turns into its complement by xor 3, any other byte stays.
std::uint64_t complementWord(std::uint64_t word) {
    const std::uint64_t v = (word & (0xFC * everyByte)) ^ (0x30 * everyByte);
    const std::uint64_t low = 0x7F * everyByte;
    const std::uint64_t zero = ~(((v & low) + low) | v | low);  // 0x80 in each byte of v that is 0
    return word ^ ((zero >> 7) * 3);
}

// Writes the reverse complement of forward[begin, end) to its mirrored place
// in reverse (both of size symbols), eight symbols a step: a byte swap
// reverses them where the baseline instruction set has no vector shuffle.
void mirrorBlock(const unsigned char* forward, unsigned char* reverse, std::size_t size, std::size_t begin,
                 std::size_t end) {
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, forward + i, 8);
        word = byteSwapped(complementWord(word));
        std::memcpy(reverse + size - i - 8, &word, 8);
    }
    for (; i < end; ++i) {
        const unsigned char c = forward[i];
        reverse[size - 1 - i] = static_cast<unsigned char>(c - '0') < 4 ? static_cast<unsigned char>(c ^ 3) : c;
    }
}

void setComposition(BaseComposition& composition, const DigitCounts& counts) {
    const std::size_t size = composition.forwardStrand.size();
    const double total = static_cast<double>(size);
    std::int64_t bases = 0;
    for (int d = 0; d < 4; ++d) {
        composition.frequencies[d] = static_cast<double>(counts[d]) / total;
        bases += counts[d];
    }
    composition.nonBaseSymbols = static_cast<std::int64_t>(size) - bases;
    if (composition.records.empty()) composition.records.push_back(FastaRecord{{}, 0, size});
}

void countComposition(BaseComposition& composition) {
    DigitCounts counts{};
    const std::string& forward = composition.forwardStrand;
    countDigits(reinterpret_cast<const unsigned char*>(forward.data()), forward.size(), counts);
    setComposition(composition, counts);
}

}  // namespace

void complementDigits(std::string& text, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '3') text[i] = static_cast<char>('0' + ('3' - c));
    }
}

EncodedGenome buildEncodedGenome(const std::string& coded) {
    EncodedGenome genome;
    genome.reverseStrand = coded;
    genome.forwardStrand = coded;
    genome.length = static_cast<std::int32_t>(coded.size());
    std::reverse(genome.reverseStrand.begin(), genome.reverseStrand.end());
    complementDigits(genome.reverseStrand, 0, genome.reverseStrand.size());
    return genome;
}

EncodedGenome buildEncodedGenome(std::string&& coded) {
    EncodedGenome genome;
    genome.length = static_cast<std::int32_t>(coded.size());
    genome.reverseStrand.resize(coded.size());
    const std::size_t n = coded.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = coded[n - 1 - i];
        genome.reverseStrand[i] = c >= '0' && c <= '3' ? static_cast<char>('0' + ('3' - c)) : c;
    }
    genome.forwardStrand = std::move(coded);
    return genome;
}

BaseComposition buildBaseComposition(const EncodedGenome& genome, std::vector<FastaRecord> records) {
    BaseComposition composition{genome.reverseStrand, genome.forwardStrand, genome.length, {}, 0, std::move(records)};
    countComposition(composition);
    return composition;
}

BaseComposition buildBaseComposition(EncodedGenome&& genome, std::vector<FastaRecord> records) {
    BaseComposition composition{std::move(genome.reverseStrand), std::move(genome.forwardStrand), genome.length, {}, 0,
                                std::move(records)};
    countComposition(composition);
    return composition;
}

BaseComposition buildBaseComposition(std::string&& coded, std::vector<FastaRecord> records, std::int32_t threads) {
    BaseComposition composition;
    composition.length = static_cast<std::int32_t>(coded.size());
    composition.records = std::move(records);
    composition.forwardStrand = std::move(coded);
    const std::size_t size = composition.forwardStrand.size();
    reserveLargeText(composition.reverseStrand, size);
    composition.reverseStrand.resize(size);
    const std::size_t blocks = blockCount(size, strandBlock);
    std::vector<DigitCounts> blockCounts(blocks);
    const unsigned char* forward = reinterpret_cast<const unsigned char*>(composition.forwardStrand.data());
    unsigned char* reverse = reinterpret_cast<unsigned char*>(composition.reverseStrand.data());
    forEachBlock(
        workerCount(threads, size, strandBlock), size,
        [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
            // Counted and mirrored in slices that stay in the first-level cache between the two.
            for (std::size_t slice = begin; slice < end; slice += cacheSlice) {
                const std::size_t sliceEnd = std::min(end, slice + cacheSlice);
                countDigits(forward + slice, sliceEnd - slice, blockCounts[block]);
                mirrorBlock(forward, reverse, size, slice, sliceEnd);
            }
        },
        strandBlock);
    DigitCounts counts{};
    for (const DigitCounts& block : blockCounts)
        for (int d = 0; d < 4; ++d) counts[d] += block[d];
    setComposition(composition, counts);
    return composition;
}

std::string_view recordStrand(const BaseComposition& composition, std::size_t record, bool forward) {
    const FastaRecord& r = composition.records[record];
    if (forward) return std::string_view(composition.forwardStrand).substr(r.offset, r.length);
    const std::size_t total = composition.forwardStrand.size();
    return std::string_view(composition.reverseStrand).substr(total - r.offset - r.length, r.length);
}

}  // namespace velmora
