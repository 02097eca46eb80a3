#include "annotation/annotation_set.h"

#include <cstdio>
#include <filesystem>
#include <limits>

#include <unistd.h>

#include "annotation/annotation_converter.h"
#include "annotation/gene_list_reader.h"
#include "annotation/velmora_table.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// The INPUT formats, through the converter and the gene list reader Velmora uses.
StageResult readThroughGeneList(const std::string& path, const std::string& format, AnnotationSet& set) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::string geneListPath = (folder / "velmora-compare-XXXXXX").string();
    const int descriptor = mkstemp(geneListPath.data());
    if (descriptor < 0) return fail("A temporary gene list file cannot be created in " + folder.string());
    ::close(descriptor);
    std::vector<GeneRecord> records;
    StageResult failure = convertAnnotation(path, geneListPath, format);
    // The genome is not known here: the largest size leaves only the codon check of the filter.
    if (!failure) failure = readGeneList(geneListPath, std::numeric_limits<std::int32_t>::max(), records);
    std::remove(geneListPath.c_str());
    if (failure) return failure;
    for (const GeneRecord& record : records)
        set.genes.push_back(geneFromEnds({}, record.left, record.right, record.forward));
    return std::nullopt;
}

}  // namespace

bool isComparisonFormat(const std::string& name) {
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
    gene.start = forward ? left : right;
    gene.stop = forward ? right : left;
    return gene;
}

StageResult readAnnotationSet(const std::string& path, const std::string& format, AnnotationSet& set) {
    set = AnnotationSet{};
    if (format == "GFF3") {
        std::vector<CdsFeature> features;
        if (StageResult failure = readGff3Cds(path, features, set.gff3)) return failure;
        set.fromGff3 = true;
        set.genes.reserve(features.size());
        for (CdsFeature& feature : features)
            set.genes.push_back(geneFromEnds(std::move(feature.seqid), feature.start, feature.end, feature.forward));
        return std::nullopt;
    }
    if (format == "VELMORA") {
        TextSource source;
        if (!source.open(path)) return fail("Velmora table " + path + " " + source.openProblem());
        return readVelmoraTable(source, path, set);
    }
    if (!isComparisonFormat(format))
        return fail("Format \"" + format + "\" is not known; use one of " + comparisonFormatList());
    return readThroughGeneList(path, format, set);
}

}  // namespace velmora
