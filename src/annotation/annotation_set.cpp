/*
 * Turns an annotation in a named format into one AnnotationSet by three routes: GFF3 rows become
 * features and then genes, a Velmora table fills the set directly, and the other known formats
 * pass through the converter as gene records. The in-memory overload wraps its bytes in a
 * TextSource and hands over to the source overload; the path overload makes the same choices with
 * path-based readers. Genes of the first and third route get their start and stop from
 * geneFromEnds. A StageResult that tests true is a failure, and std::nullopt means success.
 */
#include "annotation/annotation_set.h"

#include <limits>

#include "annotation/annotation_converter.h"
#include "annotation/velmora_table.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// The genome is not known here: one record of the largest size leaves only
// the codon check of the gene list filter.
const std::vector<FastaRecord> unknownGenome{FastaRecord{{}, 0, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())}};

// The record id stays empty: these records were read against the single unnamed record of
// unknownGenome, so there is no id to pass on.
void addGenes(const std::vector<GeneRecord>& records, AnnotationSet& set) {
    for (const GeneRecord& record : records)
        set.genes.push_back(geneFromEnds({}, record.left, record.right, record.forward));
}

// Moves the sequence ids out of features, so the caller must not use them afterwards.
void addFeatures(std::vector<CdsFeature>& features, AnnotationSet& set) {
    set.fromGff3 = true;
    set.genes.reserve(features.size());
    for (CdsFeature& feature : features)
        set.genes.push_back(geneFromEnds(std::move(feature.seqid), feature.start, feature.end, feature.forward));
}

}  // namespace

bool isComparisonFormat(const std::string& name) {
    // The match is exact, case included: "gff3" is not a known name.
    for (const char* known : comparisonFormats)
        if (name == known) return true;
    return false;
}

std::string comparisonFormatList() {
    std::string list;
    for (const char* known : comparisonFormats) {
        if (!list.empty()) list += ", ";
        list += known;
    }
    return list;
}

ComparedGene geneFromEnds(std::string record, std::int32_t left, std::int32_t right, bool forward) {
    ComparedGene gene;
    gene.record = std::move(record);
    gene.forward = forward;
    // Ends 101 and 400 give start 101 and stop 400 on the forward strand, but start 400 and stop
    // 101 on the reverse one.
    gene.start = forward ? left : right;
    gene.stop = forward ? right : left;
    return gene;
}

StageResult readAnnotationSet(TextSource& source, const std::string& name, const std::string& format,
                              AnnotationSet& set) {
    // Clears what an earlier read left, so a reused set never mixes two files.
    set = AnnotationSet{};
    if (format == "GFF3") {
        std::vector<CdsFeature> features;
        // The flag fromGff3 is set only in addFeatures, so after a failure here it is still false
        // and the gene list empty.
        if (StageResult failure = readGff3Cds(source, name, features, set.gff3)) return failure;
        addFeatures(features, set);
        return std::nullopt;
    }
    if (format == "VELMORA") return readVelmoraTable(source, name, set);
    if (!isComparisonFormat(format))
        return fail("Format \"" + format + "\" is not known; use one of " + comparisonFormatList());
    // The INPUT formats, through the converter and the gene list reader Velmora runs with.
    std::vector<GeneRecord> records;
    ConversionTally tally;
    if (StageResult failure = readAnnotationGenes(source, name, format, unknownGenome, records, tally)) return failure;
    addGenes(records, set);
    return std::nullopt;
}

StageResult readAnnotationSet(std::string_view bytes, const std::string& name, const std::string& format,
                              AnnotationSet& set) {
    TextSource source;
    source.openBytes(bytes);
    return readAnnotationSet(source, name, format, set);
}

StageResult readAnnotationSet(const std::string& path, const std::string& format, AnnotationSet& set) {
    // Reset before the file is opened, so a path that cannot be read leaves no old genes behind.
    set = AnnotationSet{};
    if (format == "GFF3") {
        std::vector<CdsFeature> features;
        if (StageResult failure = readGff3Cds(path, features, set.gff3)) return failure;
        addFeatures(features, set);
        return std::nullopt;
    }
    if (format == "VELMORA") {
        TextSource source;
        if (!source.open(path)) return fail("Velmora table " + path + " " + source.openProblem());
        return readVelmoraTable(source, path, set);
    }
    if (!isComparisonFormat(format))
        return fail("Format \"" + format + "\" is not known; use one of " + comparisonFormatList());
    std::vector<GeneRecord> records;
    ConversionTally tally;
    if (StageResult failure = readAnnotationGenes(path, format, unknownGenome, records, tally)) return failure;
    addGenes(records, set);
    return std::nullopt;
}

}  // namespace velmora
