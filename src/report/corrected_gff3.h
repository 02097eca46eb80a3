#pragma once
// The corrected annotation as GFF3. For GFF3 input it is the input itself,
// line for line, with only the moved coordinates changed and Velmora's
// attributes added; for other inputs a new annotation of every input gene.

#include <string>
#include <vector>

#include "annotation/annotated_cds.h"
#include "annotation/gff3_document.h"
#include "report/cds_outcome.h"
#include "velmora/genome.h"

namespace velmora {

// document rewritten with the outcomes of its CDS (cds and outcomes index for
// index; cds from annotatedCdsOfDocument). Every line stays in its place and,
// unless named below, byte for byte, the FASTA section too; only a repeated
// "##gff-version" line (concatenated files) is written as a comment, "# ##gff-version 3",
// and an ID used on several seqids, which GFF3 forbids, becomes <seqid>_<ID>
// wherever ID, Parent or Derives_from names it (as annotatedCdsOfDocument names it). Each CDS gets
// velmora_status=kept|moved|passed (replacing any velmora_* attributes it
// had), velmora_true_posterior when scored, velmora_initial_start (the start
// codon's annotated outer position) and velmora_shift_codons when moved, and
// velmora_reason when passed. A moved CDS gets its new start column (4 on
// "+", 5 on "-"). Each feature it names as Parent, recursively, whose same
// column held its child's old value moves with it; a parent the new start
// would leave its child outside of is extended to it; and each non-CDS child
// of a feature so moved (the exon beside an mRNA) whose column held that
// feature's old value moves too. Other CDS move only by their own outcome.
std::string formatCorrectedGff3(const Gff3Document& document, const std::vector<AnnotatedCds>& cds,
                                const std::vector<CdsOutcome>& outcomes);

// A new annotation (cds from annotatedCdsOfGenes): "##gff-version 3", one
// "##sequence-region" line per record, then one CDS row per gene that lies on
// its record (passed ones too, at their annotated ends), in outputOrder, with
// ID and locus_tag set to its id and the velmora_* attributes above. Column 6
// holds the true posterior of a scored gene, "." otherwise.
std::string formatNewGff3(const std::vector<AnnotatedCds>& cds, const std::vector<CdsOutcome>& outcomes,
                          const std::vector<FastaRecord>& records);

// value with the characters GFF3 reserves in column 9 (";", "=", "&", ",",
// "%", tab and other control characters) percent-encoded.
std::string encodeAttributeValue(const std::string& value);

}  // namespace velmora
