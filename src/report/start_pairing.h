#pragma once
// Pairs the genes of two annotations of one genome by their stop codon (same
// strand, same stop position, same record when both files name it); a pair
// then has the same start, or the predicted start lies upstream or
// downstream of the reference start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "annotation/annotation_set.h"

namespace velmora {

// A stop-matched pair, as indexes into the two gene lists.
struct GenePair {
    std::size_t reference = 0;
    std::size_t prediction = 0;
};

struct StartComparison {
    std::int64_t referenceGenes = 0;    // genes of the reference
    std::int64_t predictedGenes = 0;    // genes of the prediction
    std::int64_t matchingStops = 0;     // pairs: genes of both sides sharing one stop
    std::int64_t sameStarts = 0;        // pairs with the same start as well
    std::int64_t upstreamStarts = 0;    // pairs whose predicted start lies upstream of the reference start
    std::int64_t downstreamStarts = 0;  // pairs whose predicted start lies downstream
    std::vector<GenePair> differing;    // pairs with different starts, in reference order
};

// Pairs every gene with at most one gene of the other side; where several
// genes share a stop, pairs with equal starts are made first.
StartComparison compareStarts(const AnnotationSet& reference, const AnnotationSet& prediction);

// Signed distance from the reference start to the predicted start in codons,
// positive when the predicted start lies upstream.
std::int32_t startShiftInCodons(const ComparedGene& reference, const ComparedGene& predicted);

}  // namespace velmora
