#pragma once
// What the correction did to each input CDS: the join of a CorrectionResult
// (its genes index for index with engineGenes) back onto every AnnotatedCds,
// passed ones included. Every pipeline output is formatted from these rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/annotated_cds.h"
#include "input/failure.h"
#include "velmora/correction.h"

namespace velmora {

enum class CdsStatus { kept, moved, passed };

// "kept", "moved", "passed": the value of the status columns and attributes.
std::string_view statusName(CdsStatus status);

struct CdsOutcome {
    CdsStatus status = CdsStatus::passed;
    // Passed: the AnnotatedCds's reason, or unscorableReason ("unscorable") for a gene the model
    // could not score (it keeps its annotated start). Empty otherwise.
    std::string reason;
    std::int32_t left = 0;   // final 1-based left end, file frame (the annotated one unless moved)
    std::int32_t right = 0;  // final 1-based right end, file frame
    bool scored = false;     // the gene's candidates were scored; the posteriors are its chosen start's
    double truePosterior = 0;
    double upstreamPosterior = 0;
    double downstreamPosterior = 0;
    std::int32_t shiftCodons = 0;  // codons the start moved, positive when upstream; 0 unless moved
    std::int64_t gene = -1;        // index in CorrectionResult::genes; -1 when not handed to the engine
};

// The start codon's outer position: left on the forward strand, right on the reverse.
inline std::int32_t startPosition(std::int32_t left, std::int32_t right, bool forward) {
    return forward ? left : right;
}

// outcomes[i] for cds[i]. Fails when result does not hold exactly one gene
// per CDS without a passed reason, with the same initial ends, strand and
// record, or a gene's candidate range lies outside result.candidates (a
// result that does not belong to these CDS).
StageResult joinOutcomes(const std::vector<AnnotatedCds>& cds, const CorrectionResult& result,
                         std::vector<CdsOutcome>& outcomes);

// The order of the rows of the tables and FASTA files: input order for CDS
// read from a GFF3 document, otherwise by record, final left end, final
// right end and input order.
std::vector<std::size_t> outputOrder(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes);

}  // namespace velmora
