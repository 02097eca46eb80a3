/*
 * Reduces the per-gene outcomes of a run to totals. One pass tallies outcomes by status and
 * averages the posterior over the scored genes; a separate pass counts the three letters at each
 * gene's start, taken from the annotated or the final ends. The two share no state and can run in
 * either order.
 */
#include "report/outcome_counts.h"

#include "input/base_composition.h"
#include "model/genetic_code.h"

namespace velmora {

OutcomeCounts countOutcomes(const std::vector<CdsOutcome>& outcomes) {
    OutcomeCounts counts;
    double posteriorSum = 0;
    for (const CdsOutcome& outcome : outcomes) {
        ++counts.genes;
        if (outcome.scored) {
            ++counts.scored;
            posteriorSum += outcome.truePosterior;
        }
        switch (outcome.status) {
            case CdsStatus::passed:
                ++counts.passed;
                ++counts.passedByReason[outcome.reason];
                break;
            case CdsStatus::kept: ++counts.kept; break;
            case CdsStatus::moved:
                if (outcome.shiftCodons > 0) ++counts.movedUpstream;
                if (outcome.shiftCodons < 0) ++counts.movedDownstream;
                break;
        }
    }
    if (counts.scored > 0) counts.meanTruePosterior = posteriorSum / static_cast<double>(counts.scored);
    return counts;
}

std::map<std::string, std::int64_t> startCodonUsage(const std::vector<AnnotatedCds>& cds,
                                                    const std::vector<CdsOutcome>& outcomes,
                                                    const BaseComposition& genome, bool initial) {
    std::map<std::string, std::int64_t> usage;
    // Genes and outcomes are paired by index; the tail of a longer list is ignored.
    for (std::size_t i = 0; i < cds.size() && i < outcomes.size(); ++i) {
        const AnnotatedCds& c = cds[i];
        const std::int32_t left = initial ? c.left : outcomes[i].left;
        const std::int32_t right = initial ? c.right : outcomes[i].right;
        // The record index is checked before it is used. Coordinates are 1-based and inclusive, so
        // a difference below 2 means fewer than three bases; it is taken in 64 bits so that it
        // cannot overflow.
        if (c.record < 0 || static_cast<std::size_t>(c.record) >= genome.records.size() || left < 1 ||
            std::int64_t{right} - left < 2 ||
            static_cast<std::size_t>(right) > genome.records[static_cast<std::size_t>(c.record)].length)
            continue;
        const std::string_view strand = recordStrand(genome, static_cast<std::size_t>(c.record), c.forward);
        // A reverse gene starts at its right end: with a strand of 100 bases and right 90, reading
        // begins at index 10.
        const std::size_t begin =
            c.forward ? static_cast<std::size_t>(left - 1) : strand.size() - static_cast<std::size_t>(right);
        ++usage[lettersOfCoded(strand.substr(begin, 3))];
    }
    return usage;
}

}  // namespace velmora
