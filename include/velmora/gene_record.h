#pragma once
// One gene, or one candidate start of a gene. Between reading and writing the
// coordinates are in the strand frame; in every file they are in the file frame.

#include <cstdint>

namespace velmora {

struct GeneRecord {
    // File frame: 1-based left end on the forward strand of the record.
    // Strand frame: 0-based index of the start codon's first base in the gene's strand text.
    std::int32_t left = 0;
    // File frame: 1-based right end on the forward strand of the record.
    // Strand frame: 0-based index of the stop codon's first base in the gene's strand text.
    std::int32_t right = 0;
    std::int32_t previousLeft = 0;   // left when the current training pass began (strand frame)
    std::int32_t previousRight = 0;  // right when the current training pass began (strand frame)
    bool forward = false;            // true on the forward strand, false on the reverse strand
    double truePosterior = 0;        // posterior that the start is a true site
    double upstreamPosterior = 0;    // posterior that the start is an upstream false site
    double downstreamPosterior = 0;  // posterior that the start is a downstream false site
    std::int32_t record = 0;         // index of the genome record the gene lies on
};

}  // namespace velmora
