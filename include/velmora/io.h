#pragma once
// Reading a run's inputs for a program that calls correctStarts: the genome
// FASTA and an annotation, from a file or from bytes in memory. Files and
// bytes may be plain or gzip. A failure's message names the file (or the name
// the caller gives the bytes) and the problem.

#include <string>
#include <string_view>
#include <vector>

#include "velmora/annotation_tally.h"
#include "velmora/failure.h"
#include "velmora/gene_record.h"
#include "velmora/gene_list_tally.h"
#include "velmora/genome.h"
#include "velmora/reader_options.h"

namespace velmora {

// Reads a genome FASTA (one or more records) into its composition.
StageResult readGenome(const std::string& path, BaseComposition& genome);
StageResult readGenomeBytes(std::string_view bytes, const std::string& name, BaseComposition& genome);

// An annotation as correctStarts takes it.
struct Annotation {
    // The genes the annotation gives, file frame, in file order, each on a
    // record of the genome; rows that cannot be whole genes of it are left out.
    std::vector<GeneRecord> genes;
    ConversionTally tally;  // what the reading left out
};

// Reads an annotation in the named format ("GFF3", "GLIMMER3", "GENEMARKS",
// "GENBANK", "REFSEQ", "MED", as the settings file's INPUT names them) for
// genome. A genome of several records needs a format that names records
// (GFF3, or GLIMMER3 with a ">id" line over each record's rows).
StageResult readAnnotation(const std::string& path, const std::string& format, const BaseComposition& genome,
                           Annotation& annotation);
StageResult readAnnotationBytes(std::string_view bytes, const std::string& name, const std::string& format,
                                const BaseComposition& genome, Annotation& annotation);
// The same with the readers' options (the pipeline form's rules);
// listTally receives the genes the gene list rules left out.
StageResult readAnnotation(const std::string& path, const std::string& format, const BaseComposition& genome,
                           Annotation& annotation, GeneListTally& listTally, const ReaderOptions& options);
StageResult readAnnotationBytes(std::string_view bytes, const std::string& name, const std::string& format,
                                const BaseComposition& genome, Annotation& annotation, GeneListTally& listTally,
                                const ReaderOptions& options);

}  // namespace velmora
