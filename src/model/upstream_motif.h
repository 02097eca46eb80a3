#pragma once
// The upstream motif term M of the extended choice: a motif of motifLength
// bases at a spacer of 0..maxSpacer bases before the start codon, or no motif
// at all, fitted by EM to the motifRegion bases before every current start
// against the base composition of those regions. It finds what precedes the
// genome's starts without being told: a Shine-Dalgarno motif a few bases
// before the codon, or the A/T box of leaderless genes further up.
//
// Everything is in the strand frame of the gene's own strand text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/cpu_features.h"

namespace velmora {

inline constexpr std::int32_t motifLength = 8;
inline constexpr std::int32_t maxSpacer = 30;
inline constexpr std::int32_t spacerCount = maxSpacer + 1;
// The region of a start p: [p - motifRegion, p). A motif at spacer s covers
// region bases [maxSpacer - s, maxSpacer - s + motifLength).
inline constexpr std::int32_t motifRegion = motifLength + maxSpacer;
// EM stops when the mean log-likelihood per region gains less than this.
inline constexpr double motifGainPerRegion = 0.001;
inline constexpr int coldMotifIterations = 100;
inline constexpr int warmMotifIterations = 30;

struct UpstreamMotif {
    std::array<std::array<double, 4>, motifLength> pwm{};  // θ_j(b): base b at motif position j
    std::array<double, spacerCount> spacer{};              // ψ(s): bases between the motif's end and the codon
    double noMotif = 1;                                    // π0: share of regions without the motif
    std::array<double, 4> background{};                   // q(b): base composition of the start regions
    bool fitted = false;                                   // seeded and fitted at least once
};

// The motifRegion base digits before p, into region; false when the region
// begins before text or holds a non-base symbol (region is then not to be used).
bool readMotifRegion(std::string_view text, std::int64_t p, std::uint8_t* region);

// The 8-mer (code of motifLength bases, first most significant) whose share
// among the 8-mers of the start regions most exceeds its share among those of
// the candidate regions, weighed by its count in the start regions: regions
// hold motifRegion digits each, one after another. threads: workers of the
// counting (0: every core).
std::uint32_t mostEnrichedMotif(std::span<const std::uint8_t> startRegions,
                                std::span<const std::uint8_t> candidateRegions, std::int32_t threads = 1);

// A motif model seeded from the 8-mer code: its bases likely at their
// positions, every spacer equally likely, half the regions without it.
UpstreamMotif seededMotif(std::uint32_t code);

// Fits motif to the start regions by EM, from its current values, for at
// most maxIterations or until the gain falls below motifGainPerRegion; the
// background becomes the regions' base composition. Returns the iterations run.
// threads: workers of each E step (0: every core); the fit is the same for
// every count and either instruction set.
int fitUpstreamMotif(UpstreamMotif& motif, std::span<const std::uint8_t> startRegions, int maxIterations,
                     std::int32_t threads = 1, InstructionSet set = widestInstructionSet());

// Π_j θ_j(b_j) / q(b_j), the likelihood ratio of the motif at an 8-mer,
// as the product of its halves' ratios: head by the code of its first four
// bases, tail by that of its last four. Two small tables stay in the cache
// where one of 4^8 entries would not.
// spacerWeight[k] is ψ(maxSpacer - k), the spacer of the motif at region
// index k: M's term there is spacerWeight[k] times head times tail, in that
// order. (A table of the first two factors for every index would not fit
// the first-level cache beside the others.)
struct MotifRatios {
    std::array<double, 256> head{};
    std::array<double, 256> tail{};
    std::array<double, spacerCount> spacerWeight{};
};
MotifRatios motifRatios(const UpstreamMotif& motif);

// The codes of the 4-mers beginning at each index of a start's region, what
// M reads of it; read once a stage for every candidate.
using MotifQuads = std::array<std::uint8_t, motifRegion - 3>;

// The quads of the region before p; false when readMotifRegion would be.
bool readMotifQuads(std::string_view text, std::int64_t p, MotifQuads& quads);

// M of a start whose region has quads: ln[π0 + (1 - π0) Σ_s ψ(s) ratio(8-mer
// at spacer s)]; 0 when the motif was never fitted. ratios: motifRatios(motif).
double motifLogRatio(const UpstreamMotif& motif, const MotifRatios& ratios, const MotifQuads& quads);

// An upper bound on motifLogRatio(motif, ratios, quads) over every quads
// (0 when the motif was never fitted): the same sum with every factor at its
// largest, which no rounding of the sum can pass; +inf where a factor is
// negative or π0 lies outside [0, 1], where no such bound holds.
double motifLogRatioBound(const UpstreamMotif& motif, const MotifRatios& ratios);

// M of the start at p; 0 when its region is not whole.
double motifLogRatio(const UpstreamMotif& motif, const MotifRatios& ratios, std::string_view text, std::int64_t p);

}  // namespace velmora
