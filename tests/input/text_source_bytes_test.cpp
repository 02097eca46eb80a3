// Bytes in memory read as the same bytes in a file read: lines, raw reads
// and the problems of a damaged gzip stream.
#include "input/text_source.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::ScratchDir;

// What reading a source to its end gives: the lines, and the problem the stream reports
// afterwards.
struct Reading {
    std::vector<std::string> lines;
    std::string problem;
};

Reading readLines(TextSource& source) {
    Reading reading;
    std::string line;
    while (source.readLine(line)) reading.lines.push_back(line);
    // Asked for only after the last line, because damage further on in a stream shows up only when
    // reading gets there.
    reading.problem = source.streamProblem();
    return reading;
}

// The helper writes gzip data to a file only, so the bytes take a detour through a scratch folder.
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
    // About 1.7 MB of text, so a reader that works in chunks has to join lines across their
    // borders.
    for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + "\tof a text longer than one chunk\n";
    const std::string packed = gzipOf(big);
    std::string corrupt = packed;
    // The fixed part of a gzip header is 10 bytes, so the magic bytes stay intact and the damage
    // comes later. XOR with a value other than zero changes each of the 40 bytes for certain.
    for (std::size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    // The two members split the line "member goes on" between them. A gzip trailer is 8 bytes, a
    // checksum and then the length, so cutting 4 bytes removes just the length.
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
    // The file reading is the reference: no case states its expected lines, only that memory gives
    // the same lines and the same problem.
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
        // A read of 0 bytes ends the loop at the end of the data and at damage alike, so the
        // problems are compared as well as the bytes.
        for (std::size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) fromFile.append(buffer, n);
        for (std::size_t n; (n = memory.read(buffer, sizeof buffer)) > 0;) fromMemory.append(buffer, n);
        EXPECT_EQ(fromMemory, fromFile) << c.name;
        EXPECT_EQ(memory.streamProblem(), file.streamProblem()) << c.name;
    }
}

// Views and large reads hand out the same bytes and problems as small
// copying reads, from a file and from memory alike; the size hint is the decoded size where the input
// tells it (one gzip member), 0 or a smaller guess otherwise.
TEST(TextSourceBytes, ViewsReadAsRawReadsDo) {
    // copied sets the expected bytes with small reads; the other sources start with one readLine
    // too, so each has to serve what it has already buffered before it reads on.
    for (const SourceCase& c : sourceCases()) {
        ScratchDir dir;
        testing::writeFile(dir.file("f"), c.bytes);
        TextSource copied, file, memory;
        ASSERT_TRUE(copied.open(dir.file("f")));
        ASSERT_TRUE(file.open(dir.file("f")));
        memory.openBytes(c.bytes);
        std::string line, expected;
        copied.readLine(line);
        expected = line;
        char buffer[1000];
        for (std::size_t n; (n = copied.read(buffer, sizeof buffer)) > 0;) expected.append(buffer, n);
        // Reads larger than the source's own buffer go straight to the caller's.
        TextSource large;
        ASSERT_TRUE(large.open(dir.file("f")));
        large.readLine(line);
        std::string read = line;
        // One MiB, less than the 1.7 MB text, so that case needs more than one read even here.
        std::vector<char> wide(1 << 20);
        for (std::size_t n; (n = large.read(wide.data(), wide.size())) > 0;) read.append(wide.data(), n);
        EXPECT_EQ(read, expected) << c.name;
        EXPECT_EQ(large.streamProblem(), copied.streamProblem()) << c.name;
        for (TextSource* source : {&file, &memory}) {
            source->readLine(line);
            std::string viewed = line;
            // Each view is appended before the next one is asked for, and an empty view ends the
            // data. 777 is an upper limit, so a view may be shorter.
            for (std::string_view view; !(view = source->readView(777)).empty();) {
                EXPECT_LE(view.size(), 777u);
                viewed += view;
            }
            EXPECT_EQ(viewed, expected) << c.name;
            EXPECT_EQ(source->streamProblem(), copied.streamProblem()) << c.name;
        }
        EXPECT_EQ(file.sizeHint(), memory.sizeHint()) << c.name;
    }
    const std::string text = "ACGT\n" + testing::randomBases(100000, 9);
    const struct {
        const char* name;
        std::string bytes;
        // The hint for gzip comes from the length in the last four bytes, which covers only the
        // last member: for two members that is the 2 of "AC". The trailer of 0xff bytes claims
        // 4294967295 bytes from 12 bytes of input, while deflate shrinks data by a factor of about
        // 1032 at best, so the hint is 0.
        std::uint64_t hint;
    } hints[] = {
        {"plain", text, text.size()},
        {"gzip", gzipOf(text), text.size()},
        {"two members: the last one's length", gzipOf(text) + gzipOf("AC"), 2},
        {"a trailer claiming more than deflate packs", "\x1f\x8b" + std::string(10, '\xff'), 0},
        {"empty", "", 0},
    };
    for (const auto& h : hints) {
        TextSource memory;
        memory.openBytes(h.bytes);
        EXPECT_EQ(memory.sizeHint(), h.hint) << h.name;
    }
}

}  // namespace
}  // namespace velmora
