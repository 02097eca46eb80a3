// An annotation of another genome, and a protein FASTA as the genome, are
// refused before training with one line, nothing written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

const std::string gff3Settings =
    "INPUT=GFF3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";

std::vector<std::string> filesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string lastLine(const std::string& output) {
    const std::size_t end = output.empty() ? 0 : output.size() - 1;
    const std::size_t begin = output.rfind('\n', end == 0 ? 0 : end - 1);
    return output.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// The M. genitalium and P. fluorescens Ensembl files both name their chromosome "Chromosome".
TEST(ForeignAnnotation, AnotherGenomesAnnotationWithTheSameRecordNameIsRefused) {
    const std::string data = testing::sharedDataDir();
    const std::string mg = data + "/Mycoplasma_genitalium_g37.ASM2732v1", pf = data + "/Pseudomonas_fluorescens.ASM73042v1";
    if (data.empty() || !fs::exists(mg + ".46.gff3.gz") || !fs::exists(pf + ".46.gff3.gz")) {
        if (std::getenv("CI")) FAIL() << "the shared M. genitalium and P. fluorescens data are missing";
        GTEST_SKIP() << "no shared M. genitalium and P. fluorescens data";
    }
    const struct {
        std::string genome, annotation;
        bool refused;
        std::string counts;  // "without of genes (share)" when refused
    } cases[] = {
        {pf + ".dna.toplevel.fa.gz", mg + ".46.gff3.gz", true, "468 of 476 genes (98.3 %)"},
        {mg + ".dna.toplevel.fa.gz", pf + ".46.gff3.gz", true, "419 of 453 genes (92.5 %)"},
        {mg + ".dna.toplevel.fa.gz", mg + ".46.gff3.gz", false, ""},
        {pf + ".dna.toplevel.fa.gz", pf + ".46.gff3.gz", false, ""},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        writeFile(dir.file("settings"), gff3Settings);
        const auto result = runProgram(testing::velmoraExecutable(), {"--prefix", "run_", c.genome, c.annotation},
                                       dir.path().string());
        if (!c.refused) {
            EXPECT_EQ(result.status, 0) << c.annotation << "\n" << result.output;
            EXPECT_EQ(result.output.find("WITHOUT A STOP CODON"), std::string::npos) << result.output;
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.output;
        const std::string expected = "Annotation file " + c.annotation + " does not fit genome file " + c.genome +
                                     ": " + c.counts + " end where the genome holds no stop codon (first: ";
        EXPECT_EQ(lastLine(result.output).rfind(expected, 0), 0u) << result.output;
        EXPECT_EQ(result.output.find("CASCADE"), std::string::npos);
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"settings"});
    }
}

TEST(ForeignAnnotation, AProteinFastaAsTheGenomeIsRefusedAsSuch) {
    ScratchDir dir;
    std::mt19937 random(5);
    const std::string aminoAcids = "ACDEFGHIKLMNPQRSTVWY";
    std::string fasta;
    for (int record = 0; record < 4; ++record) {
        fasta += ">protein" + std::to_string(record) + "\nM";
        for (int i = 0; i < 400; ++i) fasta += aminoAcids[random() % aminoAcids.size()];
        fasta += "\n";
    }
    writeFile(dir.file("proteins.faa"), fasta);
    writeFile(dir.file("genes.gff"), "##gff-version 3\nprotein0\tx\tCDS\t2\t301\t.\t+\t0\tID=a\n");
    writeFile(dir.file("settings"), gff3Settings);
    const auto result = runProgram(testing::velmoraExecutable(), {"proteins.faa", "genes.gff"}, dir.path().string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(lastLine(result.output).rfind("Genome file proteins.faa looks like a protein FASTA: ", 0), 0u)
        << result.output;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"genes.gff", "proteins.faa", "settings"}));
}

}  // namespace
}  // namespace velmora
