#pragma once
// Turns an initial annotation in one of the supported formats into the gene
// list file: one gene per line, "left right strand", followed by the record id
// where the format names records.

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gff3_reader.h"
#include "input/failure.h"
#include "input/fasta_reader.h"
#include "velmora/annotation_tally.h"

namespace velmora {

// Reads the annotation at annotationPath (plain or gzip) in the named format
// and writes the gene list to geneListPath. records are the genome's: GFF3 and
// Glimmer3 rows are matched to them by id (Glimmer3 by its ">id" lines when the
// genome has several records). Fails when the annotation cannot be read, the
// format is unknown or the gene list cannot be written.
StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format, const std::vector<FastaRecord>& records,
                              ConversionTally& tally);

// The same for a genome of one record whose id does not matter.
StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format);

}  // namespace velmora
