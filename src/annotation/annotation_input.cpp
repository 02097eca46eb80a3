// The annotation readers of the public interface.
#include "annotation/annotation_converter.h"
#include "input/run_settings.h"
#include "input/text_source.h"
#include "velmora/io.h"

namespace velmora {

namespace {

// A format without record names cannot place genes on a genome of several records.
StageResult checkFormatFits(const std::string& name, const std::string& format, const BaseComposition& genome) {
    // An unknown format passes on purpose of its message: convertAnnotation refuses it later and
    // lists the known formats. A genome of one record, or of none, passes with whatever format is
    // given.
    if (genome.records.size() <= 1 || !isKnownInputFormat(format) || formatNamesRecords(format)) return std::nullopt;
    return fail("Annotation format " + format + " names no sequence records, so annotation " + name +
                " cannot annotate a genome of " + std::to_string(genome.records.size()) +
                " records; use GFF3 (or GLIMMER3 with one >id line per record)");
}

}  // namespace

// Uses default reader options and drops the gene list reader's counts; callers that report them
// need the longer overload.
StageResult readAnnotation(const std::string& path, const std::string& format, const BaseComposition& genome,
                           Annotation& annotation) {
    GeneListTally listTally;
    return readAnnotation(path, format, genome, annotation, listTally, ReaderOptions{});
}

StageResult readAnnotationBytes(std::string_view bytes, const std::string& name, const std::string& format,
                                const BaseComposition& genome, Annotation& annotation) {
    GeneListTally listTally;
    return readAnnotationBytes(bytes, name, format, genome, annotation, listTally, ReaderOptions{});
}

StageResult readAnnotation(const std::string& path, const std::string& format, const BaseComposition& genome,
                           Annotation& annotation, GeneListTally& listTally, const ReaderOptions& options) {
    // Emptied before the checks, so a failure does not leave genes of an earlier call.
    annotation = Annotation{};
    listTally = GeneListTally{};
    // Comes before the file is opened: a format that does not fit the genome is reported even when
    // the file is missing.
    if (StageResult failure = checkFormatFits(path, format, genome)) return failure;
    return readAnnotationGenes(path, format, genome.records, annotation.genes, annotation.tally, listTally, options);
}

// As readAnnotation, but from memory: name appears in messages only and is not opened as a path.
// The bytes have to stay valid until this returns, since source reads from them during the
// conversion.
StageResult readAnnotationBytes(std::string_view bytes, const std::string& name, const std::string& format,
                                const BaseComposition& genome, Annotation& annotation, GeneListTally& listTally,
                                const ReaderOptions& options) {
    annotation = Annotation{};
    listTally = GeneListTally{};
    if (StageResult failure = checkFormatFits(name, format, genome)) return failure;
    TextSource source;
    source.openBytes(bytes);
    return readAnnotationGenes(source, name, format, genome.records, annotation.genes, annotation.tally, listTally,
                               options);
}

}  // namespace velmora
