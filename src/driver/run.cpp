#include "driver/run.h"

#include <iomanip>
#include <memory>

#include "annotation/annotation_converter.h"
#include "annotation/frames.h"
#include "annotation/gene_list_reader.h"
#include "driver/console.h"
#include "driver/options.h"
#include "driver/output_guard.h"
#include "driver/output_prefix.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/settings_reader.h"
#include "model/input_trust.h"
#include "model/reading_frames.h"
#include "model/resources.h"
#include "model/scoring.h"
#include "model/training.h"
#include "report/gene_features.h"
#include "report/parameter_file.h"
#include "report/tis_table.h"

namespace velmora {

namespace {

constexpr int usageStatus = -1;

// Prints the failure and hands back its status: the one place a run ends early.
int stop(std::ostream& console, const Failure& failure) {
    console << failure.message << std::endl;
    return failure.status;
}

void printStageLine(std::ostream& console, std::int32_t order) {
    if (order == 0) {
        console << "  POST-PROCESS ORIGNAL INPUT TISs BY A 0-TH ORDER MARKOV MODEL:\n";
    } else {
        console << "  POST-PROCESS OUTPUT TISs FROM A " << order - 1 << "-TH ORDER MARKOV MODEL BY \n"
                << std::string(32, ' ') << "A " << order << "-TH ORDER MARKOV MODEL:\n";
    }
}

void printGenomeSummary(std::ostream& console, const std::string& genomePath, const BaseComposition& composition) {
    printSection(console, "INPUT INFORMATION...");
    console << "  GENOME SEQUENCE: " << genomePath << std::endl;
    console << "    GENOME SIZE (BP): " << composition.length << std::endl;
    const double gc = 100.0 * (composition.frequencies[1] + composition.frequencies[2]);
    // Precision 3 stays on the console for the rest of the run.
    console << std::setprecision(3) << "    GENOMIC GC CONTENT (%): " << gc << std::endl;
    if (composition.nonBaseSymbols > 0)
        console << "    SYMBOLS OTHER THAN A, C, G, T: " << composition.nonBaseSymbols << std::endl;
    if (composition.records.size() > 1)
        console << "    SEQUENCE RECORDS: " << composition.records.size() << std::endl;
}

// What the annotation conversion left out, where there is anything to say.
void printConversionTally(std::ostream& console, const ConversionTally& tally) {
    if (tally.gff3) {
        const Gff3Tally& t = tally.gff3Rows;
        console << "  GFF3 CDS FEATURES: " << t.cdsRows << " read, " << t.kept << " kept; left out: " << t.partial
                << " partial, " << t.pseudo << " pseudo, " << t.split << " split, " << t.notWholeCodons
                << " not whole codons, " << t.badCoordinates << " bad coordinates, " << t.badStrand
                << " bad strand, " << tally.beyondRecord << " beyond their record" << std::endl;
    }
    if (tally.unknownRecord > 0)
        console << "  ANNOTATED GENES ON RECORDS THE GENOME LACKS: " << tally.unknownRecord << std::endl;
}

std::vector<std::int32_t> recordLengthsOf(const BaseComposition& composition) {
    std::vector<std::int32_t> lengths;
    for (const FastaRecord& record : composition.records) lengths.push_back(static_cast<std::int32_t>(record.length));
    return lengths;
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
    const std::vector<std::int32_t> recordLengths = recordLengthsOf(composition);
    // Kept in the file frame for genes whose reading frame loses every start codon.
    const std::vector<GeneRecord> initialGenes = genes;
    toStrandFrame(genes, recordLengths);
    console << "  NUMBER OF GENE: " << genes.size() << std::endl;
    if (genes.empty()) return stop(console, fail("Annotation file " + annotationPath + " holds no usable gene"));

    const CodonTable codons = buildCodonTable(settings);
    // Each gene's first start codon depends only on its stop codon: found once for the whole run.
    const std::vector<std::int32_t> firstStarts = findFirstStarts(composition, genes, codons);
    CandidateLists candidateLists;
    if (StageResult failure = checkRunBytes(composition, genes, settings, codons, firstStarts, candidateLists))
        return stop(console, fail("Genome file " + genomePath + " with annotation " + annotationPath + ": " +
                                  failure->message));
    printSection(console, "CASCADE COMBINATION OF DIFFERENT MARKOV MODELS...");
    ModelParameters parameters;
    std::unique_ptr<ExtendedChoice> extended;
    if (settings.extendedScoring)
        extended = std::make_unique<ExtendedChoice>(ExtendedChoice{prepareExtendedChoice(composition, genes), {}});
    SiteWindow window{settings.upstreamLength, settings.downstreamLength, 0};
    // Without non-base symbols every order's windows fit where the highest order's
    // do, so one list of candidates serves every stage.
    const CandidateLists* sharedCandidates = composition.nonBaseSymbols == 0 ? &candidateLists : nullptr;
    for (std::int32_t currentOrder = 0; currentOrder <= settings.maxOrder; ++currentOrder) {
        printStageLine(console, currentOrder);
        window.order = currentOrder;
        if (StageResult failure =
                trainStage(parameters, composition, genes, codons, window, settings.maxOrder, console, firstStarts,
                           extended.get(), sharedCandidates))
            return stop(console, fail("Genome file " + genomePath + " with annotation " + annotationPath + ": " +
                                      failure->message));
    }

    if (extended && settings.inputTrust) {
        const InputTrustReport trust = trustInputStarts(extended->state, composition, codons, firstStarts, genes);
        console << "  INPUT TRUST: q " << std::fixed << std::setprecision(4) << trust.agreement << " OVER "
                << trust.confidentGenes << " CONFIDENT GENES, MARGIN t " << std::setprecision(2) << trust.margin
                << ", ANNOTATED STARTS KEPT: " << trust.keptStarts << std::defaultfloat << std::setprecision(6)
                << std::endl;
    }
    printSection(console, "OUTPUTS...");
    const ScoringModels models = prepareScoring(parameters, window);
    std::vector<GeneRecord> candidates =
        scoreAllCandidates(models, composition, genes, codons, settings.maxOrder, firstStarts, &candidateLists);
    if (StageResult failure = writeTisTable(candidates, candidatesPath, composition.records))
        return stop(console, *failure);
    console << "  BAYESIAN SCORES FOR ALL CANDIDATES: all_candidates.txt\n";
    std::vector<std::size_t> startless;
    for (std::size_t i = 0; i < genes.size(); ++i)
        if (genes[i].left < 0) startless.push_back(i);
    toFileFrame(genes, recordLengths);
    // A gene whose reading frame holds no start codon keeps its annotated ends
    // rather than a coordinate outside the genome.
    for (std::size_t i : startless) {
        genes[i].left = initialGenes[i].left;
        genes[i].right = initialGenes[i].right;
    }
    // The feature files come first: the table writer reorders the genes.
    if (!options.gff3Path.empty()) {
        if (StageResult failure = writeGff3(options.gff3Path, genes, initialGenes, composition))
            return stop(console, *failure);
    }
    if (!options.proteinsPath.empty()) {
        if (StageResult failure = writeProteins(options.proteinsPath, genes, composition))
            return stop(console, *failure);
    }
    if (StageResult failure = writeTisTable(genes, tablePath, composition.records)) return stop(console, *failure);
    console << "  TIS PREDICTION FOR EACH GENE: tis_predictions.txt\n";
    if (StageResult failure = writeParameterFile(parameters, settings.maxOrder, parameterPath))
        return stop(console, *failure);
    console << "  PARAMTERS LERANED: paramters.txt\n";
    if (!options.gff3Path.empty()) console << "  CORRECTED GENES (GFF3): " << options.gff3Path << '\n';
    if (!options.proteinsPath.empty()) console << "  PROTEINS OF THE CORRECTED GENES: " << options.proteinsPath << '\n';
    printClosing(console);
    return 0;
}

}  // namespace velmora
