#pragma once
// The proteins (NAME.faa) and CDS nucleotides (NAME.ffn) of the corrected
// genes, named as in the corrected GFF3.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/annotated_cds.h"
#include "input/failure.h"
#include "model/genetic_code.h"
#include "report/cds_outcome.h"
#include "velmora/genome.h"

namespace velmora {

// Whether a CDS gets a FASTA entry: every kept and moved gene, and a passed
// one, at its annotated ends, when it is unscored or partial and lies on its
// record in whole codons (pseudo, split and malformed CDS are no one protein).
bool hasSequenceEntry(const AnnotatedCds& cds, const CdsOutcome& outcome, const BaseComposition& genome);

// The coded digits of a CDS at its final ends, start codon first, read along
// its strand. The caller has checked hasSequenceEntry.
std::string_view cdsDigits(const AnnotatedCds& cds, const CdsOutcome& outcome, const BaseComposition& genome);

// ">ID seqid:left..right +" (or "-"), then the sequence in lines of 60
// letters, in outputOrder. Proteins read the first codon as M, except for a
// passed partial CDS, which may lack its start codon and is translated as it
// stands; a final stop codon is left out.
std::string formatProteinFasta(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                               const BaseComposition& genome, const GeneticCode& code);
// The same with the nucleotides, stop codon included: A, C, G, T, and N for a
// non-base symbol.
std::string formatCdsFasta(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                           const BaseComposition& genome);

// The same files staged into set piece by piece, never held whole, the
// entries formatted by threads workers (0: every core); each file holds
// exactly the text of the formatter above.
struct OutputSet;
StageResult stageProteinFasta(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                              const std::vector<CdsOutcome>& outcomes, const BaseComposition& genome,
                              const GeneticCode& code, std::int32_t threads = 1);
StageResult stageCdsFasta(OutputSet& set, const std::string& path, const std::vector<AnnotatedCds>& cds,
                          const std::vector<CdsOutcome>& outcomes, const BaseComposition& genome,
                          std::int32_t threads = 1);

}  // namespace velmora
