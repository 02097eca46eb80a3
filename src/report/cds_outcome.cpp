/*
 * Ties the genes of a correction result back to the CDS they came from and fixes the order in
 * which rows are written. joinOutcomes walks the CDS in input order and steps a second index
 * through result.genes only at CDS without a passed reason, checking that each pair agrees. It
 * returns at the first mismatch with outcomes partly filled, so a caller has to test its result
 * before using the rows. outputOrder sorts by the joined ends and therefore belongs after the
 * join.
 */
#include "report/cds_outcome.h"

#include <algorithm>
#include <numeric>

#include "report/run_summary.h"

namespace velmora {

std::string_view statusName(CdsStatus status) {
    switch (status) {
        case CdsStatus::kept: return "kept";
        case CdsStatus::moved: return "moved";
        case CdsStatus::passed: return "passed";
    }
    // Reached only by a value that matches no enumerator; the switch itself returns for the three
    // named ones.
    return "passed";
}

StageResult joinOutcomes(const std::vector<AnnotatedCds>& cds, const CorrectionResult& result,
                         std::vector<CdsOutcome>& outcomes) {
    // Each row starts as passed, unscored and without a gene, so the branches that leave a CDS
    // alone only need to fill in ends and reason.
    outcomes.assign(cds.size(), CdsOutcome{});
    const std::size_t handed =
        static_cast<std::size_t>(std::count_if(cds.begin(), cds.end(), [](const AnnotatedCds& c) { return c.passedReason.empty(); }));
    // Equal counts keep next inside result.genes, since it advances once per CDS counted here.
    if (result.genes.size() != handed)
        return fail("The correction result holds " + std::to_string(result.genes.size()) + " genes for " +
                    std::to_string(handed) + " CDS handed to it");
    std::size_t next = 0;
    for (std::size_t i = 0; i < cds.size(); ++i) {
        const AnnotatedCds& c = cds[i];
        CdsOutcome& outcome = outcomes[i];
        outcome.left = c.left;
        outcome.right = c.right;
        if (!c.passedReason.empty()) {
            outcome.reason = c.passedReason;
            continue;
        }
        const GeneResult& gene = result.genes[next];
        // The stored index is 0-based, but the messages below use next after the increment: the
        // first gene is stored as 0 and reported as gene 1.
        outcome.gene = static_cast<std::int64_t>(next++);
        if (gene.initial.left != c.left || gene.initial.right != c.right || gene.initial.forward != c.forward ||
            gene.initial.record != c.record)
            return fail("The correction result's gene " + std::to_string(next) + " is not the CDS " + c.id +
                        " handed to it");
        // Comparing the count with what remains after firstCandidate avoids a sum that could
        // overflow. With 10 candidates, a first of 8 and a count of 3 fail, as only 2 remain.
        if (gene.scored && (gene.firstCandidate > result.candidates.size() ||
                            gene.candidateCount > result.candidates.size() - gene.firstCandidate))
            return fail("The correction result names candidates beyond its list for gene " + std::to_string(next));
        // The row keeps its gene index although its status stays passed, so an index of 0 or more
        // does not mean the gene was scored.
        if (!gene.scored) {
            // The model had no room to judge it: the annotated start stands.
            outcome.reason = unscorableReason;
            continue;
        }
        outcome.scored = true;
        outcome.truePosterior = gene.corrected.truePosterior;
        outcome.upstreamPosterior = gene.corrected.upstreamPosterior;
        outcome.downstreamPosterior = gene.corrected.downstreamPosterior;
        outcome.left = gene.corrected.left;
        outcome.right = gene.corrected.right;
        const std::int32_t initialStart = startPosition(c.left, c.right, c.forward);
        const std::int32_t start = startPosition(outcome.left, outcome.right, c.forward);
        // Both ends must match: a change at the stop end alone counts as moved, with a shift of 0.
        if (start == initialStart && outcome.left == c.left && outcome.right == c.right) {
            outcome.status = CdsStatus::kept;
        } else {
            outcome.status = CdsStatus::moved;
            // Upstream means smaller positions on the forward strand and larger ones on the
            // reverse. A forward start going from 100 to 70, or a reverse one from 400 to 430,
            // gives 30 bases and a shift of 10 codons.
            const std::int64_t upstream = c.forward ? std::int64_t{initialStart} - start : std::int64_t{start} - initialStart;
            outcome.shiftCodons = static_cast<std::int32_t>(upstream / 3);
        }
    }
    return std::nullopt;
}

std::vector<std::size_t> outputOrder(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes) {
    std::vector<std::size_t> order(cds.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // One CDS without a feature index is enough to have the whole list sorted.
    const bool fromDocument = std::all_of(cds.begin(), cds.end(), [](const AnnotatedCds& c) { return c.feature >= 0; });
    if (fromDocument || outcomes.size() != cds.size()) return order;
    // The sort must be stable: CDS with the same record and ends compare equal and have to stay in
    // input order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (cds[a].record != cds[b].record) return cds[a].record < cds[b].record;
        if (outcomes[a].left != outcomes[b].left) return outcomes[a].left < outcomes[b].left;
        return outcomes[a].right < outcomes[b].right;
    });
    return order;
}

}  // namespace velmora
