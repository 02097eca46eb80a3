#pragma once
// The candidate table of the two-argument form (all_candidates.txt) straight
// from a correction result: the rows of formatTisTable of every candidate's
// site, without a gene record, a pointer or a sort key per candidate. Each
// gene's candidates already lie in table order, so the table is a merge of
// runs, one per gene, held a piece at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "input/failure.h"
#include "input/fasta_reader.h"
#include "velmora/correction.h"

namespace velmora {

// formatTisTable of candidateSite of every candidate of result, in the
// result's order before sorting. A candidate naming no gene of result, or,
// for a genome of several records, a gene on a record the genome lacks, has
// no row. threads: workers formatting the rows (0: every core); the text does
// not depend on it.
std::string formatCandidateTisTable(const CorrectionResult& result, const std::vector<FastaRecord>& genomeRecords,
                                    std::int32_t threads = 1);

// The same table staged into set piece by piece, never held whole.
struct OutputSet;
StageResult stageCandidateTisTable(OutputSet& set, const std::string& path, const CorrectionResult& result,
                                   const std::vector<FastaRecord>& genomeRecords, std::int32_t threads = 1);

}  // namespace velmora
