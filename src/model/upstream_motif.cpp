#include "model/upstream_motif.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

constexpr std::uint32_t motifCodes = 1u << (2 * motifLength);

// The code of the motifLength digits at d.
std::uint32_t codeAt(const std::uint8_t* d) {
    std::uint32_t code = 0;
    for (std::int32_t j = 0; j < motifLength; ++j) code = (code << 2) | d[j];
    return code;
}

// Every 8-mer of every region, by code: the code slides a base at a time.
void countMotifs(std::span<const std::uint8_t> regions, std::vector<std::int64_t>& counts) {
    counts.assign(motifCodes, 0);
    for (std::size_t r = 0; r + motifRegion <= regions.size(); r += motifRegion) {
        const std::uint8_t* const d = regions.data() + r;
        std::uint32_t code = codeAt(d);
        ++counts[code];
        for (std::int32_t k = motifLength; k < motifRegion; ++k) {
            code = ((code << 2) | d[k]) & (motifCodes - 1);
            ++counts[code];
        }
    }
}

}  // namespace

bool readMotifRegion(std::string_view text, std::int64_t p, std::uint8_t* region) {
    if (p - motifRegion < 0 || p > static_cast<std::int64_t>(text.size())) return false;
    const char* d = text.data() + (p - motifRegion);
    for (std::int32_t k = 0; k < motifRegion; ++k) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(d[k])) - '0';
        if (digit > 3) return false;
        region[k] = static_cast<std::uint8_t>(digit);
    }
    return true;
}

std::uint32_t mostEnrichedMotif(std::span<const std::uint8_t> startRegions,
                                std::span<const std::uint8_t> candidateRegions) {
    std::vector<std::int64_t> h, a;
    countMotifs(startRegions, h);
    countMotifs(candidateRegions, a);
    std::int64_t totalH = 0, totalA = 0;
    for (std::uint32_t w = 0; w < motifCodes; ++w) {
        totalH += h[w];
        totalA += a[w];
    }
    // Weighed by the count, a frequent enriched word beats one seen twice.
    std::uint32_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (std::uint32_t w = 0; w < motifCodes; ++w) {
        if (h[w] == 0) continue;
        const double ratio = std::log(static_cast<double>(h[w] + 1) / static_cast<double>(totalH + motifCodes)) -
                             std::log(static_cast<double>(a[w] + 1) / static_cast<double>(totalA + motifCodes));
        const double score = static_cast<double>(h[w]) * ratio;
        if (score > bestScore) {
            bestScore = score;
            best = w;
        }
    }
    return best;
}

UpstreamMotif seededMotif(std::uint32_t code) {
    UpstreamMotif motif;
    for (std::int32_t j = 0; j < motifLength; ++j) {
        const std::uint32_t base = (code >> (2 * (motifLength - 1 - j))) & 3u;
        for (std::uint32_t b = 0; b < 4; ++b) motif.pwm[static_cast<std::size_t>(j)][b] = b == base ? 0.7 : 0.1;
    }
    motif.spacer.fill(1.0 / spacerCount);
    motif.noMotif = 0.5;
    motif.background.fill(0.25);
    return motif;
}

namespace {

// What one E step gathers over the regions.
struct Expectation {
    std::array<std::array<double, 4>, motifLength> pwmCounts{};
    std::array<double, spacerCount> spacerCounts{};
    double noMotifCount = 0;
    double logLikelihood = 0;
};

// One E step of fitUpstreamMotif under ratio = θ_j(b) / q(b): the
// log-likelihood, and with Counts the expected counts too.
template <bool Counts>
void expect(const UpstreamMotif& motif, const std::array<std::array<double, 4>, motifLength>& ratio,
            std::span<const std::uint8_t> startRegions, std::size_t regions, Expectation& e) {
    std::array<double, spacerCount> weight{};
    const double withMotif = 1 - motif.noMotif;
    for (std::size_t r = 0; r < regions; ++r) {
        const std::uint8_t* x = startRegions.data() + r * motifRegion;
        double total = motif.noMotif;
        for (std::int32_t s = 0; s < spacerCount; ++s) {
            const std::uint8_t* m = x + (maxSpacer - s);
            double product = withMotif * motif.spacer[static_cast<std::size_t>(s)];
            for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j) product *= ratio[j][m[j]];
            weight[static_cast<std::size_t>(s)] = product;
            total += product;
        }
        e.logLikelihood += std::log(total);
        if (!Counts) continue;
        const double scale = 1 / total;
        e.noMotifCount += motif.noMotif * scale;
        for (std::int32_t s = 0; s < spacerCount; ++s) {
            const double w = weight[static_cast<std::size_t>(s)] * scale;
            e.spacerCounts[static_cast<std::size_t>(s)] += w;
            const std::uint8_t* m = x + (maxSpacer - s);
            for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j) e.pwmCounts[j][m[j]] += w;
        }
    }
}

}  // namespace

int fitUpstreamMotif(UpstreamMotif& motif, std::span<const std::uint8_t> startRegions, int maxIterations) {
    const std::size_t regions = startRegions.size() / motifRegion;
    if (regions == 0) return 0;
    // The background of this pass: the base composition of the regions.
    std::array<double, 4> composition{};
    for (std::size_t k = 0; k < regions * motifRegion; ++k) composition[startRegions[k]] += 1;
    for (double& q : composition) q = (q + 1) / static_cast<double>(regions * motifRegion + 4);
    motif.background = composition;

    // A fit from a fitted motif mostly stops at its second E step, whose
    // counts would go unused: from there on the log-likelihood is found first
    // and the counts (the same sums, made again) only when the fit goes on.
    const bool warm = motif.fitted;
    double previous = -std::numeric_limits<double>::infinity();
    int iteration = 0;
    for (; iteration < maxIterations; ++iteration) {
        std::array<std::array<double, 4>, motifLength> ratio{};
        for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j)
            for (std::size_t b = 0; b < 4; ++b) ratio[j][b] = motif.pwm[j][b] / composition[b];
        const bool countsLater = warm && iteration > 0;
        Expectation e;
        if (countsLater)
            expect<false>(motif, ratio, startRegions, regions, e);
        else
            expect<true>(motif, ratio, startRegions, regions, e);
        const double mean = e.logLikelihood / static_cast<double>(regions);
        if (motif.fitted && mean - previous < motifGainPerRegion) break;
        if (countsLater) {
            e = Expectation{};
            expect<true>(motif, ratio, startRegions, regions, e);
        }
        const auto& pwmCounts = e.pwmCounts;
        const auto& spacerCounts = e.spacerCounts;
        previous = mean;
        motif.fitted = true;
        // M step, with one pseudocount per cell so no base or spacer becomes impossible.
        double spacerTotal = 0;
        for (double c : spacerCounts) spacerTotal += c + 1;
        for (std::size_t s = 0; s < spacerCounts.size(); ++s) motif.spacer[s] = (spacerCounts[s] + 1) / spacerTotal;
        for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j) {
            double total = 0;
            for (double c : pwmCounts[j]) total += c + 1;
            for (std::size_t b = 0; b < 4; ++b) motif.pwm[j][b] = (pwmCounts[j][b] + 1) / total;
        }
        motif.noMotif = (e.noMotifCount + 1) / static_cast<double>(regions + 2);
    }
    return iteration;
}

MotifRatios motifRatios(const UpstreamMotif& motif) {
    std::array<std::array<double, 4>, motifLength> ratio{};
    for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j)
        for (std::size_t b = 0; b < 4; ++b)
            ratio[j][b] = motif.background[b] > 0 ? motif.pwm[j][b] / motif.background[b] : 0.0;
    MotifRatios ratios;
    for (std::uint32_t c = 0; c < 256; ++c) {
        double h = 1, t = 1;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::uint32_t b = (c >> (2 * (3 - j))) & 3u;
            h *= ratio[j][b];
            t *= ratio[j + 4][b];
        }
        ratios.head[c] = h;
        ratios.tail[c] = t;
    }
    for (std::size_t k = 0; k < ratios.spacedHead.size(); ++k)
        for (std::size_t c = 0; c < 256; ++c)
            ratios.spacedHead[k][c] = motif.spacer[static_cast<std::size_t>(maxSpacer) - k] * ratios.head[c];
    return ratios;
}

bool readMotifQuads(std::string_view text, std::int64_t p, MotifQuads& quads) {
    if (p - motifRegion < 0 || p > static_cast<std::int64_t>(text.size())) return false;
    const char* d = text.data() + (p - motifRegion);
    unsigned char other = 0;  // set where a symbol is not a base
    for (std::int32_t k = 0; k < motifRegion; ++k)
        other |= static_cast<unsigned char>(static_cast<unsigned char>(d[k]) - '0') & 0xFCu;
    // A coded base's digit is its low two bits ('0' is a multiple of 4): one
    // load and a multiply gather a 4-mer's, byte k's bits landing at bit
    // 30 - 2k and every cross term below bit 22 or beyond the word.
    for (std::size_t k = 0; k < quads.size(); ++k) {
        std::uint32_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, d + k, sizeof word);
        } else {
            for (std::size_t b = 0; b < 4; ++b) word |= std::uint32_t{static_cast<unsigned char>(d[k + b])} << (8 * b);
        }
        quads[k] = static_cast<std::uint8_t>(((word & 0x03030303u) * 0x40100401u) >> 24);
    }
    return other == 0;
}

double motifLogRatio(const UpstreamMotif& motif, const MotifRatios& ratios, const MotifQuads& quads) {
    if (!motif.fitted) return 0;
    // Spacer s puts the motif's first half at region index maxSpacer - s and
    // its second half four bases on; four partial sums keep the additions
    // independent.
    double sums[4] = {0, 0, 0, 0};
    std::size_t k = 0;
    for (; k + 3 + motifLength <= static_cast<std::size_t>(motifRegion); k += 4)
        for (std::size_t m = 0; m < 4; ++m)
            sums[m] += ratios.spacedHead[k + m][quads[k + m]] * ratios.tail[quads[k + m + 4]];
    for (; k + motifLength <= static_cast<std::size_t>(motifRegion); ++k)
        sums[0] += ratios.spacedHead[k][quads[k]] * ratios.tail[quads[k + 4]];
    const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return std::log(motif.noMotif + (1 - motif.noMotif) * sum);
}

double motifLogRatio(const UpstreamMotif& motif, const MotifRatios& ratios, std::string_view text, std::int64_t p) {
    MotifQuads quads;
    return readMotifQuads(text, p, quads) ? motifLogRatio(motif, ratios, quads) : 0.0;
}

}  // namespace velmora
