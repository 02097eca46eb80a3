#pragma once
// The start a pass gives a gene: the highest true posterior among its capped
// candidates, or with the extended choice the best V among all of them. The
// one rule of training passes and of scoring with a model file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "model/extended_choice.h"
#include "model/scoring.h"

namespace velmora {

// A gene's place in the pass: its first start codon, whether it is scored, and
// its candidates in the pool (uncapped).
struct PassGene {
    std::int32_t firstStart = -1;
    bool scored = false;
    std::size_t firstCandidate = 0;
    std::size_t candidateCount = 0;
};

// Moves gene g (strand frame) to the start the pass chooses, or to its first
// start codon when it is not scored; previousLeft/previousRight keep where it
// stood. extended: the choice's state and terms, or null for the plain
// choice; range is gene g's range in that state. scores, triples and values
// are the caller's scratch (one set per thread).
void choosePassStart(GeneRecord& gene, const PassGene& passGene, std::size_t g, const BaseComposition& composition,
                     const ScoringModels& models, const std::vector<std::int32_t>& pool, std::size_t cap,
                     ExtendedState* state, const ExtendedTerms* terms, const CandidateRange* range,
                     std::vector<ClassScores>& scores, std::vector<PosteriorTriple>& triples,
                     std::vector<double>& values);

// The candidates of gene g that the pass scores: all of them with the
// extended choice, else at most cap.
inline std::size_t passCandidateCount(const PassGene& passGene, std::size_t cap, bool extended) {
    return extended ? passGene.candidateCount : std::min(passGene.candidateCount, cap);
}

// choosePassStart with the scores of gene g's passCandidateCount candidates
// already at scores, scored by the caller; triples and values are scratch.
void choosePassStart(GeneRecord& gene, const PassGene& passGene, std::size_t g, const std::vector<std::int32_t>& pool,
                     std::size_t cap, ExtendedState* state, const ExtendedTerms* terms, const CandidateRange* range,
                     const ClassScores* scores, std::vector<PosteriorTriple>& triples, std::vector<double>& values);

// The plain choice among count candidates: the first with the highest true
// posterior (a NaN one never), or -1 when none; triple receives its
// posteriors. From the scores, only the candidates that could win have
// their posteriors worked out; the choice is the same.
int choosePlainCandidate(const PosteriorTriple* triples, std::size_t count);
int choosePlainCandidate(const ClassScores* scores, std::size_t count, PosteriorTriple& triple);

}  // namespace velmora
