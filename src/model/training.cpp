#include "model/training.h"

#include <iomanip>

#include "model/scoring.h"

namespace velmora {

StageResult trainStage(ModelParameters& parameters, const BaseComposition& composition, std::vector<GeneRecord>& genes,
                       const CodonTable& codons, const SiteWindow& window, std::int32_t maxOrder,
                       std::ostream& console) {
    console << "    TRAIN PARAMTERS VIA ITERATION...\n"
            << "    % TIS UNCHANGED:\n";
    std::vector<std::int32_t> starts;
    for (int pass = 0; pass < maxIterations;) {
        resetModels(parameters, window);
        if (StageResult failure = estimateModels(parameters, composition, genes, codons, window, maxOrder))
            return failure;
        const ScoringModels models = prepareScoring(parameters, window);

        std::size_t unchanged = 0;
        for (GeneRecord& gene : genes) {
            const std::string_view strand =
                recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
            gene.previousLeft = gene.left;
            gene.previousRight = gene.right;
            findFirstStart(strand, gene, codons);
            if (gene.left >= window.upstreamLength &&
                std::int64_t{gene.right} + window.downstreamLength + 1 <= static_cast<std::int64_t>(strand.size())) {
                candidateStarts(strand, gene, parameters.maxCandidates, codons, window, starts);
                double best = -1.0;
                for (std::int32_t p : starts) {
                    const PosteriorTriple triple = classPosteriors(models, strand, p);
                    if (triple.truePosterior > best) {
                        gene.truePosterior = triple.truePosterior;
                        gene.upstreamPosterior = triple.upstreamPosterior;
                        gene.downstreamPosterior = triple.downstreamPosterior;
                        gene.left = p;
                        best = triple.truePosterior;
                    }
                }
            }
            if (gene.left == gene.previousLeft && gene.right == gene.previousRight) ++unchanged;
        }
        const double fraction = static_cast<double>(unchanged) / static_cast<double>(genes.size());
        console << "    " << std::setprecision(3) << std::setw(15) << 100 * fraction << '\n' << std::flush;
        if (hasConverged(fraction)) break;
        ++pass;
    }
    return std::nullopt;
}

}  // namespace velmora
