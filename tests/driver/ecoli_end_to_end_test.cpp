// Whole runs on the real E. coli K-12 genome from the shared data folder,
// with initial annotations from Debian's Glimmer3 and derived from RefSeq.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>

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
    ScratchDir dir;
    prepare(dir, "GLIMMER3", glimmerPredictions());
    const auto result = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    const double before = agreementWithRefSeq(glimmerPredictions());
    const double after = agreementWithRefSeq(dir.file("ecoli.fnatis_predictions.txt"));
    std::cout << "E. coli starts agreeing with RefSeq: Glimmer3 " << before << "%, corrected " << after << "%\n";
    RecordProperty("agreement_before", std::to_string(before));
    RecordProperty("agreement_after", std::to_string(after));
    EXPECT_GE(after, 92.0);
    EXPECT_GT(after, before);
}

}  // namespace
}  // namespace velmora
