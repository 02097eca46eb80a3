// Whole runs on the real E. coli K-12 genome from the shared data folder,
// with initial annotations from Debian's Glimmer3 and derived from RefSeq.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <algorithm>
#include <memory>
#include <sstream>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

const std::string settingsEcho =
    "SETTINGS ...\n"
    "  INPUT FORMAT: %FORMAT%\n"
    "  START CODON: ATG\n  START CODON: GTG\n  START CODON: TTG\n"
    "  STOP CODON: TAA\n  STOP CODON: TAG\n  STOP CODON: TGA\n"
    "  UPSTREAM WINDOW LENGTH: 30\n  DOWNSTREAM WINDOW LENGTH: 20\n  MAX ORDER OF MARKOV MODEL: 2\n";

std::string settingsFor(const std::string& format) {
    return "INPUT=" + format +
           "\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

class EcoliRun : public ::testing::Test {
protected:
    // Annotations derived once for all tests of the suite.
    static void SetUpTestSuite() {
        if (testing::sharedDataDir().empty()) return;
        fixtures = std::make_unique<ScratchDir>();
        const auto derived = runProgram("/bin/bash",
                                        {testing::sourceDir() + "/scripts/derive-annotation-fixtures.sh",
                                         testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz",
                                         fixtures->path().string()},
                                        "");
        ASSERT_EQ(derived.status, 0) << derived.errorOutput;
    }
    static void TearDownTestSuite() { fixtures.reset(); }

    void SetUp() override {
        if (testing::sharedDataDir().empty()) GTEST_SKIP() << "no shared E. coli data";
    }

    // A folder holding ecoli.fna.gz (a link to the shared genome), the annotation and settings.
    static void prepare(const ScratchDir& dir, const std::string& format, const std::string& annotation) {
        std::filesystem::create_symlink(testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz", dir.file("ecoli.fna.gz"));
        std::filesystem::copy_file(annotation, dir.file("annotation"));
        writeFile(dir.file("settings"), settingsFor(format));
    }

    static std::string glimmerPredictions() { return VELMORA_GLIMMER_CACHE; }

    static inline std::unique_ptr<ScratchDir> fixtures;
};

TEST_F(EcoliRun, EveryInputFormatGivesTheFullReport) {
    ASSERT_TRUE(std::filesystem::exists(glimmerPredictions())) << "the Glimmer3 fixture did not run";
    const struct {
        std::string format;
        std::string annotation;
        int genes;
    } cases[] = {
        {"GLIMMER3", glimmerPredictions(), 4397},
        {"GENBANK", fixtures->file("genbank.ptt"), 4295},
        {"REFSEQ", fixtures->file("genbank.ptt"), 4295},
        {"GENEMARKS", fixtures->file("genemarks.lst"), 4295},
        {"MED", fixtures->file("med.txt"), 4295},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        prepare(dir, c.format, c.annotation);
        const auto result = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation"}, dir.path());
        ASSERT_EQ(result.status, 0) << c.format << "\n" << result.output;
        const std::string head =
            "----------------------------------------------------------------\n"
            "-------------------- WELCOME TO Velmora ------------------------\n"
            "----------------------------------------------------------------\n" +
            replaced(settingsEcho, "%FORMAT%", c.format) +
            "----------------------------------------------------------------\n"
            "INPUT INFORMATION...\n"
            "  GENOME SEQUENCE: ecoli.fna.gz\n"
            "    GENOME SIZE (BP): 4641652\n"
            "    GENOMIC GC CONTENT (%): 50.8\n"
            "  NUMBER OF GENE: " + std::to_string(c.genes) + "\n"
            "----------------------------------------------------------------\n"
            "CASCADE COMBINATION OF DIFFERENT MARKOV MODELS...\n"
            "  POST-PROCESS ORIGNAL INPUT TISs BY A 0-TH ORDER MARKOV MODEL:\n";
        EXPECT_EQ(result.output.substr(0, head.size()), head) << c.format;
        const std::string tail =
            "----------------------------------------------------------------\n"
            "OUTPUTS...\n"
            "  BAYESIAN SCORES FOR ALL CANDIDATES: all_candidates.txt\n"
            "  TIS PREDICTION FOR EACH GENE: tis_predictions.txt\n"
            "  PARAMTERS LERANED: paramters.txt\n";
        EXPECT_NE(result.output.find(tail), std::string::npos) << c.format;
        for (const char* stage : {"  POST-PROCESS OUTPUT TISs FROM A 0-TH ORDER MARKOV MODEL BY \n"
                                  "                                A 1-TH ORDER MARKOV MODEL:\n",
                                  "  POST-PROCESS OUTPUT TISs FROM A 1-TH ORDER MARKOV MODEL BY \n"
                                  "                                A 2-TH ORDER MARKOV MODEL:\n"})
            EXPECT_NE(result.output.find(stage), std::string::npos) << c.format;
        const std::string table = readFile(dir.file("ecoli.fnatis_predictions.txt"));
        EXPECT_EQ(static_cast<int>(std::count(table.begin(), table.end(), '\n')), c.genes) << c.format;
    }
}

TEST_F(EcoliRun, PlainAndGzipInputsGiveIdenticalRuns) {
    ScratchDir packed, plain;
    prepare(packed, "MED", fixtures->file("med.txt"));
    writeFile(plain.file("ecoli.fna"), [] {
        std::string genome;
        const auto unzipped =
            runProgram("/bin/gzip", {"-dc", testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz"}, "");
        return unzipped.output;
    }());
    std::filesystem::copy_file(fixtures->file("med.txt"), plain.file("annotation"));
    testing::writeGzipFile(packed.file("annotation.gz"), readFile(fixtures->file("med.txt")));
    writeFile(plain.file("settings"), settingsFor("MED"));
    const auto a = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation.gz"}, packed.path());
    const auto b = runProgram(testing::velmoraExecutable(), {"ecoli.fna", "annotation"}, plain.path());
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(replaced(a.output, "GENOME SEQUENCE: ecoli.fna.gz", "GENOME SEQUENCE: ecoli.fna"), b.output);
    for (const char* name : {"ecoli.fnatis_predictions.txt", "ecoli.fnaall_candidates.txt", "paramters.txt"})
        EXPECT_EQ(readFile(packed.file(name)), readFile(plain.file(name))) << name;
}

// The share of stop-matched genes whose start agrees with RefSeq, from velmora-compare.
double agreementWithRefSeq(const std::string& prediction) {
    const auto result = runProgram(testing::compareExecutable(),
                                   {testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz", prediction}, "");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string label = "same start (%): ";
    const std::size_t at = result.output.find(label);
    if (at == std::string::npos) return -1;
    return std::stod(result.output.substr(at + label.size()));
}

TEST_F(EcoliRun, CorrectionMovesGlimmerStartsTowardRefSeq) {
    ASSERT_TRUE(std::filesystem::exists(glimmerPredictions())) << "the Glimmer3 fixture did not run";
    ScratchDir plain, extended;
    prepare(plain, "GLIMMER3", glimmerPredictions());
    prepare(extended, "GLIMMER3", glimmerPredictions());
    writeFile(extended.file("settings"), settingsFor("GLIMMER3") + "EXTENDED=1\n");
    for (const ScratchDir* dir : {&plain, &extended}) {
        const auto result = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation"}, dir->path());
        ASSERT_EQ(result.status, 0) << result.output;
    }
    const double before = agreementWithRefSeq(glimmerPredictions());
    const double after = agreementWithRefSeq(plain.file("ecoli.fnatis_predictions.txt"));
    const double afterExtended = agreementWithRefSeq(extended.file("ecoli.fnatis_predictions.txt"));
    std::cout << "E. coli starts agreeing with RefSeq: Glimmer3 " << before << "%, corrected " << after
              << "%, with extended scoring " << afterExtended << "%\n";
    RecordProperty("agreement_before", std::to_string(before));
    RecordProperty("agreement_after", std::to_string(after));
    RecordProperty("agreement_extended", std::to_string(afterExtended));
    EXPECT_GE(after, 92.0);
    EXPECT_GT(after, before);
    EXPECT_GE(afterExtended, 93.0);
    EXPECT_GT(afterExtended, after);
}

TEST_F(EcoliRun, ASplitGenomeWithProdigalGff3KeepsTheAccuracyOfTheWholeOne) {
    if (!std::filesystem::exists("/usr/bin/prodigal")) GTEST_SKIP() << "no prodigal";
    ScratchDir dir;
    // The chromosome cut into a 4.5 Mb part and two short "plasmids".
    const std::string genome =
        runProgram("/bin/gzip", {"-dc", testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz"}, "").output;
    std::string bases;
    for (std::size_t i = genome.find('\n') + 1; i < genome.size(); ++i)
        if (genome[i] != '\n') bases += genome[i];
    ASSERT_EQ(bases.size(), 4641652u);
    const std::pair<std::string, std::size_t> parts[] = {{"chromosome", 0}, {"plasmidA", 4500000}, {"plasmidB", 4580000}};
    std::string split, whole = ">NC_000913.3\n";
    for (std::size_t p = 0; p < 3; ++p) {
        const std::size_t end = p + 1 < 3 ? parts[p + 1].second : bases.size();
        split += ">" + parts[p].first + "\n";
        for (std::size_t i = parts[p].second; i < end; i += 80) split += bases.substr(i, std::min<std::size_t>(80, end - i)) + "\n";
    }
    for (std::size_t i = 0; i < bases.size(); i += 80) whole += bases.substr(i, 80) + "\n";
    writeFile(dir.file("split.fna"), split);
    writeFile(dir.file("whole.fna"), whole);
    writeFile(dir.file("settings"), settingsFor("GFF3"));
    for (const char* name : {"split", "whole"}) {
        const std::string fasta = dir.file(std::string(name) + ".fna");
        const auto prodigal =
            runProgram("/usr/bin/prodigal", {"-q", "-f", "gff", "-i", fasta, "-o", dir.file(std::string(name) + ".gff")}, "");
        ASSERT_EQ(prodigal.status, 0) << prodigal.errorOutput;
        const auto run = runProgram(testing::velmoraExecutable(),
                                    {std::string(name) + ".fna", std::string(name) + ".gff", "--prefix",
                                     std::string(name) + "_", "--gff3", std::string(name) + ".out.gff3", "--proteins",
                                     std::string(name) + ".faa"},
                                    dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
    }
    // The split run's genes, back on the whole chromosome's coordinates.
    std::istringstream table(readFile(dir.file("split_tis_predictions.txt")));
    std::string line, shifted;
    std::size_t offset = 0, genes = 0;
    while (std::getline(table, line)) {
        if (line[0] == '>') {
            for (const auto& part : parts)
                if (line.substr(1) == part.first) offset = part.second;
            continue;
        }
        std::istringstream fields(line);
        long left = 0, right = 0;
        std::string strand;
        fields >> left >> right >> strand;
        shifted += std::to_string(left + static_cast<long>(offset)) + " " + std::to_string(right + static_cast<long>(offset)) +
                   " " + strand + "\n";
        ++genes;
    }
    EXPECT_GT(genes, 4000u);
    writeFile(dir.file("split_shifted.med"), shifted);
    const auto splitFigure = runProgram(testing::compareExecutable(),
                                        {"--prediction-format", "MED",
                                         testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz",
                                         dir.file("split_shifted.med")},
                                        "");
    ASSERT_EQ(splitFigure.status, 0) << splitFigure.output;
    const std::string label = "same start (%): ";
    const double splitAgreement = std::stod(splitFigure.output.substr(splitFigure.output.find(label) + label.size()));
    const double wholeAgreement = agreementWithRefSeq(dir.file("whole_tis_predictions.txt"));
    std::cout << "Prodigal input, corrected: whole genome " << wholeAgreement << "%, split genome " << splitAgreement
              << "%\n";
    EXPECT_NEAR(splitAgreement, wholeAgreement, 0.3);
    if (std::filesystem::exists("/usr/bin/gt")) {
        const auto validation = runProgram("/usr/bin/gt", {"gff3validator", dir.file("split.out.gff3")}, "");
        EXPECT_EQ(validation.status, 0) << validation.output << validation.errorOutput;
    }
    const std::string proteins = readFile(dir.file("split.faa"));
    EXPECT_EQ(static_cast<std::size_t>(std::count(proteins.begin(), proteins.end(), '>')), genes);
}

}  // namespace
}  // namespace velmora
