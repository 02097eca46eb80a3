#include "model/coding_evidence.h"

#include <array>
#include <cmath>
#include <numeric>
#include <string>

#include "model/parallel_blocks.h"

namespace velmora {

namespace {

// A coded symbol's base digit, or a value above 3 for a non-base symbol.
inline unsigned digitOf(char symbol) { return static_cast<unsigned>(static_cast<unsigned char>(symbol)) - '0'; }

// Where a record's strand text begins in the whole strand it is cut from;
// taken from recordStrand itself so the codes line up with the text.
std::size_t textOffset(const BaseComposition& composition, std::string_view text, bool forward) {
    const std::string& whole = forward ? composition.forwardStrand : composition.reverseStrand;
    return static_cast<std::size_t>(text.data() - whole.data());
}

// Codes of every 6-mer of one strand text, restarting at the text's start and
// after every non-base symbol, and their counts; counts has a cell for
// noHexamer too.
void encodeHexamers(std::string_view text, std::uint16_t* codes, std::int64_t* counts) {
    std::uint32_t code = 0;
    std::uint32_t run = 0;  // bases since the last non-base symbol or the text's start, up to 6
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned d = digitOf(text[i]);
        code = ((code << 2) | (d & 3u)) & (hexamerCount - 1);
        run = d > 3 ? 0 : std::min(run + 1, 6u);
        const std::uint16_t out = run == 6 ? static_cast<std::uint16_t>(code) : noHexamer;
        codes[i] = out;
        ++counts[out];
    }
}

// Adds (sign +1) or removes (sign -1) the 6-mers of a gene interior: position
// i from left + 6 to right - 1, in table (i - left) mod 3, three positions a
// step so each goes to its own table.
void sweepInterior(std::int64_t* cells, std::span<const std::uint16_t> codes, std::int64_t left, std::int64_t right,
                   std::int64_t sign) {
    std::int64_t* const phase0 = cells;
    std::int64_t* const phase1 = phase0 + codingStride;
    std::int64_t* const phase2 = phase1 + codingStride;
    auto cell = [](std::uint16_t code) { return std::min(code, noHexamer); };
    const std::uint16_t* const c = codes.data();
    const std::int64_t end = std::min<std::int64_t>(right, static_cast<std::int64_t>(codes.size()));
    std::int64_t i = left + 6;
    for (; i + 2 < end; i += 3) {
        phase0[cell(c[i])] += sign;
        phase1[cell(c[i + 1])] += sign;
        phase2[cell(c[i + 2])] += sign;
    }
    if (i < end) phase0[cell(c[i])] += sign;
    if (i + 1 < end) phase1[cell(c[i + 1])] += sign;
}

}  // namespace

ExtendedBackground buildExtendedBackground(const BaseComposition& composition) {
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

    ExtendedBackground background;
    background.forwardCodes.assign(composition.forwardStrand.size(), noHexamer);
    background.reverseCodes.assign(composition.reverseStrand.size(), noHexamer);
    std::vector<std::int64_t> forwardCounts(static_cast<std::size_t>(hexamerCount) + 1, 0);
    for (std::size_t r = 0; r < composition.records.size(); ++r) {
        const std::string_view forwardText = recordStrand(composition, r, true);
        const std::string_view reverseText = recordStrand(composition, r, false);
        std::uint16_t* const forward = background.forwardCodes.data() + textOffset(composition, forwardText, true);
        std::uint16_t* const reverse = background.reverseCodes.data() + textOffset(composition, reverseText, false);
        encodeHexamers(forwardText, forward, forwardCounts.data());
        // Reverse index j holds the complement of forward base L - 1 - j, so the
        // reverse 6-mer ending at j is the forward one ending at L + 4 - j.
        const std::size_t length = forwardText.size();
        for (std::size_t j = 5; j < length; ++j) reverse[j] = reverseComplement[forward[length + 4 - j]];
    }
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

std::span<const std::uint16_t> recordCodes(const ExtendedBackground& background, const BaseComposition& composition,
                                           std::size_t record, bool forward) {
    const std::string_view text = recordStrand(composition, record, forward);
    const std::vector<std::uint16_t>& codes = forward ? background.forwardCodes : background.reverseCodes;
    const std::size_t offset = textOffset(composition, text, forward);
    // A background built from another genome yields no codes rather than a stray read.
    if (offset + text.size() > codes.size()) return {};
    return std::span<const std::uint16_t>(codes.data() + offset, text.size());
}

void updateCodingCounts(CodingCounts& counts, const ExtendedBackground& background,
                        const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        std::int32_t threads) {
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
            const CountedInterior wanted{gene.left >= 0, gene.left, gene.right, gene.record, gene.forward};
            if (counted.counted == wanted.counted &&
                (!wanted.counted || (counted.left == wanted.left && counted.right == wanted.right &&
                                     counted.record == wanted.record && counted.forward == wanted.forward)))
                continue;
            if (cells.empty()) cells.assign(3 * codingStride, 0);
            if (counted.counted)
                sweepInterior(cells.data(),
                              recordCodes(background, composition, static_cast<std::size_t>(counted.record),
                                          counted.forward),
                              counted.left, counted.right, -1);
            if (wanted.counted)
                sweepInterior(cells.data(),
                              recordCodes(background, composition, static_cast<std::size_t>(gene.record), gene.forward),
                              gene.left, gene.right, +1);
            counted = wanted;
        }
    });
    for (const std::vector<std::int64_t>& cells : own)
        for (std::size_t i = 0; i < cells.size(); ++i) counts.cells[i] += cells[i];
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

void countSelectedInteriors(std::vector<std::int64_t>& cells, const ExtendedBackground& background,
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
                          recordCodes(background, composition, static_cast<std::size_t>(gene.record), gene.forward),
                          gene.left, gene.right, +1);
        }
    });
    for (const std::vector<std::int64_t>& table : own)
        for (std::size_t i = 0; i < table.size(); ++i) cells[i] += table[i];
}

double codingSum(std::span<const double> table, std::span<const std::uint16_t> codes, std::int64_t from,
                 std::int64_t to) {
    if (from < 5 || to > static_cast<std::int64_t>(codes.size()) || table.size() < 3 * codingStride) return 0;
    const double* const phase0 = table.data();
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
    auto cell = [](std::uint16_t code) { return std::min(code, noHexamer); };
    const std::uint16_t* const c = codes.data();
    double sum0 = 0, sum1 = 0, sum2 = 0;
    std::int64_t i = from;
    for (; i + 2 < to; i += 3) {
        sum0 += phase0[cell(c[i])];
        sum1 += phase1[cell(c[i + 1])];
        sum2 += phase2[cell(c[i + 2])];
    }
    if (i < to) sum0 += phase0[cell(c[i])];
    if (i + 1 < to) sum1 += phase1[cell(c[i + 1])];
    return sum0 + sum1 + sum2;
}

void codingEvidence(std::span<const double> table, std::span<const std::uint16_t> codes,
                    std::span<const std::int32_t> candidates, std::vector<double>& out) {
    out.resize(candidates.size());
    codingEvidence(table, codes, candidates, std::span<double>(out));
}

void codingEvidence(std::span<const double> table, std::span<const std::uint16_t> codes,
                    std::span<const std::int32_t> candidates, std::span<double> out) {
    std::fill(out.begin(), out.end(), 0.0);
    if (candidates.empty() || out.size() < candidates.size()) return;
    const std::int64_t first = candidates.front();
    const std::int64_t last = candidates.back();
    // The 6-mer at the first candidate reaches 5 bases back; without them the
    // gene's coding evidence is left out altogether.
    if (first < 5 || last > static_cast<std::int64_t>(codes.size()) || table.size() < 3 * codingStride) return;
    // One suffix sum from the last candidate back to the first, a codon a
    // step: the candidates are in frame, so the codon positions of the bases
    // are the same from every candidate, and three partial sums, one per
    // codon position, keep the additions independent.
    const double* const phase0 = table.data();
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
    auto cell = [](std::uint16_t code) { return std::min(code, noHexamer); };
    const std::uint16_t* const c = codes.data();
    double sum0 = 0, sum1 = 0, sum2 = 0;
    std::size_t j = candidates.size() - 1;
    while (j > 0 && candidates[j - 1] >= last) --j;  // repeats of the last candidate keep 0
    for (std::int64_t q = last - 3; q >= first && j > 0; q -= 3) {
        sum0 += phase0[cell(c[q])];
        sum1 += phase1[cell(c[q + 1])];
        sum2 += phase2[cell(c[q + 2])];
        while (j > 0 && candidates[j - 1] >= q) out[--j] = sum0 + sum1 + sum2;
    }
}

}  // namespace velmora
