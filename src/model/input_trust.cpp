/*
 * Decides gene by gene whether the annotated start is put back after the last pass. A first loop
 * over the recorded choices counts how often confident genes agree with the input, which fixes one
 * margin for the run; a second loop then applies that margin and rewrites the start and posteriors
 * of the genes it moves. The genes must still stand as the pass that filled state.choices left
 * them.
 */
#include "model/input_trust.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The annotated start a of gene is a start codon of its reading frame: in
// frame with the stop, before it, and no stop codon between (at or after the
// frame's first start codon).
bool startsTheFrame(const BaseComposition& composition, const CodonTable& codons, const GeneRecord& gene,
                    std::int32_t a, std::int32_t firstStart) {
    if (a < 0 || firstStart < 0 || a < firstStart || a >= gene.right || (gene.right - a) % 3 != 0) return false;
    const std::string_view text = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
    return std::int64_t{a} + 2 < static_cast<std::int64_t>(text.size()) && isStartCodonAt(text, a, codons);
}

}  // namespace

double trustMargin(double q) {
    // Negated so that a NaN share gives no margin either.
    if (!(q > 0)) return 0;
    if (!(q < 1)) return 0;
    // For q = 0.99 this is ln 99 - 3.75, about 0.85.
    return std::max(0.0, std::log(q / (1 - q)) - trustOffset);
}

InputTrustReport trustInputStarts(const ExtendedState& state, const BaseComposition& composition,
                                  const CodonTable& codons, const std::vector<std::int32_t>& firstStarts,
                                  std::vector<GeneRecord>& genes) {
    InputTrustReport report;
    report.applied = true;
    const std::size_t n = std::min({genes.size(), state.choices.size(), state.annotatedStarts.size()});
    std::size_t agreeing = 0;
    for (std::size_t g = 0; g < n; ++g) {
        const GeneChoice& choice = state.choices[g];
        // A lone candidate with a finite V has a runner-up of -inf and so counts as confident;
        // when both values are -inf the difference is NaN, which the negated test turns away.
        if (!choice.weighed || !choice.annotatedWeighed || !(choice.value - choice.runnerUp >= confidenceMargin))
            continue;
        ++report.confidentGenes;
        agreeing += choice.chosen == state.annotatedStarts[g] ? 1 : 0;
    }
    // With no confident gene the share is 1/2 and the margin 0. If 99 of 100 agree it is 100/102,
    // whose odds of 50 give a margin of about 0.16.
    report.agreement =
        static_cast<double>(agreeing + 1) / static_cast<double>(report.confidentGenes + 2);
    report.margin = trustMargin(report.agreement);

    for (std::size_t g = 0; g < n; ++g) {
        GeneRecord& gene = genes[g];
        const GeneChoice& choice = state.choices[g];
        const std::int32_t annotated = state.annotatedStarts[g];
        if (annotated < 0 || gene.left == annotated) continue;
        if (choice.weighed && choice.annotatedWeighed) {
            // A difference equal to the margin still goes to the annotated start, so with a margin
            // of 0 ties do.
            if (choice.value - choice.annotatedValue > report.margin) continue;
            gene.left = annotated;
            gene.truePosterior = choice.annotatedTriple.truePosterior;
            gene.upstreamPosterior = choice.annotatedTriple.upstreamPosterior;
            gene.downstreamPosterior = choice.annotatedTriple.downstreamPosterior;
            ++report.keptStarts;
        } else if (g < firstStarts.size() && startsTheFrame(composition, codons, gene, annotated, firstStarts[g])) {
            gene.left = annotated;
            gene.truePosterior = 0;
            gene.upstreamPosterior = 0;
            gene.downstreamPosterior = 0;
            ++report.keptStarts;
        }
    }
    return report;
}

}  // namespace velmora
