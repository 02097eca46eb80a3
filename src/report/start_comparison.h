#pragma once
// Compares the starts of two annotations of one genome. Genes are paired by
// their stop codon (same strand, same stop position, same record when both
// files name it); a pair then has the same start, or the predicted start lies
// upstream or downstream of the reference start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gff3_reader.h"
#include "input/failure.h"

namespace velmora {

// The formats the comparison reads: GFF3, Velmora's prediction and candidate
// tables, and every INPUT format of Velmora.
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

// Guesses the format of path from its first lines: GFF3 (a "##gff-version"
// line or nine tab-separated columns), VELMORA (fixed-width table lines,
// possibly after a ">id" line) or GLIMMER3 (a ">" line, then "id start end
// frame score" rows). format is left empty when none of them fits; fails only
// when the file cannot be read.
StageResult detectAnnotationFormat(const std::string& path, std::string& format);

// Reads path in format (one of comparisonFormats) into set. The INPUT formats
// go through the gene list file, written to a temporary file and removed again.
// In a Velmora table the rows sharing one stop are the candidates of one gene;
// its start is the row with the highest true posterior, the first on ties.
StageResult readAnnotationSet(const std::string& path, const std::string& format, AnnotationSet& set);

// A stop-matched pair, as indexes into the two gene lists.
struct GenePair {
    std::size_t reference = 0;
    std::size_t prediction = 0;
};

struct StartComparison {
    std::int64_t referenceGenes = 0;    // genes of the reference
    std::int64_t predictedGenes = 0;    // genes of the prediction
    std::int64_t matchingStops = 0;     // pairs: genes of both sides sharing one stop
    std::int64_t sameStarts = 0;        // pairs with the same start as well
    std::int64_t upstreamStarts = 0;    // pairs whose predicted start lies upstream of the reference start
    std::int64_t downstreamStarts = 0;  // pairs whose predicted start lies downstream
    std::vector<GenePair> differing;    // pairs with different starts, in reference order
};

// Pairs every gene with at most one gene of the other side; where several
// genes share a stop, pairs with equal starts are made first.
StartComparison compareStarts(const AnnotationSet& reference, const AnnotationSet& prediction);

// Signed distance from the reference start to the predicted start in codons,
// positive when the predicted start lies upstream.
std::int32_t startShiftInCodons(const ComparedGene& reference, const ComparedGene& predicted);

// "<role> GFF3 CDS rows: N read, N kept, N pseudo, ..." on one line.
std::string formatGff3Tally(const std::string& role, const Gff3Tally& tally);

// The summary lines, "label: value" each, the share with two decimals.
std::string formatComparison(const StartComparison& comparison);

// A header line and one tab-separated line per pair of differing starts:
// record, strand, stop, reference start, predicted start, shift in codons,
// true posterior of the predicted start (or "-" without posteriors).
std::string formatStartList(const StartComparison& comparison, const AnnotationSet& reference,
                            const AnnotationSet& prediction);

}  // namespace velmora
