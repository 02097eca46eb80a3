#pragma once
// Small helpers for tests: scratch folders, whole-file reads and writes, and
// running the built executables.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "annotation/gene_record.h"

namespace velmora::testing {

// A fresh folder under the system's temporary folder, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
void writeGzipFile(const std::string& path, const std::string& content);
// One gzip member of text, so that tests can join members and damage them.
std::string gzipMember(const std::string& text, int level = 9);

struct CommandResult {
    int status = 0;           // exit status (0..255), or -1 when the process did not exit normally
    std::string output;       // standard output
    std::string errorOutput;  // standard error
};

// A user a program can be run as.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs program with arguments in folder workDir, with no standard input; as
// the given user when there is one (the caller must be root).
CommandResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, const std::optional<User>& as = std::nullopt);

// Permissions do not stop root, so a check of them runs the program as user
// "nobody" when the tests run as root: the user to run as (nullopt when the
// caller is not root, or when root has no "nobody" to turn into).
std::optional<User> unprivilegedUser();
// Makes user the owner of folder and everything in it.
void handOver(const std::filesystem::path& folder, const User& user);

// True when the environment variable CI is set: every check must then run.
bool inCi();
// The full path of program on PATH; empty when it is not there.
std::string onPath(const std::string& program);

// Paths baked in at build time.
std::string velmoraExecutable();
std::string compareExecutable();
std::string sourceDir();
// The shared data folder beside the repository (../shared/data); empty when absent.
std::string sharedDataDir();

// Ends the test when what it needs is missing: skipped for a developer,
// failed under CI, where a check that cannot run must not pass.
#define VELMORA_REQUIRE(condition, what)                                                  \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            if (::velmora::testing::inCi()) GTEST_FAIL() << what << " (CI is set)";        \
            GTEST_SKIP() << what;                                                          \
        }                                                                                  \
    } while (false)

// A random genome of the given length, coded as letters, from a fixed seed.
std::string randomBases(std::size_t length, unsigned seed);
// Reverse complement of a letter sequence of A, C, G, T.
std::string reverseComplement(const std::string& bases);

// Expects the same genes in the same order: place, strand and record.
void expectSameGenes(const std::vector<GeneRecord>& a, const std::vector<GeneRecord>& b);

}  // namespace velmora::testing
