// The built executable on small inputs: console, exit status and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>


#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// Compared as exact text, at the start of the output in the failure cases and as part of the whole
// output in the usage test.
const std::string banner =
    "----------------------------------------------------------------\n"
    "-------------------- WELCOME TO Velmora ------------------------\n"
    "----------------------------------------------------------------\n";

// Valid settings for the tests that write their own small inputs. INPUT=MED goes with their gene
// lines of the form "101 400 +".
const std::string standardSettings =
    "INPUT=MED\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";

std::string smallDataDir() { return testing::sourceDir() + "/tests/data/small"; }

// Copies the small fixture into dir: genome as small.fna, annotation, settings.
void placeSmallFixture(const ScratchDir& dir) {
    // copy_file throws when the target exists, so the folder must not hold these names yet. A test
    // that wants other settings has to replace the file afterwards.
    std::filesystem::copy_file(smallDataDir() + "/genome.fna", dir.file("small.fna"));
    std::filesystem::copy_file(smallDataDir() + "/glimmer3.predict", dir.file("glimmer3.predict"));
    std::filesystem::copy_file(smallDataDir() + "/settings", dir.file("settings"));
}

std::vector<std::string> filesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    // The iterator gives entries in no fixed order and does not enter subfolders. Sorting makes
    // the list comparable with a literal one, which must then be written in sorted order too.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EndToEnd, WrongArgumentCountPrintsTheUsage) {
    // Two arguments are the right count, so none, one and three are tried, each in an empty folder
    // that has to stay empty.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"genome.fa"}, {"genome.fa", "genes.txt", "extra"}}) {
        ScratchDir dir;
        const auto result = runProgram(testing::velmoraExecutable(), arguments, dir.path());
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.output, banner + "usage: Velmora.exe FASTA_genome_sequence initial_annotations \n");
        EXPECT_TRUE(filesIn(dir).empty());
    }
}

// VELMORA_UPDATE_EXPECTED=1 rewrites the stored files after a deliberate
// change; never under CI, where the stored files are what is checked.
bool updateExpected() {
    const char* value = std::getenv("VELMORA_UPDATE_EXPECTED");
    // The null check comes first because a std::string cannot be built from a null pointer. Values
    // other than "1" leave the stored files alone.
    return value != nullptr && std::string(value) == "1" && !testing::inCi();
}

TEST(EndToEnd, TheSmallGenomeGivesTheStoredOutputsByteForByte) {
    // The failure is recorded for whatever value the variable has, and the test goes on, so the
    // comparisons below still run against the unchanged files.
    if (std::getenv("VELMORA_UPDATE_EXPECTED") && testing::inCi())
        ADD_FAILURE() << "VELMORA_UPDATE_EXPECTED is ignored when CI is set; the stored outputs stay as they are";
    // Each folder holds the stored outputs of one run; its settings file, if
    // any, replaces the fixture's.
    for (const char* stored : {"expected", "expected-extended"}) {
        SCOPED_TRACE(stored);
        const std::string expected = smallDataDir() + "/" + stored + "/";
        ScratchDir dir;
        placeSmallFixture(dir);
        // The fixture's settings are already in place, so this copy has to overwrite them; the
        // default would throw.
        if (std::filesystem::exists(expected + "settings"))
            std::filesystem::copy_file(expected + "settings", dir.file("settings"),
                                       std::filesystem::copy_options::overwrite_existing);
        const auto result = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path());
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.errorOutput, "");
        // Console output is handled like the files, under the name console.txt. The two prefixed
        // names join "small.fna" directly to the rest, with no separator.
        const std::pair<std::string, std::string> outputs[] = {
            {"console.txt", result.output},
            {"small.fnatis_predictions.txt", readFile(dir.file("small.fnatis_predictions.txt"))},
            {"small.fnaall_candidates.txt", readFile(dir.file("small.fnaall_candidates.txt"))},
            {"paramters.txt", readFile(dir.file("paramters.txt"))},
        };
        for (const auto& [name, content] : outputs) {
            // The write comes before the comparison, so an updating run compares the new content
            // with itself. It checks that the program runs and which files it leaves, not what
            // they hold.
            if (updateExpected()) writeFile(expected + name, content);
            EXPECT_EQ(content, readFile(expected + name)) << name;
        }
        // The full list also shows that a run leaves no further file behind, such as a temporary
        // one.
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"glimmer3.predict", "paramters.txt", "settings",
                                                           "small.fna", "small.fnaall_candidates.txt",
                                                           "small.fnatis_predictions.txt"}));
    }
}

TEST(EndToEnd, ExtendedScoringOffChangesNothingButItsEchoAndOnMovesStarts) {
    ScratchDir off, on;
    placeSmallFixture(off);
    placeSmallFixture(on);
    // The line is appended to the fixture's text, which must therefore end with a newline, or the
    // key would join the last setting.
    writeFile(off.file("settings"), readFile(off.file("settings")) + "EXTENDED=0\n");
    writeFile(on.file("settings"), readFile(on.file("settings")) + "EXTENDED=1\n");
    const auto plain = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, off.path());
    ASSERT_EQ(plain.status, 0) << plain.output;
    std::string expectedConsole = readFile(smallDataDir() + "/expected/console.txt");
    const std::string lastEcho = "  MAX ORDER OF MARKOV MODEL: 2\n";
    // The expected console is the stored one with a single line added after the echo of the order.
    // The rest must match byte for byte, so an explicit 0 has to act like a missing key.
    expectedConsole.insert(expectedConsole.find(lastEcho) + lastEcho.size(), "  EXTENDED SCORING: OFF\n");
    EXPECT_EQ(plain.output, expectedConsole);
    for (const char* name : {"small.fnatis_predictions.txt", "small.fnaall_candidates.txt", "paramters.txt"})
        EXPECT_EQ(readFile(off.file(name)), readFile(smallDataDir() + "/expected/" + name)) << name;

    const auto extended = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, on.path());
    ASSERT_EQ(extended.status, 0) << extended.output;
    // Both lines are searched as one string, which fixes the place of the echo as well as its
    // text.
    EXPECT_NE(extended.output.find("  MAX ORDER OF MARKOV MODEL: 2\n  EXTENDED SCORING: ON\n"), std::string::npos);
    const std::string table = readFile(on.file("small.fnatis_predictions.txt"));
    // One line for each of the fixture's 117 genes: extended scoring may choose other starts but
    // must not drop or add a gene.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 117);
}

TEST(EndToEnd, RunsAreRepeatableAndReplaceEarlierOutputs) {
    ScratchDir dir;
    placeSmallFixture(dir);
    // Old content stands at two of the output paths before the first run. A run that appended to
    // its files would make the second set longer than the first.
    writeFile(dir.file("paramters.txt"), "left from another genome\n");
    writeFile(dir.file("small.fnaall_candidates.txt"), std::string(100000, 'x'));
    ASSERT_EQ(runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path()).status, 0);
    const std::string first = readFile(dir.file("small.fnaall_candidates.txt")) + readFile(dir.file("paramters.txt")) +
                              readFile(dir.file("small.fnatis_predictions.txt"));
    ASSERT_EQ(runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path()).status, 0);
    const std::string second = readFile(dir.file("small.fnaall_candidates.txt")) +
                               readFile(dir.file("paramters.txt")) + readFile(dir.file("small.fnatis_predictions.txt"));
    EXPECT_EQ(first, second);
    // Equal runs could both have kept the old line, so this file is also compared with the stored
    // one.
    EXPECT_EQ(readFile(smallDataDir() + "/expected/paramters.txt"), readFile(dir.file("paramters.txt")));
}

TEST(EndToEnd, GzipInputsGiveTheSameRun) {
    ScratchDir plain, packed;
    placeSmallFixture(plain);
    placeSmallFixture(packed);
    // Same nine-character prefix, so the same output names.
    testing::writeGzipFile(packed.file("small.fna.gz"), readFile(plain.file("small.fna")));
    // The annotation is packed too, so both readers have to unpack their input. Its format still
    // comes from the settings file, not from the file name.
    testing::writeGzipFile(packed.file("glimmer3.predict.gz"), readFile(plain.file("glimmer3.predict")));
    const auto a = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, plain.path());
    const auto b = runProgram(testing::velmoraExecutable(), {"small.fna.gz", "glimmer3.predict.gz"}, packed.path());
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0) << b.output;
    std::string expectedConsole = a.output;
    const std::string genomeLine = "GENOME SEQUENCE: small.fna\n";
    // The console echoes the genome's name as it was given, so this line is exchanged before the
    // outputs are compared; the remaining text has to be identical.
    expectedConsole.replace(expectedConsole.find(genomeLine), genomeLine.size(), "GENOME SEQUENCE: small.fna.gz\n");
    EXPECT_EQ(b.output, expectedConsole);
    for (const char* name : {"small.fnatis_predictions.txt", "small.fnaall_candidates.txt", "paramters.txt"})
        EXPECT_EQ(readFile(plain.file(name)), readFile(packed.file(name))) << name;
}

// One row of the failure table. The files are the same for each row; only the settings and the
// arguments select what goes wrong.
struct FailureCase {
    std::string name;
    std::string settings;                 // written as ./settings unless empty
    std::vector<std::string> arguments;
    std::string lastLine;                 // the message
    int status;
};

TEST(EndToEnd, FailuresEndWithOneMessageAndAStatus) {
    // The fixed seed argument goes with a fixed length of 3000 bases, which puts the gene 5000 to
    // 6000 in genes.txt beyond the end of the sequence.
    const std::string genome = ">chr\n" + testing::randomBases(3000, 9) + "\n";
    const FailureCase cases[] = {
        {"missing settings", "", {"g.fa", "genes.txt"}, "Settings file settings is missing in this folder.", 1},
        {"missing genome", standardSettings, {"none.fa", "genes.txt"}, "file none.fa not found!", 1},
        {"missing annotation", standardSettings, {"g.fa", "none.txt"}, "File none.txt not found", 1},
        {"unknown format", "INPUT=FASTA\nSTART=ATG\nSTOP=TAA\n", {"g.fa", "genes.txt"},
         "Settings file settings: INPUT format \"FASTA\" is not known; use one of GENEMARKS, GLIMMER3, GENBANK, "
         "REFSEQ, MED, GFF3",
         1},
        {"two records, no ids", standardSettings, {"two.fa", "genes.txt"},
         "Annotation format MED names no sequence records, so it cannot annotate the 2 records of genome file "
         "two.fa; use INPUT=GFF3 (or GLIMMER3 with one >id line per record)",
         1},
        {"headerless genome", standardSettings, {"genes.txt", "genes.txt"},
         "Genome file genes.txt does not begin with a FASTA header line (\">\")", 1},
        {"annotation is the table", standardSettings, {"g.fa", "g.fatis_predictions.txt"},
         "Output file g.fatis_predictions.txt would overwrite the input file g.fatis_predictions.txt; nothing was "
         "written",
         1},
    };
    for (const FailureCase& c : cases) {
        // A new folder for each case keeps the files of one from hiding a fault in the next.
        ScratchDir dir;
        writeFile(dir.file("g.fa"), genome);
        writeFile(dir.file("two.fa"), genome + ">second\nACGT\n");
        writeFile(dir.file("genes.txt"), "5000 6000 +\n");
        // This path is where the table for g.fa would go, since the name is shorter than the
        // prefix limit. It is the input of the last case, and in the others it shows whether a
        // failing run touched an earlier output.
        writeFile(dir.file("g.fatis_predictions.txt"), "101 400 +\n");
        if (!c.settings.empty()) writeFile(dir.file("settings"), c.settings);
        // Taken after the set-up and before the run, so that the comparison below covers exactly
        // what the program did to the folder.
        const std::vector<std::string> before = filesIn(dir);
        const std::string tableBefore = readFile(dir.file("g.fatis_predictions.txt"));
        const auto result = runProgram(testing::velmoraExecutable(), c.arguments, dir.path());
        EXPECT_EQ(result.status, c.status) << c.name;
        // An empty output would make size() - 1 wrap around in the next line, so the test stops
        // here.
        ASSERT_FALSE(result.output.empty());
        const std::string output = result.output.substr(0, result.output.size() - 1);
        // With the final newline cut off, the last line begins after the last newline left. For
        // output of one line rfind gives npos, and adding 1 wraps to 0, which takes the whole
        // text.
        EXPECT_EQ(output.substr(output.rfind('\n') + 1), c.lastLine) << c.name;
        EXPECT_EQ(result.output.rfind(banner, 0), 0u) << c.name;
        EXPECT_EQ(filesIn(dir), before) << c.name << ": no output file is left";
        EXPECT_EQ(readFile(dir.file("g.fatis_predictions.txt")), tableBefore) << c.name;
    }
}

TEST(EndToEnd, EmptyGeneListStopsAfterTheCount) {
    ScratchDir dir;
    writeFile(dir.file("settings"), standardSettings);
    writeFile(dir.file("g.fa"), ">chr\n" + testing::randomBases(3000, 9) + "\n");
    // The gene is well formed but lies beyond the 3000 bases of the genome, so the file is read
    // without error and yields no gene.
    writeFile(dir.file("genes.txt"), "5000 6000 +\n");
    const auto result = runProgram(testing::velmoraExecutable(), {"g.fa", "genes.txt"}, dir.path());
    EXPECT_EQ(result.status, 1);
    // Searching for both lines together shows that the message follows the count directly, with no
    // further stage reported between them.
    EXPECT_NE(result.output.find("  NUMBER OF GENE: 0\nAnnotation file genes.txt holds no usable gene\n"),
              std::string::npos);
    // The gene list never lives at an output's path, and its own file is gone.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"g.fa", "genes.txt", "settings"}));
}

TEST(EndToEnd, UnwritableOutputIsAnErrorNotAReport) {
    // A full device takes the file but not its bytes, also for root.
    VELMORA_REQUIRE(std::filesystem::exists("/dev/full"), "no /dev/full");
    ScratchDir dir;
    placeSmallFixture(dir);
    // The link has the name of an output, so opening it works and the error comes only when the
    // bytes are written out. That is the case a check of the open call alone would miss.
    std::filesystem::create_symlink("/dev/full", dir.file("paramters.txt"));
    const auto result = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path());
    EXPECT_EQ(result.status, 1);
    // The device is written before any file is replaced, so the set stays whole: nothing of it was written.
    EXPECT_EQ(result.output.find("TIS PREDICTION FOR EACH GENE"), std::string::npos);
    // The message must name the output and carry the system's reason, so the user can tell a full
    // disk from a wrong path.
    EXPECT_NE(result.output.find("Output file paramters.txt could not be written: No space left on device"),
              std::string::npos)
        << result.output;
    // These two could have been written without trouble, so their absence shows that one failing
    // output holds back the others.
    EXPECT_FALSE(std::filesystem::exists(dir.file("small.fnatis_predictions.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("small.fnaall_candidates.txt")));
}

TEST(EndToEnd, ARunBeyondTheMemoryBoundStopsBeforeTraining) {
    // Order 9 tables pass the settings check (1.3 GB) but the run would need
    // the models, counts and scoring tables together.
    ScratchDir dir;
    placeSmallFixture(dir);
    std::string settings = readFile(dir.file("settings"));
    // The 10 is the length of "MAXORDER=2". The fixture must contain that text, since replace
    // throws when find returns npos.
    settings.replace(settings.find("MAXORDER=2"), 10, "MAXORDER=9");
    writeFile(dir.file("settings"), settings);
    const auto result = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path());
    EXPECT_EQ(result.status, 1);
    // The text ends before the amount, so a changed estimate does not break the test; the bound of
    // 2048 MiB is checked on its own below. The count of 117 shows that both inputs were read
    // before the run stopped.
    EXPECT_NE(result.output.find("  NUMBER OF GENE: 117\nGenome file small.fna with annotation glimmer3.predict: the "
                                 "run would need about "),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(" MiB, above the bound of 2048 MiB\n"), std::string::npos);
    EXPECT_EQ(result.output.find("CASCADE"), std::string::npos);
}

TEST(EndToEnd, ThePrefixMayEndInsideAFolder) {
    ScratchDir dir;
    placeSmallFixture(dir);
    std::filesystem::create_directory(dir.file("in"));
    // The first nine characters of "in/small.fna" are "in/small.", so the prefix keeps the folder
    // and loses "fna". The folder has to exist before the run.
    std::filesystem::copy_file(dir.file("small.fna"), dir.file("in/small.fna"));
    const auto result = runProgram(testing::velmoraExecutable(), {"in/small.fna", "glimmer3.predict"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("in/small.tis_predictions.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("in/small.all_candidates.txt")));
    // This name takes no prefix, so the file stays in the folder the program runs in, beside the
    // annotation.
    EXPECT_TRUE(std::filesystem::exists(dir.file("paramters.txt")));
}

}  // namespace
}  // namespace velmora
