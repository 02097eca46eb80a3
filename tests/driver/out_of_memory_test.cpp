// An allocation that fails ends the run with one line and status 1, never an abort.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// Runs the program under an address space limit too small for its genome, and checks that it stops
// with status 1 and a closing message while a table from an earlier run stays untouched. A shell
// sets the limit and is then replaced by the program, which inherits it.
TEST(OutOfMemory, AFailedAllocationEndsWithOneLineAndStatusOne) {
    ScratchDir dir;
    // 16 million bases: the two strands alone need 32 MB, the limit is 30 MB.
    const std::string bases = testing::randomBases(16'000'000, 11);
    std::string fasta = ">big\n";
    for (std::size_t i = 0; i < bases.size(); i += 80) fasta += bases.substr(i, 80) + "\n";
    writeFile(dir.file("big.fa"), fasta);
    writeFile(dir.file("genes.med"), "101 400 +\n");
    writeFile(dir.file("settings"),
              "INPUT=MED\nSTART=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\nUPSTREAM=30\nDOWNSTREAM=20\n"
              "MAXORDER=2\n");
    writeFile(dir.file("big.fatis_predictions.txt"), "earlier table\n");
    // ulimit -v counts in units of 1024 bytes. The argument after the script becomes $0, so the
    // executable's path is not pasted into the script text.
    const auto result =
        runProgram("/bin/sh", {"-c", "ulimit -v 30000 && exec \"$0\" big.fa genes.med", testing::velmoraExecutable()},
                   dir.path().string());
    EXPECT_EQ(result.status, 1) << result.output << result.errorOutput;
    EXPECT_TRUE(result.output.size() > 1 && result.output.back() == '\n');
    // The search starts just before the final newline and so finds the end of the previous line;
    // with a single line, npos + 1 is 0.
    const std::string last = result.output.substr(result.output.rfind('\n', result.output.size() - 2) + 1);
    EXPECT_EQ(last, "Velmora ran out of memory (an allocation failed); no output was replaced\n") << result.output;
    EXPECT_EQ(testing::readFile(dir.file("big.fatis_predictions.txt")), "earlier table\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    // The genome, the gene list, the settings and the earlier table; a fifth file would be a
    // leftover.
    EXPECT_EQ(files, 4u);
}

}  // namespace
}  // namespace velmora
