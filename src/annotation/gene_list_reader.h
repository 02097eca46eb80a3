#pragma once
// Reads the gene list file back into gene records, keeping only the genes that
// can be protein-coding genes of this genome.

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gene_record.h"
#include "input/failure.h"
#include "input/fasta_reader.h"
#include "input/text_source.h"
#include "velmora/gene_list_tally.h"
#include "velmora/reader_options.h"

namespace velmora {

// Reads "a b strand" lines from path; a gene is forward exactly when its
// strand token is "+". The smaller end becomes left. Kept when both ends lie
// in 1..genomeSize-1, the length is below half the genome and a whole number
// of codons. A line that does not start with two integers is skipped.
StageResult readGeneList(const std::string& path, std::int32_t genomeSize, std::vector<GeneRecord>& genes);

// The same for a genome of several records: each line names its record after
// the strand token, and the filter uses that record's length. With one record
// the rest of the line is ignored, as above.
StageResult readGeneList(const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes);

// The same from an open source; name stands for the file in messages.
StageResult readGeneList(TextSource& source, const std::string& name, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes);
StageResult readGeneList(TextSource& source, const std::string& name, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes, GeneListTally& tally);
// With the pipeline option the half rule takes the length of all records together.
StageResult readGeneList(TextSource& source, const std::string& name, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes, GeneListTally& tally, const ReaderOptions& options);

// The same, counting the left-out lines by the rule they break.
StageResult readGeneList(const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes, GeneListTally& tally);

// The filter of readGeneList for one line, with the ends in either order: the
// first rule it breaks, in the order of GeneListTally.
enum class GeneRule { Kept, EndOfRecord, Length, WholeCodons };
GeneRule checkGene(std::int32_t a, std::int32_t b, std::int32_t genomeSize);
bool keepGene(std::int32_t a, std::int32_t b, std::int32_t genomeSize);
// The same on a genome of several records: the ends must lie inside the
// record (1..recordLength-1), the span below half of halfOf.
GeneRule checkGene(std::int32_t a, std::int32_t b, std::int32_t recordLength, std::int64_t halfOf);

}  // namespace velmora
