#pragma once
// The genes of one annotation file as velmora-compare sees them, read in any
// of the formats it knows: GFF3, Velmora's prediction and candidate tables,
// and every INPUT format of Velmora.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/gff3_reader.h"
#include "input/failure.h"
#include "input/text_source.h"

namespace velmora {

// The formats the comparison reads.
inline constexpr const char* comparisonFormats[] = {"GFF3",     "VELMORA", "GENEMARKS", "GLIMMER3",
                                                    "GENBANK", "REFSEQ",  "MED"};

bool isComparisonFormat(const std::string& name);
// "GFF3, VELMORA, GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED"
std::string comparisonFormatList();

// One gene as the comparison sees it (file frame, 1-based).
struct ComparedGene {
    std::string record;        // id of the sequence record; empty when the file does not name it
    std::int32_t start = 0;    // first base of the start codon: left end for "+", right end for "-"
    std::int32_t stop = 0;     // last base of the stop codon: right end for "+", left end for "-"
    bool forward = false;      // true on the forward strand
    double truePosterior = 0;  // posterior that the start is true; read from Velmora tables only
};

// The genes of one annotation file.
struct AnnotationSet {
    std::vector<ComparedGene> genes;  // file order; from a Velmora table one gene per stop
    bool hasPosteriors = false;       // true when read from a Velmora table
    bool fromGff3 = false;            // true when read as GFF3; gff3 then holds its counts
    Gff3Tally gff3;                   // CDS rows read and left out
};

// The gene with ends left < right on a strand, in the start/stop view.
ComparedGene geneFromEnds(std::string record, std::int32_t left, std::int32_t right, bool forward);

// Reads path in format (one of comparisonFormats) into set. The INPUT formats
// go through the converter and the gene list reader Velmora runs with, in
// memory. In a Velmora table the rows sharing one stop are the candidates of
// one gene; its start is the row with the highest true posterior, the first
// on ties.
StageResult readAnnotationSet(const std::string& path, const std::string& format, AnnotationSet& set);

// The same for the whole content of a file in memory (plain or gzip, told
// from the bytes), and from an open source; name stands for the file in
// messages.
StageResult readAnnotationSet(std::string_view bytes, const std::string& name, const std::string& format,
                              AnnotationSet& set);
StageResult readAnnotationSet(TextSource& source, const std::string& name, const std::string& format,
                              AnnotationSet& set);

}  // namespace velmora
