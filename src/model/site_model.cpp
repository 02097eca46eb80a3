/*
 * Turns the training sites of a gene set into the three class models, derives the class weights,
 * and scores windows under a model. Tables are flat, with cell (r, c) at r * columns + c.
 * normalizeColumns has to run before toLogarithms, because logContextMass and windowLogScore read
 * the cells as logs of column shares.
 */
#include "model/site_model.h"

#include "model/site_counts.h"
#include "model/training_failures.h"

#include <cmath>

namespace velmora {

namespace {

SiteModel freshModel(std::int32_t rows, std::int32_t columns) {
    SiteModel model;
    model.rows = rows;
    model.columns = columns;
    // Widening before the multiplication keeps the product out of 32-bit arithmetic. Starting at 1
    // leaves no cell at zero and gives normalizeColumns a positive total.
    model.values.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 1.0);
    return model;
}

}  // namespace

void resetModels(ModelParameters& parameters, const SiteWindow& window) {
    // A row is a (k+1)-mer code at two bits a base, so order 2 needs 1 << 6 = 64 rows.
    const std::int32_t rows = 1 << (2 * (window.order + 1));
    parameters.upstreamFalseModel = freshModel(rows, window.columns());
    parameters.trueModel = freshModel(rows, window.columns());
    parameters.downstreamFalseModel = freshModel(rows, window.columns());
}

StageResult estimateModels(ModelParameters& parameters, const BaseComposition& composition,
                           const std::vector<GeneRecord>& genes, const CodonTable& codons, const SiteWindow& window,
                           std::int32_t maxOrder) {
    SiteCounts counts = emptySiteCounts(window);
    std::vector<TrainingSite> sites;
    for (const GeneRecord& gene : genes)
        countGeneSites(counts, recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward), gene,
                       codons, window, maxOrder, +1, sites);
    return modelsFromCounts(parameters, counts);
}

// Treats the candidates as a run of start codons ended by a stop codon, so a count of i has
// probability q * s^i. pC goes unused because none of the six codons holds a C.
StageResult estimateCandidatePriors(ModelParameters& parameters, double pA, double pC, double pG, double pT) {
    (void)pC;
    const double pStart = pA * pT * pG + pG * pT * pG + pT * pT * pG;
    const double pStop = pT * pA * pA + pT * pA * pG + pT * pG * pA;
    // Negated so that a NaN share fails here too.
    if (!(pStop > 0))
        return fail(noUpstreamAorTMessage);
    const double s = pStart / (pStart + pStop);
    const double q = pStop / (pStart + pStop);
    // Entries needed before the running sum passes 0.9999: refuse a geometric law
    // so flat that it would take more than the bound.
    if (s > 0 && std::log(1e-4) / std::log(s) > maxDistributionEntries)
        return fail("the sequence upstream of the genes is so poor in stop codons that the candidate count "
                    "distribution would exceed " + std::to_string(maxDistributionEntries) + " entries");

    std::vector<double>& distribution = parameters.candidateCountDistribution;
    distribution.clear();
    std::int32_t i = 0;
    double sum = 0;
    double expected = 0;
    // With all shares 0.25, s = q = 0.5 and the sum after n entries is 1 - 0.5^n. It first passes
    // 0.9999 at n = 14, leaving i at 13.
    for (;;) {
        const double p = q * std::pow(s, i);
        distribution.push_back(p);
        sum += p;
        if (sum > 0.9999) break;
        expected += i * p;
        ++i;
        // Needed besides the check above: if s rounds to 1, log(s) is 0 and that quotient is
        // negative infinity.
        if (i > maxDistributionEntries)
            return fail("the candidate count distribution exceeds " + std::to_string(maxDistributionEntries) +
                        " entries");
    }
    // The three weights add up to maxCandidates; in the example, 1 + 0.998 + 12.002 = 14.
    parameters.maxCandidates = i + 1;
    parameters.trueWeight = 1;
    parameters.upstreamWeight = expected;
    parameters.downstreamWeight = i - expected;
    return std::nullopt;
}

void normalizeColumns(SiteModel& model) {
    for (std::int32_t c = 0; c < model.columns; ++c) {
        double total = 0;
        for (std::int32_t r = 0; r < model.rows; ++r) total += model.values[static_cast<std::size_t>(r) * model.columns + c];
        for (std::int32_t r = 0; r < model.rows; ++r) model.values[static_cast<std::size_t>(r) * model.columns + c] /= total;
    }
}

void toLogarithms(SiteModel& model) {
    // A zero cell becomes about -18.4 instead of minus infinity, which keeps sums of cells finite.
    for (double& v : model.values) v = v == 0.0 ? std::log(1e-8) : std::log(v);
}

// The four cells sharing a context are consecutive rows, so contextCode must be a multiple of 4.
double logContextMass(const SiteModel& model, std::int32_t contextCode, std::int32_t column) {
    double mass = 0;
    for (std::int32_t n = 0; n < 4; ++n)
        mass += std::exp(model.values[static_cast<std::size_t>(contextCode + n) * model.columns + column]);
    return std::log(mass);
}

double windowLogScore(const SiteModel& model, std::string_view strand, std::int64_t ws, std::int32_t order) {
    const std::int32_t columns = model.columns;
    auto digit = [&](std::int64_t i) { return static_cast<std::int32_t>(strand[i] - '0'); };
    auto contextCode = [&](std::int32_t i) {
        std::int32_t g = 0;
        // The first base takes the highest bits and the lowest two stay free for the base read
        // next. At order 2, context digits 1, 3 give 16 + 12 = 28, and a following 2 reads row 30.
        for (std::int32_t m = 0; m < order; ++m) g += digit(ws + i + m) << (2 * (order - m));
        return g;
    };
    // Cancels the mass subtracted at i = 0, so column 0 contributes the joint probability of its
    // k+1 bases and later columns conditional ones.
    double score = logContextMass(model, contextCode(0), 0);
    for (std::int32_t i = 0; i < columns; ++i) {
        const std::int32_t g = contextCode(i);
        const double cell = model.values[static_cast<std::size_t>(g + digit(ws + i + order)) * columns + i];
        score += cell - logContextMass(model, g, i);
    }
    return score;
}

}  // namespace velmora
