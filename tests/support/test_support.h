#pragma once
// Small helpers for tests: scratch folders, whole-file reads and writes, and
// running the built executables.

#include <filesystem>
#include <string>
#include <vector>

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

struct CommandResult {
    int status = 0;           // exit status (0..255), or -1 when the process did not exit normally
    std::string output;       // standard output
    std::string errorOutput;  // standard error
};

// Runs program with arguments in folder workDir, with no standard input.
CommandResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir);

// Paths baked in at build time.
std::string velmoraExecutable();
std::string compareExecutable();
std::string sourceDir();
// The shared data folder beside the repository (../shared/data); empty when absent.
std::string sharedDataDir();

// A random genome of the given length, coded as letters, from a fixed seed.
std::string randomBases(std::size_t length, unsigned seed);
// Reverse complement of a letter sequence of A, C, G, T.
std::string reverseComplement(const std::string& bases);

}  // namespace velmora::testing
