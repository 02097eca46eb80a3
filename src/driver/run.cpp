/*
 * Drives one run from the command line to the committed output files. Settings, genome and
 * annotation are read, the output paths are checked, the start correction works on the composition
 * and the genes, and its result is formatted into files that are staged one by one and committed
 * together. The steps hand back a StageResult, and stop turns the first failure into a console
 * message and the exit status. Unless the thread count is 1, the annotation may be read beside the
 * genome work, but its failure is held back until its usual turn.
 */
#include "driver/run.h"

#include "annotation/annotation_converter.h"
#include "annotation/frames.h"
#include "annotation/gene_list_reader.h"
#include "annotation/genome_match.h"
#include "driver/options.h"
#include "driver/output_guard.h"
#include "driver/output_prefix.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/settings_reader.h"
#include "model/candidates.h"
#include "report/candidate_table.h"
#include "report/console_report.h"
#include "report/gene_features.h"
#include "report/extended_view.h"
#include "report/html_report.h"
#include "report/output_set.h"
#include "report/parameter_file.h"
#include "report/run_summary.h"
#include "report/tis_table.h"
#include "velmora/correction.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>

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

// Keeps the order of correctedGenesOf, so entry i of both lists is one gene before and after
// correction; formatGff3 is given the two together.
std::vector<GeneRecord> initialGenesOf(const CorrectionResult& result) {
    std::vector<GeneRecord> genes;
    genes.reserve(result.genes.size());
    for (const GeneResult& gene : result.genes) genes.push_back(gene.initial);
    return genes;
}

// Every output path once, none an input, and each one writable, before any work.
StageResult checkOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    // The text is compared as well because isSameFile is false for files that do not exist yet:
    // two new outputs both named a.txt are caught by their spelling alone.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[i] == outputs[j] || isSameFile(outputs[i], outputs[j]))
                return fail("Output file " + outputs[i] + " is named for two outputs; nothing was written");
    // Comes before the writability check, so a path that is also an input never reaches
    // checkOutputWritable.
    if (StageResult failure = checkOutputsAreNotInputs(outputs, inputs)) return failure;
    for (const std::string& output : outputs)
        if (StageResult failure = checkOutputWritable(output)) return failure;
    return std::nullopt;
}

// The run report's figures; the report names the run after the genome's file.
std::string formatRunReport(const CorrectionResult& result, const BaseComposition& composition,
                            const RunSettings& settings, const RunOptions& options, double runTimeSeconds) {
    RunContext context;
    const std::string& genomePath = options.positional[0];
    const std::size_t slash = genomePath.find_last_of('/');
    // For data/ecoli.fa the slash is at index 4 and the name is ecoli.fa; a path without a slash
    // is the name itself.
    context.name = slash == std::string::npos ? genomePath : genomePath.substr(slash + 1);
    context.settings = settings;
    // The setting counts only together with extended scoring; on its own it leaves this false.
    context.inputTrust = settings.inputTrust && settings.extendedScoring;
    context.version = velmoraVersion;
    context.genomePath = genomePath;
    context.annotationPath = options.positional[1];
    context.runTimeSeconds = runTimeSeconds;
    ReportExtras extras;
    extras.extended = extendedChoiceViewOf(result.model);
    return formatHtmlReport(summarizeRun(result, composition, context), result, composition, extras);
}

}  // namespace

int runVelmora(const std::vector<std::string>& arguments, std::ostream& console) {
    const auto started = std::chrono::steady_clock::now();
    RunOptions options;
    std::string problem;
    const bool parsed = parseOptions(arguments, options, problem);
    // Help, then version, is answered before the welcome and the count of positional arguments, so
    // neither needs any file named.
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
    // Without a given prefix, data/genome.fa puts the table at data/genotis_predictions.txt.
    const std::string prefix = options.prefixGiven ? options.prefix : outputPrefix(genomePath);
    const std::string tablePath = prefix + "tis_predictions.txt";
    const std::string candidatesPath = prefix + "all_candidates.txt";
    // Only a prefix given as an option goes before the parameter file's name; the one cut from the
    // genome path does not.
    const std::string parameterPath = (options.prefixGiven ? prefix : std::string()) + parameterFileName;

    RunSettings settings;
    if (StageResult failure = readSettings(settingsPath, console, settings)) return stop(console, *failure);
    // Set after the settings are read, so the command line's thread count has the last word.
    settings.threads = options.threads;

    // A GFF3 annotation's rows need no genome: with workers, a regular file's
    // are read while the genome is (a pipe is left for its turn, as it may be
    // the genome's own or wait for a writer).
    Gff3Annotation gff3;
    // Declared after gff3 on purpose: the destructor of a future from std::async waits for its
    // thread, and locals are destroyed in reverse order. An early return therefore waits here
    // while gff3, which the thread writes, still exists.
    std::future<StageResult> gff3Rows;
    // With an error code is_regular_file returns false instead of throwing, so a missing
    // annotation is left for the reader to report.
    std::error_code fileError;
    if (settings.threads != 1 && settings.inputFormat == "GFF3" &&
        std::filesystem::is_regular_file(annotationPath, fileError)) {
        try {
            // If no thread can be started the assignment never happens and gff3Rows stays invalid;
            // valid() is what the later code tests to know whether the rows are being read.
            gff3Rows = std::async(std::launch::async, [&] { return readGff3Annotation(annotationPath, gff3); });
        } catch (const std::system_error&) {
            // No thread to spare: the rows are read with the rest of the annotation.
        }
    }
    ConversionTally tally;
    GeneListTally listTally;
    std::vector<GeneRecord> genes;
    // Runs at most once, either on the thread started below or in its turn after the output
    // checks. It fills genes, tally and listTally by reference, so the main thread must leave them
    // alone until annotation.get() has returned.
    const auto readGenes = [&](const std::vector<FastaRecord>& genomeRecords) -> StageResult {
        if (settings.inputFormat != "GFF3")
            return readAnnotationGenes(annotationPath, settings.inputFormat, genomeRecords, genes, tally, listTally,
                                       ReaderOptions{});
        // The rows read beside the genome, or now.
        if (StageResult failure = gff3Rows.valid() ? gff3Rows.get() : readGff3Annotation(annotationPath, gff3))
            return failure;
        StageResult failure =
            readAnnotationGenes(gff3, annotationPath, genomeRecords, genes, tally, listTally, ReaderOptions{});
        gff3 = Gff3Annotation{};  // the rows are genes now; the run's peak must not hold them
        return failure;
    };

    std::string coded;
    std::vector<FastaRecord> records;
    // The rows' reading thread is one of the run's workers.
    const std::int32_t fastaWorkers =
        gff3Rows.valid() && settings.threads > 1 ? settings.threads - 1 : settings.threads;
    // With 4 threads and the rows on their own thread, 3 workers are left for the genome. With 2
    // threads 1 is left, which makes the reader take its streaming path, and 0 is passed on
    // unchanged.
    if (StageResult failure =
            readGenomeFasta(genomePath, coded, records, LetterCoding::lenient, nullptr, fastaWorkers))
        return stop(console, *failure);
    if (records.size() > 1 && !formatNamesRecords(settings.inputFormat))
        return stop(console, fail("Annotation format " + settings.inputFormat + " names no sequence records, so it " +
                                  "cannot annotate the " + std::to_string(records.size()) + " records of genome file " +
                                  genomePath + "; use INPUT=GFF3 (or GLIMMER3 with one >id line per record)"));
    // With workers, the annotation is read while they build the strands: it
    // needs only the records. Its outcome is told where it always was.
    std::future<StageResult> annotation;
    if (settings.threads != 1) {
        try {
            // The lambda holds its own copy of the records, made before the thread starts, because
            // the originals are moved into buildBaseComposition while the thread may still be
            // reading them.
            annotation = std::async(std::launch::async,
                                    [&, annotationRecords = records] { return readGenes(annotationRecords); });
        } catch (const std::system_error&) {
            // No thread to spare: read after the strands, as with one worker.
        }
    }
    // The reading thread is one of the run's workers.
    const std::int32_t strandWorkers =
        annotation.valid() && settings.threads > 1 ? settings.threads - 1 : settings.threads;
    BaseComposition composition = buildBaseComposition(std::move(coded), std::move(records), strandWorkers);
    // Noted before get(), which leaves the future invalid; the flag later tells whether the genes
    // still have to be read.
    const bool annotationRead = annotation.valid();
    // Held rather than reported at once: a protein genome or a bad output path is told first, in
    // the same order as with one worker. The get() also makes sure the thread has finished with
    // genes and the tallies before they are used here.
    StageResult annotationFailure;
    if (annotationRead) annotationFailure = annotation.get();
    if (StageResult failure = refuseProteinGenome(composition, genomePath)) return stop(console, *failure);
    printGenomeSummary(console, genomePath, composition);

    std::vector<std::string> outputs{tablePath, candidatesPath, parameterPath};
    if (!options.gff3Path.empty()) outputs.push_back(options.gff3Path);
    if (!options.proteinsPath.empty()) outputs.push_back(options.proteinsPath);
    if (!options.reportPath.empty()) outputs.push_back(options.reportPath);
    if (StageResult failure = checkOutputs(outputs, {genomePath, annotationPath, settingsPath}))
        return stop(console, *failure);
    // The one-worker path, also taken when no thread could be started. The local records were
    // moved away, so composition.records is used.
    if (!annotationRead) annotationFailure = readGenes(composition.records);
    if (annotationFailure) return stop(console, *annotationFailure);
    printConversionTally(console, tally);
    printGeneListTally(console, listTally);
    // One check serves two uses: refusing an annotation that does not fit this genome, and telling
    // how many genes lack a stop codon under the configured codon table.
    const StopCodonCheck stopCheck =
        checkStopCodons(composition, genes, buildCodonTable(settings).isStop, settings.threads);
    if (StageResult failure = refuseForeignAnnotation(stopCheck, annotationPath, genomePath, composition.records))
        return stop(console, *failure);
    printGeneCount(console, genes.size());
    printGenesWithoutStop(console, stopCheck.withoutStop);
    if (genes.empty()) return stop(console, fail("Annotation file " + annotationPath + " holds no usable gene"));

    CorrectionResult result;
    const ProgressSink progress = [&console](const ProgressEvent& event) { printProgress(console, event); };
    // Only the message of the failure is carried over, with both paths put before it; the status
    // is the one fail gives.
    if (StageResult failure = correctStarts(composition, genes, settings, result, tally, progress))
        return stop(console, fail("Genome file " + genomePath + " with annotation " + annotationPath + ": " +
                                  failure->message));

    printInputTrust(console, result.inputTrust);
    printOutputsSection(console);
    // Every output is staged in full before any replaces an earlier one.
    OutputSet outputSet;
    if (StageResult failure =
            stageCandidateTisTable(outputSet, candidatesPath, result, composition.records, settings.threads))
        return stop(console, *failure);
    // The genes are copied only when a GFF3 or protein file was asked for; otherwise the list
    // stays empty and unused.
    const std::vector<GeneRecord> corrected =
        options.gff3Path.empty() && options.proteinsPath.empty() ? std::vector<GeneRecord>() : correctedGenesOf(result);
    if (!options.gff3Path.empty()) {
        if (StageResult failure = stageOutput(outputSet, options.gff3Path,
                                              formatGff3(corrected, initialGenesOf(result), composition)))
            return stop(console, *failure);
    }
    if (!options.proteinsPath.empty()) {
        if (StageResult failure = stageOutput(outputSet, options.proteinsPath, formatProteins(corrected, composition)))
            return stop(console, *failure);
    }
    // The table sorts pointers to the result's genes, ties kept in gene order.
    std::vector<const GeneRecord*> tableGenes;
    // The pointers lead into result.genes, so that vector must not change until the table is
    // staged.
    tableGenes.reserve(result.genes.size());
    for (const GeneResult& gene : result.genes) tableGenes.push_back(&gene.corrected);
    if (StageResult failure =
            stageTisTable(outputSet, tablePath, std::move(tableGenes), composition.records, settings.threads))
        return stop(console, *failure);
    if (StageResult failure =
            stageOutput(outputSet, parameterPath, formatParameterFile(result.parameters, settings.maxOrder)))
        return stop(console, *failure);
    if (!options.reportPath.empty()) {
        // Measured just before the report is formatted, so the time leaves out writing the report
        // and committing the outputs.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (StageResult failure = stageOutput(outputSet, options.reportPath,
                                              formatRunReport(result, composition, settings, options, seconds)))
            return stop(console, *failure);
    }
    // A failure in any step above returns before this call, with no staged file committed. The
    // messages below follow it, so they are printed only once the commit has succeeded.
    if (StageResult failure = commitOutputs(outputSet)) return stop(console, *failure);
    printCandidateTableWritten(console);
    printPredictionTableWritten(console);
    printParameterFileWritten(console);
    printFeatureFilesWritten(console, options.gff3Path, options.proteinsPath);
    printReportWritten(console, options.reportPath);
    printClosing(console);
    return 0;
}

}  // namespace velmora
