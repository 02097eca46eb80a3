#pragma once
// Bayesian scoring of candidate starts: class priors times window likelihoods,
// normalised over the three classes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "model/aligned_allocator.h"
#include "model/candidates.h"
#include "model/cpu_features.h"
#include "model/reading_frames.h"
#include "model/site_model.h"
#include "velmora/correction.h"

namespace velmora {

// The three site models of one pass laid out for scoring. The log normaliser
// ln M(i) depends only on the model, the context and the position, so it is
// taken out of the per-candidate loop once per pass; the three classes' cells
// of one (code, position) sit side by side, in SiteClass order.
struct ScoringModels {
    // cell (code, i) - ln M(context of code, i) of class m, at (i * rows + code) * 4 + m; cell 3 is 0.
    // Aligned so that no cell crosses a cache line.
    std::vector<double, AlignedAllocator<double, 64>> conditional;
    // ln M(context, 0) of class m by context code (a code with its last digit 0), at context * 3 + m
    std::vector<double> firstContext;
    double logTrueWeight = 0;
    double logUpstreamWeight = 0;
    double logDownstreamWeight = 0;
    SiteWindow window;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
};

ScoringModels prepareScoring(const ModelParameters& parameters, const SiteWindow& window);

struct PosteriorTriple {
    double truePosterior = 0;
    double upstreamPosterior = 0;
    double downstreamPosterior = 0;
};

// The three class scores of a candidate (natural logs): prior plus window
// likelihood. The caller guarantees a clean window inside strand.
struct ClassScores {
    double upstream = 0;
    double truth = 0;
    double downstream = 0;
};

// Posteriors from the three class scores; the largest score is taken out
// before exponentiating, so the triple is defined where the plain
// exponentials would overflow or underflow.
PosteriorTriple posteriorsOf(const ClassScores& scores);

// The scores of the candidates at positions[0, count): one scorer for every
// caller, running several windows side by side; each candidate's sums are
// added in window order, so its scores do not depend on its neighbours.
void classScoresOfMany(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                       std::size_t count, ClassScores* scores);

// The scores of the windows whose first digits are at windows[0, count), each
// clean and whole inside its strand. Windows may come from different strands;
// a batch of many is scored faster than the same windows a few at a time.
// With AVX2 a lane adds a cell as one vector of four, otherwise as two pairs;
// both give the same bits.
void classScoresOfWindows(const ScoringModels& models, const char* const* windows, std::size_t count,
                          ClassScores* scores, InstructionSet set = widestInstructionSet());

// classScoresOfMany of the one candidate at p.
ClassScores classScores(const ScoringModels& models, std::string_view strand, std::int64_t p);

// posteriorsOf the candidate at p.
PosteriorTriple classPosteriors(const ScoringModels& models, std::string_view strand, std::int64_t p);

// classPosteriors of the candidates at positions[0, count), by the same scorer.
void classPosteriorsOfMany(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                           std::size_t count, PosteriorTriple* triples);

// Every candidate of every gene that passes the scoring gate, with its
// posteriors, in the file frame, gene by gene and upstream first. genes is
// the caller's copy; its lefts are overwritten.
// firstStarts: each gene's first start codon (findFirstStarts); computed here
// when empty. candidates: listCandidates for the models' order (see trainStage),
// listed here when absent.
// scoredGenes, when given, receives per gene where its candidates stand in
// the returned list. threads: workers of the scoring (0: every core); the
// list does not depend on it.
struct ScoredGene {
    bool scored = false;     // the gene passed the scoring gate
    std::size_t first = 0;   // index of its first candidate
    std::size_t count = 0;   // its candidates
};
std::vector<GeneRecord> scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                                           std::vector<GeneRecord> genes, const CodonTable& codons,
                                           std::int32_t maxOrder, const std::vector<std::int32_t>& firstStarts = {},
                                           const CandidateLists* candidates = nullptr,
                                           std::vector<ScoredGene>* scoredGenes = nullptr,
                                           std::int32_t threads = 1);
// The same straight into a correction result's entries, each naming its gene,
// so the sites are never held twice; genes (strand frame) are read as they are.
void scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const CodonTable& codons, std::int32_t maxOrder,
                        const std::vector<std::int32_t>& firstStarts, const CandidateLists& candidateLists,
                        std::vector<ScoredGene>& scoredGenes, std::int32_t threads,
                        std::vector<CandidateResult>& candidates);

}  // namespace velmora
