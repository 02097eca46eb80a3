/*
 * Derives the data behind a report's figures and gene lists from a correction result or a site
 * model. Two functions bin scored genes into histograms, one turns a model into sequence logo
 * columns, and two pick the top genes of a ranking. The rankings return indices into the result's
 * genes, so they hold only while that list keeps its order.
 */
#include "report/report_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "report/run_summary.h"

namespace velmora {

std::array<std::int64_t, posteriorBins> posteriorHistogram(const CorrectionResult& result) {
    std::array<std::int64_t, posteriorBins> bins{};
    for (const GeneResult& gene : result.genes) {
        if (!gene.scored) continue;
        const double p = gene.corrected.truePosterior;
        // p * 20 rather than p / 0.05: 0.15 / 0.05 falls just below 3.
        const double scaled = p * static_cast<double>(posteriorBins);
        // Bin 0 also takes zero, negative and NaN values, since NaN fails both tests and must not
        // be cast to an integer. With 20 bins, 0.97 scales to 19.4 and lands in bin 19, as does
        // exactly 1.
        std::size_t bin = 0;
        if (scaled >= static_cast<double>(posteriorBins)) bin = posteriorBins - 1;
        else if (scaled > 0) bin = static_cast<std::size_t>(scaled);
        ++bins[bin];
    }
    return bins;
}

ShiftHistogram shiftHistogram(const CorrectionResult& result) {
    ShiftHistogram histogram;
    for (const GeneResult& gene : result.genes) {
        if (!gene.scored || startCoordinate(gene.initial) == startCoordinate(gene.corrected)) continue;
        const std::int32_t shift = shiftCodons(gene.initial, gene.corrected);
        // Both range tests come first so that the index cannot be negative; a shift of
        // -maxShownShift lands at index 0.
        if (shift < -maxShownShift) ++histogram.belowRange;
        else if (shift > maxShownShift) ++histogram.aboveRange;
        else ++histogram.counts[static_cast<std::size_t>(shift + maxShownShift)];
    }
    return histogram;
}

std::vector<LogoColumn> siteLogo(const SiteModel& model) {
    std::vector<LogoColumn> logo;
    // Fewer than four rows would make perBase zero and the division by it below invalid; a model
    // with too few values also gives an empty logo.
    if (model.rows < 4 || model.columns <= 0 ||
        model.values.size() < static_cast<std::size_t>(model.rows) * static_cast<std::size_t>(model.columns))
        return logo;
    // Rows are (k+1)-mer codes, first base most significant: rows / 4 codes share each first base.
    const std::int32_t perBase = model.rows / 4;
    logo.resize(static_cast<std::size_t>(model.columns));
    for (std::int32_t c = 0; c < model.columns; ++c) {
        LogoColumn& column = logo[static_cast<std::size_t>(c)];
        double total = 0;
        for (std::int32_t r = 0; r < model.rows; ++r) {
            const double p = std::exp(model.values[static_cast<std::size_t>(r) * model.columns + c]);
            // With 16 rows, perBase is 4 and rows 4 to 7 add to the second base. An infinite or
            // NaN term is left out, as it would spoil the whole column.
            if (std::isfinite(p)) column.probabilities[static_cast<std::size_t>(r / perBase)] += p;
        }
        for (const double p : column.probabilities) total += p;
        // A column without any probability mass is shown as uniform, and its bits keep their
        // initial value.
        if (!(total > 0)) {
            column.probabilities.fill(0.25);
            continue;
        }
        double entropy = 0;
        for (double& p : column.probabilities) {
            p /= total;
            // A zero probability adds nothing to the entropy; computing it would give 0 times
            // minus infinity, which is NaN.
            if (p > 0) entropy -= p * std::log2(p);
        }
        // Four bases carry at most 2 bits: two bases at 0.5 each have entropy 1 and leave 1 bit.
        // The max absorbs rounding just below zero.
        column.bits = std::max(0.0, 2 - entropy);
    }
    return logo;
}

std::vector<std::size_t> leastCertainGenes(const CorrectionResult& result, std::size_t count) {
    std::vector<std::size_t> scored;
    for (std::size_t i = 0; i < result.genes.size(); ++i)
        if (result.genes[i].scored) scored.push_back(i);
    // Mapping NaN to -1 also keeps the comparison a valid ordering, which partial_sort requires.
    const auto key = [&](std::size_t i) {
        const double p = result.genes[i].corrected.truePosterior;
        return std::isnan(p) ? -1.0 : p;  // a posterior that is not a number is the least certain
    };
    // Ties go to the lower index, because partial_sort is not stable and equal keys could
    // otherwise come out in any order.
    const auto less = [&](std::size_t a, std::size_t b) { return key(a) != key(b) ? key(a) < key(b) : a < b; };
    const std::size_t n = std::min(count, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(n), scored.end(), less);
    scored.resize(n);
    return scored;
}

std::vector<std::size_t> largestMoves(const CorrectionResult& result, std::size_t count) {
    std::vector<std::size_t> moved;
    for (std::size_t i = 0; i < result.genes.size(); ++i) {
        const GeneResult& gene = result.genes[i];
        if (gene.scored && startCoordinate(gene.initial) != startCoordinate(gene.corrected)) moved.push_back(i);
    }
    const auto size = [&](std::size_t i) {
        // The absolute distance in bases ranks moves in both directions together.
        return std::llabs(shiftBases(result.genes[i].initial, result.genes[i].corrected));
    };
    const auto larger = [&](std::size_t a, std::size_t b) { return size(a) != size(b) ? size(a) > size(b) : a < b; };
    const std::size_t n = std::min(count, moved.size());
    std::partial_sort(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(n), moved.end(), larger);
    moved.resize(n);
    return moved;
}

}  // namespace velmora
