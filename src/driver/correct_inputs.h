#pragma once
// The inputs of a `velmora correct` run, read and checked: the genome in the
// strict coding, the annotation's CDS (each going to the correction or passed
// by with its reason) and, for GFF3, the whole document to write back.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "annotation/annotated_cds.h"
#include "annotation/gff3_document.h"
#include "driver/correct_command.h"
#include "input/failure.h"
#include "velmora/annotation_tally.h"
#include "velmora/genome.h"
#include "velmora/settings.h"

namespace velmora {

struct CorrectInputs {
    BaseComposition genome;
    std::string annotationName;              // the file the annotation came from (the genome's for one argument)
    std::string format;                      // the INPUT format read
    std::optional<Gff3Document> document;    // GFF3 input, line for line
    std::vector<AnnotatedCds> cds;           // every input CDS, in input order
    ConversionTally tally;                   // what the reading left out
    std::map<std::string, std::int64_t> leftOut;  // rows left out before they became CDS, by reason
    std::int64_t withoutStop = 0;            // CDS passed because their stop codon position holds no stop
};

// Reads GENOME and ANNOTATION (or the GFF3 with ##FASTA alone). settings
// gives the format (empty: told from the content), the stop codons for the
// foreign-annotation check and what else the check needs. Fails with one
// line naming the file: missing or unreadable inputs, a protein genome, an
// unknown format, an annotation of another genome, no CDS to correct.
StageResult readCorrectInputs(const CorrectOptions& options, const RunSettings& settings, CorrectInputs& inputs);

// The CDS without a passed reason whose stop codon position holds no stop of
// the run are passed as "no_stop_codon"; returns how many.
std::int64_t passGenesWithoutStop(CorrectInputs& inputs, const RunSettings& settings);

}  // namespace velmora
