/*
 * Turns CDS and their outcomes into FASTA text, either returned as one string or staged piece by
 * piece. Both routes settle the order of the CDS first and then run the same appendEntries over
 * ranges of positions in it. For each position hasSequenceEntry decides whether there is an entry,
 * cdsDigits cuts the stretch from the record's strand, and a small functor turns its digits into
 * amino acids or nucleotides. The check has to come before the cut, because cdsDigits does its
 * arithmetic on the record and the ends without testing them.
 */
#include "report/cds_fasta.h"

#include "input/base_composition.h"
#include "report/run_summary.h"
#include "report/staged_pieces.h"

namespace velmora {

namespace {

// The ends come from the outcome, so a moved gene shows its new start. The smaller end comes first
// on both strands: 101 and 400 on the reverse strand give "101..400 -".
void appendHeader(std::string& out, const AnnotatedCds& cds, const CdsOutcome& outcome) {
    out += '>';
    out += cds.id;
    out += ' ';
    out += cds.seqid;
    out += ':' + std::to_string(outcome.left) + ".." + std::to_string(outcome.right) + (cds.forward ? " +\n" : " -\n");
}

void appendWrapped(std::string& out, const std::string& letters) {
    // append cuts its count to the letters that remain, so 130 letters give lines of 60, 60 and
    // 10. A multiple of 60 leaves no blank line behind, and an empty string writes no line at all.
    for (std::size_t i = 0; i < letters.size(); i += 60) {
        out.append(letters, i, 60);
        out += '\n';
    }
}

// The entries of the CDS at order[begin, end).
template <typename Letters>
void appendEntries(std::string& out, const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                   const BaseComposition& genome, const Letters& letters, const std::vector<std::size_t>& order,
                   std::size_t begin, std::size_t end) {
    for (std::size_t position = begin; position < end; ++position) {
        const std::size_t i = order[position];
        // Positions count CDS, not entries, so a range whose CDS are all skipped appends nothing.
        // This test also upholds what cdsDigits relies on below.
        if (!hasSequenceEntry(cds[i], outcomes[i], genome)) continue;
        appendHeader(out, cds[i], outcomes[i]);
        appendWrapped(out, letters(cds[i], outcomes[i], cdsDigits(cds[i], outcomes[i], genome)));
    }
}

std::vector<std::size_t> entryOrder(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes) {
    // The order indexes cds and outcomes alike, so lists of different lengths yield no positions
    // and therefore no entries.
    return outcomes.size() == cds.size() ? outputOrder(cds, outcomes) : std::vector<std::size_t>();
}

template <typename Letters>
std::string formatFasta(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                        const BaseComposition& genome, const Letters& letters) {
    std::string out;
    const std::vector<std::size_t> order = entryOrder(cds, outcomes);
    appendEntries(out, cds, outcomes, genome, letters, order, 0, order.size());
    return out;
}

template <typename Letters>
StageResult stageFasta(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                       const std::vector<CdsOutcome>& outcomes, const BaseComposition& genome, const Letters& letters,
                       std::int32_t threads) {
    const std::vector<std::size_t> order = entryOrder(cds, outcomes);
    // The lambda borrows order and the arguments by reference and only reads them, so the workers
    // can share them; it is good only for the length of this call. Each piece writes to the string
    // it is handed.
    return stagePieces(set, path, {}, order.size(), threads, [&](std::string& out, std::size_t begin, std::size_t end) {
        appendEntries(out, cds, outcomes, genome, letters, order, begin, end);
    });
}

// The letters of an entry: a protein, read with code, or the nucleotides.
struct ProteinLetters {
    // Held by reference: the functor must not outlive the caller's code table. The functions below
    // build it as a temporary that lasts for one call.
    const GeneticCode& code;
    std::string operator()(const AnnotatedCds&, const CdsOutcome& outcome, std::string_view digits) const {
        // A passed CDS that is merely unscorable still counts as having its start codon; only the
        // partial one gives false here, and the flag is negated on its way to translateCoded.
        const bool mayLackStart = outcome.status == CdsStatus::passed && outcome.reason == "partial";
        return translateCoded(digits, code, !mayLackStart);
    }
};

struct NucleotideLetters {
    std::string operator()(const AnnotatedCds&, const CdsOutcome&, std::string_view digits) const {
        // The outcome plays no part here; the unnamed parameters are there so that appendEntries
        // can call both functors the same way.
        return lettersOfCoded(digits);
    }
};

}  // namespace

bool hasSequenceEntry(const AnnotatedCds& cds, const CdsOutcome& outcome, const BaseComposition& genome) {
    // A passed CDS is one protein only when whole but unscored, or cut at a record's edge.
    if (outcome.status == CdsStatus::passed && outcome.reason != unscorableReason && outcome.reason != "partial")
        return false;
    // Settles that the record index is valid before records is indexed further down.
    if (cds.record < 0 || static_cast<std::size_t>(cds.record) >= genome.records.size()) return false;
    // Ends are 1-based and inclusive. A left end of at least 1 keeps left - 1 from going negative
    // in cdsDigits, and right >= left makes the length at least one.
    if (outcome.left < 1 || outcome.right < outcome.left) return false;
    // On the reverse strand cdsDigits subtracts right from the strand's size, which would wrap
    // around if right lay beyond the record.
    if (static_cast<std::size_t>(outcome.right) > genome.records[static_cast<std::size_t>(cds.record)].length)
        return false;
    // Ends 101 and 400 span 300 bases and pass; 101 and 401 span 301, leave a remainder of 1 and
    // get no entry.
    return (std::int64_t{outcome.right} - outcome.left + 1) % 3 == 0;
}

// The result is a view into the strand from recordStrand, not a copy, so it must not be kept
// longer than the data behind that strand.
std::string_view cdsDigits(const AnnotatedCds& cds, const CdsOutcome& outcome, const BaseComposition& genome) {
    const std::string_view strand = recordStrand(genome, static_cast<std::size_t>(cds.record), cds.forward);
    const std::size_t length = static_cast<std::size_t>(outcome.right - outcome.left + 1);
    // The reverse strand runs from the record's far end, so the CDS starts at its right end. In a
    // record of 1000 bases, ends 101 and 400 give begin 600 and length 300, stopping at index 899,
    // which is base 101. Forward, the same ends begin at index 100.
    const std::size_t begin = cds.forward ? static_cast<std::size_t>(outcome.left - 1)
                                          : strand.size() - static_cast<std::size_t>(outcome.right);
    return strand.substr(begin, length);
}

std::string formatProteinFasta(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                               const BaseComposition& genome, const GeneticCode& code) {
    return formatFasta(cds, outcomes, genome, ProteinLetters{code});
}

std::string formatCdsFasta(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                           const BaseComposition& genome) {
    return formatFasta(cds, outcomes, genome, NucleotideLetters{});
}

StageResult stageProteinFasta(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                              const std::vector<CdsOutcome>& outcomes, const BaseComposition& genome,
                              const GeneticCode& code, std::int32_t threads) {
    return stageFasta(set, path, cds, outcomes, genome, ProteinLetters{code}, threads);
}

StageResult stageCdsFasta(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                          const std::vector<CdsOutcome>& outcomes, const BaseComposition& genome,
                          std::int32_t threads) {
    return stageFasta(set, path, cds, outcomes, genome, NucleotideLetters{}, threads);
}

}  // namespace velmora
