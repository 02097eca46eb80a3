/*
 * Checks that a FASTA genome, plain or gzip, comes out as one coded text plus records giving each
 * id, offset and length, and that unusable input is refused with a message naming the file. Short
 * inputs have their answers written out; large ones are compared with a simple line-by-line coder,
 * or with the same reader limited to one thread. Layouts are built so that headers and line ends
 * fall on the borders between the pieces the reader handles, where state must carry over. The last
 * test calls the side-by-side reader directly with false file sizes.
 */
#include "input/fasta_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>
#include <zlib.h>

#include "input/nucleotide_coding.h"
#include "input/strict_coding.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::writeFile;
using testing::writeGzipFile;

// What one read produced: result is empty on success and holds the message and status on a
// refusal, so it has to be tested before it is dereferenced.
struct FastaRun {
    StageResult result;
    std::string coded;
    std::vector<FastaRecord> records;
};

// The same coded text and the same records, record by record.
void expectSameGenome(const FastaRun& run, const FastaRun& expected) {
    EXPECT_TRUE(run.coded == expected.coded);
    ASSERT_EQ(run.records.size(), expected.records.size());
    for (std::size_t r = 0; r < run.records.size(); ++r) {
        EXPECT_EQ(run.records[r].id, expected.records[r].id) << r;
        EXPECT_EQ(run.records[r].offset, expected.records[r].offset) << r;
        EXPECT_EQ(run.records[r].length, expected.records[r].length) << r;
    }
}

FastaRun readPath(const std::string& path) {
    FastaRun run;
    run.result = readGenomeFasta(path, run.coded, run.records);
    return run;
}

// The line feed is left out because codeByLines has already split on it; the carriage return is
// in, so CRLF files code like LF files.
bool isFastaBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

FastaRun readText(const std::string& text) {
    ScratchDir dir;
    writeFile(dir.file("g.fa"), text);
    return readPath(dir.file("g.fa"));
}

TEST(NucleotideCoding, MapsEveryLetterOfTheTable) {
    EXPECT_EQ(encodeSequence("ACGTacgtn"), "012301232");
    EXPECT_EQ(encodeSequence("DWXCBMSGKNRVTHY"), "000111122222333");
    EXPECT_EQ(encodeSequence("dwxcbmsgknrvthy"), "000111122222333");
    // encodeSequence keeps one symbol per input byte, so even the space gives '$'; dropping blanks
    // is the reader's part. The byte C3 is negative where char is signed, which a table lookup has
    // to allow for.
    EXPECT_EQ(encodeSequence("UuEFIJLOPQZ9>-* \xC3"), std::string(17, '$'));
}

TEST(FastaReader, SequenceLayoutDoesNotMatter) {
    const FastaRun oneLine = readText(">chr\nACGTNacgtn\n");
    ASSERT_FALSE(oneLine.result);
    EXPECT_EQ(oneLine.coded, "0123201232");
    for (const char* text : {">chr\nACG\nTNa\n\ncgtn", ">chr\r\nAC GT\tN\r\nacgtn\r\n", ">chr\nA\nC\nG\nT\nN\na\nc\ng\nt\nn\n"}) {
        const FastaRun run = readText(text);
        ASSERT_FALSE(run.result) << text;
        EXPECT_EQ(run.coded, oneLine.coded) << text;
    }
}

TEST(FastaReader, NonBaseLettersAndDigitsBecomePlaceholders) {
    const FastaRun run = readText(">x\nACGU\n1 ACG\n");
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.coded, "012$$012");
}

TEST(FastaReader, RecordsAreSplitAtHeaderLinesWithTheirFirstWordAsId) {
    const FastaRun run = readText(">chrom one\nACGT\nAC\n>  plasmid1\tdesc\nGG\n>empty\n>last\nT\n");
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.coded, "01230122" "3");
    ASSERT_EQ(run.records.size(), 4u);
    // Offsets count coded symbols, not file bytes. A record without sequence has length 0 and
    // shares its offset with the next one, as empty and last do at 8.
    const struct {
        const char* id;
        std::size_t offset, length;
    } expected[] = {{"chrom", 0, 6}, {"plasmid1", 6, 2}, {"empty", 8, 0}, {"last", 8, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.records[i].id, expected[i].id);
        EXPECT_EQ(run.records[i].offset, expected[i].offset);
        EXPECT_EQ(run.records[i].length, expected[i].length);
    }
}

// The coding the reader must give, one line at a time: the oracle for the
// layouts below.
FastaRun codeByLines(const std::string& text, bool strict = false) {
    // The text must begin with a header line, since the first letters would otherwise belong to no
    // record and the last step would use an empty list.
    FastaRun run;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        // Only a '>' in the first column opens a record; further along a line it is coded like
        // other non-base characters, as '$'.
        if (!line.empty() && line[0] == '>') {
            // A record's length is known only once the next header or the end of the text is
            // reached, so it is filled in afterwards from the growth of coded.
            if (!run.records.empty()) run.records.back().length = run.coded.size() - run.records.back().offset;
            run.records.push_back(FastaRecord{headerId(line), run.coded.size(), 0});
            continue;
        }
        for (char c : line)
            if (!isFastaBlank(c)) run.coded += strict && !isStrictBase(c) ? nonBaseSymbol : encodeBase(c);
    }
    run.records.back().length = run.coded.size() - run.records.back().offset;
    return run;
}

// Layouts that put line ends, header lines, carriage returns and letters
// other than A, C, G, T on each side of the reader's views (of 1 << 17
// bytes); plain and gzip (whose size hint is wrong for two members).
TEST(FastaReader, EveryLayoutCodesAsLineByLine) {
    const std::string bases = testing::randomBases(2'500'000, 11);
    std::string mixed = bases;
    // The step 997 leaves remainder 3 when divided by 7, so all seven characters take their turn.
    // The space among them is dropped by the reader and shortens the coded text.
    for (std::size_t i = 0; i < mixed.size(); i += 997) mixed[i] = "NnRy-* "[i % 7];
    for (std::size_t i = 5; i < mixed.size(); i += 1503) mixed[i] = static_cast<char>(mixed[i] | 0x20);
    auto wrapped = [](const std::string& letters, std::size_t width, const char* feed) {
        std::string text;
        for (std::size_t i = 0; i < letters.size(); i += width) text += letters.substr(i, width) + feed;
        return text;
    };
    // Header lines at the ends of views of a plain file: one across the end,
    // one right after it, one whose id the end cuts.
    std::string atViewEnds = ">a\n";
    std::size_t used = 0;
    // Grows the text to exactly the given offset, ending in a line feed so that a header may
    // follow. Each line keeps one byte of its room for the feed: with 62 bytes left it writes 60
    // letters and a feed, then a lone feed. An offset already passed changes nothing.
    auto padTo = [&](std::size_t offset) {
        while (atViewEnds.size() < offset) {
            const std::size_t room = offset - (atViewEnds.size());
            const std::size_t letters = std::min<std::size_t>(60, room - 1);
            atViewEnds += bases.substr(used % 2'000'000, letters) + "\n";
            used += letters;
        }
    };
    const std::size_t view = std::size_t{1} << 17;
    // The view ends after ">acro", so the rest of the id comes with the next one.
    padTo(view - 5);
    atViewEnds += ">across the end\n";
    // The '>' is the first byte of a view, so whether it opens a line depends on the last byte of
    // the view before.
    padTo(2 * view);
    atViewEnds += ">after\n";
    padTo(3 * view - 3);
    atViewEnds += ">cut_id\n" + wrapped(bases.substr(0, 100000), 60, "\n");
    // Longer than a view of 131072 bytes, so no single view can hold the header, nor its id.
    const std::string longHeader = ">" + std::string(200000, 'h') + " description\n";
    std::string manyRecords;
    for (std::size_t r = 0; r < 3000; ++r)
        manyRecords += ">r" + std::to_string(r) + " " + std::string(r % 400, 'd') + "\n" +
                       wrapped(bases.substr(r * 700, r % 5 == 0 ? 0 : 700), 80, "\n");
    // Compressing is the slow part of this test: a few layouts are packed too.
    const struct {
        const char* name;
        std::string text;
        bool packed;
    } cases[] = {
        {"width 60", ">a\n" + wrapped(bases, 60, "\n"), true},
        {"width 60, CRLF", ">a\r\n" + wrapped(bases, 60, "\r\n"), false},
        {"one line", ">a\n" + bases + "\n", false},
        {"one line, no final feed", ">a\n" + bases, false},
        {"every letter a line", ">a\n" + wrapped(bases.substr(0, 700000), 1, "\n"), false},
        {"ambiguity letters, blanks, lower case", ">a\n" + wrapped(mixed, 71, "\n"), false},
        {"many records", manyRecords, true},
        {"headers at the view ends", atViewEnds, true},
        {"a header longer than a step", ">a\nACGT\n" + longHeader + wrapped(bases, 80, "\n"), false},
        {"'>' inside sequence lines", ">a\n" + wrapped(bases, 60, "A>C\n"), false},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FastaRun expected = codeByLines(c.text);
        const FastaRun strictExpected = codeByLines(c.text, true);
        std::int64_t ambiguousExpected = 0;
        // Both codings drop the same blanks, so positions match one to one. N is 2 in one and '$'
        // in the other and counts; '-' is '$' in both and does not.
        for (std::size_t i = 0; i < expected.coded.size(); ++i)
            ambiguousExpected += strictExpected.coded[i] != expected.coded[i];
        writeFile(dir.file("g.fa"), c.text);
        std::vector<const char*> files{"g.fa"};
        if (c.packed) {
            writeFile(dir.file("g1.fa.gz"), testing::gzipMember(c.text, 1));
            // The cut at half the bytes may fall inside a line. A gzip trailer tells the size of
            // its own member only, so the one at the end gives about half of the text.
            writeFile(dir.file("g.fa.gz"),
                      testing::gzipMember(c.text.substr(0, c.text.size() / 2), 1) +
                          testing::gzipMember(c.text.substr(c.text.size() / 2), 1));
            files.insert(files.end(), {"g1.fa.gz", "g.fa.gz"});
        }
        for (const char* file : files) {
            {
                SCOPED_TRACE(file);
                FastaRun run;
                run.result = readGenomeFasta(dir.file(file), run.coded, run.records);
                ASSERT_FALSE(run.result) << run.result->message;
                expectSameGenome(run, expected);
                // The strict coding: every letter but A, C, G, T a placeholder, those the lenient one reads as bases counted.
                FastaRun strict;
                // Starting at -1 shows a count that was not written, since 0 is a right answer for
                // layouts of pure A, C, G and T.
                std::int64_t ambiguous = -1;
                strict.result =
                    readGenomeFasta(dir.file(file), strict.coded, strict.records, LetterCoding::strict, &ambiguous);
                ASSERT_FALSE(strict.result);
                EXPECT_TRUE(strict.coded == strictExpected.coded);
                EXPECT_EQ(ambiguous, ambiguousExpected);
            }
        }
    }
}

TEST(FastaReader, GzipGivesTheSameGenome) {
    ScratchDir dir;
    const std::string text = ">chr\n" + testing::randomBases(200000, 3) + "\n";
    writeFile(dir.file("g.fa"), text);
    writeGzipFile(dir.file("g.fa.gz"), text);
    const FastaRun plain = readPath(dir.file("g.fa"));
    const FastaRun packed = readPath(dir.file("g.fa.gz"));
    ASSERT_FALSE(plain.result);
    ASSERT_FALSE(packed.result) << packed.result->message;
    EXPECT_EQ(plain.coded, packed.coded);
    EXPECT_EQ(plain.coded.size(), 200000u);
}

TEST(FastaReader, RefusesFilesThatAreNotAGenome) {
    ScratchDir dir;
    const std::string text = ">chr\n" + testing::randomBases(100000, 5) + "\n";
    writeGzipFile(dir.file("full.gz"), text);
    const std::string packed = testing::readFile(dir.file("full.gz"));
    writeFile(dir.file("truncated.gz"), packed.substr(0, packed.size() / 2));
    writeFile(dir.file("headerless.fa"), "ACGT\nACGT\n");
    writeFile(dir.file("empty.fa"), "");
    writeFile(dir.file("header-only.fa"), ">chr\n");
    writeFile(dir.file("twice.fa"), ">a\nAC\n>a\nGT\n");
    // The length is given because the fourth byte is zero and would end a C string; 12 takes in
    // the literal's closing zero too. The first two bytes are the gzip mark.
    writeFile(dir.file("binary"), std::string("\x1f\x8b\x08\x00garbage", 12));
    mkdir(dir.file("folder").c_str(), 0755);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("missing.fa"), "file " + dir.file("missing.fa") + " not found!"},
        {dir.file("truncated.gz"), "Genome file " + dir.file("truncated.gz") + " is a truncated gzip file"},
        {dir.file("headerless.fa"),
         "Genome file " + dir.file("headerless.fa") + " does not begin with a FASTA header line (\">\")"},
        {dir.file("empty.fa"), "Genome file " + dir.file("empty.fa") + " is empty"},
        {dir.file("header-only.fa"), "Genome file " + dir.file("header-only.fa") + " holds no sequence"},
        {dir.file("twice.fa"), "Genome file " + dir.file("twice.fa") + " holds the record id a twice"},
        {dir.file("folder"), "Genome file " + dir.file("folder") + " is a directory"},
    };
    for (const auto& c : cases) {
        const FastaRun run = readPath(c.path);
        ASSERT_TRUE(run.result) << c.path;
        EXPECT_EQ(run.result->message, c.message);
        EXPECT_EQ(run.result->status, 1);
    }
    const FastaRun garbage = readPath(dir.file("binary"));
    ASSERT_TRUE(garbage.result);
    EXPECT_EQ(garbage.result->message.rfind("Genome file " + dir.file("binary") + " is", 0), 0u)
        << garbage.result->message;
}

TEST(FastaReader, BytesAndStreamsReadAsTheFileDoes) {
    ScratchDir dir;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"two records", ">chr one\nACGT\nNN\n>plasmid\nTTGA\n"},
        {"after GFF3", "##gff-version 3\n##FASTA\n>c\nAC\n"},
        {"headerless", "ACGT\n"},
        {"empty", ""},
        {"record twice", ">a\nAC\n>a\nGT\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool packed : {false, true}) {
            const std::string path = dir.file(packed ? "g.fa.gz" : "g.fa");
            packed ? writeGzipFile(path, c.text) : writeFile(path, c.text);
            // The packed bytes go in as they are, so the reads from memory and from a stream must
            // recognize gzip by themselves.
            const std::string bytes = testing::readFile(path);
            const FastaRun fromPath = readPath(path);
            FastaRun fromBytes, fromStream;
            // The path serves here only as the name in messages, which lets refusals be compared
            // word for word.
            fromBytes.result = readGenomeFasta(bytes, path, fromBytes.coded, fromBytes.records);
            std::istringstream stream(bytes);
            fromStream.result = readGenomeFasta(stream, path, fromStream.coded, fromStream.records);
            for (const FastaRun* run : {&fromBytes, &fromStream}) {
                EXPECT_EQ(run->result.has_value(), fromPath.result.has_value());
                if (run->result && fromPath.result) {
                    EXPECT_EQ(run->result->message, fromPath.result->message);
                }
                // Compared after refusals too, so what a refused read leaves in coded and records
                // must agree among the three ways in.
                EXPECT_EQ(run->coded, fromPath.coded);
                ASSERT_EQ(run->records.size(), fromPath.records.size());
                for (std::size_t r = 0; r < run->records.size(); ++r) {
                    EXPECT_EQ(run->records[r].id, fromPath.records[r].id);
                    EXPECT_EQ(run->records[r].length, fromPath.records[r].length);
                }
            }
        }
    }
}

// Large plain files are read by workers side by side: the genome, its
// records, the letters the strict coding counts and every refusal are the
// streaming reader's. Each layout is padded past the size the workers take.
TEST(FastaReader, WorkersReadLargeFilesAsTheStreamDoes) {
    const std::string bases = testing::randomBases(3'000'000, 17);
    auto wrapped = [](const std::string& letters, std::size_t width, const char* feed) {
        std::string text;
        for (std::size_t i = 0; i < letters.size(); i += width) text += letters.substr(i, width) + feed;
        return text;
    };
    // Some 18 MB of width-80 lines under its own header.
    std::string filler;
    // Each copy is 37,500 lines of 81 bytes, 3,037,500 in all, so six copies make 18,225,000
    // bytes, above the 16 MiB checked below.
    for (int copy = 0; copy < 6; ++copy) filler += wrapped(bases, 80, "\n");
    const std::string padding = ">padding\n" + filler;
    std::string mixed = bases.substr(0, 500000);
    for (std::size_t i = 0; i < mixed.size(); i += 997) mixed[i] = "NnRy-*\t "[i % 8];
    for (std::size_t i = 5; i < mixed.size(); i += 1503) mixed[i] = static_cast<char>(mixed[i] | 0x20);
    // Headers right at the workers' block bounds of a MiB, and a CRLF cut by one.
    const std::size_t mib = std::size_t{1} << 20;
    std::string atBounds = ">a\n";
    // Like padTo, but with lines of 81 bytes. The last line needs at least one byte for its feed:
    // with none left the subtraction would wrap and append all of bases. The offsets used here
    // leave 28, 14 and 22 bytes.
    auto fillTo = [&](std::size_t offset) {
        while (atBounds.size() + 81 <= offset) atBounds += bases.substr(atBounds.size() % 2'000'000, 80) + "\n";
        atBounds += bases.substr(0, offset - atBounds.size() - 1) + "\n";
    };
    fillTo(mib);
    atBounds += ">at_the_bound x\n";
    // The '>' is the last byte of the second block and its id starts the third.
    fillTo(2 * mib - 1);
    atBounds += ">one_after\n";
    // The third bound falls just before the feed that ends the previous line, so a block starts
    // with that feed and the header follows.
    fillTo(3 * mib + 1);
    atBounds += ">cut\r\n" + wrapped(bases.substr(0, 100), 60, "\r\n");
    // Drops the final feed but keeps its carriage return, which ends up inside a line and must be
    // skipped as a blank.
    atBounds.resize(atBounds.size() - 1);
    // Fills up to one byte short of the fourth bound, so the carriage return is the last byte of
    // one block and its feed the first of the next.
    atBounds += std::string(4 * mib - 1 - atBounds.size(), 'C') + "\r\nACGT\n";
    std::string manyRecords;
    for (std::size_t r = 0; r < 5000; ++r)
        manyRecords += ">r" + std::to_string(r) + (r % 3 ? "  desc\n" : "\n") +
                       wrapped(bases.substr(r * 300, r % 7 == 0 ? 0 : 300), 70, "\n");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one record", padding},
        {"no final line feed", padding.substr(0, padding.size() - 1)},
        {"CRLF and a blank-led id", ">  \tid\r\n" + wrapped(filler.substr(0, 17'000'000), 60, "\r\n")},
        {"one line", ">a b\n" + std::string(17 * mib, 'G') + bases.substr(0, 1000)},
        {"ambiguity letters, blanks, lower case", ">m\n" + wrapped(mixed, 71, "\n") + padding},
        {"headers at the block bounds", atBounds + padding},
        {"many records and empty ones", manyRecords + padding + ">empty\n>last\nAC\n>tail_only"},
        {"'>' inside sequence lines", ">a\n" + wrapped(bases, 60, "A>C\n") + padding},
        {"the same id twice", padding + ">padding\nACGT\n"},
        {"no sequence, a long header", ">a " + std::string(17 * mib, 'x') + "\n"},
        {"no header first", "ACGT\n" + padding},
        {"a genome after GFF3", "##gff-version 3\n##FASTA\n" + padding},
        {"empty first id", ">\nAC\n" + padding},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A shorter text would not reach the workers, and the test would compare the streaming
        // reader with itself.
        ASSERT_GE(c.text.size(), 16 * mib);
        writeFile(dir.file("g.fa"), c.text);
        for (const LetterCoding coding : {LetterCoding::lenient, LetterCoding::strict}) {
            FastaRun streamed;
            std::int64_t streamedAmbiguous = -1;
            // One thread selects the streaming reader, whose answer is the reference for the same
            // coding.
            streamed.result =
                readGenomeFasta(dir.file("g.fa"), streamed.coded, streamed.records, coding, &streamedAmbiguous, 1);
            for (const std::int32_t threads : {8, 0}) {
                SCOPED_TRACE(threads);
                FastaRun run;
                std::int64_t ambiguous = -1;
                run.result = readGenomeFasta(dir.file("g.fa"), run.coded, run.records, coding, &ambiguous, threads);
                ASSERT_EQ(run.result.has_value(), streamed.result.has_value());
                if (streamed.result) {
                    EXPECT_EQ(run.result->message, streamed.result->message);
                    EXPECT_EQ(run.result->status, streamed.result->status);
                    // A refusal is compared by message and status only; what is left in coded and
                    // records is not looked at.
                    continue;
                }
                EXPECT_EQ(ambiguous, streamedAmbiguous);
                expectSameGenome(run, streamed);
            }
        }
    }
}

// A file that reads shorter than the size the system told (cut short by
// another program while read) is left to the streaming reader: the workers'
// reading gives nothing, never a genome made of the bytes it got, whichever
// pass first meets the missing end.
TEST(FastaReader, WorkersLeaveAFileThatReadsShortToTheStream) {
    const std::string bases = testing::randomBases(3'000'000, 23);
    std::string text;
    for (int copy = 0; copy < 6; ++copy)
        for (std::size_t i = 0; i < bases.size(); i += 80) text += bases.substr(i, 80) + "\n";
    text = ">a x\n" + text.substr(0, 9'000'000) + ">b\n" + text.substr(9'000'000);
    const std::size_t mib = std::size_t{1} << 20;
    ScratchDir dir;
    writeFile(dir.file("g.fa"), text);
    FastaRun streamed = readPath(dir.file("g.fa"));
    ASSERT_FALSE(streamed.result);
    // The text has 18,225,008 bytes, which is 17 whole MiB and a part, so (17 + 1) MiB + 1 puts
    // the claimed end one byte into a nineteenth block, where the file has nothing.
    const struct {
        const char* name;
        std::uint64_t claimed;
        bool read;
    } cases[] = {
        {"the size told", 0, true},
        {"the true size", text.size(), true},
        {"one byte more", text.size() + 1, false},
        {"a block more", text.size() + mib, false},
        {"the last block missing", (text.size() / mib + 1) * mib + 1, false},
        {"most of the file missing", 4 * text.size(), false},
    };
    for (const auto& c : cases)
        for (const LetterCoding coding : {LetterCoding::lenient, LetterCoding::strict})
            for (const std::int32_t threads : {8, 1}) {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(threads);
                FastaRun run;
                // Calls the workers' reader itself, which answers false where the public call
                // would go on to the streaming reader. One thread must give the same verdict as
                // eight.
                ASSERT_EQ(readFastaSideBySide(dir.file("g.fa"), c.claimed, run.coded, run.records, coding, threads),
                          c.read);
                // The reference was read with the lenient coding, so a strict read is checked here
                // only for succeeding.
                if (!c.read || coding == LetterCoding::strict) continue;
                expectSameGenome(run, streamed);
            }
}

}  // namespace
}  // namespace velmora
