#include "model/site_counts.h"

#include <algorithm>

namespace velmora {

SiteCounts emptySiteCounts(const SiteWindow& window) {
    SiteCounts counts;
    counts.rows = 1 << (2 * (window.order + 1));
    counts.columns = window.columns();
    for (auto& table : counts.cells)
        table.assign(static_cast<std::size_t>(counts.rows) * static_cast<std::size_t>(counts.columns), 0);
    return counts;
}

void countGeneSites(SiteCounts& counts, std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                    const SiteWindow& window, std::int32_t maxOrder, int sign, std::vector<TrainingSite>& sites) {
    const std::int32_t columns = window.columns();
    const std::int32_t span = window.span();
    const std::int32_t order = window.order;
    const std::uint32_t mask = static_cast<std::uint32_t>(counts.rows) - 1;
    const std::uint32_t step = static_cast<std::uint32_t>(sign);  // +1 or -1 modulo 2^32
    trainingSites(strand, gene, codons, window, maxOrder, sites);
    for (const TrainingSite& site : sites) {
        const char* digits = strand.data() + site.windowStart;
        if (!isCleanWindow(strand, site.windowStart, span)) continue;
        std::uint32_t* cells = counts.cells[static_cast<std::size_t>(site.siteClass)].data();
        std::uint32_t code = 0;
        for (std::int32_t m = 0; m < order; ++m) code = code * 4 + static_cast<std::uint32_t>(digits[m] - '0');
        for (std::int32_t j = 0; j < columns; ++j) {
            code = (code * 4 + static_cast<std::uint32_t>(digits[j + order] - '0')) & mask;
            cells[static_cast<std::size_t>(code) * columns + j] += step;
        }
        if (site.siteClass == SiteClass::UpstreamFalse) {
            for (std::int32_t j = 0; j < columns; ++j) counts.upstreamBases[digits[j] - '0'] += sign;
            counts.upstreamPositions += sign * columns;
        }
    }
}

void addSiteCounts(SiteCounts& counts, SiteCounts& delta) {
    for (std::size_t k = 0; k < counts.cells.size(); ++k) {
        std::vector<std::uint32_t>& to = counts.cells[k];
        std::vector<std::uint32_t>& from = delta.cells[k];
        for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
        std::fill(from.begin(), from.end(), 0U);
    }
    for (std::size_t b = 0; b < counts.upstreamBases.size(); ++b) counts.upstreamBases[b] += delta.upstreamBases[b];
    delta.upstreamBases = {};
    counts.upstreamPositions += delta.upstreamPositions;
    delta.upstreamPositions = 0;
}

StageResult modelsFromCounts(ModelParameters& parameters, const SiteCounts& counts) {
    SiteModel* models[3] = {&parameters.upstreamFalseModel, &parameters.trueModel, &parameters.downstreamFalseModel};
    for (std::size_t k = 0; k < 3; ++k) {
        SiteModel& model = *models[k];
        model.rows = counts.rows;
        model.columns = counts.columns;
        model.values.resize(counts.cells[k].size());
        // The pseudocount 1 plus whole counts: exact in doubles.
        for (std::size_t i = 0; i < model.values.size(); ++i) model.values[i] = 1.0 + counts.cells[k][i];
    }
    for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel})
        normalizeColumns(*model);
    for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel})
        toLogarithms(*model);

    if (counts.upstreamPositions == 0)
        return fail("no upstream-false training window was found (no gene is longer than 300 bases with room "
                    "for its windows)");
    const double n = static_cast<double>(counts.upstreamPositions);
    return estimateCandidatePriors(parameters, static_cast<double>(counts.upstreamBases[0]) / n,
                                   static_cast<double>(counts.upstreamBases[1]) / n,
                                   static_cast<double>(counts.upstreamBases[2]) / n,
                                   static_cast<double>(counts.upstreamBases[3]) / n);
}

}  // namespace velmora
