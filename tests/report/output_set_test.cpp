/*
 * Drives the two-step writing of a run's outputs on real files in a scratch folder: texts are
 * first staged as temporary files and take their targets' places only at commit. Whole texts are
 * staged in one call, while a stream is begun, appended to and finished before it joins a set.
 * These calls return a result that is empty on success and otherwise carries a message, which is
 * why success is asserted with ASSERT_FALSE. Between the steps the tests look for leftover
 * temporary files and for earlier contents still in place.
 */
#include "report/output_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "report/temp_files.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

// Every file of the folder whose name marks it as one of Velmora's temporary files.
std::vector<std::string> tempFilesIn(const fs::path& folder) {
    // Directory order is unspecified, so callers should compare only the number of names.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The suffix has 12 characters. Asking for more than 12 keeps size() - 12 from wrapping
        // and demands some name before the suffix.
        if (name.size() > 12 && name.compare(name.size() - 12, 12, ".velmora-tmp") == 0) names.push_back(name);
    }
    return names;
}

// Two targets exist beforehand and c.txt does not, so the commit is seen both replacing and
// creating files.
TEST(OutputSet, EarlierOutputsStayUntilTheWholeSetIsCommitted) {
    ScratchDir dir;
    writeFile(dir.file("a.txt"), "earlier a\n");
    writeFile(dir.file("b.txt"), "earlier b\n");
    OutputSet set;
    ASSERT_FALSE(stageOutput(set, dir.file("a.txt"), "new a\n"));
    ASSERT_FALSE(stageOutput(set, dir.file("b.txt"), "new b\n"));
    ASSERT_FALSE(stageOutput(set, dir.file("c.txt"), "new c\n"));
    // Staged: the texts are on disk beside their targets, the targets untouched.
    EXPECT_EQ(tempFilesIn(dir.path()).size(), 3u);
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier a\n");
    EXPECT_FALSE(fs::exists(dir.file("c.txt")));
    ASSERT_FALSE(commitOutputs(set));
    EXPECT_EQ(readFile(dir.file("a.txt")), "new a\n");
    EXPECT_EQ(readFile(dir.file("b.txt")), "new b\n");
    EXPECT_EQ(readFile(dir.file("c.txt")), "new c\n");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(OutputSet, AnAbandonedOrInterruptedSetLeavesNothingBehind) {
    ScratchDir dir;
    writeFile(dir.file("a.txt"), "earlier a\n");
    {
        // A run that fails after staging: the set goes out of scope uncommitted.
        OutputSet set;
        ASSERT_FALSE(stageOutput(set, dir.file("a.txt"), "new a\n"));
        ASSERT_FALSE(stageOutput(set, dir.file("b.txt"), "new b\n"));
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier a\n");
    EXPECT_FALSE(fs::exists(dir.file("b.txt")));

    // What the signal handler does: every noted temporary file goes.
    OutputSet set;
    ASSERT_FALSE(stageOutput(set, dir.file("a.txt"), "new a\n"));
    ASSERT_FALSE(stageOutput(set, dir.file("b.txt"), "new b\n"));
    EXPECT_EQ(tempFilesIn(dir.path()).size(), 2u);
    // The set is still alive, so its own cleanup has not run. The call takes no argument and must
    // find the files through a record kept outside the set.
    removeNotedTempFiles();
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier a\n");
}

TEST(OutputSet, AStreamJoinsItsSetWhenFinishedAndLeavesNothingWhenAbandoned) {
    ScratchDir dir;
    writeFile(dir.file("a.txt"), "earlier a\n");
    {
        OutputSet set;
        // This stream is never finished, so the set does not know its file and the stream itself
        // has to remove it.
        StagedStream stream;
        ASSERT_FALSE(beginStagedOutput(dir.file("a.txt"), stream));
        ASSERT_FALSE(appendStagedOutput(stream, "new "));
        EXPECT_EQ(tempFilesIn(dir.path()).size(), 1u);
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty()) << "an abandoned stream removes its file";
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier a\n");

    OutputSet set;
    StagedStream stream;
    ASSERT_FALSE(beginStagedOutput(dir.file("a.txt"), stream));
    // The empty piece in the middle must be accepted and add nothing.
    for (const char* piece : {"new ", "", "a\n"}) ASSERT_FALSE(appendStagedOutput(stream, piece));
    ASSERT_FALSE(finishStagedOutput(set, stream));
    ASSERT_FALSE(stageOutput(set, dir.file("b.txt"), "new b\n"));
    // Finishing only hands the file over to the set; the target still waits for the commit.
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier a\n");
    ASSERT_FALSE(commitOutputs(set));
    EXPECT_EQ(readFile(dir.file("a.txt")), "new a\n");
    EXPECT_EQ(readFile(dir.file("b.txt")), "new b\n");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());

    StagedStream missing;
    const StageResult failure = beginStagedOutput(dir.file("missing/a.txt"), missing);
    ASSERT_TRUE(failure);
    // A match at position 0 makes this a prefix test, which leaves the system's reason after it
    // open.
    EXPECT_EQ(failure->message.rfind("Output file " + dir.file("missing/a.txt") + " cannot be written", 0), 0u);
}

TEST(OutputSet, FailuresNameTheOutputAndLeaveTheOthersAlone) {
    ScratchDir dir;
    fs::create_directory(dir.file("folder"));
    writeFile(dir.file("a.txt"), "earlier a\n");
    const std::string missing = dir.file("no/such/x.txt");
    const struct {
        std::string path;
        std::string message;
    } checks[] = {
        {missing, "Output file " + missing + " cannot be written: No such file or directory"},
        {dir.file("folder"), "Output file " + dir.file("folder") + " cannot be written: Is a directory"},
    };
    // Each bad path goes through both the early check and the staging, which must fail with the
    // same words.
    for (const auto& c : checks) {
        const StageResult checked = checkOutputWritable(c.path);
        ASSERT_TRUE(checked) << c.path;
        EXPECT_EQ(checked->message, c.message);
        OutputSet set;
        const StageResult staged = stageOutput(set, c.path, "text\n");
        ASSERT_TRUE(staged) << c.path;
        EXPECT_EQ(staged->message, c.message);
    }
    EXPECT_FALSE(checkOutputWritable(dir.file("a.txt")));
    EXPECT_FALSE(checkOutputWritable(dir.file("new.txt")));
    // Checking a path that does not exist yet must not leave a file there.
    EXPECT_FALSE(fs::exists(dir.file("new.txt")));

    // A device cannot be replaced; it is written first at commit, so its failure replaces nothing.
    VELMORA_REQUIRE(fs::exists("/dev/full"), "no /dev/full");
    // Every write to /dev/full fails with "no space left", which gives a commit failure on demand.
    fs::create_symlink("/dev/full", dir.file("full"));
    OutputSet set;
    // The ordinary file is staged before the device. A commit that simply followed the staging
    // order would already have replaced a.txt when the device fails.
    ASSERT_FALSE(stageOutput(set, dir.file("a.txt"), "new a\n"));
    ASSERT_FALSE(stageOutput(set, dir.file("full"), "text\n"));
    const StageResult committed = commitOutputs(set);
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->message, "Output file " + dir.file("full") + " could not be written: No space left on device");
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier a\n");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    EXPECT_TRUE(fs::is_symlink(dir.file("full")));
}

TEST(OutputSet, ModesAndLinksAreThoseOfAFileWrittenInPlace) {
    ScratchDir dir;
    fs::create_directory(dir.file("real"));
    writeFile(dir.file("real/kept.txt"), "earlier\n");
    // chmod sets the mode outright, whatever umask the test process started with.
    chmod(dir.file("real/kept.txt").c_str(), 0640);
    fs::create_symlink(dir.file("real/kept.txt"), dir.file("link.txt"));
    // The umask belongs to the whole process, so the outcomes are gathered in a bool and the old
    // mask is put back before an assertion can leave the test early.
    const mode_t previous = umask(027);
    OutputSet set;
    const bool staged = !stageOutput(set, dir.file("new.txt"), "new\n") &&
                        !stageOutput(set, dir.file("link.txt"), "through the link\n") && !commitOutputs(set);
    umask(previous);
    ASSERT_TRUE(staged);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("new.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);  // 0666 under the umask 027
    // The link stays a link; the file it names takes the text and keeps its mode.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(readFile(dir.file("real/kept.txt")), "through the link\n");
    ASSERT_EQ(stat(dir.file("real/kept.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The linked file lies in another folder than the link, so leftovers are looked for there.
    EXPECT_TRUE(tempFilesIn(dir.file("real")).empty());
}

}  // namespace
}  // namespace velmora
