/*
 * Renders a finished start comparison as text: a one-line tally per GFF3 side, a block of labelled
 * counts, and a tab-separated table of the pairs whose starts differ. The counts come straight
 * from the StartComparison; only the percentage is worked out here. The table looks its genes up
 * again by index, so it needs the same two annotation sets the comparison was made from.
 */
#include "report/start_comparison.h"

#include <cstdio>

#include "report/output_file.h"

namespace velmora {

namespace {

// The label carries its own indentation: those starting with two spaces are subsets of the
// matching stops printed above them.
void appendCount(std::string& out, const char* label, std::int64_t value) {
    out += label;
    out += ": ";
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

std::string formatGff3Tally(const std::string& role, const Gff3Tally& tally) {
    return role + " GFF3 CDS rows: " + std::to_string(tally.cdsRows) + " read, " + std::to_string(tally.kept) +
           " kept, " + std::to_string(tally.pseudo) + " pseudo, " + std::to_string(tally.partial) + " partial, " +
           std::to_string(tally.split) + " split, " + std::to_string(tally.notWholeCodons) + " not whole codons, " +
           std::to_string(tally.badCoordinates) + " bad coordinates, " + std::to_string(tally.badStrand) +
           " bad strand\n";
}

std::string formatComparison(const StartComparison& comparison) {
    std::string out;
    appendCount(out, "genes in reference", comparison.referenceGenes);
    appendCount(out, "genes in prediction", comparison.predictedGenes);
    appendCount(out, "genes with matching stop", comparison.matchingStops);
    appendCount(out, "  of these with the same start", comparison.sameStarts);
    // No pair at all gives 0.00 rather than a number that is not one.
    const double share =
        comparison.matchingStops == 0 ? 0.0 : 100.0 * static_cast<double>(comparison.sameStarts) /
                                                  static_cast<double>(comparison.matchingStops);
    // sameStarts counts a subset of matchingStops, so the share stays within 0 to 100 and the
    // longest text is "100.00", well inside the buffer. One match in three prints 33.33.
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.2f", share);
    out += "  same start (%): ";
    out.append(buffer, static_cast<std::size_t>(n));
    out += '\n';
    appendCount(out, "  predicted start upstream of reference", comparison.upstreamStarts);
    appendCount(out, "  predicted start downstream of reference", comparison.downstreamStarts);
    return out;
}

// Rows follow comparison.differing, which is in reference order. The indexes in each pair are used
// unchecked.
std::string formatStartList(const StartComparison& comparison, const AnnotationSet& reference,
                            const AnnotationSet& prediction) {
    std::string out = "record\tstrand\tstop\treference_start\tpredicted_start\tshift_codons\tposterior\n";
    for (const GenePair& pair : comparison.differing) {
        const ComparedGene& annotated = reference.genes[pair.reference];
        const ComparedGene& predicted = prediction.genes[pair.prediction];
        // The reference's name wins, version suffix included; the prediction's stands in when the
        // reference names none, and "-" when neither does.
        const std::string& record = !annotated.record.empty() ? annotated.record : predicted.record;
        out += record.empty() ? "-" : record;
        // Strand and stop are taken from the reference gene, but paired genes agree on both, since
        // they were matched by them.
        out += annotated.forward ? "\t+\t" : "\t-\t";
        out += std::to_string(annotated.stop) + '\t' + std::to_string(annotated.start) + '\t' +
               std::to_string(predicted.start) + '\t' + std::to_string(startShiftInCodons(annotated, predicted)) + '\t';
        // Without posteriors the column is still filled, so that each row keeps seven fields.
        if (prediction.hasPosteriors)
            appendReal(out, predicted.truePosterior);
        else
            out += '-';
        out += '\n';
    }
    return out;
}

}  // namespace velmora
