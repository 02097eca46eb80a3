#pragma once
// The input genes of the pipeline form, one record per CDS of the input,
// whatever its format: where it lies, the name every output gives it, and
// whether it goes to the correction or passes through. The genes handed to
// correctStarts are the records without a passed reason, in this order.

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gff3_document.h"
#include "velmora/annotation_tally.h"
#include "velmora/gene_record.h"
#include "velmora/genome.h"

namespace velmora {

struct AnnotatedCds {
    std::string seqid;          // GFF3 column 1 as written, or the record's GFF3 seqid for other formats
    std::int32_t record = -1;   // index of the genome record it lies on; -1 when seqid names none
    std::int32_t left = 0;      // file frame as annotated: 1-based left end; 0 when not a valid position
    std::int32_t right = 0;     // file frame as annotated: 1-based right end; 0 when not a valid position
    bool forward = true;        // on the forward strand
    std::string id;             // the name in every output (for GFF3: locus_tag, else ID, else cds_<line>)
    std::int64_t feature = -1;  // index in Gff3Document::features; -1 for other formats
    // Empty when the CDS goes to the correction; otherwise why it passes
    // through: a Gff3Cds reason, unknown_record (seqid names no genome
    // record) or beyond_record (it reaches past its record's end).
    std::string passedReason;
};

// The CDS of a GFF3 document in input order, matched to the genome's records
// by their FASTA id or by the GFF3 seqid Velmora writes for them. An ID used
// on several seqids is made unique for the outputs as <seqid>_<id>.
std::vector<AnnotatedCds> annotatedCdsOfDocument(const Gff3Document& document,
                                                 const std::vector<FastaRecord>& records);

// The genes of another format (file frame, each with its record), in their
// order, named <idPrefix>_00001, ... by record, then left end, then right end.
std::vector<AnnotatedCds> annotatedCdsOfGenes(const std::vector<GeneRecord>& genes,
                                              const std::vector<FastaRecord>& records, const std::string& idPrefix);

// The genes for correctStarts: every CDS without a passed reason, in order,
// file frame.
std::vector<GeneRecord> engineGenes(const std::vector<AnnotatedCds>& cds);

// What reading left out, for correctStarts' tally and the closing summary:
// for GFF3 input (gff3 true) the CDS rows by the reader's reasons, and for
// every input the CDS naming no record or reaching past one.
ConversionTally conversionTallyOf(const std::vector<AnnotatedCds>& cds, bool gff3);

// <prefix>_ and the 1-based number, at least five digits.
std::string numberedId(const std::string& prefix, std::size_t rank);

}  // namespace velmora
