#include "model/scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

PreparedModel prepareModel(const SiteModel& model) {
    PreparedModel prepared;
    const std::size_t columns = static_cast<std::size_t>(model.columns);
    prepared.conditional.resize(model.values.size());
    prepared.firstContext.assign(static_cast<std::size_t>(model.rows), 0.0);
    std::vector<double> logMass(columns);
    for (std::int32_t context = 0; context < model.rows; context += 4) {
        for (std::size_t i = 0; i < columns; ++i)
            logMass[i] = logContextMass(model, context, static_cast<std::int32_t>(i));
        prepared.firstContext[static_cast<std::size_t>(context)] = logMass[0];
        for (std::int32_t n = 0; n < 4; ++n) {
            const std::size_t row = static_cast<std::size_t>(context + n) * columns;
            for (std::size_t i = 0; i < columns; ++i)
                prepared.conditional[row + i] = model.values[row + i] - logMass[i];
        }
    }
    return prepared;
}

}  // namespace

ScoringModels prepareScoring(const ModelParameters& parameters, const SiteWindow& window) {
    ScoringModels models;
    models.upstreamFalse = prepareModel(parameters.upstreamFalseModel);
    models.truth = prepareModel(parameters.trueModel);
    models.downstreamFalse = prepareModel(parameters.downstreamFalseModel);
    models.logTrueWeight = std::log(parameters.trueWeight);
    models.logUpstreamWeight = std::log(parameters.upstreamWeight);
    models.logDownstreamWeight = std::log(parameters.downstreamWeight);
    models.window = window;
    models.rows = parameters.trueModel.rows;
    models.columns = parameters.trueModel.columns;
    return models;
}

ClassScores classScores(const ScoringModels& models, std::string_view strand, std::int64_t p) {
    const std::int32_t order = models.window.order;
    const std::int32_t columns = models.columns;
    const std::uint32_t mask = static_cast<std::uint32_t>(models.rows) - 1;
    const char* digits = strand.data() + (p - models.window.upstreamLength);

    std::uint32_t code = 0;
    for (std::int32_t m = 0; m < order; ++m) code = code * 4 + static_cast<std::uint32_t>(digits[m] - '0');
    // The context of window position 0 is its k digits with a last digit 0.
    const std::size_t firstContext = (static_cast<std::size_t>(code) * 4) & mask;
    double up = models.upstreamFalse.firstContext[firstContext];
    double truth = models.truth.firstContext[firstContext];
    double down = models.downstreamFalse.firstContext[firstContext];
    const double* upCells = models.upstreamFalse.conditional.data();
    const double* trueCells = models.truth.conditional.data();
    const double* downCells = models.downstreamFalse.conditional.data();
    for (std::int32_t i = 0; i < columns; ++i) {
        code = (code * 4 + static_cast<std::uint32_t>(digits[i + order] - '0')) & mask;
        const std::size_t cell = static_cast<std::size_t>(code) * columns + i;
        up += upCells[cell];
        truth += trueCells[cell];
        down += downCells[cell];
    }
    return {models.logUpstreamWeight + up, models.logTrueWeight + truth, models.logDownstreamWeight + down};
}

PosteriorTriple classPosteriors(const ScoringModels& models, std::string_view strand, std::int64_t p) {
    const ClassScores s = classScores(models, strand, p);
    const double top = std::max({s.upstream, s.truth, s.downstream});
    const double eT = std::exp(s.truth - top);
    const double eU = std::exp(s.upstream - top);
    const double eD = std::exp(s.downstream - top);
    const double sum = eU + eT + eD;
    return {eT / sum, eU / sum, eD / sum};
}

std::vector<GeneRecord> scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                                           std::vector<GeneRecord> genes, const CodonTable& codons,
                                           std::int32_t maxOrder) {
    std::vector<GeneRecord> candidates;
    candidates.reserve(genes.size() * 8);
    std::vector<std::int32_t> starts;
    const SiteWindow& window = models.window;
    for (GeneRecord& gene : genes) {
        const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
        const std::int64_t size = static_cast<std::int64_t>(strand.size());
        findFirstStart(strand, gene, codons);
        if (gene.left < window.upstreamLength ||
            std::int64_t{gene.right} + maxOrder + window.downstreamLength + 1 > size)
            continue;
        candidateStarts(strand, gene, std::numeric_limits<std::int32_t>::max(), codons, window, starts);
        for (std::int32_t p : starts) {
            const PosteriorTriple triple = classPosteriors(models, strand, p);
            GeneRecord candidate = gene;
            if (gene.forward) {
                candidate.left = p + 1;
                candidate.right = gene.right + 3;
            } else {
                candidate.left = static_cast<std::int32_t>(size - gene.right - 2);
                candidate.right = static_cast<std::int32_t>(size - p);
            }
            candidate.truePosterior = triple.truePosterior;
            candidate.upstreamPosterior = triple.upstreamPosterior;
            candidate.downstreamPosterior = triple.downstreamPosterior;
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

}  // namespace velmora
