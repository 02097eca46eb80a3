// Inputs without end or beyond the memory bound: /dev/zero in each input's
// place, a gzip bomb and damaged gzip files. Each must end with status 1 and
// one line naming the file, under an address-space limit a runaway reader
// would hit first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in its own nested #if because a preprocessor without __has_feature cannot
// parse __has_feature(address_sanitizer), even with defined() guarding it in the same condition.
#define VELMORA_TEST_ASAN 1
#endif
#endif

namespace velmora {
namespace {

using testing::CommandResult;
using testing::ScratchDir;

// Runs program under "ulimit -v" of limitKiB. AddressSanitizer reserves far
// more address space than any limit allows, so its builds run unlimited.
CommandResult runLimited(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, long limitKiB) {
#ifdef VELMORA_TEST_ASAN
    (void)limitKiB;
    return testing::runProgram(program, arguments, workDir);
#else
    // With -c, sh takes the first word after the script as $0 and the rest as "$@", so the
    // arguments reach the program unsplit. exec replaces the shell, which makes the exit status
    // the program's own, and && keeps the program from starting when the limit cannot be set.
    std::vector<std::string> shell{"-c", "ulimit -v " + std::to_string(limitKiB) + " && exec \"$0\" \"$@\"", program};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return testing::runProgram("/bin/sh", shell, workDir);
#endif
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// For a single line rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned. One
// final newline at most is dropped: "a\nb\n" gives "b", but "a\n\n" gives an empty line.
std::string lastLine(const std::string& output) {
    std::string text = output;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

const std::string settingsLines = "START=ATG\nSTART=GTG\nSTART=TTG\nSTOP=TAA\nSTOP=TAG\nSTOP=TGA\n"
                                  "UPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";

// The runs use this folder as their working directory, so the cases can name files relatively. The
// one gene, 101..400, lies inside the 3000 bases and spans 100 whole codons.
struct Folder {
    ScratchDir dir;
    Folder() {
        testing::writeFile(dir.file("genome.fa"), ">chr\n" + testing::randomBases(3000, 11) + "\n");
        testing::writeFile(dir.file("genes.gff"), "##gff-version 3\nchr\t.\tCDS\t101\t400\t.\t+\t0\tID=a\n");
        for (const char* format : {"GFF3", "GENEMARKS", "GLIMMER3"})
            testing::writeFile(dir.file(std::string("settings.") + format),
                               std::string("INPUT=") + format + "\n" + settingsLines);
    }
};

TEST(BoundedReading, EndlessInputsStopAtTheLineBound) {
    Folder folder;
    const std::string longLine = "has a line longer than 512 MiB, more than the memory bound of 2048 MiB allows";
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"genome", testing::velmoraExecutable(), {"--settings", "settings.GFF3", "/dev/zero", "genes.gff"},
         "Genome file /dev/zero " + longLine},
        {"GFF3 annotation", testing::velmoraExecutable(), {"--settings", "settings.GFF3", "genome.fa", "/dev/zero"},
         "GFF3 file /dev/zero " + longLine},
        {"GeneMarkS annotation", testing::velmoraExecutable(),
         {"--settings", "settings.GENEMARKS", "genome.fa", "/dev/zero"}, "Annotation file /dev/zero " + longLine},
        {"settings", testing::velmoraExecutable(), {"--settings", "/dev/zero", "genome.fa", "genes.gff"},
         "Settings file /dev/zero " + longLine},
        {"compared annotation", testing::compareExecutable(), {"/dev/zero", "genes.gff"},
         "Annotation file /dev/zero " + longLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // /dev/zero yields NUL bytes without a newline, so a reader sees one line that does not
        // end. 3000000 KiB is about 2.9 GiB, above the 2048 MiB the program allows itself, which
        // leaves room for its own check to act first.
        const CommandResult result = runLimited(c.program, c.arguments, folder.dir.path().string(), 3000000);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lastLine(result.output), c.message);
        EXPECT_EQ(result.errorOutput, "");
    }
}

TEST(BoundedReading, GzipBombsStopAtTheGenomeBoundInLittleMemory) {
    Folder folder;
    // 1 GiB of text in members of 1 MiB each, a megabyte or less on disk:
    // one record of A, and empty records.
    const struct {
        const char* name;
        std::string head;
        std::string block;
        // The bases case gets about 1.4 GiB, less than the program's own bound of 2 GiB, so it
        // must stop without filling that bound. The records case gets about 2.1 GiB.
        long limitKiB;
        // 1024 blocks hold 1073741824 bases, above 715827882, which is 2048 MiB divided by three.
        // The other bomb holds 1024 * 524288 = 536870912 empty records, far above 23031568.
        std::string message;
    } cases[] = {
        {"bases", ">bomb\n", std::string(1 << 20, 'A'), 1500000,
         "Genome file bomb.fa.gz is longer than the memory bound of 2048 MiB allows (at most 715827882 bases)"},
        {"records", "", repeated(">\n", 1 << 19), 2200000,
         "Genome file bomb.fa.gz holds more records than the memory bound of 2048 MiB allows (23031568 read)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string member = testing::gzipMember(c.block);
        std::string bomb = testing::gzipMember(c.head);
        // gzip allows members back to back, so one compressed block is appended 1024 times and the
        // full text is not built here. The records case has an empty head, so its file opens with
        // a member that unpacks to nothing.
        for (int i = 0; i < 1024; ++i) bomb += member;
        testing::writeFile(folder.dir.file("bomb.fa.gz"), bomb);
        const CommandResult result =
            runLimited(testing::velmoraExecutable(), {"--settings", "settings.GFF3", "bomb.fa.gz", "genes.gff"},
                       folder.dir.path().string(), c.limitKiB);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lastLine(result.output), c.message);
        EXPECT_EQ(result.errorOutput, "");
    }
}

TEST(BoundedReading, AGzipGenomeIsReadWholeOrRefused) {
    Folder folder;
    const std::string first = testing::gzipMember(">chr\n" + testing::randomBases(3000, 11) + "\n");
    const std::string second = testing::gzipMember(">plasmid\n" + testing::randomBases(900, 12) + "\n");
    std::string damaged = first + second;
    // first.size() is the offset of the second member's first byte. Overwriting it breaks the gzip
    // magic number, so the rest no longer counts as a member and must be refused, not silently
    // dropped with the plasmid.
    damaged[first.size()] = '\0';
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"damaged second member", damaged, "Genome file g.fa.gz has data after the end of its gzip stream"},
        {"trailing garbage", first + "trailing", "Genome file g.fa.gz has data after the end of its gzip stream"},
        {"second member cut", first + second.substr(0, second.size() / 2), "Genome file g.fa.gz is a truncated gzip file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(folder.dir.file("g.fa.gz"), c.bytes);
        const CommandResult result = testing::runProgram(
            testing::velmoraExecutable(), {"--settings", "settings.GFF3", "g.fa.gz", "genes.gff"}, folder.dir.path().string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lastLine(result.output), c.message);
    }
}

}  // namespace
}  // namespace velmora
