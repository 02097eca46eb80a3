#pragma once
// Why lines of the gene list were left out between the annotation's own tally
// and the genes a run works on.

#include <cstdint>

namespace velmora {

// Each left-out line counts once, under the first rule in field order it breaks.
struct GeneListTally {
    std::int64_t unknownRecord = 0;   // names a record the genome lacks (genomes of several records)
    std::int64_t endOfRecord = 0;     // an end below 1, or not below its record's length
    std::int64_t length = 0;          // the span not below half its record's length (pipeline: the genome's)
    std::int64_t wholeCodons = 0;     // the length not a whole number of codons
    std::int64_t total() const { return unknownRecord + endOfRecord + length + wholeCodons; }
};

}  // namespace velmora
