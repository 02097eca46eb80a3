#pragma once
// The two tab-separated tables of the pipeline form: one row per input CDS
// (NAME.tsv) and one row per candidate start of every scored gene
// (NAME.candidates.tsv). Coordinates are GFF-style: 1-based, start <= end.
// Reals are written with 6 significant digits (std::to_chars), so the files
// are byte-stable.

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/annotated_cds.h"
#include "input/failure.h"
#include "report/cds_outcome.h"
#include "velmora/correction.h"
#include "velmora/genome.h"

namespace velmora {

// Header "seqid id strand start end initial_start initial_end shift_codons
// start_codon true_posterior upstream_posterior downstream_posterior status
// reason", then one row per CDS in outputOrder. start/end are the final ends,
// initial_* the annotated ones (0 when not a valid position); start_codon the
// final start codon's letters ("." when it cannot be read); posteriors "."
// when not scored; reason "." unless passed.
std::string formatCorrectionTable(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                                  const BaseComposition& genome);

// Header "seqid id strand start end start_codon true_posterior
// upstream_posterior downstream_posterior chosen", then every candidate of
// every scored gene, genes in outputOrder, candidates in the result's order
// (upstream first); chosen is 1 for the start the run chose, else 0.
std::string formatCandidateTable(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                                 const CorrectionResult& result, const BaseComposition& genome);

// The same table staged into set piece by piece, never held whole, its rows
// formatted by threads workers (0: every core); the file holds exactly the
// text formatCandidateTable gives.
struct OutputSet;
StageResult stageCandidateTable(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                                const std::vector<CdsOutcome>& outcomes, const CorrectionResult& result,
                                const BaseComposition& genome, std::int32_t threads = 1);

}  // namespace velmora
