// Whole runs on the real E. coli K-12 genome from the shared data folder,
// with initial annotations from Debian's Glimmer3 and Prodigal and derived
// from RefSeq. Without the data or the tools they skip, and fail under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// What the program prints for the settings that settingsFor writes; the two have to change
// together. %FORMAT% is filled in by replaced for each case.
const std::string settingsEcho =
    "SETTINGS ...\n"
    "  INPUT FORMAT: %FORMAT%\n"
    "  START CODON: ATG\n  START CODON: GTG\n  START CODON: TTG\n"
    "  STOP CODON: TAA\n  STOP CODON: TAG\n  STOP CODON: TGA\n"
    "  UPSTREAM WINDOW LENGTH: 30\n  DOWNSTREAM WINDOW LENGTH: 20\n  MAX ORDER OF MARKOV MODEL: 2\n";

// START and STOP are repeated, one codon per line. The text ends with a line break, so tests can
// append further settings such as "EXTENDED=1\n" directly.
std::string settingsFor(const std::string& format) {
    return "INPUT=" + format +
           "\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";
}

// Replaces the first occurrence only. from has to occur in text: otherwise find gives npos and
// replace throws std::out_of_range, which fails the test instead of comparing unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Shared set-up of the suites here. GoogleTest calls SetUpTestSuite once per suite, so EcoliRun
// and the two parameterized suites derived from it each fill the same static fixtures member and
// empty it again at their end. SetUp runs before each test and stops it when the shared data is
// absent.
class EcoliRun : public ::testing::Test {
protected:
    // Annotations derived once for all tests of the suite.
    static void SetUpTestSuite() {
        // Without the data fixtures stays null. SetUp ends the tests before their bodies could
        // dereference it.
        if (testing::sharedDataDir().empty()) return;
        fixtures = std::make_unique<ScratchDir>();
        // The verified starts name the record without its version (NC_000913);
        // the genome and every prediction call it NC_000913.3.
        std::istringstream verified(readFile(testing::sharedDataDir() + "/ecoli_k12_mg1655.verified_starts.gff"));
        std::string line, renamed;
        while (std::getline(verified, line)) {
            // The name has nine characters, so the version goes in at index 9, in front of the
            // tab. Matching the tab as well leaves a line alone that already reads NC_000913.3.
            // Other lines, comments among them, are copied as they are.
            if (line.rfind("NC_000913\t", 0) == 0) line.insert(9, ".3");
            renamed += line + "\n";
        }
        writeFile(fixtures->file("verified.gff"), renamed);
        // The script gets the folder as its last argument and puts the derived files there; tests
        // pick them up by name, such as med.txt or genbank.ptt.
        const auto derived = runProgram("/bin/bash",
                                        {testing::sourceDir() + "/scripts/derive-annotation-fixtures.sh",
                                         testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz",
                                         fixtures->path().string()},
                                        "");
        ASSERT_EQ(derived.status, 0) << derived.errorOutput;
    }
    static void TearDownTestSuite() { fixtures.reset(); }

    void SetUp() override {
        VELMORA_REQUIRE(!testing::sharedDataDir().empty(),
                        "no shared E. coli data in " + testing::sourceDir() + "/../shared/data");
    }

    // A folder holding ecoli.fna.gz (a link to the shared genome), the annotation and settings.
    static void prepare(const ScratchDir& dir, const std::string& format, const std::string& annotation) {
        // The link's own name decides the output names: ecoli.fna.gz leads to files that begin
        // with ecoli.fna. The annotation gets a name without an ending, so its format has to come
        // from the INPUT setting.
        std::filesystem::create_symlink(testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz", dir.file("ecoli.fna.gz"));
        std::filesystem::copy_file(annotation, dir.file("annotation"));
        writeFile(dir.file("settings"), settingsFor(format));
    }

    // Made by the ecoli_glimmer3_predictions and ecoli_prodigal_gff fixtures; absent without the tools.
    static std::string glimmerPredictions() { return VELMORA_GLIMMER_CACHE; }
    // The path is fixed when the tests are built, and the file need not exist. Tests check for it
    // before they use it.
    static std::string prodigalGff() { return VELMORA_PRODIGAL_CACHE; }

    // Null before the suite's set-up, after its end, and when there is no shared data.
    static inline std::unique_ptr<ScratchDir> fixtures;
};

// One whole run's report; the annotation is "glimmer3", "prodigal" or a file derived from RefSeq.
struct ReportCase {
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    std::string name;
    std::string format;
    std::string annotation;
    // Genes left after reading, which is also the number of lines in the prediction table.
    int genes;
    bool extended;
    std::string inputTally;  // the reader's line before the gene count
};

// GoogleTest finds this through the namespace of ReportCase, so it has to stay beside the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class EcoliReport : public EcoliRun, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(EcoliReport, EveryInputFormatGivesTheFullReport) {
    const ReportCase& c = GetParam();
    const std::string annotation = c.annotation == "glimmer3"   ? glimmerPredictions()
                                   : c.annotation == "prodigal" ? prodigalGff()
                                                                : fixtures->file(c.annotation);
    VELMORA_REQUIRE(std::filesystem::exists(annotation), "no annotation " + annotation);
    ScratchDir dir;
    prepare(dir, c.format, annotation);
    // Overwrites the settings that prepare has just written with the same ones plus the extended
    // choice.
    if (c.extended) writeFile(dir.file("settings"), settingsFor(c.format) + "EXTENDED=1\n");
    const auto result = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation"}, dir.path());
    ASSERT_EQ(result.status, 0) << c.format << "\n" << result.output;
    // The report up to the first learning stage depends on the inputs and settings alone, so it is
    // compared letter by letter. Later parts are searched for fixed lines, since learned figures
    // stand between them.
    const std::string head =
        "----------------------------------------------------------------\n"
        "-------------------- WELCOME TO Velmora ------------------------\n"
        "----------------------------------------------------------------\n" +
        replaced(settingsEcho, "%FORMAT%", c.format) + (c.extended ? "  EXTENDED SCORING: ON\n" : "") +
        "----------------------------------------------------------------\n"
        "INPUT INFORMATION...\n"
        "  GENOME SEQUENCE: ecoli.fna.gz\n"
        "    GENOME SIZE (BP): 4641652\n"
        "    GENOMIC GC CONTENT (%): 50.8\n" +
        c.inputTally + "  NUMBER OF GENE: " + std::to_string(c.genes) + "\n"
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
    // With a maximum order of 2 the cascade runs from order 0 to 1 and from 1 to 2, and each step
    // prints its own heading.
    for (const char* stage : {"  POST-PROCESS OUTPUT TISs FROM A 0-TH ORDER MARKOV MODEL BY \n"
                              "                                A 1-TH ORDER MARKOV MODEL:\n",
                              "  POST-PROCESS OUTPUT TISs FROM A 1-TH ORDER MARKOV MODEL BY \n"
                              "                                A 2-TH ORDER MARKOV MODEL:\n"})
        EXPECT_NE(result.output.find(stage), std::string::npos) << c.format;
    const std::string table = readFile(dir.file("ecoli.fnatis_predictions.txt"));
    // One line per gene and nothing else: this genome is a single record, and a header line in the
    // table would make the count one too high.
    EXPECT_EQ(static_cast<int>(std::count(table.begin(), table.end(), '\n')), c.genes) << c.format;
}

// The counts belong to this genome and these predictions, so new tool output or data means new
// numbers. Prodigal's 4319 features less one partial gene leave 4318. The formats derived from
// RefSeq share 4295 genes, and Genbank and Refseq read the very same file. The tally line is
// expected for GFF3 input alone.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EcoliReport,
    ::testing::Values(ReportCase{"Glimmer3", "GLIMMER3", "glimmer3", 4397, false, ""},
                      ReportCase{"Glimmer3Extended", "GLIMMER3", "glimmer3", 4397, true, ""},
                      ReportCase{"ProdigalGff3Extended", "GFF3", "prodigal", 4318, true,
                                 "  GFF3 CDS FEATURES: 4319 read, 4318 kept; left out: 1 partial, 0 pseudo, 0 split, 0 "
                                 "not whole codons, 0 bad coordinates, 0 bad strand, 0 beyond their record\n"},
                      ReportCase{"Genbank", "GENBANK", "genbank.ptt", 4295, false, ""},
                      ReportCase{"Refseq", "REFSEQ", "genbank.ptt", 4295, false, ""},
                      ReportCase{"Genemarks", "GENEMARKS", "genemarks.lst", 4295, false, ""},
                      ReportCase{"Med", "MED", "med.txt", 4295, false, ""}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST_F(EcoliRun, PlainAndGzipInputsGiveIdenticalRuns) {
    ScratchDir packed, plain;
    prepare(packed, "MED", fixtures->file("med.txt"));
    // gzip -dc writes the unpacked genome to standard output, which is captured and stored under
    // the name without .gz.
    writeFile(plain.file("ecoli.fna"), [] {
        std::string genome;
        const auto unzipped =
            runProgram("/bin/gzip", {"-dc", testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz"}, "");
        return unzipped.output;
    }());
    std::filesystem::copy_file(fixtures->file("med.txt"), plain.file("annotation"));
    // prepare has already put an unpacked annotation in this folder. The run below names
    // annotation.gz, so the packed one is read.
    testing::writeGzipFile(packed.file("annotation.gz"), readFile(fixtures->file("med.txt")));
    writeFile(plain.file("settings"), settingsFor("MED"));
    const auto a = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation.gz"}, packed.path());
    const auto b = runProgram(testing::velmoraExecutable(), {"ecoli.fna", "annotation"}, plain.path());
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    // The genome's file name is the one difference allowed between the two reports. Both runs name
    // their files after ecoli.fna, so the loop below finds the same names in both folders.
    EXPECT_EQ(replaced(a.output, "GENOME SEQUENCE: ecoli.fna.gz", "GENOME SEQUENCE: ecoli.fna"), b.output);
    for (const char* name : {"ecoli.fnatis_predictions.txt", "ecoli.fnaall_candidates.txt", "paramters.txt"})
        EXPECT_EQ(readFile(packed.file(name)), readFile(plain.file(name))) << name;
}

// A figure of velmora-compare's report on prediction against reference.
double comparisonFigure(const std::vector<std::string>& arguments, const std::string& label) {
    // Finds label in the report and reads the number right after it, so label must reach up to the
    // figure: "same start (%): 97.5" gives 97.5. The first occurrence counts, and stod stops at
    // the first character that is no part of a number.
    const auto result = runProgram(testing::compareExecutable(), arguments, "");
    // EXPECT and not ASSERT, because a fatal check returns without a value and cannot stand in a
    // function that returns one. The -1 below marks the failure and lies under any real figure.
    EXPECT_EQ(result.status, 0) << result.output;
    const std::size_t at = result.output.find(label);
    if (result.status != 0 || at == std::string::npos) {
        ADD_FAILURE() << "no \"" << label << "\" in\n" << result.output;
        return -1;
    }
    return std::stod(result.output.substr(at + label.size()));
}

// The share of stop-matched genes whose start agrees with RefSeq.
double agreementWithRefSeq(const std::string& prediction) {
    // The reference comes first and the prediction second. The share is taken over genes whose
    // stop agrees, so genes missing from the prediction do not lower it; sameStarts counts genes
    // and does drop with them.
    return comparisonFigure({testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz", prediction},
                            "same start (%): ");
}

// How many genes of reference the prediction starts where it does.
int sameStarts(const std::string& reference, const std::string& prediction) {
    return static_cast<int>(comparisonFigure({reference, prediction}, "  of these with the same start: "));
}

// Floors on the genes whose start the corrected run gets right, each three
// genes below what the run gave when the floor was set.
struct AccuracyCase {
    // The floors belong to one combination of input and settings. In the case with input trust the
    // verified floor is 751, the count that Prodigal's own starts reach, so the corrected run may
    // not fall below its input there.
    std::string name;
    bool fromProdigal;  // else from Glimmer3
    bool extended;
    bool inputTrust;    // with the extended choice: the annotated starts stand unless clearly beaten
    int verifiedFloor;  // of the 769 experimentally verified starts
    int refSeqFloor;    // of RefSeq's starts
};

void PrintTo(const AccuracyCase& c, std::ostream* out) { *out << c.name; }

class EcoliAccuracy : public EcoliRun, public ::testing::WithParamInterface<AccuracyCase> {};

TEST_P(EcoliAccuracy, CorrectedStartsStayAboveTheirFloors) {
    const AccuracyCase& c = GetParam();
    const std::string annotation = c.fromProdigal ? prodigalGff() : glimmerPredictions();
    // The predictions come from tools that may not be installed, so their absence is told apart
    // from a failed run.
    VELMORA_REQUIRE(std::filesystem::exists(annotation),
                    std::string("no ") + (c.fromProdigal ? "Prodigal" : "Glimmer3") + " predictions at " + annotation);
    const std::string format = c.fromProdigal ? "GFF3" : "GLIMMER3";
    ScratchDir dir;
    prepare(dir, format, annotation);
    // EXTENDED is written in either case, so the plain cases do not depend on the program's
    // default. INPUT_TRUST is added just for the case that tests it.
    writeFile(dir.file("settings"), settingsFor(format) + (c.extended ? "EXTENDED=1\n" : "EXTENDED=0\n") +
                                        (c.inputTrust ? "INPUT_TRUST=1\n" : ""));
    const auto run = runProgram(testing::velmoraExecutable(), {"ecoli.fna.gz", "annotation"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string table = dir.file("ecoli.fnatis_predictions.txt");
    // The program's own table serves as the prediction; the comparison tool is given no format for
    // it here.
    const int verified = sameStarts(fixtures->file("verified.gff"), table);
    const int refSeq = sameStarts(testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz", table);
    // Prints the input's own count beside the corrected one, so the log shows whether the run
    // gained or lost starts.
    std::cout << c.name << ": same start as " << verified << " of 769 verified starts (input "
              << sameStarts(fixtures->file("verified.gff"), annotation) << "), as " << refSeq << " RefSeq starts ("
              << agreementWithRefSeq(table) << "% of the stop-matched genes)\n";
    // Stored with the test's result in GoogleTest's report file, where the figures can be followed
    // even while the floors hold.
    RecordProperty("verified_same_starts", verified);
    RecordProperty("refseq_same_starts", refSeq);
    EXPECT_GE(verified, c.verifiedFloor);
    EXPECT_GE(refSeq, c.refSeqFloor);
}

// Measured: Glimmer3 plain 739 of 766 stop-matched verified genes (96.48 %),
// 3745 RefSeq; extended 752 (98.17 %), 3844. Prodigal plain 743 of 769
// (96.62 %), 3806; extended 755 (98.18 %), 3910; extended with input trust
// 753 (97.92 %), 3921, where Prodigal alone has 751 and 3889.
INSTANTIATE_TEST_SUITE_P(Floors, EcoliAccuracy,
                         ::testing::Values(AccuracyCase{"Glimmer3Plain", false, false, false, 736, 3742},
                                           AccuracyCase{"Glimmer3Extended", false, true, false, 749, 3841},
                                           AccuracyCase{"ProdigalPlain", true, false, false, 740, 3803},
                                           AccuracyCase{"ProdigalExtended", true, true, false, 752, 3907},
                                           AccuracyCase{"ProdigalExtendedTrust", true, true, true, 751, 3918}),
                         [](const ::testing::TestParamInfo<AccuracyCase>& info) { return info.param.name; });

TEST_F(EcoliRun, ASplitGenomeWithProdigalGff3KeepsTheAccuracyOfTheWholeOne) {
    VELMORA_REQUIRE(std::filesystem::exists(prodigalGff()), "no Prodigal predictions (prodigal)");
    ScratchDir dir;
    // The chromosome cut into a 4.5 Mb part and two short "plasmids".
    const std::string genome =
        runProgram("/bin/gzip", {"-dc", testing::sharedDataDir() + "/ecoli_k12_mg1655.fna.gz"}, "").output;
    std::string bases;
    // Copying starts behind the header line and leaves out line breaks. A second record's header
    // would end up among the bases, and the size check below would catch it.
    for (std::size_t i = genome.find('\n') + 1; i < genome.size(); ++i)
        if (genome[i] != '\n') bases += genome[i];
    ASSERT_EQ(bases.size(), 4641652u);
    // Each number is the 0-based place where a part begins; a part ends where the next begins.
    // That gives lengths of 4,500,000, 80,000 and 61,652 bases.
    const std::pair<std::string, std::size_t> parts[] = {{"chromosome", 0}, {"plasmidA", 4500000}, {"plasmidB", 4580000}};
    std::string split, whole = ">NC_000913.3\n";
    for (std::size_t p = 0; p < 3; ++p) {
        const std::size_t end = p + 1 < 3 ? parts[p + 1].second : bases.size();
        split += ">" + parts[p].first + "\n";
        // The minimum ends a part's last line at the part's own end, so it cannot run on into the
        // next part's bases.
        for (std::size_t i = parts[p].second; i < end; i += 80) split += bases.substr(i, std::min<std::size_t>(80, end - i)) + "\n";
    }
    // The same bases under the record name that Prodigal's cached genes use, so the whole run
    // differs from the split one in the cutting alone.
    for (std::size_t i = 0; i < bases.size(); i += 80) whole += bases.substr(i, 80) + "\n";
    writeFile(dir.file("split.fna"), split);
    writeFile(dir.file("whole.fna"), whole);
    writeFile(dir.file("settings"), settingsFor("GFF3"));
    // Prodigal's genes of the whole chromosome are those of the shared genome
    // (same record id and bases); those of the split one are cached as well.
    std::filesystem::copy_file(prodigalGff(), dir.file("whole.gff"));
    const std::string splitCache = std::string(VELMORA_CACHE_DIR) + "/ecoli_split.prodigal.gff";
    const auto cached = runProgram("/bin/bash", {testing::sourceDir() + "/scripts/cached-prodigal-gff.sh",
                                                 dir.file("split.fna"), splitCache}, "");
    // The script may succeed without leaving a file, so its status and the file are checked one
    // after the other: an error fails the test, while absent predictions count as a missing
    // requirement.
    ASSERT_EQ(cached.status, 0) << cached.output << cached.errorOutput;
    VELMORA_REQUIRE(std::filesystem::exists(splitCache), "no Prodigal predictions for the split genome");
    std::filesystem::copy_file(splitCache, dir.file("split.gff"));
    // Both runs share one folder and one settings file. The prefix and the output names built from
    // name keep their results apart, and .out.gff3 keeps the result off the input .gff.
    for (const char* name : {"split", "whole"}) {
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
        // A line with '>' names the record of the rows that follow, so the offset stays in force
        // until the next such line. The rest of the line has to equal the part's name exactly.
        if (line[0] == '>') {
            for (const auto& part : parts)
                if (line.substr(1) == part.first) offset = part.second;
            continue;
        }
        std::istringstream fields(line);
        long left = 0, right = 0;
        std::string strand;
        fields >> left >> right >> strand;
        // Coordinates count from 1 within their part and the offset counts the bases before it, so
        // adding the two gives the place on the chromosome: 101 to 400 on plasmidA becomes 4500101
        // to 4500400. Left, right and strand make up a MED row.
        shifted += std::to_string(left + static_cast<long>(offset)) + " " + std::to_string(right + static_cast<long>(offset)) +
                   " " + strand + "\n";
        ++genes;
    }
    // Guards the comparison below: a share taken over a handful of genes could agree by chance.
    EXPECT_GT(genes, 4000u);
    writeFile(dir.file("split_shifted.med"), shifted);
    // The shifted rows are read as MED because the option says so.
    const double splitAgreement =
        comparisonFigure({"--prediction-format", "MED", testing::sharedDataDir() + "/ecoli_k12_mg1655.refseq.gff.gz",
                          dir.file("split_shifted.med")},
                         "same start (%): ");
    const double wholeAgreement = agreementWithRefSeq(dir.file("whole_tis_predictions.txt"));
    std::cout << "Prodigal input, corrected: whole genome " << wholeAgreement << "%, split genome " << splitAgreement
              << "%\n";
    // The tolerance is 0.3 percentage points. Genes cut apart at the two borders may differ
    // between the runs, so equal figures cannot be expected.
    EXPECT_NEAR(splitAgreement, wholeAgreement, 0.3);
    const std::string proteins = readFile(dir.file("split.faa"));
    // One protein per gene in the table, counted by the header sign across the three parts.
    EXPECT_EQ(static_cast<std::size_t>(std::count(proteins.begin(), proteins.end(), '>')), genes);
    const std::string gt = testing::onPath("gt");
    // Stands after the accuracy checks, so a machine without the validator still runs those before
    // the test ends here.
    VELMORA_REQUIRE(!gt.empty(), "no gt on PATH (genometools): the GFF3 output is not validated");
    const auto validation = runProgram(gt, {"gff3validator", dir.file("split.out.gff3")}, "");
    EXPECT_EQ(validation.status, 0) << validation.output << validation.errorOutput;
}

}  // namespace
}  // namespace velmora
