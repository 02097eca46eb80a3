#include "driver/run.h"

#include <iomanip>

#include "annotation/annotation_converter.h"
#include "annotation/gene_list_reader.h"
#include "driver/console.h"
#include "driver/frames.h"
#include "driver/output_guard.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/settings_reader.h"

namespace velmora {

namespace {

constexpr int usageStatus = -1;

// Prints the failure and hands back its status: the one place a run ends early.
int stop(std::ostream& console, const Failure& failure) {
    console << failure.message << std::endl;
    return failure.status;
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
}

}  // namespace

int runVelmora(const std::vector<std::string>& arguments, std::ostream& console) {
    printWelcome(console);
    if (arguments.size() != 2) {
        console << "usage: Velmora.exe FASTA_genome_sequence initial_annotations " << std::endl;
        return usageStatus;
    }
    const std::string& genomePath = arguments[0];
    const std::string& annotationPath = arguments[1];
    const std::string settingsPath = defaultSettingsPath;
    const std::string prefix = outputPrefix(genomePath);
    const std::string tablePath = prefix + "tis_predictions.txt";
    const std::string candidatesPath = prefix + "all_candidates.txt";
    const std::string parameterPath = "paramters.txt";

    RunSettings settings;
    if (StageResult failure = readSettings(settingsPath, console, settings)) return stop(console, *failure);

    std::string coded;
    std::vector<FastaRecord> records;
    if (StageResult failure = readGenomeFasta(genomePath, coded, records)) return stop(console, *failure);
    if (records.size() > 1)
        return stop(console, fail("Genome file " + genomePath + " holds " + std::to_string(records.size()) +
                                  " FASTA records; the genome must be a single record"));
    const std::int32_t genomeSize = static_cast<std::int32_t>(coded.size());
    BaseComposition composition = buildBaseComposition(buildEncodedGenome(coded), std::move(records));
    std::string().swap(coded);
    printGenomeSummary(console, genomePath, composition);

    if (StageResult failure = checkOutputsAreNotInputs({tablePath, candidatesPath, parameterPath},
                                                       {genomePath, annotationPath, settingsPath}))
        return stop(console, *failure);
    if (StageResult failure = convertAnnotation(annotationPath, tablePath, settings.inputFormat))
        return stop(console, *failure);
    std::vector<GeneRecord> genes;
    if (StageResult failure = readGeneList(tablePath, genomeSize, genes)) return stop(console, *failure);
    const std::vector<std::int32_t> recordLengths{genomeSize};
    toStrandFrame(genes, recordLengths);
    console << "  NUMBER OF GENE: " << genes.size() << std::endl;
    if (genes.empty()) return stop(console, fail("Annotation file " + annotationPath + " holds no usable gene"));
    return 0;
}

}  // namespace velmora
