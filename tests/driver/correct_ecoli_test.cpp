// `velmora correct` on the shared genomes: E. coli from Prodigal's GFF3 (the
// starts of the two-argument form, never worse than the input, the report in
// a real browser), Mycoplasma with table 4, and the derived gene lists told
// apart without --format. Without the data or a tool they skip, and fail under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "report/correction_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

std::string data(const std::string& file) { return testing::sharedDataDir() + "/" + file; }
std::string ecoliGenome() { return data("ecoli_k12_mg1655.fna.gz"); }
// The path is a macro that must be defined when the test is compiled.
std::string prodigalGff() { return VELMORA_PRODIGAL_CACHE; }

// Both conditions apply to every test that calls this, so the Mycoplasma test also needs the
// Prodigal cache although it does not read it.
void requireData() {
    VELMORA_REQUIRE(!testing::sharedDataDir().empty(), "no shared genomes in ../shared/data");
    VELMORA_REQUIRE(fs::exists(prodigalGff()), "no Prodigal cache (fixture ecoli_prodigal_gff needs prodigal)");
}

// Runs the correct subcommand with dir as its working folder, so relative outputs land there: "-o
// out" writes to dir/out, and without -o the files go into dir itself. The arguments are taken by
// value, so adding the subcommand name in front leaves the caller's list alone.
testing::CommandResult correct(std::vector<std::string> arguments, const fs::path& dir) {
    arguments.insert(arguments.begin(), "correct");
    return runProgram(testing::velmoraExecutable(), arguments, dir.string());
}

using Start = std::tuple<long, long, char>;

// Left, right, strand of every row of NAME.tsv the engine scored.
std::set<Start> scoredStarts(const std::string& table) {
    std::set<Start> starts;
    std::istringstream in(table);
    std::string line;
    // Drops the header row, whose column names would not convert to numbers.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) f.push_back(field);
        // Column 12, counted from 0, tells how the gene was handled. Rows marked "passed" were not
        // scored by the engine, and rows with fewer than 13 fields have no such column, so the
        // size must be tested first.
        if (f.size() < 13 || f[12] == "passed") continue;
        starts.emplace(std::stol(f[3]), std::stol(f[4]), f[2][0]);
    }
    return starts;
}

// Left, right, strand of every gene of the two-argument form's table.
std::set<Start> tableStarts(const std::string& table) {
    std::set<Start> starts;
    std::istringstream in(table);
    long left = 0, right = 0;
    std::string strand, rest;
    // Reading ends at the first line that does not begin with two numbers and a strand, or at the
    // end of the text.
    while (in >> left >> right >> strand) {
        starts.emplace(left, right, strand[0]);
        // Throws away the remaining columns, so that the next round starts on a new row.
        std::getline(in, rest);
    }
    return starts;
}

// INPUT_TRUST is left out on purpose: each case below decides whether to append it.
const std::string recommendedSettings =
    "INPUT=GFF3\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\n"
    "MAXORDER=2\nEXTENDED=1\n";

// In an empty folder with no settings file, the corrected starts are the
// two-argument form's with the recommended settings file.
TEST(CorrectEcoli, StartsEqualTheTwoArgumentFormWithTheRecommendedSettings) {
    requireData();
    struct Case {
        std::vector<std::string> options;
        std::string settings;
    };
    // Each option list is paired with the settings text that should give the same starts. Input
    // trust is on by default in the pipeline form, so the run without options needs INPUT_TRUST=1,
    // and --no-input-trust matches the text without that line.
    const Case cases[] = {
        {{}, recommendedSettings + "INPUT_TRUST=1\n"},
        {{"--no-input-trust"}, recommendedSettings},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", "out", ecoliGenome(), prodigalGff()});
        const auto run = correct(arguments, dir.path());
        ASSERT_EQ(run.status, 0) << run.errorOutput;
        // Counts the entries of the output folder, so adding or removing an output file means
        // changing this number.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator{}), 10);
        // The settings file goes into a second folder, which keeps the pipeline run free of one.
        // The two-argument form is not told its path and picks it up from its working folder.
        ScratchDir two;
        writeFile(two.file("settings"), c.settings);
        const auto original = runProgram(testing::velmoraExecutable(), {"--prefix", "ec.", ecoliGenome(), prodigalGff()}, two.path());
        ASSERT_EQ(original.status, 0) << original.output;
        const std::set<Start> corrected = scoredStarts(readFile(dir.file("out/ecoli_k12_mg1655.tsv")));
        // Two empty sets would also compare equal, so the comparison below means something only
        // once many genes were read.
        EXPECT_GT(corrected.size(), 4000u);
        EXPECT_EQ(corrected, tableStarts(readFile(two.file("ec.tis_predictions.txt"))));
    }
}

double sameStartPercent(const std::string& reference, const std::string& prediction) {
    // The reference comes first and the prediction second; swapping them would change what the
    // percentage is measured against.
    const auto result = runProgram(testing::compareExecutable(), {reference, prediction}, "");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string label = "same start (%): ";
    const std::size_t at = result.output.find(label);
    // A missing label already fails the test here; -1 is only a value no real percentage can have.
    if (at == std::string::npos) {
        ADD_FAILURE() << result.output;
        return -1;
    }
    return std::stod(result.output.substr(at + label.size()));
}

// Prodigal, then Velmora: never worse than Prodigal alone on RefSeq and the verified starts.
TEST(CorrectEcoli, NeverWorseThanTheProdigalInput) {
    requireData();
    ScratchDir dir;
    ASSERT_EQ(correct({"-q", ecoliGenome(), prodigalGff()}, dir.path()).status, 0);
    std::string verified;
    std::istringstream in(readFile(data("ecoli_k12_mg1655.verified_starts.gff")));
    for (std::string line; std::getline(in, line);) {
        // Turns the sequence name NC_000913 into NC_000913.3 by inserting after its nine
        // characters. The tab in the test keeps a name that already has a version from getting a
        // second one.
        if (line.rfind("NC_000913\t", 0) == 0) line.insert(9, ".3");
        verified += line + "\n";
    }
    writeFile(dir.file("verified.gff"), verified);
    const std::string corrected = dir.file("ecoli_k12_mg1655.gff3");
    for (const std::string& reference : {data("ecoli_k12_mg1655.refseq.gff.gz"), dir.file("verified.gff")}) {
        const double before = sameStartPercent(reference, prodigalGff());
        const double after = sameStartPercent(reference, corrected);
        // Equal is good enough: the correction may leave the percentage unchanged but must not
        // lower it, for either reference.
        EXPECT_GE(after, before) << reference;
    }
}

TEST(CorrectEcoli, TheReportPassesTheBrowserCheck) {
    requireData();
    ScratchDir dir;
    ASSERT_EQ(correct({"-q", ecoliGenome(), prodigalGff()}, dir.path()).status, 0);
    const auto check = runProgram("/usr/bin/python3",
                                  {testing::sourceDir() + "/tests/browser/report_browser_check.py",
                                   dir.file("ecoli_k12_mg1655.report.html"), dir.file("ecoli_k12_mg1655.summary.json")},
                                  dir.path());
    // Exit status 77 is the script's way of saying that it found no browser. It has to be handled
    // before the next check, which would count it as a failed report.
    VELMORA_REQUIRE(check.status != 77, "no headless Chromium: " + check.output + check.errorOutput);
    EXPECT_EQ(check.status, 0) << check.output << check.errorOutput;
}

// FASTA entries by their first word.
std::map<std::string, std::string> fastaEntries(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::istringstream in(text);
    std::string line, id;
    while (std::getline(in, line)) {
        // For ">abc def" the blank is at 4, so three characters from position 1 give "abc".
        // Without a blank the length is huge and substr takes the rest of the line. Other lines
        // are appended to the current entry, which joins wrapped sequences.
        if (!line.empty() && line[0] == '>') id = line.substr(1, line.find(' ') - 1);
        else entries[id] += line;
    }
    return entries;
}

TEST(CorrectEcoli, MycoplasmaWithTable4ReadsTgaAsTryptophan) {
    requireData();
    ScratchDir dir;
    const auto run = correct({"-q", "--translation-table", "4", "-n", "mg",
                              data("Mycoplasma_genitalium_g37.ASM2732v1.dna.toplevel.fa.gz"),
                              data("Mycoplasma_genitalium_g37.ASM2732v1.46.gff3.gz")},
                             dir.path());
    ASSERT_EQ(run.status, 0) << run.errorOutput;
    const std::map<std::string, std::string> proteins = fastaEntries(readFile(dir.file("mg.faa")));
    const std::map<std::string, std::string> genes = fastaEntries(readFile(dir.file("mg.ffn")));
    ASSERT_GT(proteins.size(), 400u);
    ASSERT_EQ(proteins.size(), genes.size());
    std::size_t tgaInside = 0;
    for (const auto& [id, protein] : proteins) {
        EXPECT_EQ(protein.find('*'), std::string::npos) << id;
        const std::string& bases = genes.at(id);
        // The gene includes its stop codon and the protein does not, hence the extra three bases:
        // 100 amino acids need 303 bases.
        ASSERT_EQ(bases.size(), 3 * protein.size() + 3) << id;
        // Starts at 1 to leave out the start codon and ends before the stop codon. Codon 5 begins
        // at base 15, counted from 0, and lines up with protein[5].
        for (std::size_t codon = 1; codon < protein.size(); ++codon) {
            if (bases.compare(3 * codon, 3, "TGA") != 0) continue;
            ++tgaInside;
            EXPECT_EQ(protein[codon], 'W') << id << " codon " << codon;
        }
    }
    // Without this the loop could pass by never meeting an inner TGA.
    EXPECT_GT(tgaInside, 1000u);
    testing::expectValidByGenometools(readFile(dir.file("mg.gff3")));
}

// Both Ensembl files call their chromosome "Chromosome": one's annotation on the other's genome is refused.
TEST(CorrectEcoli, AnotherGenomesAnnotationIsRefusedAndNothingWritten) {
    requireData();
    ScratchDir dir;
    const auto run = correct({"-o", "out", data("Pseudomonas_fluorescens.ASM73042v1.dna.toplevel.fa.gz"),
                              data("Mycoplasma_genitalium_g37.ASM2732v1.46.gff3.gz")},
                             dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errorOutput.find("end where the genome holds no stop codon"), std::string::npos) << run.errorOutput;
    // Exactly one line end means the refusal is a single line, with no progress text around it.
    EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1);
    // Not even the folder named by -o may exist, so the refusal has to come before any output is
    // created.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The gene lists the fixture script derives from RefSeq, each told from its content.
TEST(CorrectEcoli, DerivedGeneListsAreDetectedWithoutFormat) {
    requireData();
    ScratchDir fixtures;
    // The script takes the RefSeq annotation, the folder to write to and the genome, in that
    // order. The lists have to exist before the loop below can read them.
    const auto derived = runProgram("/bin/bash",
                                    {testing::sourceDir() + "/scripts/derive-annotation-fixtures.sh",
                                     data("ecoli_k12_mg1655.refseq.gff.gz"), fixtures.path().string(),
                                     ecoliGenome()},
                                    "");
    ASSERT_EQ(derived.status, 0) << derived.errorOutput;
    const std::pair<const char*, const char*> cases[] = {
        {"genbank.ptt", "REFSEQ"}, {"genemarks.lst", "GENEMARKS"}, {"med.txt", "MED"}};
    for (const auto& [file, format] : cases) {
        // Each list gets a new folder, because output names come from the genome and would be the
        // same for all three runs.
        ScratchDir dir;
        const auto run = correct({ecoliGenome(), fixtures.file(file)}, dir.path());
        ASSERT_EQ(run.status, 0) << file << ": " << run.errorOutput;
        // The detected format is looked for in parentheses on standard error, so this run goes
        // without -q.
        EXPECT_NE(run.errorOutput.find(std::string("(") + format + "): "), std::string::npos)
            << file << ": " << run.errorOutput;
    }
}

}  // namespace
}  // namespace velmora
