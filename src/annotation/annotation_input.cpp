// The annotation readers of the public interface.
#include "annotation/annotation_converter.h"
#include "input/run_settings.h"
#include "input/text_source.h"
#include "velmora/io.h"

namespace velmora {

namespace {

StageResult readFromSource(TextSource& source, const std::string& name, const std::string& format,
                           const BaseComposition& genome, Annotation& annotation) {
    annotation = Annotation{};
    if (genome.records.size() > 1 && isKnownInputFormat(format) && !formatNamesRecords(format))
        return fail("Annotation format " + format + " names no sequence records, so annotation " + name +
                    " cannot annotate a genome of " + std::to_string(genome.records.size()) +
                    " records; use GFF3 (or GLIMMER3 with one >id line per record)");
    return readAnnotationGenes(source, name, format, genome.records, annotation.genes, annotation.tally);
}

}  // namespace

StageResult readAnnotation(const std::string& path, const std::string& format, const BaseComposition& genome,
                           Annotation& annotation) {
    TextSource source;
    if (!source.open(path)) {
        annotation = Annotation{};
        return fail("Annotation file " + path + " " + source.openProblem());
    }
    return readFromSource(source, path, format, genome, annotation);
}

StageResult readAnnotationBytes(std::string_view bytes, const std::string& name, const std::string& format,
                                const BaseComposition& genome, Annotation& annotation) {
    TextSource source;
    source.openBytes(bytes);
    return readFromSource(source, name, format, genome, annotation);
}

}  // namespace velmora
