/*
 * Builds two tab-separated tables: one row per CDS with its outcome, and one row per candidate
 * start of the scored genes. Rows follow outputOrder and are appended through shared helpers, so
 * common columns look alike. The candidate table is either returned as one string or staged in
 * pieces for an output set, and both ways run the same row function over ranges of that order. If
 * cds and outcomes differ in number they cannot be paired, and no rows are made.
 */
#include "report/correction_tables.h"

#include <algorithm>
#include <string_view>


#include "input/base_composition.h"
#include "report/number_text.h"
#include "report/output_file.h"
#include "report/output_set.h"
#include "report/staged_pieces.h"

namespace velmora {

namespace {

// Appends the letters of the start codon of a gene at left..right, or "."
// when the gene does not lie on its record.
void appendStartCodon(std::string& out, const BaseComposition& genome, std::int32_t record, std::int32_t left,
                      std::int32_t right, bool forward) {
    // A difference of 2 is the smallest that holds a codon: 10..12 is three bases. With left at
    // least 1 and right within the record, the three letters read below exist.
    if (record < 0 || static_cast<std::size_t>(record) >= genome.records.size() || left < 1 || right - left < 2 ||
        static_cast<std::size_t>(right) > genome.records[static_cast<std::size_t>(record)].length) {
        out += '.';
        return;
    }
    const std::string_view strand = recordStrand(genome, static_cast<std::size_t>(record), forward);
    // Turns a position counted from 1 into an index along the reading direction. On "+", left 11
    // gives 10. On "-", reading begins at the right end, so right 90 on a strand of 100 also gives
    // 10.
    const std::size_t begin =
        forward ? static_cast<std::size_t>(left - 1) : strand.size() - static_cast<std::size_t>(right);
    for (std::size_t i = 0; i < 3; ++i) {
        const char digit = strand[begin + i];
        // Bases are stored as the digits 0 to 3 in the order A, C, G, T; another symbol is shown
        // as N.
        out += digit >= '0' && digit <= '3' ? "ACGT"[digit - '0'] : 'N';
    }
}

void appendInteger(std::string& out, std::int64_t value) {
    char text[maxNumberLength];
    out.append(text, writeInteger(text, value));
}

// Writes its own leading tab, so callers add none. An unscored gene gets "." and cannot be
// mistaken for one with a posterior of 0.
void appendPosterior(std::string& out, bool scored, double value) {
    out += '\t';
    if (scored)
        appendReal(out, value);
    else
        out += '.';
}

// Start and end are the left and right positions on both strands, so on "-" the start codon lies
// at the end column.
void appendStart(std::string& out, const AnnotatedCds& cds, std::int32_t left, std::int32_t right) {
    out += cds.seqid;
    out += '\t';
    out += cds.id;
    out += cds.forward ? "\t+\t" : "\t-\t";
    appendInteger(out, left);
    out += '\t';
    appendInteger(out, right);
}

// One row of the candidate table: the only reader of a candidate's fields here.
void appendCandidateRow(std::string& out, const AnnotatedCds& cds, const GeneResult& gene,
                        const CandidateResult& candidate, const BaseComposition& genome) {
    // Coordinates and codon letters come from the candidate's own ends, not from the start chosen
    // for the gene.
    const GeneRecord site = candidateSite(gene, candidate);
    appendStart(out, cds, site.left, site.right);
    out += '\t';
    appendStartCodon(out, genome, cds.record, site.left, site.right, cds.forward);
    appendPosterior(out, true, candidate.truePosterior);
    appendPosterior(out, true, candidate.upstreamPosterior);
    appendPosterior(out, true, candidate.downstreamPosterior);
    out += isChosen(gene, candidate) ? "\t1\n" : "\t0\n";
}

// The rows of the candidates of the genes at order[begin, end).
void appendCandidateRows(std::string& out, const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                         const CorrectionResult& result, const BaseComposition& genome,
                         const std::vector<std::size_t>& order, std::size_t begin, std::size_t end) {
    // begin and end count places in order, not indices of cds, so neighbouring ranges give
    // neighbouring rows of the table.
    for (std::size_t position = begin; position < end; ++position) {
        const std::size_t i = order[position];
        const CdsOutcome& o = outcomes[i];
        if (!o.scored || o.gene < 0 || static_cast<std::size_t>(o.gene) >= result.genes.size()) continue;
        const GeneResult& gene = result.genes[static_cast<std::size_t>(o.gene)];
        if (gene.firstCandidate > result.candidates.size()) continue;
        // Cuts the count to the candidates that exist: first 95 and count 10 with 100 candidates
        // give min(10, 5), so last is 100. The check above keeps the unsigned subtraction from
        // wrapping.
        const std::size_t last =
            gene.firstCandidate + std::min(gene.candidateCount, result.candidates.size() - gene.firstCandidate);
        for (std::size_t k = gene.firstCandidate; k < last; ++k)
            appendCandidateRow(out, cds[i], gene, result.candidates[k], genome);
    }
}

constexpr std::string_view candidateTableHeader =
    "seqid\tid\tstrand\tstart\tend\tstart_codon\ttrue_posterior\tupstream_posterior\tdownstream_posterior\t"
    "chosen\n";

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
        // The annotated left and right ends, then the shift; widening them to one type lets a
        // single loop write all three.
        for (const std::int64_t value : {std::int64_t{c.left}, std::int64_t{c.right}, std::int64_t{o.shiftCodons}}) {
            out += '\t';
            appendInteger(out, value);
        }
        out += '\t';
        appendStartCodon(out, genome, c.record, o.left, o.right, c.forward);
        appendPosterior(out, o.scored, o.truePosterior);
        appendPosterior(out, o.scored, o.upstreamPosterior);
        appendPosterior(out, o.scored, o.downstreamPosterior);
        out += '\t';
        out += statusName(o.status);
        out += '\t';
        // A row without a reason gets ".", so the last column is not left empty.
        out += o.reason.empty() ? "." : o.reason;
        out += '\n';
    }
    return out;
}

std::string formatCandidateTable(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                                 const CorrectionResult& result, const BaseComposition& genome) {
    std::string out(candidateTableHeader);
    if (outcomes.size() != cds.size()) return out;
    const std::vector<std::size_t> order = outputOrder(cds, outcomes);
    appendCandidateRows(out, cds, outcomes, result, genome, order, 0, order.size());
    return out;
}

StageResult stageCandidateTable(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                                const std::vector<CdsOutcome>& outcomes, const CorrectionResult& result,
                                const BaseComposition& genome, std::int32_t threads) {
    // The order is settled before staging starts. A piece only reads it and appends to the string
    // it is handed, so it needs nothing from other pieces.
    const std::vector<std::size_t> order =
        outcomes.size() == cds.size() ? outputOrder(cds, outcomes) : std::vector<std::size_t>();
    // Pieces are ranges of CDS, not of rows; a gene's candidates therefore stay together, and an
    // unscored CDS adds nothing to its piece.
    return stagePieces(set, path, candidateTableHeader, order.size(), threads,
                       [&](std::string& out, std::size_t begin, std::size_t end) {
                           appendCandidateRows(out, cds, outcomes, result, genome, order, begin, end);
                       });
}

}  // namespace velmora
