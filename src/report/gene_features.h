#pragma once
// The corrected genes as GFF3 CDS features and as protein FASTA, for the next
// tool of a pipeline. Both files name each gene by the same ID.

#include <string>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "annotation/gff3_reader.h"
#include "input/base_composition.h"
#include "input/failure.h"

namespace velmora {

// Translation table 11 of a coding stretch (coded digits), stop codon
// excluded: the first codon reads as M (every start codon initiates with
// methionine), a codon holding a non-base symbol as X, an inner stop as *.
std::string translateCds(std::string_view codingDigits);

// The coded digits of a gene in the file frame, start codon through stop codon,
// read along its own strand.
std::string_view geneDigits(const BaseComposition& composition, const GeneRecord& gene);

// Order of the features: by record in FASTA order, then by left end; the
// position of a gene in this order gives its ID.
std::vector<std::size_t> featureOrder(const std::vector<GeneRecord>& genes);
std::string featureId(std::size_t rank);


// genes and initialGenes in the file frame, index for index.
std::string formatGff3(const std::vector<GeneRecord>& genes, const std::vector<GeneRecord>& initialGenes,
                       const BaseComposition& composition);
std::string formatProteins(const std::vector<GeneRecord>& genes, const BaseComposition& composition);

StageResult writeGff3(const std::string& path, const std::vector<GeneRecord>& genes,
                      const std::vector<GeneRecord>& initialGenes, const BaseComposition& composition);
StageResult writeProteins(const std::string& path, const std::vector<GeneRecord>& genes,
                          const BaseComposition& composition);

}  // namespace velmora
