#pragma once
// What the run report draws, computed from the result: the histograms of the
// chosen starts' posteriors and of the start shifts, the sequence logo of a
// site model, and the genes its tables list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmora/correction.h"

namespace velmora {

// Bins of width 0.05 over [0, 1]; bin i holds [0.05 i, 0.05 (i + 1)), the last one 1 too.
inline constexpr std::size_t posteriorBins = 20;
// Scored genes by the true posterior of their chosen start; a posterior below 0
// or not a number counts in the first bin, one above 1 in the last.
std::array<std::int64_t, posteriorBins> posteriorHistogram(const CorrectionResult& result);

// Shifts in codons, upstream positive: one bin per shift -maxShownShift..maxShownShift,
// and end bins for the shifts beyond.
inline constexpr std::int32_t maxShownShift = 50;
struct ShiftHistogram {
    std::int64_t belowRange = 0;  // shifts < -maxShownShift
    std::array<std::int64_t, 2 * maxShownShift + 1> counts{};  // counts[s + maxShownShift]: shift s
    std::int64_t aboveRange = 0;  // shifts > maxShownShift
};
// Over the scored genes whose start moved; kept and unscored genes are left out.
ShiftHistogram shiftHistogram(const CorrectionResult& result);

// One window position of a site model, reduced to order 0.
struct LogoColumn {
    std::array<double, 4> probabilities{};  // of A, C, G, T at the position
    double bits = 0;                        // information content: 2 - entropy, in bits
};
// Per window position the marginal of the (k+1)-mer's first base, which lies at
// that position. An empty model gives no column; a column whose cells hold no
// probability mass gives a uniform column.
std::vector<LogoColumn> siteLogo(const SiteModel& model);

// Indices into result.genes of the count scored genes with the lowest true
// posterior at their chosen start, lowest first (ties by input order).
std::vector<std::size_t> leastCertainGenes(const CorrectionResult& result, std::size_t count);
// Indices of the count moved genes with the largest |shift|, largest first (ties by input order).
std::vector<std::size_t> largestMoves(const CorrectionResult& result, std::size_t count);

}  // namespace velmora
