/*
 * Runs the whole correct command, from the argument list to the exit status. Model, settings and
 * output paths are settled first, so that a wrong option or a refused output ends the run before
 * the genome is read. The inputs then go through the engine, whose result is joined back to the
 * CDS list and condensed into a summary. Outputs are first staged as a set and then committed
 * together, and folders made for them are kept only after that commit. Each stage hands back an
 * optional failure, and the first one ends the run.
 */
#include "driver/correct_run.h"

#include <chrono>
#include <optional>

#include "driver/correct_command.h"
#include "driver/correct_inputs.h"
#include "driver/correct_outputs.h"
#include "driver/correct_settings.h"
#include "driver/options.h"
#include "input/model_file_reader.h"
#include "model/genetic_code.h"
#include "report/cds_fasta.h"
#include "report/cds_outcome.h"
#include "report/correct_console.h"
#include "report/corrected_gff3.h"
#include "report/correction_tables.h"
#include "report/extended_view.h"
#include "report/html_report.h"
#include "report/model_file_writer.h"
#include "report/multiqc.h"
#include "report/output_set.h"
#include "report/run_summary.h"
#include "report/summary_json.h"
#include "velmora/correction.h"
#include "velmora/model_application.h"

namespace velmora {

namespace {

// Prints the message and hands back the failure's own status, so that a caller can end the run
// with a single return.
int stop(std::ostream& err, const Failure& failure) {
    err << failure.message << std::endl;
    return failure.status;
}

// The engine's genes' names, index for index with the result's genes.
std::vector<std::string> engineGeneIds(const std::vector<AnnotatedCds>& cds) {
    std::vector<std::string> ids;
    // A CDS with a passedReason was not given to the engine. Skipping it here keeps the names in
    // step with the result's genes: of three CDS with the second one passed, the third has index
    // 1.
    for (const AnnotatedCds& c : cds)
        if (c.passedReason.empty()) ids.push_back(c.id);
    return ids;
}

// The counterpart of engineGeneIds: counts, by reason, the CDS which that one skips, so each CDS
// falls to exactly one of the two.
std::map<std::string, std::int64_t> passedBeforeEngine(const std::vector<AnnotatedCds>& cds) {
    std::map<std::string, std::int64_t> counts;
    for (const AnnotatedCds& c : cds)
        if (!c.passedReason.empty()) ++counts[c.passedReason];
    return counts;
}

std::string fileName(const std::string& path) {
    // "out/x.gff3" gives "x.gff3"; a path without a slash comes back whole.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every output's text, staged in the order of paths.all().
StageResult stageAll(OutputSet& set, const CorrectOutputPaths& paths, const CorrectInputs& inputs,
                     const std::vector<CdsOutcome>& outcomes, const CorrectionResult& result,
                     const RunSummary& summary, const GeneticCode& code, std::int32_t threads) {
    const BaseComposition& genome = inputs.genome;
    // With a document from the annotation the GFF3 is made from that document; without one it is
    // built anew from the CDS list and the genome's records.
    const std::string gff3 = inputs.document ? formatCorrectedGff3(*inputs.document, inputs.cds, outcomes)
                                             : formatNewGff3(inputs.cds, outcomes, genome.records);
    if (StageResult failure = stageOutput(set, paths.gff3, gff3)) return failure;
    if (StageResult failure = stageProteinFasta(set, paths.proteins, inputs.cds, outcomes, genome, code, threads))
        return failure;
    if (StageResult failure = stageCdsFasta(set, paths.cds, inputs.cds, outcomes, genome, threads)) return failure;
    if (StageResult failure = stageOutput(set, paths.table, formatCorrectionTable(inputs.cds, outcomes, genome)))
        return failure;
    if (StageResult failure = stageCandidateTable(set, paths.candidates, inputs.cds, outcomes, result, genome, threads))
        return failure;
    if (StageResult failure = stageOutput(set, paths.model, formatModelFile(result.model)))
        return failure;
    if (StageResult failure = stageOutput(set, paths.summary, formatSummaryJson(summary))) return failure;
    // The path is empty when the report was declined. paths.all() leaves it out by the same test,
    // so the files staged here match the outputs that were checked and listed.
    if (!paths.report.empty()) {
        ReportExtras extras;
        extras.geneIds = engineGeneIds(inputs.cds);
        extras.extended = extendedChoiceViewOf(result.model);
        if (StageResult failure =
                stageOutput(set, paths.report, formatHtmlReport(summary, result, genome, extras)))
            return failure;
    }
    if (StageResult failure = stageOutput(set, paths.multiqcTable, formatMultiqcTable(summary))) return failure;
    return stageOutput(set, paths.multiqcMoves, formatMultiqcMoves(summary));
}

}  // namespace

int runCorrect(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // Taken before the arguments are parsed, so the reported run time covers the reading as well.
    const auto started = std::chrono::steady_clock::now();
    CorrectOptions options;
    if (StageResult failure = parseCorrectCommand(arguments, options)) return stop(err, *failure);
    if (options.help) {
        out << correctHelpText();
        return 0;
    }
    std::optional<LearnedModel> model;
    // The model is read ahead of the settings because correctSettings starts from the model's
    // values when there is one.
    if (!options.modelPath.empty()) {
        model.emplace();
        if (StageResult failure = readModelFile(options.modelPath, *model)) return stop(err, *failure);
    }
    CorrectSettings settings;
    if (StageResult failure = correctSettings(options, settings, model ? &*model : nullptr))
        return stop(err, *failure);
    const GeneticCode code = *geneticCodeOf(settings.translationTable);

    const CorrectOutputPaths paths = correctOutputPaths(options);
    const std::vector<std::string> outputs = paths.all();
    // Optional inputs join the list only when given, since an empty path names no file to compare
    // with the outputs.
    std::vector<std::string> inputs{options.genomePath};
    if (!options.annotationPath.empty()) inputs.push_back(options.annotationPath);
    if (!options.settingsPath.empty()) inputs.push_back(options.settingsPath);
    if (!options.modelPath.empty()) inputs.push_back(options.modelPath);
    // Has to live in this scope: each early return below destroys it, which removes the folders
    // made so far as long as keep is false.
    CreatedFolders created;
    if (StageResult failure = prepareOutputs(options, outputs, inputs, created)) return stop(err, *failure);

    const bool talk = !options.quiet;
    CorrectInputs read;
    if (StageResult failure = readCorrectInputs(options, settings.run, read)) return stop(err, *failure);
    // A copy that carries the format found by reading in place of the one asked for, which may be
    // empty for auto. The engine and the summary both take this copy.
    RunSettings run = settings.run;
    run.inputFormat = read.format;
    if (talk) {
        if (model) err << "velmora: scoring with model " << options.modelPath << " (no training)\n";
        err << "velmora: genome " << options.genomePath << ": " << read.genome.records.size() << " record"
            << (read.genome.records.size() == 1 ? "" : "s") << ", " << read.genome.length << " bases\n";
        err << "velmora: annotation " << read.annotationName << " (" << read.format << "): " << read.cds.size()
            << " CDS\n";
        if (read.withoutStop > 0)
            err << "velmora: " << read.withoutStop << " CDS end where the genome holds no stop codon; passed\n";
    }

    const std::vector<GeneRecord> genes = engineGenes(read.cds);
    CorrectionResult result;
    // Stays empty in a quiet run, and is handed to correctStarts either way.
    ProgressSink progress;
    if (talk)
        progress = [&err](const ProgressEvent& event) {
            if (event.kind == ProgressEvent::Kind::StageStarted) return;  // the pass lines name the order
            err << formatProgressLine(event) << std::endl;
        };
    // With a model the genome is scored as it stands; without, the run learns its own.
    const StageResult corrected = model ? applyModel(read.genome, genes, *model, run, result, read.tally)
                                        : correctStarts(read.genome, genes, run, result, read.tally, progress);
    // Only the message of the engine's failure is carried over, wrapped with the names of both
    // inputs; the status is the default one of fail().
    if (corrected)
        return stop(err, fail("Genome file " + options.genomePath + " with annotation " + read.annotationName + ": " +
                              withModelHint(*corrected).message));
    // Set before modelFingerprint and stageAll take result.model. When a model is given with
    // --model, correctSettings gets the run's translation table from this same field.
    result.model.translationTable = settings.translationTable;
    std::vector<CdsOutcome> outcomes;
    // From here on read.cds and outcomes travel as a pair, and the writers are given both.
    if (StageResult failure = joinOutcomes(read.cds, result, outcomes)) return stop(err, *failure);

    RunContext context;
    context.name = options.name;
    context.passedBeforeEngine = passedBeforeEngine(read.cds);
    context.leftOutByReason = read.leftOut;
    context.settings = run;
    context.translationTable = settings.translationTable;
    context.inputTrust = run.inputTrust;
    context.version = velmoraVersion;
    context.genomePath = options.genomePath;
    context.annotationPath = options.annotationPath;
    context.modelPath = options.modelPath;
    context.modelFingerprint = modelFingerprint(result.model);
    // Names without their folder: an outdir of "out" does not show up in the summary's list, while
    // the closing lines get the full paths.
    for (const std::string& output : outputs) context.outputs.push_back(fileName(output));
    // Measured before staging because the summary is itself among the staged files. The closing
    // lines measure again and so include the writing.
    context.runTimeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const RunSummary summary = summarizeRun(result, read.genome, context);

    OutputSet set;
    // A failure while staging returns before commitOutputs is reached, and with keep still false.
    if (StageResult failure = stageAll(set, paths, read, outcomes, result, summary, code, run.threads))
        return stop(err, *failure);
    if (StageResult failure = commitOutputs(set)) return stop(err, *failure);
    // Only after the commit has succeeded; set any earlier, a failed run would leave its new
    // folders behind.
    created.keep = true;
    if (talk) {
        ClosingFacts facts;
        facts.genesRead = static_cast<std::int64_t>(read.cds.size());
        facts.format = read.format;
        facts.leftOut = read.leftOut;
        facts.inputTrust = result.inputTrust;
        facts.outputs = outputs;
        facts.runTimeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        err << formatClosingSummary(summary, facts);
    }
    return 0;
}

}  // namespace velmora
