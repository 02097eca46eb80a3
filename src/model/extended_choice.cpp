#include "model/extended_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// A gene's candidates in the pool, never beyond it.
std::size_t rangeCount(const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                       std::size_t g) {
    if (g >= ranges.size() || ranges[g].first > pool.size()) return 0;
    return std::min(ranges[g].count, pool.size() - ranges[g].first);
}

std::string_view textOf(const BaseComposition& composition, const GeneRecord& gene) {
    return recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
}

// O, ρ, S and R: the current starts of the genes with capped candidates
// against those candidates; classes holds each capped candidate's R class.
void learnSiteTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                    const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                    std::size_t cap, SiteTerms& terms) {
    std::vector<SiteReading>& starts = state.startReadings;
    starts.clear();
    for (std::size_t g = 0; g < genes.size(); ++g)
        if (std::min(rangeCount(pool, ranges, g), cap) > 0 && genes[g].left >= 0)
            starts.push_back(readSite(textOf(composition, genes[g]), genes[g].left,
                                      neighbourRightOf(genes, state.neighbours, g)));

    SiteTally startTally, candidateTally;
    for (const SiteReading& site : starts) startTally.add(site);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = std::min(rangeCount(pool, ranges, g), cap);
        for (std::size_t c = 0; c < count; ++c) candidateTally.add(state.candidateReadings[ranges[g].first + c]);
    }
    learnSiteTables(startTally, candidateTally, terms);

    // R needs every window's best 4-mer under the ρ just learned.
    std::array<std::int64_t, rbsClasses> startClasses{}, candidateClasses{};
    for (const SiteReading& site : starts)
        if (const std::int32_t k = rbsClass(terms, site); k >= 0) ++startClasses[static_cast<std::size_t>(k)];
    std::vector<std::int8_t>& classes = state.candidateClasses;
    classes.assign(pool.size(), -1);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = std::min(rangeCount(pool, ranges, g), cap);
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t k = ranges[g].first + c;
            classes[k] = static_cast<std::int8_t>(rbsClass(terms, state.candidateReadings[k]));
            if (classes[k] >= 0) ++candidateClasses[static_cast<std::size_t>(classes[k])];
        }
    }
    learnRbsClasses(startClasses, candidateClasses, terms);
}

// ln of the smallest positive double: every positive P_up + P_down has a log at
// least this large, so T keeps its order when the sum underflows to 0.
const double logSmallestPositive = std::log(std::numeric_limits<double>::denorm_min());

}  // namespace

ExtendedState prepareExtendedChoice(const BaseComposition& composition, const std::vector<GeneRecord>& genes) {
    ExtendedState state;
    state.background = buildExtendedBackground(composition);
    state.neighbours = findNeighbours(genes);
    return state;
}

void readCandidateSites(ExtendedState& state, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                        const std::vector<CandidateRange>& ranges) {
    state.candidateReadings.assign(pool.size(), SiteReading{});
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = rangeCount(pool, ranges, g);
        if (count == 0) continue;
        const std::string_view text = textOf(composition, genes[g]);
        const std::int64_t neighbourRight = neighbourRightOf(genes, state.neighbours, g);
        for (std::size_t k = ranges[g].first; k < ranges[g].first + count; ++k)
            state.candidateReadings[k] = readSite(text, pool[k], neighbourRight);
    }
}

void learnExtendedTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                        std::size_t cap, ExtendedTerms& terms) {
    if (state.candidateReadings.size() != pool.size()) readCandidateSites(state, composition, genes, pool, ranges);
    updateCodingCounts(state.coding, state.background, composition, genes);
    learnCodingTable(state.coding.cells, state.background, terms.coding);
    learnSiteTerms(state, composition, genes, pool, ranges, cap, terms.sites);

    terms.candidates.assign(pool.size(), CandidateTerms{});
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = std::min(rangeCount(pool, ranges, g), cap);
        if (count == 0) continue;
        const GeneRecord& gene = genes[g];
        const std::size_t first = ranges[g].first;
        codingEvidence(terms.coding,
                       recordCodes(state.background, composition, static_cast<std::size_t>(gene.record), gene.forward),
                       std::span<const std::int32_t>(pool).subspan(first, count), state.codingScratch);
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t k = first + c;
            const SiteReading& site = state.candidateReadings[k];
            const std::int8_t rbs = state.candidateClasses[k];
            CandidateTerms& candidate = terms.candidates[k];
            candidate.coding = state.codingScratch[c];
            candidate.overlap = terms.sites.overlap[static_cast<std::size_t>(site.overlap)];
            candidate.rbs = rbs >= 0 ? terms.sites.rbs[static_cast<std::size_t>(rbs)] : 0.0;
            candidate.startCodon =
                site.codon >= 0 ? terms.sites.startCodon[static_cast<std::size_t>(site.codon)] : 0.0;
        }
    }
}

double tisLogOdds(const PosteriorTriple& triple) {
    if (std::isnan(triple.truePosterior)) return std::numeric_limits<double>::quiet_NaN();
    if (!(triple.truePosterior > 0)) return -std::numeric_limits<double>::infinity();
    const double rest = triple.upstreamPosterior + triple.downstreamPosterior;
    if (std::isnan(rest)) return std::numeric_limits<double>::quiet_NaN();
    return std::log(triple.truePosterior) - (rest > 0 ? std::log(rest) : logSmallestPositive);
}

double extendedValue(const CandidateTerms& terms, double tisLogOdds) {
    return tisLogOdds + codingWeight * terms.coding + overlapWeight * terms.overlap + rbsWeight * terms.rbs +
           startCodonWeight * terms.startCodon;
}

int chooseExtendedStart(const ExtendedTerms& terms, const CandidateRange& range,
                        std::span<const PosteriorTriple> triples) {
    const std::size_t available = range.first < terms.candidates.size() ? terms.candidates.size() - range.first : 0;
    const std::size_t count = std::min(triples.size(), available);
    int best = -1;
    double bestValue = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double value = extendedValue(terms.candidates[range.first + j], tisLogOdds(triples[j]));
        if (std::isnan(value)) continue;
        // The first candidate that can compete is taken even at -inf, as the
        // plain choice takes one even with a true posterior of 0; after that
        // only a strictly higher V moves the start downstream.
        if (best < 0 || value > bestValue) {
            best = static_cast<int>(j);
            bestValue = value;
        }
    }
    return best;
}

}  // namespace velmora
