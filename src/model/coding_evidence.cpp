#include "model/coding_evidence.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#include "model/step_windows.h"
#include "model/parallel_blocks.h"

namespace velmora {

namespace {

// A coded symbol's base digit, or a value above 3 for a non-base symbol.
inline unsigned digitOf(char symbol) { return static_cast<unsigned>(static_cast<unsigned char>(symbol)) - '0'; }

// The digits of bases t[i], t[i + 1], t[i + 2], first most significant. A
// coded base's digit is its low two bits ('0' is a multiple of 4), so one
// load and a multiply gather all three: byte k's bits (at 8k) land at bit
// 20 - 2k of the product, and every cross term below bit 12 or from bit 26.
// codonAt reads t[i + 3] too, codonEndingAt t[i - 1].
inline unsigned gatherCodon(std::uint32_t word) { return (((word & 0x030303u) * 0x100401u) >> 16) & 63u; }
inline unsigned codonAt(const char* t, std::int64_t i) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, t + i, sizeof word);
        return gatherCodon(word);
    } else {
        return ((digitOf(t[i]) & 3u) << 4) | ((digitOf(t[i + 1]) & 3u) << 2) | (digitOf(t[i + 2]) & 3u);
    }
}
inline unsigned codonEndingAt(const char* t, std::int64_t i) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, t + i - 1, sizeof word);
        return gatherCodon(word >> 8);
    } else {
        return codonAt(t, i);
    }
}

// Whether text[from, to) holds only bases: a branch-free pass the compiler
// vectorises, so the sweeps over it can skip the test base by base.
bool onlyBases(const char* t, std::int64_t from, std::int64_t to) {
    unsigned char other = 0;
    for (std::int64_t k = from; k < to; ++k)
        other |= static_cast<unsigned char>(static_cast<unsigned char>(t[k]) - '0') & 0xFCu;
    return other == 0;
}

// Eight bases of a text, the three 6-mers ending at its last three: digits
// two bits each, the last base lowest, and (unless Clean: the text is known
// to hold only bases) one bit each for the non-base symbols among them.
// Slides a codon at a time either way.
template <bool Clean>
struct HexamerWindow {
    std::uint32_t digits = 0;
    std::uint32_t bad = 0;
    static std::uint32_t badBit(char symbol) { return Clean ? 0u : static_cast<std::uint32_t>(digitOf(symbol) > 3); }
    // Appends base i after the last.
    void pushOne(const char* t, std::int64_t i) {
        digits = ((digits << 2) | (digitOf(t[i]) & 3u)) & 0xFFFFu;
        if (!Clean) bad = ((bad << 1) | badBit(t[i])) & 0xFFu;
    }
    // Appends bases i, i + 1, i + 2 after the last (reads t[i - 1], so i >= 1).
    void pushBack(const char* t, std::int64_t i) {
        digits = ((digits << 6) | codonEndingAt(t, i)) & 0xFFFFu;
        if (!Clean) bad = ((bad << 3) | (badBit(t[i]) << 2) | (badBit(t[i + 1]) << 1) | badBit(t[i + 2])) & 0xFFu;
    }
    // Drops the last three bases and puts bases i, i + 1, i + 2 before the
    // first (reads t[i + 3], which must lie in the text).
    void pushFront(const char* t, std::int64_t i) {
        digits = (digits >> 6) | (codonAt(t, i) << 10);
        if (!Clean) bad = (bad >> 3) | (badBit(t[i]) << 7) | (badBit(t[i + 1]) << 6) | (badBit(t[i + 2]) << 5);
    }
    // Code of the 6-mer ending `back` bases before the last one.
    std::uint16_t code(unsigned back) const {
        const auto code = static_cast<std::uint16_t>((digits >> (2 * back)) & (hexamerCount - 1));
        if (Clean) return code;
        return ((bad >> back) & 0x3Fu) != 0 ? noHexamer : code;
    }
};

// Adds (sign +1) or removes (sign -1) the 6-mers of a gene interior: position
// i from left + 6 to right - 1, in table (i - left) mod 3, three positions a
// step so each goes to its own table.
template <bool Clean>
void sweepCodons(std::int64_t* cells, const char* t, std::int64_t i, std::int64_t end, std::int64_t sign) {
    std::int64_t* const phase0 = cells;
    std::int64_t* const phase1 = phase0 + codingStride;
    std::int64_t* const phase2 = phase1 + codingStride;
    HexamerWindow<Clean> window;
    for (std::int64_t k = i - 5; k < i; ++k) window.pushOne(t, k);
    for (; i + 2 < end; i += 3) {
        window.pushBack(t, i);
        phase0[window.code(2)] += sign;
        phase1[window.code(1)] += sign;
        phase2[window.code(0)] += sign;
    }
    if (i < end) {
        window.pushOne(t, i);
        phase0[window.code(0)] += sign;
    }
    if (i + 1 < end) {
        window.pushOne(t, i + 1);
        phase1[window.code(0)] += sign;
    }
}

void sweepInterior(std::int64_t* cells, std::string_view text, std::int64_t left, std::int64_t right,
                   std::int64_t sign) {
    const std::int64_t end = std::min<std::int64_t>(right, static_cast<std::int64_t>(text.size()));
    const std::int64_t i = left + 6;
    if (i >= end) return;
    if (onlyBases(text.data(), i - 5, end))
        sweepCodons<true>(cells, text.data(), i, end, sign);
    else
        sweepCodons<false>(cells, text.data(), i, end, sign);
}

// Counts the 6-mer ending at every position from .. to - 1 of one strand
// text (noHexamer where hexamerAt gives it); counts has a cell for noHexamer
// too. Blocks that hold only bases go a codon a step; the rest, position by
// position.
void countHexamers(std::string_view text, std::int64_t from, std::int64_t to, std::int64_t* counts) {
    const char* const t = text.data();
    const std::int64_t n = std::min<std::int64_t>(to, static_cast<std::int64_t>(text.size()));
    auto eachPosition = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t k = begin; k < end; ++k) ++counts[hexamerAt(text, static_cast<std::size_t>(k))];
    };
    eachPosition(from, std::min<std::int64_t>(5, n));
    constexpr std::int64_t block = 3 * 1024;
    for (std::int64_t i = std::max<std::int64_t>(from, 5); i < n;) {
        const std::int64_t end = std::min(i + block, n);
        const std::int64_t codonEnd = i + (end - i) / 3 * 3;
        if (codonEnd > i && onlyBases(t, i - 5, codonEnd)) {
            HexamerWindow<true> window;
            for (std::int64_t k = i - 5; k < i; ++k) window.pushOne(t, k);
            for (std::int64_t k = i; k < codonEnd; k += 3) {
                window.pushBack(t, k);
                ++counts[window.code(2)];
                ++counts[window.code(1)];
                ++counts[window.code(0)];
            }
            eachPosition(codonEnd, end);
        } else {
            eachPosition(i, end);
        }
        i = end;
    }
}

#ifdef VELMORA_WIDE_WINDOWS
// Blocks of step windows the wide sweeps work out at once: 64 steps.
constexpr std::int64_t wideBlocks = 6;

// Step windows of a stretch from stepWindowsWide. A step reads its window
// with a load of its own, never one that spans two of the fill's stores,
// which would wait for them to be written out.
struct StepWindows {
    alignas(32) std::uint16_t windows[wideBlocks * windowBlock];
};

// The code of the 6-mer ending at i of a text of bases.
inline unsigned hexamerEndingAt(const char* t, std::int64_t i) {
    unsigned code = 0;
    for (std::int64_t k = i - 5; k <= i; ++k) code = (code << 2) | (digitOf(t[k]) & 3u);
    return code;
}

// sumCodons<true> for a stretch of more than a block of steps: the same
// terms in the same order, the steps' windows from fills that read only the
// stretch (the last ends with it, overlapping the one before).
__attribute__((target("avx2"))) double sumCodonsWide(const double* table, const char* t, std::int64_t from,
                                                    std::int64_t to) {
    const double* const phase0 = table;
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
    double sum0 = 0, sum1 = 0, sum2 = 0;
    // A fill of steps from p reads up to p + 32 * blocks + 2; the last step lies at to - 3.
    const std::int64_t most = std::min(wideBlocks, (to - 2 - from) / windowBlock);
    StepWindows buffer;
    std::int64_t i = from;
    while (i + 2 < to) {
        const std::int64_t blocks = std::min(most, (to - 2 - i + windowBlock - 1) / windowBlock);
        const std::int64_t base = std::min(i, to - 2 - blocks * windowBlock);
        stepWindowsWide(t, base, blocks, buffer.windows);
        const std::int64_t end = std::min(to - 2, base + blocks * windowBlock);
        for (; i < end; i += 3) {
            const unsigned window = buffer.windows[i - base];
            sum0 += phase0[window >> 4];
            sum1 += phase1[(window >> 2) & 0xFFFu];
            sum2 += phase2[window & 0xFFFu];
        }
    }
    if (i < to) sum0 += phase0[hexamerEndingAt(t, i)];
    if (i + 1 < to) sum1 += phase1[hexamerEndingAt(t, i + 1)];
    return sum0 + sum1 + sum2;
}
#endif

template <bool Clean>
double sumCodons(const double* table, const char* t, std::int64_t from, std::int64_t to, InstructionSet set) {
    const double* const phase0 = table;
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
#ifdef VELMORA_WIDE_WINDOWS
    if (Clean && to - 2 - from >= windowBlock && useAvx2(set)) return sumCodonsWide(table, t, from, to);
#else
    (void)set;
#endif
    double sum0 = 0, sum1 = 0, sum2 = 0;
    std::int64_t i = from;
    HexamerWindow<Clean> window;
    for (std::int64_t k = i - 5; k < i; ++k) window.pushOne(t, k);
    for (; i + 2 < to; i += 3) {
        window.pushBack(t, i);
        sum0 += phase0[window.code(2)];
        sum1 += phase1[window.code(1)];
        sum2 += phase2[window.code(0)];
    }
    if (i < to) {
        window.pushOne(t, i);
        sum0 += phase0[window.code(0)];
    }
    if (i + 1 < to) {
        window.pushOne(t, i + 1);
        sum1 += phase1[window.code(0)];
    }
    return sum0 + sum1 + sum2;
}

// Where a suffix sweep of codingEvidence stands: the window after the step
// at q + 3, the three partial sums, and the candidates not yet written (those
// before j).
// The sums lie apart, so the compiler keeps the three chains as three scalars.
template <bool Clean>
struct SuffixSweep {
    double sum0 = 0;
    std::int64_t q = 0;
    double sum1 = 0;
    std::size_t j = 0;
    double sum2 = 0;
    HexamerWindow<Clean> window;
};

// A sweep from the last candidate, j the first candidate it writes.
template <bool Clean>
SuffixSweep<Clean> suffixStart(const char* t, std::int64_t last, std::size_t j) {
    // Bases q - 5 .. q + 2 hold the three 6-mers ending at q, q + 1, q + 2.
    // Before the first step it holds bases last - 5 .. last - 1 in front, and
    // nothing from last on, which may lie beyond the text.
    SuffixSweep<Clean> sweep;
    for (std::int64_t k = last - 5; k < last; ++k) sweep.window.pushOne(t, k);
    sweep.window.digits <<= 6;
    sweep.window.bad <<= 3;
    sweep.q = last - 3;
    sweep.j = j;
    return sweep;
}

#ifdef VELMORA_WIDE_WINDOWS
// suffixSums<true> where the first and last candidates lie more than a
// block of steps apart: the same terms in the same order, the steps'
// windows from fills that read only what lies between them (the last
// begins at the first candidate, overlapping the one before). Candidates lie
// a few steps apart at no pattern, so a branch on meeting one would be
// mispredicted at each: the steps keep every sum, and the candidates met
// take theirs after each fill's steps. The steps end where the candidate at
// stop is met, as the portable steps stop there.
__attribute__((target("avx2"))) void suffixSumsWide(const double* table, const char* t,
                                                   std::span<const std::int32_t> candidates,
                                                   SuffixSweep<true>& sweep, std::size_t stop,
                                                   std::span<double> out) {
    const std::int64_t first = candidates.front();
    const double* const phase0 = table;
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
    double sum0 = sweep.sum0, sum1 = sweep.sum1, sum2 = sweep.sum2;
    std::size_t j = sweep.j;
    std::int64_t q = sweep.q;
    if (j <= stop || q < first) return;
    // Steps lie at q - 3k. The candidate at stop is met by the highest step at
    // or below it; no step lies below the first candidate.
    const std::int64_t atStop = candidates[stop];
    const std::int64_t meetsStop = atStop >= q ? q : q - (q - atStop + 2) / 3 * 3;
    const std::int64_t lowest = std::max(meetsStop, q - (q - first) / 3 * 3);
    // A fill of steps from p reads up to p + 32 * blocks + 2, which must not pass the last candidate.
    const std::int64_t most = std::min(wideBlocks, (std::int64_t{candidates.back()} - 2 - first) / windowBlock);
    StepWindows buffer;
    double sums[wideBlocks * windowBlock / 3 + 1];
    unsigned window = 0;
    while (q >= lowest) {
        const std::int64_t blocks = std::min(most, (q + 1 - lowest + windowBlock - 1) / windowBlock);
        const std::int64_t base = std::max(first, q + 1 - blocks * windowBlock);
        stepWindowsWide(t, base, blocks, buffer.windows);
        const std::int64_t top = q;
        const std::int64_t end = std::max(base, lowest);
        for (std::size_t k = 0; q >= end; q -= 3, ++k) {
            window = buffer.windows[q - base];
            sum0 += phase0[window >> 4];
            sum1 += phase1[(window >> 2) & 0xFFFu];
            sum2 += phase2[window & 0xFFFu];
            sums[k] = sum0 + sum1 + sum2;
        }
        // A candidate at c takes the sum of the first step at or below it.
        while (j > 0 && candidates[j - 1] >= q + 3) {
            const std::int64_t c = candidates[j - 1];
            out[--j] = sums[c >= top ? 0 : (top - c + 2) / 3];
        }
    }
    // The window after the last step, as the portable steps leave it.
    sweep.window.digits = window;
    sweep.sum0 = sum0;
    sweep.sum1 = sum1;
    sweep.sum2 = sum2;
    sweep.q = q;
    sweep.j = j;
}
#endif

// The suffix sums of codingEvidence, a codon a step back towards the first
// candidate, until the candidates from stop on are written.
template <bool Clean>
void suffixSums(const double* table, const char* t, std::span<const std::int32_t> candidates,
                SuffixSweep<Clean>& sweep, std::size_t stop, std::span<double> out, InstructionSet set) {
#ifdef VELMORA_WIDE_WINDOWS
    if constexpr (Clean)
        if (candidates.back() - 2 - candidates.front() >= windowBlock && useAvx2(set)) {
            suffixSumsWide(table, t, candidates, sweep, stop, out);
            return;
        }
#else
    (void)set;
#endif
    const std::int64_t first = candidates.front();
    const double* const phase0 = table;
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
    // Local copies the compiler keeps in registers; the window holds 8
    // bases, and saying so spares a mask a step.
    HexamerWindow<Clean> window = sweep.window;
    window.digits &= 0xFFFFu;
    double sum0 = sweep.sum0, sum1 = sweep.sum1, sum2 = sweep.sum2;
    std::size_t j = sweep.j;
    std::int64_t q = sweep.q;
    // The next candidate to be written, cached so a step tests a register.
    std::int64_t next = j > 0 ? candidates[j - 1] : std::numeric_limits<std::int64_t>::min();
    // j moves only where a candidate is met, so only there is it tested.
    if (j > stop && q >= first) {
        for (;;) {
            window.pushFront(t, q - 5);
            sum0 += phase0[window.code(2)];
            sum1 += phase1[window.code(1)];
            sum2 += phase2[window.code(0)];
            if (next >= q) {
                while (j > 0 && candidates[j - 1] >= q) out[--j] = sum0 + sum1 + sum2;
                next = j > 0 ? candidates[j - 1] : std::numeric_limits<std::int64_t>::min();
                if (j <= stop) {
                    q -= 3;
                    break;
                }
            }
            q -= 3;
            if (q < first) break;
        }
    }
    sweep = {sum0, q, sum1, j, sum2, window};
}

// Whether codingEvidence adds anything for these candidates.
bool evidenceApplies(std::span<const double> table, std::string_view text, std::span<const std::int32_t> candidates,
                     std::span<double> out) {
    return !candidates.empty() && out.size() >= candidates.size() && candidates.front() >= 5 &&
           candidates.back() <= static_cast<std::int64_t>(text.size()) && table.size() >= 3 * codingStride;
}

// The first candidate the sweep writes: repeats of the last candidate keep 0.
std::size_t firstWritten(std::span<const std::int32_t> candidates) {
    std::size_t j = candidates.size() - 1;
    while (j > 0 && candidates[j - 1] >= candidates.back()) --j;
    return j;
}

// Whether codingEvidenceDownTo can stop at keep: the candidate there is met
// by a step of its own (in frame with the last, alone at its position) and
// the three slots out[0..2] it parks the sums in are written only later.
bool splitApplies(std::span<const std::int32_t> candidates, std::size_t keep) {
    if (keep < 3 || keep + 1 >= candidates.size()) return false;
    const std::int64_t at = candidates[keep];
    return at < candidates.back() && (candidates.back() - at) % 3 == 0 && candidates[keep - 1] < at &&
           candidates[keep + 1] > at && keep < firstWritten(candidates);
}

}  // namespace

ExtendedBackground buildExtendedBackground(const BaseComposition& composition, std::int32_t threads) {
    // The reverse text of a record is the reverse complement of its forward
    // text, so its 6-mers are those of the forward text, reverse complemented:
    // only the forward texts are read and counted.
    std::array<std::uint16_t, hexamerCount + 1> reverseComplement{};
    for (std::uint32_t w = 0; w < static_cast<std::uint32_t>(hexamerCount); ++w) {
        std::uint32_t r = 0;
        for (int k = 0; k < 6; ++k) r = (r << 2) | (3u - ((w >> (2 * k)) & 3u));
        reverseComplement[w] = static_cast<std::uint16_t>(r);
    }
    reverseComplement[noHexamer] = noHexamer;

    // The records are counted in pieces, each worker into a table of its own;
    // the tables are whole numbers, so they add up to the same counts however
    // the pieces fall to the workers.
    constexpr std::int64_t pieceLength = std::int64_t{1} << 20;
    struct Piece {
        std::size_t record;
        std::int64_t from, to;
    };
    std::vector<Piece> pieces;
    for (std::size_t r = 0; r < composition.records.size(); ++r) {
        const auto length = static_cast<std::int64_t>(recordStrand(composition, r, true).size());
        for (std::int64_t from = 0; from < length; from += pieceLength)
            pieces.push_back({r, from, std::min(from + pieceLength, length)});
    }
    const std::size_t workers = workerCount(threads, pieces.size(), 1);
    std::vector<std::vector<std::int64_t>> workerCounts(
        workers, std::vector<std::int64_t>(static_cast<std::size_t>(hexamerCount) + 1, 0));
    forEachBlock(
        workers, pieces.size(),
        [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                countHexamers(recordStrand(composition, pieces[k].record, true), pieces[k].from, pieces[k].to,
                              workerCounts[worker].data());
        },
        1);
    ExtendedBackground background;
    std::vector<std::int64_t> forwardCounts(static_cast<std::size_t>(hexamerCount) + 1, 0);
    for (const std::vector<std::int64_t>& counts : workerCounts)
        for (std::size_t w = 0; w < counts.size(); ++w) forwardCounts[w] += counts[w];
    background.counts.assign(hexamerCount, 0);
    for (std::size_t w = 0; w < static_cast<std::size_t>(hexamerCount); ++w)
        background.counts[w] = forwardCounts[w] + forwardCounts[reverseComplement[w]];
    background.logConditional.assign(hexamerCount, 0.0);
    for (std::int32_t context = 0; context < hexamerCount; context += 4) {
        const std::int64_t total = std::accumulate(background.counts.begin() + context,
                                                   background.counts.begin() + context + 4, std::int64_t{0});
        for (std::int32_t x = 0; x < 4; ++x)
            background.logConditional[static_cast<std::size_t>(context + x)] =
                std::log(static_cast<double>(background.counts[static_cast<std::size_t>(context + x)] + 1) /
                         static_cast<double>(total + 4));
    }
    return background;
}

namespace {

// updateCodingCounts over the genes selected (all of them without a selection).
void updateCounts(CodingCounts& counts, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                  const std::vector<std::uint8_t>* selected, std::int32_t threads) {
    if (counts.counted.size() != genes.size() || counts.cells.size() != 3 * codingStride) {
        counts.cells.assign(3 * codingStride, 0);
        counts.counted.assign(genes.size(), CountedInterior{});
    }
    // Workers sweep into tables of their own, added in worker order: whole numbers, so exact.
    const std::size_t workers = workerCount(threads, genes.size());
    std::vector<std::vector<std::int64_t>> own(workers);
    forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
        std::vector<std::int64_t>& cells = own[worker];
        for (std::size_t g = begin; g < end; ++g) {
            const GeneRecord& gene = genes[g];
            CountedInterior& counted = counts.counted[g];
            const bool chosen = !selected || (g < selected->size() && (*selected)[g]);
            const CountedInterior wanted{chosen && gene.left >= 0, gene.left, gene.right, gene.record, gene.forward};
            if (counted.counted == wanted.counted &&
                (!wanted.counted || (counted.left == wanted.left && counted.right == wanted.right &&
                                     counted.record == wanted.record && counted.forward == wanted.forward)))
                continue;
            if (cells.empty()) cells.assign(3 * codingStride, 0);
            if (counted.counted)
                sweepInterior(cells.data(),
                              recordStrand(composition, static_cast<std::size_t>(counted.record), counted.forward),
                              counted.left, counted.right, -1);
            if (wanted.counted)
                sweepInterior(cells.data(),
                              recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward),
                              gene.left, gene.right, +1);
            counted = wanted;
        }
    });
    for (const std::vector<std::int64_t>& cells : own)
        for (std::size_t i = 0; i < cells.size(); ++i) counts.cells[i] += cells[i];
}

}  // namespace

void updateCodingCounts(CodingCounts& counts, const ExtendedBackground& /*background: codes come from the text*/,
                        const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        std::int32_t threads) {
    updateCounts(counts, composition, genes, nullptr, threads);
}

void updateSelectedCounts(CodingCounts& counts, const BaseComposition& composition,
                          const std::vector<GeneRecord>& genes, const std::vector<std::uint8_t>& selected,
                          std::int32_t threads) {
    updateCounts(counts, composition, genes, &selected, threads);
}

void learnCodingTable(const std::vector<std::int64_t>& cells, const ExtendedBackground& background,
                      std::vector<double>& table) {
    table.assign(3 * codingStride, 0.0);
    if (cells.size() < 3 * codingStride) return;
    const bool hasBackground = background.logConditional.size() == static_cast<std::size_t>(hexamerCount);
    for (std::size_t phase = 0; phase < 3; ++phase) {
        const std::int64_t* const n = cells.data() + phase * codingStride;
        double* const lambda = table.data() + phase * codingStride;
        for (std::size_t context = 0; context < static_cast<std::size_t>(hexamerCount); context += 4) {
            const std::int64_t total = n[context] + n[context + 1] + n[context + 2] + n[context + 3];
            for (std::size_t w = context; w < context + 4; ++w)
                lambda[w] = std::log(static_cast<double>(n[w] + 1) / static_cast<double>(total + 4)) -
                            (hasBackground ? background.logConditional[w] : 0.0);
        }
    }
}

void countSelectedInteriors(std::vector<std::int64_t>& cells, const ExtendedBackground& /*background*/,
                            const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                            const std::vector<std::uint8_t>& selected, std::int32_t threads) {
    cells.assign(3 * codingStride, 0);
    const std::size_t count = std::min(genes.size(), selected.size());
    const std::size_t workers = workerCount(threads, count);
    std::vector<std::vector<std::int64_t>> own(workers);
    forEachBlock(workers, count, [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            const GeneRecord& gene = genes[g];
            if (!selected[g] || gene.left < 0) continue;
            if (own[worker].empty()) own[worker].assign(3 * codingStride, 0);
            sweepInterior(own[worker].data(),
                          recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward), gene.left,
                          gene.right, +1);
        }
    });
    for (const std::vector<std::int64_t>& table : own)
        for (std::size_t i = 0; i < table.size(); ++i) cells[i] += table[i];
}

bool basesOnlyIn(std::string_view text, std::int64_t from, std::int64_t to) {
    return from >= 0 && from <= to && to <= static_cast<std::int64_t>(text.size()) && onlyBases(text.data(), from, to);
}

double codingSum(std::span<const double> table, std::string_view text, std::int64_t from, std::int64_t to,
                 bool basesOnly, InstructionSet set) {
    if (from < 5 || to > static_cast<std::int64_t>(text.size()) || table.size() < 3 * codingStride) return 0;
    if (from >= to) return 0;
    if (basesOnly || onlyBases(text.data(), from - 5, to))
        return sumCodons<true>(table.data(), text.data(), from, to, set);
    return sumCodons<false>(table.data(), text.data(), from, to, set);
}

void codingEvidence(std::span<const double> table, std::string_view text,
                    std::span<const std::int32_t> candidates, std::vector<double>& out, InstructionSet set) {
    out.resize(candidates.size());
    codingEvidence(table, text, candidates, std::span<double>(out), false, set);
}

void codingEvidence(std::span<const double> table, std::string_view text,
                    std::span<const std::int32_t> candidates, std::span<double> out, bool basesOnly,
                    InstructionSet set) {
    std::fill(out.begin(), out.end(), 0.0);
    // The 6-mer at the first candidate reaches 5 bases back; without them the
    // gene's coding evidence is left out altogether.
    if (!evidenceApplies(table, text, candidates, out)) return;
    // One suffix sum from the last candidate back to the first, a codon a
    // step: the candidates are in frame, so the codon positions of the bases
    // are the same from every candidate, and three partial sums, one per
    // codon position, keep the additions independent.
    const std::int64_t first = candidates.front();
    const std::int64_t last = candidates.back();
    const std::size_t j = firstWritten(candidates);
    if (basesOnly || onlyBases(text.data(), first - 5, last)) {
        SuffixSweep<true> sweep = suffixStart<true>(text.data(), last, j);
        suffixSums<true>(table.data(), text.data(), candidates, sweep, 0, out, set);
    } else {
        SuffixSweep<false> sweep = suffixStart<false>(text.data(), last, j);
        suffixSums<false>(table.data(), text.data(), candidates, sweep, 0, out, set);
    }
}

bool codingEvidenceDownTo(std::span<const double> table, std::string_view text,
                          std::span<const std::int32_t> candidates, std::size_t keep, std::span<double> out,
                          bool basesOnly, InstructionSet set) {
    if (!candidates.empty() && out.size() >= candidates.size() && keep < candidates.size() &&
        keep >= firstWritten(candidates)) {
        // From keep on only the last candidate and its repeats, which keep 0: all of the sweep waits.
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(candidates.size()), 0.0);
        return true;
    }
    if (!evidenceApplies(table, text, candidates, out) || !splitApplies(candidates, keep) ||
        !(basesOnly || onlyBases(text.data(), candidates.front() - 5, candidates.back()))) {
        codingEvidence(table, text, candidates, out, basesOnly, set);
        return false;
    }
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(candidates.size()), 0.0);
    SuffixSweep<true> sweep = suffixStart<true>(text.data(), candidates.back(), firstWritten(candidates));
    suffixSums<true>(table.data(), text.data(), candidates, sweep, keep, out, set);
    out[0] = sweep.sum0;
    out[1] = sweep.sum1;
    out[2] = sweep.sum2;
    return true;
}

void codingEvidenceRest(std::span<const double> table, std::string_view text,
                        std::span<const std::int32_t> candidates, std::size_t keep, std::span<double> out,
                        bool basesOnly, InstructionSet set) {
    if (keep >= firstWritten(candidates)) {
        codingEvidence(table, text, candidates, out, basesOnly, set);
        return;
    }
    // The sweep as it stood after the step at candidates[keep]: its window
    // holds bases at - 5 .. at + 2, all inside the text.
    const std::int64_t at = candidates[keep];
    SuffixSweep<true> sweep;
    for (std::int64_t k = at - 5; k <= at + 2; ++k) sweep.window.pushOne(text.data(), k);
    sweep.sum0 = out[0];
    sweep.sum1 = out[1];
    sweep.sum2 = out[2];
    out[0] = out[1] = out[2] = 0.0;
    sweep.q = at - 3;
    sweep.j = keep;
    suffixSums<true>(table.data(), text.data(), candidates, sweep, 0, out, set);
}

}  // namespace velmora
