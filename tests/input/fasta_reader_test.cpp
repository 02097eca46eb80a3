#include "input/fasta_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

#include "input/nucleotide_coding.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::writeFile;
using testing::writeGzipFile;

struct FastaRun {
    StageResult result;
    std::string coded;
    std::vector<FastaRecord> records;
};

FastaRun readPath(const std::string& path) {
    FastaRun run;
    run.result = readGenomeFasta(path, run.coded, run.records);
    return run;
}

FastaRun readText(const std::string& text) {
    ScratchDir dir;
    writeFile(dir.file("g.fa"), text);
    return readPath(dir.file("g.fa"));
}

TEST(NucleotideCoding, MapsEveryLetterOfTheTable) {
    EXPECT_EQ(encodeSequence("ACGTacgtn"), "012301232");
    EXPECT_EQ(encodeSequence("DWXCBMSGKNRVTHY"), "000111122222333");
    EXPECT_EQ(encodeSequence("dwxcbmsgknrvthy"), "000111122222333");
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
            const std::string bytes = testing::readFile(path);
            const FastaRun fromPath = readPath(path);
            FastaRun fromBytes, fromStream;
            fromBytes.result = readGenomeFasta(bytes, path, fromBytes.coded, fromBytes.records);
            std::istringstream stream(bytes);
            fromStream.result = readGenomeFasta(stream, path, fromStream.coded, fromStream.records);
            for (const FastaRun* run : {&fromBytes, &fromStream}) {
                EXPECT_EQ(run->result.has_value(), fromPath.result.has_value());
                if (run->result && fromPath.result) {
                    EXPECT_EQ(run->result->message, fromPath.result->message);
                }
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

}  // namespace
}  // namespace velmora
