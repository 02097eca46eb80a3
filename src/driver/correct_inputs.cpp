/*
 * Loads the genome and the annotation of a correction run into one CorrectInputs and refuses input
 * that cannot be corrected. readCorrectInputs takes them either from two files or from a single
 * GFF3; both routes end with the annotation text, a format name and a composed genome.
 * readAnnotationCds then turns the text into CDS, which needs the genome's records to be in place.
 * A stop codon check over the whole annotation follows, and only after it does
 * passGenesWithoutStop mark single CDS to be passed by.
 */
#include "driver/correct_inputs.h"

#include <filesystem>

#include "annotation/annotation_converter.h"
#include "annotation/format_detection.h"
#include "annotation/gene_list_reader.h"
#include "annotation/genome_match.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/run_settings.h"
#include "input/text_source.h"
#include "input/whole_text.h"
#include "model/candidates.h"

namespace velmora {

namespace {

StageResult checkExists(const std::string& path, const std::string& what) {
    // With an error code the call does not throw on a file system error but returns false, so a
    // path that cannot be examined is also reported as not existing.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return fail(what + " " + path + " does not exist");
    return std::nullopt;
}

// The genome in the strict coding, refused when it is no nucleotide sequence.
StageResult composeGenome(std::string& coded, std::vector<FastaRecord>& records, std::int64_t ambiguous,
                          const std::string& genomePath, std::int32_t threads, BaseComposition& genome) {
    // coded and records are moved from here; later steps have to use genome.records instead of the
    // caller's vector.
    genome = buildBaseComposition(std::move(coded), std::move(records), threads);
    // Ambiguity letters (gaps of N in a draft) are nucleotides all the same.
    BaseComposition letters;
    // Only the two fields set here differ from an empty composition. With 300 non-base symbols of
    // which 290 are ambiguity letters, the protein test sees 10, while genome keeps the full
    // count.
    letters.length = genome.length;
    letters.nonBaseSymbols = genome.nonBaseSymbols - ambiguous;
    return refuseProteinGenome(letters, genomePath);
}

StageResult readAnnotationCds(const std::string& text, const CorrectOptions& options, CorrectInputs& inputs) {
    const std::string& name = inputs.annotationName;
    if (inputs.format == "GFF3") {
        // A single GFF3 input was already parsed by readCorrectInputs; only a separate annotation
        // file is parsed here.
        if (!inputs.document) {
            inputs.document.emplace();
            if (StageResult failure = parseGff3Document(text, "Annotation file " + name, *inputs.document))
                return failure;
        }
        inputs.cds = annotatedCdsOfDocument(*inputs.document, inputs.genome.records);
        inputs.tally = conversionTallyOf(inputs.cds, true);
        return std::nullopt;
    }
    const std::vector<FastaRecord>& records = inputs.genome.records;
    // Rows without a record name can only belong to a sole record. With several there is no
    // telling which one is meant, so the annotation is refused.
    if (records.size() > 1 && !formatNamesRecords(inputs.format))
        return fail("Annotation file " + name + " is " + inputs.format + ", which names no sequence records, so it " +
                    "cannot annotate the " + std::to_string(records.size()) + " records of the genome; use GFF3 " +
                    "(or GLIMMER3 with one >id line per record)");
    TextSource source;
    source.openBytes(text);
    std::string geneList;
    // Works in two passes: the conversion writes a gene list as text, and readGeneList reads that
    // back under rules of its own. Each pass keeps its own tally.
    if (StageResult failure = convertAnnotation(source, name, inputs.format, records, geneList, inputs.tally))
        return failure;
    // The gene list's rules leave rows out too; each is counted by the rule it breaks.
    TextSource list;
    list.openBytes(geneList);
    std::vector<GeneRecord> genes;
    GeneListTally listTally;
    // In this form a gene on a draft record need only lie inside it: the half rule takes the whole genome.
    if (StageResult failure =
            readGeneList(list, "the gene list of " + name, records, genes, listTally, ReaderOptions{true}))
        return failure;
    inputs.cds = annotatedCdsOfGenes(genes, records, options.locusTag.empty() ? options.name : options.locusTag);
    // This is the one reason taken from both passes, so the counts are added: 2 rows in the first
    // and 1 in the second give 3. GFF3 input has returned earlier and leaves this map empty.
    inputs.leftOut["unknown_record"] = inputs.tally.unknownRecord + listTally.unknownRecord;
    inputs.leftOut["beyond_record"] = inputs.tally.beyondRecord;
    inputs.leftOut["end_of_record"] = listTally.endOfRecord;
    inputs.leftOut["length"] = listTally.length;
    inputs.leftOut["whole_codons"] = listTally.wholeCodons;
    return std::nullopt;
}

}  // namespace

StageResult readCorrectInputs(const CorrectOptions& options, const RunSettings& settings, CorrectInputs& inputs) {
    inputs = CorrectInputs{};
    const std::string& genomePath = options.genomePath;
    if (StageResult failure = checkExists(genomePath, "Genome file")) return failure;
    std::string text;  // the annotation, decoded
    std::string coded;
    std::vector<FastaRecord> records;
    std::int64_t ambiguous = 0;
    if (!options.annotationPath.empty()) {
        inputs.annotationName = options.annotationPath;
        if (StageResult failure = checkExists(options.annotationPath, "Annotation file")) return failure;
        // The genome is read and tested before the annotation's content, so a protein file given
        // as GENOME is reported first.
        if (StageResult failure =
                readGenomeFasta(genomePath, coded, records, LetterCoding::strict, &ambiguous, settings.threads))
            return failure;
        if (StageResult failure = composeGenome(coded, records, ambiguous, genomePath, settings.threads, inputs.genome))
            return failure;
        if (StageResult failure = readWholeText(options.annotationPath, "Annotation file", text)) return failure;
        // A format named in settings wins over detection. options.format is not consulted here, so
        // a choice on the command line has to be in settings before this call.
        inputs.format = settings.inputFormat.empty() ? detectAnnotationFormat(text) : settings.inputFormat;
        if (inputs.format.empty())
            return fail("Annotation file " + options.annotationPath +
                        " is in no format Velmora tells from its content; name it with --format");
    } else {
        inputs.annotationName = genomePath;
        if (StageResult failure = readWholeText(genomePath, "Genome file", text)) return failure;
        const std::string detected = detectAnnotationFormat(text);
        // Two separate refusals: a named format other than GFF3 is turned down whatever the
        // content, and naming GFF3 does not help a file whose content is not detected as such.
        if ((!settings.inputFormat.empty() && settings.inputFormat != "GFF3") || detected != "GFF3")
            return fail("Genome file " + genomePath +
                        " is no GFF3 file; without ANNOTATION the genome must be a GFF3 with a ##FASTA section");
        inputs.format = "GFF3";
        inputs.document.emplace();
        if (StageResult failure = parseGff3Document(text, "Genome file " + genomePath, *inputs.document))
            return failure;
        if (!inputs.document->hasFasta)
            return fail("Genome file " + genomePath +
                        " holds no ##FASTA section; give the genome FASTA and the annotation as two arguments");
        // The sequences come from the document already parsed, so the file is not read a second
        // time.
        if (StageResult failure = readGenomeFasta(fastaSequences(*inputs.document), genomePath, coded, records,
                                                  LetterCoding::strict, &ambiguous))
            return failure;
        if (StageResult failure = composeGenome(coded, records, ambiguous, genomePath, settings.threads, inputs.genome))
            return failure;
    }
    if (StageResult failure = readAnnotationCds(text, options, inputs)) return failure;
    if (inputs.cds.empty()) return fail("Annotation file " + inputs.annotationName + " holds no CDS");

    // This check has to run before passGenesWithoutStop, which marks the CDS lacking a stop: they
    // are the very evidence by which an annotation of another genome is known.
    const std::vector<GeneRecord> genes = engineGenes(inputs.cds);
    const StopCodonCheck check =
        checkStopCodons(inputs.genome, genes, buildCodonTable(settings).isStop, settings.threads);
    if (StageResult failure = refuseForeignAnnotation(check, inputs.annotationName, genomePath, inputs.genome.records))
        return failure;
    inputs.withoutStop = passGenesWithoutStop(inputs, settings);
    // The list is built afresh because the call above may have marked the last CDS that was still
    // to be corrected.
    if (engineGenes(inputs.cds).empty())
        return fail("Annotation file " + inputs.annotationName + " holds no CDS Velmora can correct (all " +
                    std::to_string(inputs.cds.size()) + " are passed through)");
    return std::nullopt;
}

// Tests one gene at a time, since checkStopCodons reports a count: with a single gene in the list,
// withoutStop says whether that gene lacks its stop.
std::int64_t passGenesWithoutStop(CorrectInputs& inputs, const RunSettings& settings) {
    const std::array<bool, 64> isStop = buildCodonTable(settings).isStop;
    std::int64_t passed = 0;
    std::vector<GeneRecord> one(1);
    for (AnnotatedCds& cds : inputs.cds) {
        // A CDS already passed keeps its first reason and is not counted, so a second call with
        // the same settings returns 0.
        if (!cds.passedReason.empty()) continue;
        // The one-element list is reused, so it is reset for each CDS; fields not set below then
        // hold their defaults.
        one[0] = GeneRecord{};
        one[0].left = cds.left;
        one[0].right = cds.right;
        one[0].forward = cds.forward;
        one[0].record = cds.record;
        if (checkStopCodons(inputs.genome, one, isStop).withoutStop == 0) continue;
        cds.passedReason = "no_stop_codon";
        ++passed;
    }
    return passed;
}

}  // namespace velmora
