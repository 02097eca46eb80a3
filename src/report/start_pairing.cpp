/*
 * Matches the genes of two annotations by stop and classifies each pair by its starts.
 * compareStarts indexes the reference by stop and strand, lets predictions claim partners in two
 * passes, then walks the reference once to count the pairs and list the differing ones. Record
 * names are compared without version suffix throughout, and an unnamed record agrees with any
 * name. recordsMeet is a separate check on the names alone and does not affect the pairing.
 */
#include "report/start_pairing.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

namespace {

// Stop and strand packed into one integer, the strand in the lowest bit: stop 100 gives 201
// forward and 200 reverse. The stop is widened before the shift so that a large coordinate cannot
// overflow. The record is not part of the key, so candidates found by it still need sameRecord.
std::int64_t stopKey(const ComparedGene& gene) { return (std::int64_t{gene.stop} << 1) | (gene.forward ? 1 : 0); }

}  // namespace

// Cuts at the last dot only, and only when digits alone follow it: "a.1.2" becomes "a.1", while
// "a.b", "a." and ".1" stay whole. The result is a view into id and lives no longer than its text.
std::string_view unversionedRecord(std::string_view id) {
    const std::size_t dot = id.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == id.size()) return id;
    for (std::size_t i = dot + 1; i < id.size(); ++i)
        if (id[i] < '0' || id[i] > '9') return id;
    return id.substr(0, dot);
}

// Not transitive: an unnamed gene matches both "a" and "b", which do not match each other. That is
// why the record is tested pair by pair and not folded into stopKey.
bool sameRecord(const ComparedGene& a, const ComparedGene& b) {
    return a.record.empty() || b.record.empty() || unversionedRecord(a.record) == unversionedRecord(b.record);
}

std::vector<std::string> recordsOf(const AnnotationSet& set) {
    std::vector<std::string> records;
    // Holds views into the genes' own strings, which stay put while set is unchanged; the ids
    // returned are copies.
    std::unordered_set<std::string_view> seen;
    for (const ComparedGene& gene : set.genes) {
        if (gene.record.empty()) continue;
        const std::string_view key = unversionedRecord(gene.record);
        if (seen.insert(key).second) records.emplace_back(key);
    }
    return records;
}

bool recordsMeet(const AnnotationSet& reference, const AnnotationSet& prediction) {
    const std::vector<std::string> referenceRecords = recordsOf(reference);
    const std::vector<std::string> predictionRecords = recordsOf(prediction);
    // A side without names cannot contradict the other, so this counts as meeting.
    if (referenceRecords.empty() || predictionRecords.empty()) return true;
    const std::unordered_set<std::string> predicted(predictionRecords.begin(), predictionRecords.end());
    for (const std::string& record : referenceRecords)
        if (predicted.count(record) > 0) return true;
    return false;
}

StartComparison compareStarts(const AnnotationSet& reference, const AnnotationSet& prediction) {
    StartComparison comparison;
    comparison.referenceGenes = static_cast<std::int64_t>(reference.genes.size());
    comparison.predictedGenes = static_cast<std::int64_t>(prediction.genes.size());
    // Each list holds reference indexes in ascending order, so among equally good candidates the
    // earliest gene is taken.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> referenceByStop;
    for (std::size_t r = 0; r < reference.genes.size(); ++r) referenceByStop[stopKey(reference.genes[r])].push_back(r);

    constexpr std::size_t unpaired = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> partnerOfReference(reference.genes.size(), unpaired);
    std::vector<bool> predictionPaired(prediction.genes.size(), false);
    // First pass pairs equal starts, so that a gene sharing its stop with
    // another cannot take the partner the other one matches exactly.
    for (const bool requireSameStart : {true, false}) {
        // Suppose reference starts 40 and 10 share a stop with predicted starts 70 and 40. The
        // first pass joins 40 with 40, and the second leaves 10 for 70; a single pass would have
        // given 70 the reference start 40.
        for (std::size_t p = 0; p < prediction.genes.size(); ++p) {
            if (predictionPaired[p]) continue;
            const ComparedGene& predicted = prediction.genes[p];
            const auto candidates = referenceByStop.find(stopKey(predicted));
            if (candidates == referenceByStop.end()) continue;
            for (std::size_t r : candidates->second) {
                const ComparedGene& annotated = reference.genes[r];
                // Checking that the reference gene is still free keeps the pairing one to one;
                // predictionPaired does the same for the other side.
                if (partnerOfReference[r] != unpaired || !sameRecord(annotated, predicted)) continue;
                if (requireSameStart && annotated.start != predicted.start) continue;
                partnerOfReference[r] = p;
                predictionPaired[p] = true;
                break;
            }
        }
    }

    // Walking the reference rather than the predictions puts differing in reference order,
    // whichever pass made the pair.
    for (std::size_t r = 0; r < reference.genes.size(); ++r) {
        const std::size_t p = partnerOfReference[r];
        if (p == unpaired) continue;
        ++comparison.matchingStops;
        const ComparedGene& annotated = reference.genes[r];
        const ComparedGene& predicted = prediction.genes[p];
        if (annotated.start == predicted.start) {
            ++comparison.sameStarts;
            continue;
        }
        const bool upstream = annotated.forward ? predicted.start < annotated.start : predicted.start > annotated.start;
        ++(upstream ? comparison.upstreamStarts : comparison.downstreamStarts);
        comparison.differing.push_back(GenePair{r, p});
    }
    return comparison;
}

std::int32_t startShiftInCodons(const ComparedGene& reference, const ComparedGene& predicted) {
    // One operand is widened first, so the subtraction is done in 64 bits. On the reverse strand,
    // reference 500 and predicted 530 give 30 bases, or 10 codons upstream.
    const std::int64_t bases = reference.forward ? std::int64_t{reference.start} - predicted.start
                                                 : std::int64_t{predicted.start} - reference.start;
    // Truncates toward zero, so starts 1 or 2 bases apart show a shift of 0 although the pair is
    // listed as differing.
    return static_cast<std::int32_t>(bases / 3);
}

}  // namespace velmora
