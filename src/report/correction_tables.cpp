#include "report/correction_tables.h"

#include <algorithm>

#include "input/base_composition.h"
#include "report/output_file.h"
#include "report/output_set.h"

namespace velmora {

namespace {

// The letters of the start codon of a gene at left..right, or "." when the
// gene does not lie on its record.
std::string startCodon(const BaseComposition& genome, std::int32_t record, std::int32_t left, std::int32_t right,
                       bool forward) {
    if (record < 0 || static_cast<std::size_t>(record) >= genome.records.size() || left < 1 || right - left < 2 ||
        static_cast<std::size_t>(right) > genome.records[static_cast<std::size_t>(record)].length)
        return ".";
    const std::string_view strand = recordStrand(genome, static_cast<std::size_t>(record), forward);
    const std::size_t begin =
        forward ? static_cast<std::size_t>(left - 1) : strand.size() - static_cast<std::size_t>(right);
    std::string codon(3, 'N');
    for (std::size_t i = 0; i < 3; ++i) {
        const char digit = strand[begin + i];
        if (digit >= '0' && digit <= '3') codon[i] = "ACGT"[digit - '0'];
    }
    return codon;
}

void appendPosterior(std::string& out, bool scored, double value) {
    out += '\t';
    if (scored)
        appendReal(out, value);
    else
        out += '.';
}

void appendStart(std::string& out, const AnnotatedCds& cds, std::int32_t left, std::int32_t right) {
    out += cds.seqid;
    out += '\t';
    out += cds.id;
    out += cds.forward ? "\t+\t" : "\t-\t";
    out += std::to_string(left) + '\t' + std::to_string(right);
}

}  // namespace

std::string formatCorrectionTable(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                                  const BaseComposition& genome) {
    std::string out =
        "seqid\tid\tstrand\tstart\tend\tinitial_start\tinitial_end\tshift_codons\tstart_codon\ttrue_posterior\t"
        "upstream_posterior\tdownstream_posterior\tstatus\treason\n";
    if (outcomes.size() != cds.size()) return out;
    for (std::size_t i : outputOrder(cds, outcomes)) {
        const AnnotatedCds& c = cds[i];
        const CdsOutcome& o = outcomes[i];
        appendStart(out, c, o.left, o.right);
        out += '\t' + std::to_string(c.left) + '\t' + std::to_string(c.right) + '\t' + std::to_string(o.shiftCodons);
        out += '\t' + startCodon(genome, c.record, o.left, o.right, c.forward);
        appendPosterior(out, o.scored, o.truePosterior);
        appendPosterior(out, o.scored, o.upstreamPosterior);
        appendPosterior(out, o.scored, o.downstreamPosterior);
        out += '\t';
        out += statusName(o.status);
        out += '\t';
        out += o.reason.empty() ? "." : o.reason;
        out += '\n';
    }
    return out;
}

namespace {

// Text handed on in pieces of about this many bytes.
constexpr std::size_t candidatePieceBytes = std::size_t{4} << 20;

// The candidate table's text given to write piece by piece, in order; write
// returns false to stop, and then so does this.
template <class Write>
bool writeCandidateTable(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                         const CorrectionResult& result, const BaseComposition& genome, Write&& write) {
    std::string out =
        "seqid\tid\tstrand\tstart\tend\tstart_codon\ttrue_posterior\tupstream_posterior\tdownstream_posterior\t"
        "chosen\n";
    if (outcomes.size() != cds.size()) return write(out);
    for (std::size_t i : outputOrder(cds, outcomes)) {
        const CdsOutcome& o = outcomes[i];
        if (!o.scored || o.gene < 0 || static_cast<std::size_t>(o.gene) >= result.genes.size()) continue;
        const GeneResult& gene = result.genes[static_cast<std::size_t>(o.gene)];
        if (gene.firstCandidate > result.candidates.size()) continue;
        const std::size_t end = gene.firstCandidate + std::min(gene.candidateCount, result.candidates.size() - gene.firstCandidate);
        for (std::size_t k = gene.firstCandidate; k < end; ++k) {
            const CandidateResult& candidate = result.candidates[k];
            const GeneRecord site = candidateSite(gene, candidate);
            appendStart(out, cds[i], site.left, site.right);
            out += '\t' + startCodon(genome, cds[i].record, site.left, site.right, cds[i].forward);
            appendPosterior(out, true, candidate.truePosterior);
            appendPosterior(out, true, candidate.upstreamPosterior);
            appendPosterior(out, true, candidate.downstreamPosterior);
            out += isChosen(gene, candidate) ? "\t1\n" : "\t0\n";
        }
        if (out.size() >= candidatePieceBytes) {
            if (!write(out)) return false;
            out.clear();
        }
    }
    return write(out);
}

}  // namespace

std::string formatCandidateTable(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                                 const CorrectionResult& result, const BaseComposition& genome) {
    std::string text;
    writeCandidateTable(cds, outcomes, result, genome, [&text](const std::string& piece) {
        text += piece;
        return true;
    });
    return text;
}

StageResult stageCandidateTable(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                                const std::vector<CdsOutcome>& outcomes, const CorrectionResult& result,
                                const BaseComposition& genome) {
    StagedStream stream;
    if (StageResult failure = beginStagedOutput(path, stream)) return failure;
    StageResult failure;
    writeCandidateTable(cds, outcomes, result, genome, [&](const std::string& piece) {
        failure = appendStagedOutput(stream, piece);
        return !failure;
    });
    if (failure) return failure;
    return finishStagedOutput(set, stream);
}

}  // namespace velmora
