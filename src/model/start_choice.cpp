/*
 * Picks each gene's start for one pass from its slice of the shared candidate pool and writes the
 * new left and posteriors into the gene. Both choosePassStart overloads save the old ends, fall
 * back to the first start, and then let the plain or the extended choice replace it. One computes
 * scores from the strand, the other takes them ready made. Candidate indices are relative to the
 * gene's firstCandidate, and the scratch vectors only grow, so their size can exceed the current
 * count.
 */
#include "model/start_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace velmora {

namespace {

// Moves gene to candidate chosen (when any) with its posteriors.
void takeCandidate(GeneRecord& gene, const std::int32_t* positions, int chosen, const PosteriorTriple& triple) {
    // With no choice the gene keeps the left its caller set and its earlier posteriors.
    if (chosen < 0) return;
    gene.truePosterior = triple.truePosterior;
    gene.upstreamPosterior = triple.upstreamPosterior;
    gene.downstreamPosterior = triple.downstreamPosterior;
    gene.left = positions[chosen];
}

// The extended choice of gene g among count candidates from their scores.
void chooseExtended(GeneRecord& gene, const PassGene& passGene, std::size_t g, const std::vector<std::int32_t>& pool,
                    std::size_t count, ExtendedState& state, const ExtendedTerms& terms, const CandidateRange& range,
                    const ClassScores* scores, std::vector<PosteriorTriple>& triples, std::vector<double>& values) {
    const std::int32_t* positions = pool.data() + passGene.firstCandidate;
    // Growing only, never shrinking, lets one buffer serve genes of differing counts; the spans
    // below cut it to this gene's count.
    triples.resize(std::max(triples.size(), count));
    const int chosen = chooseExtendedStart(state, terms, g, range, std::span<const std::int32_t>(positions, count),
                                           std::span<const ClassScores>(scores, count),
                                           std::span<PosteriorTriple>(triples.data(), count), values);
    // The posteriors come from the entry at the chosen index, so triples must be read after
    // chooseExtendedStart has run.
    if (chosen >= 0) takeCandidate(gene, positions, chosen, triples[static_cast<std::size_t>(chosen)]);
}

}  // namespace

int choosePlainCandidate(const PosteriorTriple* triples, std::size_t count) {
    int chosen = -1;
    // Starting below zero lets a posterior of exactly 0 still win. The strict comparison keeps the
    // earliest of equal candidates, and a count of 0 returns -1.
    double best = -1.0;
    for (std::size_t c = 0; c < count; ++c) {
        if (triples[c].truePosterior > best) {
            chosen = static_cast<int>(c);
            best = triples[c].truePosterior;
        }
    }
    return chosen;
}

// Finds the candidate with the highest true posterior from raw scores, in two passes: the first
// finds the largest lead, the second weighs those the bound cannot exclude. triple is written only
// when a candidate is taken, so it stays untouched when the result is -1.
int choosePlainCandidate(const ClassScores* scores, std::size_t count, PosteriorTriple& triple) {
    // A candidate whose true score leads the larger false one by m has a true
    // posterior below 1 / (1 + e^-m). Against the posterior p of the candidate
    // that leads by most, one with m below logit(p) less a margin cannot win,
    // and its exponentials are not taken. The margin, 1e-6 in m while
    // 1 - p >= 1e-6, moves the bound by far more than the rounding of either
    // posterior or of m, so every candidate that could win (or tie) is weighed.
    auto lead = [](const ClassScores& s) { return s.truth - std::max(s.upstream, s.downstream); };
    // The leader need not win, since a posterior also depends on the smaller false score. It only
    // supplies a posterior that the others must reach.
    std::size_t leader = 0;
    for (std::size_t c = 1; c < count; ++c)
        if (lead(scores[c]) > lead(scores[leader])) leader = c;
    double threshold = -std::numeric_limits<double>::infinity();
    PosteriorTriple leading;
    if (count > 0) {
        leading = posteriorsOf(scores[leader]);
        const double p = leading.truePosterior;
        // For p = 0.9 the threshold is just under ln 9 = 2.197. A candidate with m = 2 stays below
        // 1 / (1 + e^-2) = 0.881 and is skipped. When p is 0 or too close to 1, the threshold
        // stays at minus infinity and all candidates are weighed.
        if (p > 0 && 1 - p >= 1e-6) threshold = std::log(p / (1 - p)) - 1e-6;
    }
    int chosen = -1;
    double best = -1.0;
    for (std::size_t c = 0; c < count; ++c) {
        if (lead(scores[c]) < threshold) continue;
        // The leader's posteriors are already known, so its exponentials are not taken twice.
        const PosteriorTriple candidate = c == leader ? leading : posteriorsOf(scores[c]);
        if (candidate.truePosterior > best) {
            chosen = static_cast<int>(c);
            best = candidate.truePosterior;
            triple = candidate;
        }
    }
    return chosen;
}

void choosePassStart(GeneRecord& gene, const PassGene& passGene, std::size_t g, const BaseComposition& composition,
                     const ScoringModels& models, const std::vector<std::int32_t>& pool, std::size_t cap,
                     ExtendedState* state, const ExtendedTerms* terms, const CandidateRange* range,
                     std::vector<ClassScores>& scores, std::vector<PosteriorTriple>& triples,
                     std::vector<double>& values) {
    // The extended choice needs all three pointers; if one is null, the plain choice is made.
    const bool extended = state != nullptr && terms != nullptr && range != nullptr;
    // The old ends must be saved before left is overwritten. A gene that is not scored leaves with
    // firstStart as its left and its posteriors unchanged.
    gene.previousLeft = gene.left;
    gene.previousRight = gene.right;
    gene.left = passGene.firstStart;
    if (!passGene.scored) return;
    const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
    const std::size_t count = passCandidateCount(passGene, cap, extended);
    const std::int32_t* positions = pool.data() + passGene.firstCandidate;
    if (extended) {
        scores.resize(std::max(scores.size(), count));
        // Candidate c has its position at positions[c] and its scores at scores[c]; the extended
        // choice relies on this shared index.
        classScoresOfMany(models, strand, positions, count, scores.data());
        chooseExtended(gene, passGene, g, pool, count, *state, *terms, *range, scores.data(), triples, values);
        return;
    }
    triples.resize(std::max(triples.size(), count));
    classPosteriorsOfMany(models, strand, positions, count, triples.data());
    const int chosen = choosePlainCandidate(triples.data(), count);
    if (chosen >= 0) takeCandidate(gene, positions, chosen, triples[static_cast<std::size_t>(chosen)]);
}

// Here scores must begin at this gene's first candidate and hold at least count entries, in pool
// order.
void choosePassStart(GeneRecord& gene, const PassGene& passGene, std::size_t g, const std::vector<std::int32_t>& pool,
                     std::size_t cap, ExtendedState* state, const ExtendedTerms* terms, const CandidateRange* range,
                     const ClassScores* scores, std::vector<PosteriorTriple>& triples, std::vector<double>& values) {
    const bool extended = state != nullptr && terms != nullptr && range != nullptr;
    gene.previousLeft = gene.left;
    gene.previousRight = gene.right;
    gene.left = passGene.firstStart;
    if (!passGene.scored) return;
    const std::size_t count = passCandidateCount(passGene, cap, extended);
    if (!extended) {
        PosteriorTriple triple;
        // takeCandidate receives triple by reference, so it reads the values choosePlainCandidate
        // writes while the arguments are evaluated. Passed by value, the copy could be made before
        // they are filled in.
        takeCandidate(gene, pool.data() + passGene.firstCandidate, choosePlainCandidate(scores, count, triple),
                      triple);
        return;
    }
    chooseExtended(gene, passGene, g, pool, count, *state, *terms, *range, scores, triples, values);
}

}  // namespace velmora
