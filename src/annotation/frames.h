#pragma once
// The two coordinate frames of a gene. File frame: 1-based positions on the
// forward strand, left below right for both strands. Strand frame: 0-based
// indexes into the gene's own strand text, left the start codon's first base,
// right the stop codon's first base.

#include <cstdint>
#include <vector>

#include "annotation/gene_record.h"

namespace velmora {

// One gene of a record of length recordLength; previousLeft and previousRight stay.
void geneToStrandFrame(GeneRecord& gene, std::int32_t recordLength);
void geneToFileFrame(GeneRecord& gene, std::int32_t recordLength);

// Every gene, each with the length of the record it lies on.
void toStrandFrame(std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& recordLengths);
void toFileFrame(std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& recordLengths);

}  // namespace velmora
