#pragma once
// Pairs the genes of two annotations of one genome by their stop codon (same
// strand, same stop position, same record when both files name it); a pair
// then has the same start, or the predicted start lies upstream or
// downstream of the reference start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// A record id without its ".N" version suffix: NC_000913.3 and NC_000913 name
// one record.
std::string_view unversionedRecord(std::string_view id);

// True when the two genes may lie on one record: either names none, or their
// ids agree but for a version suffix.
bool sameRecord(const ComparedGene& a, const ComparedGene& b);

// The record ids of a side, unversioned and in first-seen order (empty ids left out).
std::vector<std::string> recordsOf(const AnnotationSet& set);

// True unless both sides name records and no record of the reference is
// among the prediction's: then no gene can pair and the files describe
// different genomes.
bool recordsMeet(const AnnotationSet& reference, const AnnotationSet& prediction);

// Pairs every gene with at most one gene of the other side; where several
// genes share a stop, pairs with equal starts are made first.
StartComparison compareStarts(const AnnotationSet& reference, const AnnotationSet& prediction);

// Signed distance from the reference start to the predicted start in codons,
// positive when the predicted start lies upstream.
std::int32_t startShiftInCodons(const ComparedGene& reference, const ComparedGene& predicted);

}  // namespace velmora
