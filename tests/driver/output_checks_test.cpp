// Every output is checked before the work, and a failed run leaves the earlier outputs as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// Runs the program on a copy of the small fixture, makes it fail at two different stages, and
// checks that earlier outputs survive both. In one test an output path is unusable, which must
// show before the gene list is reported; in the other the run fails after that point. The printed
// number of genes tells the two stages apart. Each test copies the inputs first, then plants
// earlier outputs under the names the run would use.
void placeSmallFixture(const ScratchDir& dir) {
    const std::string small = testing::sourceDir() + "/tests/data/small";
    fs::copy_file(small + "/genome.fna", dir.file("small.fna"));
    fs::copy_file(small + "/glimmer3.predict", dir.file("glimmer3.predict"));
    fs::copy_file(small + "/settings", dir.file("settings"));
}

TEST(OutputChecks, AnOutputThatCannotBeWrittenIsNamedBeforeTraining) {
    ScratchDir dir;
    placeSmallFixture(dir);
    fs::create_directory(dir.file("folder"));
    const std::string earlier = "earlier table\n";
    // The third case has one good path and one bad: the good one, x.gff3, must not be created
    // either.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--gff3", "nope/x.gff3"}, "Output file nope/x.gff3 cannot be written: No such file or directory"},
        {{"--proteins", "folder"}, "Output file folder cannot be written: Is a directory"},
        {{"--gff3", "x.gff3", "--proteins", "nope/x.faa"},
         "Output file nope/x.faa cannot be written: No such file or directory"},
    };
    for (const auto& c : cases) {
        // Written anew for each case, so that a table changed in one case does not spoil the next.
        writeFile(dir.file("small.fnatis_predictions.txt"), earlier);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"small.fna", "glimmer3.predict"});
        const auto result = runProgram(testing::velmoraExecutable(), arguments, dir.path().string());
        EXPECT_EQ(result.status, 1) << result.output;
        // The newlines on both sides require the message to be a line of its own.
        EXPECT_NE(result.output.find("\n" + c.message + "\n"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("NUMBER OF GENE"), std::string::npos) << result.output;
        EXPECT_EQ(readFile(dir.file("small.fnatis_predictions.txt")), earlier);
        EXPECT_FALSE(fs::exists(dir.file("x.gff3")));
    }
}

TEST(OutputChecks, ARunThatFailsAfterTheGeneListLeavesTheEarlierOutputs) {
    ScratchDir dir;
    placeSmallFixture(dir);
    // The genome name small.fna has exactly nine characters, so all of it becomes the prefix; the
    // parameter file has none by default.
    const std::vector<std::string> outputs{"small.fnatis_predictions.txt", "small.fnaall_candidates.txt",
                                           "paramters.txt"};
    for (const std::string& name : outputs) writeFile(dir.file(name), "earlier " + name + "\n");
    // Order 9 passes the settings check but not the run's memory bound, found after the gene list is read.
    std::string settings = readFile(dir.file("settings"));
    // MAXORDER=2 is ten characters long. If the fixture lacked it, find would return npos and
    // replace would throw, so the test cannot go on with unchanged settings.
    settings.replace(settings.find("MAXORDER=2"), 10, "MAXORDER=9");
    writeFile(dir.file("settings"), settings);
    const auto result = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path().string());
    EXPECT_EQ(result.status, 1) << result.output;
    // Shows that the run got past the gene list, so the failure is the late one meant here.
    EXPECT_NE(result.output.find("NUMBER OF GENE"), std::string::npos) << result.output;
    for (const std::string& name : outputs) EXPECT_EQ(readFile(dir.file(name)), "earlier " + name + "\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 6u);  // the three inputs and the three earlier outputs, no temporary file
}

}  // namespace
}  // namespace velmora
