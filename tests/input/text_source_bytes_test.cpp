// Bytes in memory read as the same bytes in a file read: lines, raw reads
// and the problems of a damaged gzip stream.
#include "input/text_source.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::ScratchDir;

struct Reading {
    std::vector<std::string> lines;
    std::string problem;
};

Reading readLines(TextSource& source) {
    Reading reading;
    std::string line;
    while (source.readLine(line)) reading.lines.push_back(line);
    reading.problem = source.streamProblem();
    return reading;
}

std::string gzipOf(const std::string& text) {
    ScratchDir dir;
    testing::writeGzipFile(dir.file("t.gz"), text);
    return readFile(dir.file("t.gz"));
}

struct SourceCase {
    std::string name;
    std::string bytes;
};

std::vector<SourceCase> sourceCases() {
    std::string big;
    for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + "\tof a text longer than one chunk\n";
    const std::string packed = gzipOf(big);
    std::string corrupt = packed;
    for (std::size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    return {
        {"plain", "a\nbb\r\n\nlast without a feed"},
        {"empty", ""},
        {"one magic byte", "\x1f"},
        {"the magic alone", "\x1f\x8b"},
        {"gzip", packed},
        {"two gzip members", gzipOf("first\nmember") + gzipOf(" goes on\nsecond\n")},
        {"gzip and trailing bytes", gzipOf("kept\n") + "ignored\n"},
        {"truncated gzip", packed.substr(0, packed.size() / 2)},
        {"gzip without its trailer", packed.substr(0, packed.size() - 4)},
        {"corrupt gzip", corrupt},
        {"plain text longer than a chunk", big},
    };
}

TEST(TextSourceBytes, BytesReadAsTheSameFileReads) {
    for (const SourceCase& c : sourceCases()) {
        ScratchDir dir;
        testing::writeFile(dir.file("f"), c.bytes);
        TextSource file;
        ASSERT_TRUE(file.open(dir.file("f"))) << c.name;
        const Reading fromFile = readLines(file);
        TextSource memory;
        memory.openBytes(c.bytes);
        const Reading fromMemory = readLines(memory);
        EXPECT_EQ(fromMemory.lines, fromFile.lines) << c.name;
        EXPECT_EQ(fromMemory.problem, fromFile.problem) << c.name;
    }
}

TEST(TextSourceBytes, RawReadsOfBytesMatchTheFile) {
    for (const SourceCase& c : sourceCases()) {
        ScratchDir dir;
        testing::writeFile(dir.file("f"), c.bytes);
        TextSource file, memory;
        ASSERT_TRUE(file.open(dir.file("f")));
        memory.openBytes(c.bytes);
        std::string fromFile, fromMemory;
        char buffer[1000];
        // A line first, so the buffered rest must be served before reading on.
        std::string line;
        file.readLine(line);
        fromFile = line;
        memory.readLine(line);
        fromMemory = line;
        for (std::size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) fromFile.append(buffer, n);
        for (std::size_t n; (n = memory.read(buffer, sizeof buffer)) > 0;) fromMemory.append(buffer, n);
        EXPECT_EQ(fromMemory, fromFile) << c.name;
        EXPECT_EQ(memory.streamProblem(), file.streamProblem()) << c.name;
    }
}

}  // namespace
}  // namespace velmora
