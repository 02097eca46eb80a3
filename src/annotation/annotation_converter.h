#pragma once
// Turns an initial annotation in one of the supported formats into the gene
// list: one gene per line, "left right strand", followed by the record id
// where the format names records; as text, as the gene list file, or read
// back into gene records.

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gene_record.h"
#include "annotation/gff3_reader.h"
#include "input/failure.h"
#include "input/fasta_reader.h"
#include "input/text_source.h"
#include "velmora/annotation_tally.h"
#include "velmora/gene_list_tally.h"
#include "velmora/reader_options.h"

namespace velmora {

// Reads the annotation at annotationPath (plain or gzip) in the named format
// and writes the gene list to geneListPath. records are the genome's: GFF3 and
// Glimmer3 rows are matched to them by id (Glimmer3 by its ">id" lines when the
// genome has several records, GeneMarkS-2 lists by their sequence lines).
// tally counts the rows each format left out and why. Fails when the
// annotation cannot be read, the format is unknown or the gene list cannot be
// written.
StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format, const std::vector<FastaRecord>& records,
                              ConversionTally& tally);

// The gene list text of the annotation in source (open) in the named format,
// records as above; name stands for the annotation file in messages.
StageResult convertAnnotation(TextSource& source, const std::string& name, const std::string& format,
                              const std::vector<FastaRecord>& records, std::string& geneList,
                              ConversionTally& tally);

// The gene list file, at the prediction table's path in the two-argument run.
StageResult writeGeneList(const std::string& path, const std::string& geneList);

// Converts the annotation and reads the gene list back in memory: genes
// receives what readGeneList keeps of it, in the file frame and file order.
StageResult readAnnotationGenes(TextSource& source, const std::string& name, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally);
// The same from the file at path, plain or gzip.
StageResult readAnnotationGenes(const std::string& path, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally);
// Both with the readers' options; listTally receives what the gene list reader left out.
StageResult readAnnotationGenes(TextSource& source, const std::string& name, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally, GeneListTally& listTally, const ReaderOptions& options);
StageResult readAnnotationGenes(const std::string& path, const std::string& format,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally, GeneListTally& listTally, const ReaderOptions& options);

// Reading a GFF3 annotation in two steps, so that the first can run while the
// genome is read: its CDS rows (with what they left out), which need no
// genome, and then their genes on the genome's records. Both steps together
// give readAnnotationGenes's genes, tallies and failures for format GFF3.
struct Gff3Annotation {
    std::vector<CdsFeature> features;
    ConversionTally tally;  // the rows' tally; the records' counts come in the second step
};
StageResult readGff3Annotation(const std::string& path, Gff3Annotation& annotation);
StageResult readAnnotationGenes(const Gff3Annotation& annotation, const std::string& name,
                                const std::vector<FastaRecord>& records, std::vector<GeneRecord>& genes,
                                ConversionTally& tally, GeneListTally& listTally, const ReaderOptions& options);

// The same for a genome of one record whose id does not matter.
StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format);

}  // namespace velmora
