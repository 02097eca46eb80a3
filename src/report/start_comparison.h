#pragma once
// The report of velmora-compare: the tallies of the GFF3 sides, the summary
// of the stop-matched pairs and the list of pairs whose starts differ.

#include <string>

#include "annotation/annotation_set.h"
#include "annotation/format_detection.h"
#include "report/start_pairing.h"

namespace velmora {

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
