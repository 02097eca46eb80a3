// An annotation of another genome, and a protein FASTA as the genome, are
// refused before training with one line, nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// Runs the built program on genomes and gene lists that do not belong together, and checks the
// refusal: status 1, a last output line naming the file at fault, and no outputs. Each test
// prepares a scratch folder, starts the program there, then reads the captured output and the
// folder's contents. Matching pairs and a list with just a few misplaced genes go the same way as
// controls, which must run to the end. The settings here choose GFF3; a test with another format
// replaces that first line.
const std::string gff3Settings =
    "INPUT=GFF3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";

// Sorted because directory_iterator returns entries in no fixed order, while callers compare the
// result with an exact list.
std::vector<std::string> filesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string lastLine(const std::string& output) {
    // The final newline is dropped first. With the lines a and b in the output, end is 3, the
    // backward search from 2 finds the newline at 1, and the result is b. Empty output gives an
    // empty string.
    const std::size_t end = output.empty() ? 0 : output.size() - 1;
    const std::size_t begin = output.rfind('\n', end == 0 ? 0 : end - 1);
    return output.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// The M. genitalium and P. fluorescens Ensembl files both name their chromosome "Chromosome".
TEST(ForeignAnnotation, AnotherGenomesAnnotationWithTheSameRecordNameIsRefused) {
    const std::string data = testing::sharedDataDir();
    const std::string mg = data + "/Mycoplasma_genitalium_g37.ASM2732v1", pf = data + "/Pseudomonas_fluorescens.ASM73042v1";
    VELMORA_REQUIRE(!data.empty() && fs::exists(mg + ".46.gff3.gz") && fs::exists(pf + ".46.gff3.gz"),
                    "no shared M. genitalium and P. fluorescens data");
    // The first two rows swap the annotations of the two genomes; the last two pair each genome
    // with its own and must run. The share is misplaced genes over all genes: 468 / 476 = 98.3 %.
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
        // A fresh folder per case, so the file list at the end shows only what this run left.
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
        // The text stops where the first misplaced gene would be described, so the check below
        // only asks that the last line begins with it.
        const std::string expected = "Annotation file " + c.annotation + " does not fit genome file " + c.genome +
                                     ": " + c.counts + " end where the genome holds no stop codon (first: ";
        EXPECT_EQ(lastLine(result.output).rfind(expected, 0), 0u) << result.output;
        EXPECT_EQ(result.output.find("CASCADE"), std::string::npos);
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"settings"});
    }
}

// A gene list of another assembly of the same genome: past a 12-base insertion
// every gene's coordinates are off by 12, so its stop codons are not where it says.
TEST(ForeignAnnotation, AGeneListOfAnotherAssemblyIsRefused) {
    const std::string data = testing::sharedDataDir();
    VELMORA_REQUIRE(!data.empty(), "the shared E. coli data are missing");
    ScratchDir dir;
    const auto derived = runProgram("/bin/bash",
                                    {testing::sourceDir() + "/scripts/derive-annotation-fixtures.sh",
                                     data + "/ecoli_k12_mg1655.refseq.gff.gz", dir.path().string()},
                                    "");
    ASSERT_EQ(derived.status, 0) << derived.errorOutput;
    std::istringstream genes(testing::readFile(dir.file("med.txt")));
    std::string list = "GeneMark-style list of another assembly\n   Gene    Strand    LeftEnd    RightEnd\n    #\n";
    std::int64_t left = 0, right = 0, n = 0;
    std::string strand;
    while (genes >> left >> right >> strand) {
        // Twelve is a multiple of three, so a shifted gene keeps its length and reading frame
        // while its ends are wrong: 2000500 becomes 2000512, four codons on. Genes that start at
        // or before 2000000 keep their coordinates.
        const std::int64_t shift = left > 2'000'000 ? 12 : 0;
        list += std::to_string(++n) + " " + strand + " " + std::to_string(left + shift) + " " +
                std::to_string(right + shift) + " " + std::to_string(right - left + 1) + " 1\n";
    }
    writeFile(dir.file("other.lst"), list);
    // The link gives the genome a short local name, so the message and the output names below are
    // known in advance.
    std::filesystem::create_symlink(data + "/ecoli_k12_mg1655.fna.gz", dir.file("ecoli.fna.gz"));
    std::string settings = gff3Settings;
    // The ten characters replaced are INPUT=GFF3; the other settings stay.
    settings.replace(0, 10, "INPUT=GENEMARKS");
    writeFile(dir.file("settings"), settings);
    const auto result = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "other.lst"}, dir.path().string());
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(lastLine(result.output).rfind("Annotation file other.lst does not fit genome file ecoli.fna.gz: ", 0), 0u)
        << result.output;
    // Without a prefix option this name begins with the first nine characters of the genome name,
    // here ecoli.fna.
    EXPECT_FALSE(std::filesystem::exists(dir.file("ecoli.fnatis_predictions.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("paramters.txt")));
}

// A few genes without a stop codon are named by count; the run goes on.
TEST(ForeignAnnotation, AFewGenesWithoutAStopCodonAreCounted) {
    ScratchDir dir;
    const std::string small = testing::sourceDir() + "/tests/data/small";
    fs::copy_file(small + "/genome.fna", dir.file("small.fna"));
    fs::copy_file(small + "/settings", dir.file("settings"));
    std::istringstream fasta(testing::readFile(small + "/genome.fna"));
    std::string line, bases;
    while (std::getline(fasta, line))
        if (!line.empty() && line[0] != '>') bases += line;
    // Two forward genes of 300 bases whose last codon is no stop.
    std::string extra;
    int added = 0;
    // p counts from 0, the gene list from 1: p = 1000 gives the gene 1001 to 1300, whose last
    // codon starts at index 1297. The bound on p + 300 keeps the gene inside the genome.
    for (std::size_t p = 1000; p + 300 < bases.size() && added < 2; p += 999) {
        const std::string last = bases.substr(p + 297, 3);
        if (last == "TAA" || last == "TAG" || last == "TGA") continue;
        ++added;
        extra += "orf9" + std::to_string(p) + " " + std::to_string(p + 1) + " " + std::to_string(p + 300) + " +1 1.0\n";
    }
    writeFile(dir.file("genes.predict"), testing::readFile(small + "/glimmer3.predict") + extra);
    const auto result = runProgram(testing::velmoraExecutable(), {"small.fna", "genes.predict"}, dir.path().string());
    EXPECT_EQ(result.status, 0) << result.output;
    // The added genes are part of the 119, so they are reported but not dropped.
    EXPECT_NE(result.output.find("  NUMBER OF GENE: 119\n  GENES WITHOUT A STOP CODON AT THEIR END: 2\n"),
              std::string::npos)
        << result.output;
}

TEST(ForeignAnnotation, AProteinFastaAsTheGenomeIsRefusedAsSuch) {
    ScratchDir dir;
    // A fixed seed and a plain modulo, instead of a library distribution, give the same letters on
    // every platform.
    std::mt19937 random(5);
    const std::string aminoAcids = "ACDEFGHIKLMNPQRSTVWY";
    std::string fasta;
    for (int record = 0; record < 4; ++record) {
        fasta += ">protein" + std::to_string(record) + "\nM";
        for (int i = 0; i < 400; ++i) fasta += aminoAcids[random() % aminoAcids.size()];
        fasta += "\n";
    }
    writeFile(dir.file("proteins.faa"), fasta);
    // The gene is sound in itself: 300 bases on protein0, whose 401 letters hold it. That leaves
    // the genome file as the reason to refuse.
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
