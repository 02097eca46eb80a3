#include "model/scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "annotation/frames.h"
#include "model/parallel_blocks.h"
#include "model/reading_frames.h"

namespace velmora {

namespace {

// Two doubles added lane by lane (plain IEEE additions, no contraction).
typedef double Pair __attribute__((vector_size(16)));
constexpr std::size_t cellWidth = 4;  // upstream, true, downstream, 0

// Fills class m's share of the interleaved tables.
void prepareModel(const SiteModel& model, std::size_t m, ScoringModels& models) {
    const std::size_t columns = static_cast<std::size_t>(model.columns);
    const std::size_t rows = static_cast<std::size_t>(model.rows);
    std::vector<double> logMass(columns);
    for (std::int32_t context = 0; context < model.rows; context += 4) {
        for (std::size_t i = 0; i < columns; ++i)
            logMass[i] = logContextMass(model, context, static_cast<std::int32_t>(i));
        models.firstContext[static_cast<std::size_t>(context) * 3 + m] = logMass[0];
        for (std::int32_t n = 0; n < 4; ++n) {
            const std::size_t code = static_cast<std::size_t>(context + n);
            for (std::size_t i = 0; i < columns; ++i)
                models.conditional[(i * rows + code) * cellWidth + m] = model.values[code * columns + i] - logMass[i];
        }
    }
}

}  // namespace

ScoringModels prepareScoring(const ModelParameters& parameters, const SiteWindow& window) {
    ScoringModels models;
    models.rows = parameters.trueModel.rows;
    models.columns = parameters.trueModel.columns;
    models.conditional.assign(parameters.trueModel.values.size() * cellWidth, 0.0);
    models.firstContext.assign(static_cast<std::size_t>(models.rows) * 3, 0.0);
    prepareModel(parameters.upstreamFalseModel, 0, models);
    prepareModel(parameters.trueModel, 1, models);
    prepareModel(parameters.downstreamFalseModel, 2, models);
    models.logTrueWeight = std::log(parameters.trueWeight);
    models.logUpstreamWeight = std::log(parameters.upstreamWeight);
    models.logDownstreamWeight = std::log(parameters.downstreamWeight);
    models.window = window;
    return models;
}

namespace {

PosteriorTriple posteriorsOf(const ClassScores& s) {
    const double top = std::max({s.upstream, s.truth, s.downstream});
    // The largest term is exp(0) = 1 exactly.
    auto term = [top](double score) { return score == top ? 1.0 : std::exp(score - top); };
    const double eT = term(s.truth);
    const double eU = term(s.upstream);
    const double eD = term(s.downstream);
    const double sum = eU + eT + eD;
    return {eT / sum, eU / sum, eD / sum};
}

}  // namespace

namespace {

// The one scorer: four windows side by side, the sums of each added in window
// order; lanes past count repeat the last window. Scoring is bound by the
// latency of the additions, and independent windows fill the pipeline.
constexpr std::size_t lanes = 4;

void scoreLanes(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                std::size_t count, ClassScores* scores) {
    const std::int32_t order = models.window.order;
    const std::int32_t columns = models.columns;
    const std::uint32_t mask = static_cast<std::uint32_t>(models.rows) - 1;
    const char* digits[lanes];
    std::uint32_t code[lanes];
    double up[lanes], truth[lanes], down[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        digits[k] = strand.data() + (positions[k < count ? k : count - 1] - models.window.upstreamLength);
        code[k] = 0;
        for (std::int32_t m = 0; m < order; ++m) code[k] = code[k] * 4 + static_cast<std::uint32_t>(digits[k][m] - '0');
        // The context of window position 0 is its k digits with a last digit 0.
        const std::size_t first = ((static_cast<std::size_t>(code[k]) * 4) & mask) * 3;
        up[k] = models.firstContext[first];
        truth[k] = models.firstContext[first + 1];
        down[k] = models.firstContext[first + 2];
    }
    // Each lane adds (upstream, true) as one pair and (downstream, 0) as
    // another: lane-wise additions, each class's sum in window order as before.
    Pair upTrue[lanes], downPad[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        upTrue[k] = Pair{up[k], truth[k]};
        downPad[k] = Pair{down[k], 0.0};
    }
    const double* column = models.conditional.data();
    const std::size_t columnStride = static_cast<std::size_t>(models.rows) * cellWidth;
    for (std::int32_t i = 0; i < columns; ++i, column += columnStride) {
        for (std::size_t k = 0; k < lanes; ++k) {
            code[k] = (code[k] * 4 + static_cast<std::uint32_t>(digits[k][i + order] - '0')) & mask;
            const Pair* cell = reinterpret_cast<const Pair*>(column + static_cast<std::size_t>(code[k]) * cellWidth);
            upTrue[k] += cell[0];
            downPad[k] += cell[1];
        }
    }
    for (std::size_t k = 0; k < lanes; ++k) {
        up[k] = upTrue[k][0];
        truth[k] = upTrue[k][1];
        down[k] = downPad[k][0];
    }
    for (std::size_t k = 0; k < count && k < lanes; ++k)
        scores[k] = {models.logUpstreamWeight + up[k], models.logTrueWeight + truth[k],
                     models.logDownstreamWeight + down[k]};
}

}  // namespace

void classScoresOfMany(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                       std::size_t count, ClassScores* scores) {
    for (std::size_t begin = 0; begin < count; begin += lanes)
        scoreLanes(models, strand, positions + begin, std::min(lanes, count - begin), scores + begin);
}

ClassScores classScores(const ScoringModels& models, std::string_view strand, std::int64_t p) {
    const std::int32_t position = static_cast<std::int32_t>(p);
    ClassScores scores;
    classScoresOfMany(models, strand, &position, 1, &scores);
    return scores;
}

PosteriorTriple classPosteriors(const ScoringModels& models, std::string_view strand, std::int64_t p) {
    return posteriorsOf(classScores(models, strand, p));
}

void classPosteriorsOfMany(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                           std::size_t count, PosteriorTriple* triples) {
    ClassScores scores[lanes];
    for (std::size_t begin = 0; begin < count; begin += lanes) {
        const std::size_t n = std::min(lanes, count - begin);
        scoreLanes(models, strand, positions + begin, n, scores);
        for (std::size_t k = 0; k < n; ++k) triples[begin + k] = posteriorsOf(scores[k]);
    }
}

namespace {

// The candidate at start (strand frame) of gene g, whose strand is size long,
// as an entry of either kind, file frame.
void fillEntry(GeneRecord& entry, const GeneRecord& gene, std::size_t, std::int32_t start, std::int32_t size,
               const PosteriorTriple& triple) {
    entry = gene;
    entry.left = start;
    geneToFileFrame(entry, size);
    entry.truePosterior = triple.truePosterior;
    entry.upstreamPosterior = triple.upstreamPosterior;
    entry.downstreamPosterior = triple.downstreamPosterior;
}

void fillEntry(CandidateResult& entry, const GeneRecord& gene, std::size_t g, std::int32_t start, std::int32_t size,
               const PosteriorTriple& triple) {
    GeneRecord site = gene;
    site.left = start;
    geneToFileFrame(site, size);
    entry.start = site.forward ? site.left : site.right;
    entry.gene = static_cast<std::int32_t>(g);
    entry.truePosterior = triple.truePosterior;
    entry.upstreamPosterior = triple.upstreamPosterior;
    entry.downstreamPosterior = triple.downstreamPosterior;
}

// scoreAllCandidates into entries of either kind, each holding one site.
template <typename Entry>
void scoreInto(const ScoringModels& models, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
               const CodonTable& codons, std::int32_t maxOrder, const std::vector<std::int32_t>& givenFirstStarts,
               const CandidateLists* givenCandidates, std::vector<ScoredGene>* scoredGenes, std::int32_t threads,
               std::vector<Entry>& candidates) {
    const std::vector<std::int32_t> firstStarts =
        givenFirstStarts.empty() ? findFirstStarts(composition, genes, codons) : givenFirstStarts;
    const CandidateLists ownCandidates =
        givenCandidates ? CandidateLists{} : listCandidates(composition, genes, firstStarts, codons, models.window);
    const CandidateLists& lists = givenCandidates ? *givenCandidates : ownCandidates;
    const SiteWindow& window = models.window;
    // Where each gene's candidates go is known before any is scored, so the
    // genes can be scored in any order, each into its own slots.
    std::vector<ScoredGene> placed(genes.size());
    std::size_t total = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const GeneRecord& gene = genes[g];
        const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
        const std::int64_t size = static_cast<std::int64_t>(strand.size());
        if (firstStarts[g] < window.upstreamLength ||
            std::int64_t{gene.right} + maxOrder + window.downstreamLength + 1 > size)
            continue;
        placed[g] = ScoredGene{true, total, lists.count[g]};
        total += lists.count[g];
    }
    candidates.assign(total, Entry{});
    const std::size_t workers = workerCount(threads, genes.size());
    std::vector<std::vector<PosteriorTriple>> workerTriples(workers);
    forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
        std::vector<PosteriorTriple>& triples = workerTriples[worker];
        for (std::size_t g = begin; g < end; ++g) {
            if (!placed[g].scored) continue;
            const GeneRecord& gene = genes[g];
            const std::string_view strand =
                recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
            const std::int32_t size = static_cast<std::int32_t>(strand.size());
            const std::int32_t* starts = lists.positions.data() + lists.first[g];
            const std::size_t count = placed[g].count;
            triples.resize(std::max(triples.size(), count));
            classPosteriorsOfMany(models, strand, starts, count, triples.data());
            Entry* out = candidates.data() + placed[g].first;
            for (std::size_t c = 0; c < count; ++c) fillEntry(out[c], gene, g, starts[c], size, triples[c]);
        }
    });
    if (scoredGenes) *scoredGenes = std::move(placed);
}

}  // namespace

std::vector<GeneRecord> scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                                           std::vector<GeneRecord> genes, const CodonTable& codons,
                                           std::int32_t maxOrder, const std::vector<std::int32_t>& givenFirstStarts,
                                           const CandidateLists* givenCandidates,
                                           std::vector<ScoredGene>* scoredGenes, std::int32_t threads) {
    std::vector<GeneRecord> candidates;
    scoreInto(models, composition, genes, codons, maxOrder, givenFirstStarts, givenCandidates, scoredGenes, threads,
              candidates);
    return candidates;
}

void scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const CodonTable& codons, std::int32_t maxOrder,
                        const std::vector<std::int32_t>& firstStarts, const CandidateLists& candidateLists,
                        std::vector<ScoredGene>& scoredGenes, std::int32_t threads,
                        std::vector<CandidateResult>& candidates) {
    scoreInto(models, composition, genes, codons, maxOrder, firstStarts, &candidateLists, &scoredGenes, threads,
              candidates);
}

}  // namespace velmora
