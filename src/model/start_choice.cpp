#include "model/start_choice.h"

#include <algorithm>
#include <span>

namespace velmora {

void choosePassStart(GeneRecord& gene, const PassGene& passGene, std::size_t g, const BaseComposition& composition,
                     const ScoringModels& models, const std::vector<std::int32_t>& pool, std::size_t cap,
                     ExtendedState* state, const ExtendedTerms* terms, const CandidateRange* range,
                     std::vector<PosteriorTriple>& triples, std::vector<double>& values) {
    const bool extended = state != nullptr && terms != nullptr && range != nullptr;
    gene.previousLeft = gene.left;
    gene.previousRight = gene.right;
    gene.left = passGene.firstStart;
    if (!passGene.scored) return;
    const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
    // The extended choice weighs every candidate; the cap limits what trains its tables.
    const std::size_t count = extended ? passGene.candidateCount : std::min(passGene.candidateCount, cap);
    const std::int32_t* positions = pool.data() + passGene.firstCandidate;
    triples.resize(std::max(triples.size(), count));
    classPosteriorsOfMany(models, strand, positions, count, triples.data());
    if (extended) {
        const int chosen = chooseExtendedStart(*state, *terms, g, *range,
                                               std::span<const std::int32_t>(positions, count),
                                               std::span<const PosteriorTriple>(triples.data(), count), values);
        if (chosen >= 0) {
            const PosteriorTriple& triple = triples[static_cast<std::size_t>(chosen)];
            gene.truePosterior = triple.truePosterior;
            gene.upstreamPosterior = triple.upstreamPosterior;
            gene.downstreamPosterior = triple.downstreamPosterior;
            gene.left = positions[chosen];
        }
        return;
    }
    double best = -1.0;
    for (std::size_t c = 0; c < count; ++c) {
        const PosteriorTriple& triple = triples[c];
        if (triple.truePosterior > best) {
            gene.truePosterior = triple.truePosterior;
            gene.upstreamPosterior = triple.upstreamPosterior;
            gene.downstreamPosterior = triple.downstreamPosterior;
            gene.left = positions[c];
            best = triple.truePosterior;
        }
    }
}

}  // namespace velmora
