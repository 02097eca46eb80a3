/*
 * Feeds byte strings, plain and gzip-compressed, to a TextSource and compares the lines it yields
 * and the problem it reports with fixed expectations. Most tests collect both through one helper,
 * which drains the source before asking for its problem. The first two tests run each input
 * through memory, a file and a stream, so a difference between the three openings shows up as a
 * failed case. The last two open from memory only and cover the line limit and the change from
 * line reads to raw reads.
 */
#include "input/text_source.h"

#include <gtest/gtest.h>

#include <sstream>

#include <zlib.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::gzipMember;
using testing::ScratchDir;

struct Reading {
    std::vector<std::string> lines;
    std::string problem;
};

Reading readLines(TextSource& source) {
    // The problem is taken only after readLine has returned false, since damage late in the input
    // can't be known earlier. Lines read before a problem stay in the result.
    Reading reading;
    std::string line;
    while (source.readLine(line)) reading.lines.push_back(line);
    reading.problem = source.streamProblem();
    return reading;
}

// The same bytes through each way into a source: they must read alike.
std::vector<Reading> readEveryWay(const std::string& bytes) {
    std::vector<Reading> readings;
    {
        TextSource source;
        source.openBytes(bytes);
        readings.push_back(readLines(source));
    }
    {
        ScratchDir dir;
        testing::writeFile(dir.file("input"), bytes);
        // Declared after the directory, so the source is destroyed first, while the directory
        // object still exists.
        TextSource source;
        EXPECT_TRUE(source.open(dir.file("input")));
        readings.push_back(readLines(source));
    }
    {
        std::istringstream stream(bytes);
        TextSource source;
        source.openStream(stream);
        readings.push_back(readLines(source));
    }
    return readings;
}

// The cut falls inside a line: "AC" here and "GT\r\n" in the second part must join to "ACGT", with
// the carriage return dropped as well as the line feed.
const std::string firstPart = ">chr\nACGT\nAC";
const std::string secondPart = "GT\r\n>plasmid\nTTTT\n";
const std::vector<std::string> wholeLines{">chr", "ACGT", "ACGT", ">plasmid", "TTTT"};

TEST(TextSource, PlainGzipAndGzipMembersGiveOneText) {
    const std::string longLine(300000, 'A');  // several chunks and zlib buffers
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain", firstPart + secondPart, wholeLines},
        {"one member", gzipMember(firstPart + secondPart), wholeLines},
        {"two members split inside a line", gzipMember(firstPart) + gzipMember(secondPart), wholeLines},
        {"an empty member between", gzipMember(firstPart) + gzipMember("") + gzipMember(secondPart), wholeLines},
        {"long line over members", gzipMember(longLine) + gzipMember(longLine + "\nx"), {longLine + longLine, "x"}},
        {"empty", "", {}},
        {"one magic byte is plain text", "\x1f", {"\x1f"}},
        {"no final line feed", "a\nb", {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Reading& reading : readEveryWay(c.bytes)) {
            EXPECT_EQ(reading.problem, "");
            EXPECT_EQ(reading.lines, c.lines);
        }
    }
}

// A lone 0x1f that begins the input counts as text, but after a complete member it is trailing
// data. With 0x8b behind it, it begins another member, which is then cut short.
TEST(TextSource, GzipIsReadWholeOrNotAtAll) {
    const std::string first = gzipMember(firstPart);
    const std::string second = gzipMember(secondPart);
    std::string damagedSecond = first + second;
    damagedSecond[first.size()] = 'x';  // the second member's first byte
    std::string damagedData = first + second;
    // XOR with a nonzero value changes the byte whatever it held, so the damage doesn't depend on
    // the compressor's output.
    damagedData[first.size() + second.size() / 2] ^= 0x55;
    std::string badChecksum = first;
    // A gzip member ends with four CRC bytes and four length bytes, so size - 6 is the third CRC
    // byte. The compressed data stays intact and only the checksum comparison can fail.
    badChecksum[badChecksum.size() - 6] ^= 0x01;  // inside the CRC-32 of the trailer
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"damaged first byte of the second member", damagedSecond, "has data after the end of its gzip stream"},
        {"trailing garbage", first + "garbage", "has data after the end of its gzip stream"},
        {"trailing line feed", first + "\n", "has data after the end of its gzip stream"},
        {"one magic byte after the stream", first + "\x1f", "has data after the end of its gzip stream"},
        {"truncated second member", first + second.substr(0, second.size() - 3), "is a truncated gzip file"},
        {"only the magic of a second member", first + "\x1f\x8b", "is a truncated gzip file"},
        {"truncated only member", first.substr(0, first.size() / 2), "is a truncated gzip file"},
        {"damaged data", damagedData, "is a corrupt gzip file"},
        {"bad checksum", badChecksum, "is a corrupt gzip file (incorrect data check)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // rfind from position 0 returns 0 only when the problem begins with the expected text, so
        // further detail may follow it.
        for (const Reading& reading : readEveryWay(c.bytes)) EXPECT_EQ(reading.problem.rfind(c.problem, 0), 0u) << reading.problem;
    }
}

TEST(TextSource, RefusesALineLongerThanTheLimit) {
    for (const std::string& bytes : {std::string("short\n0123456789\n01234567890\nnext\n"),
                                     gzipMember("short\n0123456789\n01234567890\nnext\n")}) {
        TextSource source;
        source.openBytes(bytes);
        source.setLineLimit(10);
        const Reading reading = readLines(source);
        // With a limit of 10, the ten-digit line passes and the eleven-digit one stops reading, so
        // "next" is never returned.
        EXPECT_EQ(reading.lines, (std::vector<std::string>{"short", "0123456789"}));
        EXPECT_EQ(reading.problem, lineTooLongProblem(10));
    }
    EXPECT_EQ(lineTooLongProblem(), "has a line longer than 512 MiB, more than the memory bound of 2048 MiB allows");
}

TEST(TextSource, ReadServesBufferedBytesFirst) {
    const std::string text = "head\n" + testing::randomBases(400000, 7);
    for (const std::string& bytes : {text, gzipMember(text)}) {
        TextSource source;
        source.openBytes(bytes);
        std::string line;
        ASSERT_TRUE(source.readLine(line));
        // Five bytes larger than what remains after "head\n", so the loop ends because read
        // returns 0 at the end of input, not because the space ran out.
        std::string rest(text.size(), '\0');
        std::size_t got = 0;
        while (std::size_t n = source.read(rest.data() + got, rest.size() - got)) got += n;
        rest.resize(got);
        EXPECT_EQ(rest, text.substr(5));
        EXPECT_EQ(source.streamProblem(), "");
    }
}

}  // namespace
}  // namespace velmora
