#include "driver/run.h"

#include "annotation/annotation_converter.h"
#include "annotation/frames.h"
#include "annotation/gene_list_reader.h"
#include "driver/options.h"
#include "driver/output_guard.h"
#include "driver/output_prefix.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/settings_reader.h"
#include "report/console_report.h"
#include "report/gene_features.h"
#include "report/parameter_file.h"
#include "report/tis_table.h"
#include "velmora/correction.h"

namespace velmora {

namespace {

constexpr int usageStatus = -1;

// Prints the failure and hands back its status: the one place a run ends early.
int stop(std::ostream& console, const Failure& failure) {
    console << failure.message << std::endl;
    return failure.status;
}

// The result's genes and candidates as the tables and feature files take them.
std::vector<GeneRecord> correctedGenesOf(const CorrectionResult& result) {
    std::vector<GeneRecord> genes;
    genes.reserve(result.genes.size());
    for (const GeneResult& gene : result.genes) genes.push_back(gene.corrected);
    return genes;
}

std::vector<GeneRecord> initialGenesOf(const CorrectionResult& result) {
    std::vector<GeneRecord> genes;
    genes.reserve(result.genes.size());
    for (const GeneResult& gene : result.genes) genes.push_back(gene.initial);
    return genes;
}

std::vector<const GeneRecord*> candidateSitesOf(const CorrectionResult& result) {
    std::vector<const GeneRecord*> sites;
    sites.reserve(result.candidates.size());
    for (const CandidateResult& candidate : result.candidates) sites.push_back(&candidate.site);
    return sites;
}

// Every output path once, and none an input.
StageResult checkOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[i] == outputs[j] || isSameFile(outputs[i], outputs[j]))
                return fail("Output file " + outputs[i] + " is named for two outputs; nothing was written");
    return checkOutputsAreNotInputs(outputs, inputs);
}

}  // namespace

int runVelmora(const std::vector<std::string>& arguments, std::ostream& console) {
    RunOptions options;
    std::string problem;
    const bool parsed = parseOptions(arguments, options, problem);
    if (parsed && options.help) {
        console << helpText();
        return 0;
    }
    if (parsed && options.version) {
        console << "velmora " << velmoraVersion << '\n';
        return 0;
    }
    printWelcome(console);
    if (!parsed || options.positional.size() != 2) {
        if (!parsed) console << problem << '\n';
        console << "usage: Velmora.exe FASTA_genome_sequence initial_annotations " << std::endl;
        return usageStatus;
    }
    const std::string& genomePath = options.positional[0];
    const std::string& annotationPath = options.positional[1];
    const std::string& settingsPath = options.settingsPath;
    const std::string prefix = options.prefixGiven ? options.prefix : outputPrefix(genomePath);
    const std::string tablePath = prefix + "tis_predictions.txt";
    const std::string candidatesPath = prefix + "all_candidates.txt";
    const std::string parameterPath = (options.prefixGiven ? prefix : std::string()) + parameterFileName;

    RunSettings settings;
    if (StageResult failure = readSettings(settingsPath, console, settings)) return stop(console, *failure);

    std::string coded;
    std::vector<FastaRecord> records;
    if (StageResult failure = readGenomeFasta(genomePath, coded, records)) return stop(console, *failure);
    if (records.size() > 1 && !formatNamesRecords(settings.inputFormat))
        return stop(console, fail("Annotation format " + settings.inputFormat + " names no sequence records, so it " +
                                  "cannot annotate the " + std::to_string(records.size()) + " records of genome file " +
                                  genomePath + "; use INPUT=GFF3 (or GLIMMER3 with one >id line per record)"));
    BaseComposition composition = buildBaseComposition(buildEncodedGenome(std::move(coded)), std::move(records));
    printGenomeSummary(console, genomePath, composition);

    std::vector<std::string> outputs{tablePath, candidatesPath, parameterPath};
    if (!options.gff3Path.empty()) outputs.push_back(options.gff3Path);
    if (!options.proteinsPath.empty()) outputs.push_back(options.proteinsPath);
    if (StageResult failure = checkOutputs(outputs, {genomePath, annotationPath, settingsPath}))
        return stop(console, *failure);
    ConversionTally tally;
    if (StageResult failure =
            convertAnnotation(annotationPath, tablePath, settings.inputFormat, composition.records, tally))
        return stop(console, *failure);
    printConversionTally(console, tally);
    std::vector<GeneRecord> genes;
    if (StageResult failure = readGeneList(tablePath, composition.records, genes)) return stop(console, *failure);
    printGeneCount(console, genes.size());
    if (genes.empty()) return stop(console, fail("Annotation file " + annotationPath + " holds no usable gene"));

    CorrectionResult result;
    const ProgressSink progress = [&console](const ProgressEvent& event) { printProgress(console, event); };
    if (StageResult failure = correctStarts(composition, genes, settings, result, tally, progress))
        return stop(console, fail("Genome file " + genomePath + " with annotation " + annotationPath + ": " +
                                  failure->message));

    printOutputsSection(console);
    if (StageResult failure = writeTisTable(candidateSitesOf(result), candidatesPath, composition.records))
        return stop(console, *failure);
    printCandidateTableWritten(console);
    std::vector<GeneRecord> corrected = correctedGenesOf(result);
    // The feature files come first: the table writer reorders the genes.
    if (!options.gff3Path.empty()) {
        if (StageResult failure = writeGff3(options.gff3Path, corrected, initialGenesOf(result), composition))
            return stop(console, *failure);
    }
    if (!options.proteinsPath.empty()) {
        if (StageResult failure = writeProteins(options.proteinsPath, corrected, composition))
            return stop(console, *failure);
    }
    if (StageResult failure = writeTisTable(corrected, tablePath, composition.records)) return stop(console, *failure);
    printPredictionTableWritten(console);
    if (StageResult failure = writeParameterFile(result.parameters, settings.maxOrder, parameterPath))
        return stop(console, *failure);
    printParameterFileWritten(console);
    printFeatureFilesWritten(console, options.gff3Path, options.proteinsPath);
    printClosing(console);
    return 0;
}

}  // namespace velmora
