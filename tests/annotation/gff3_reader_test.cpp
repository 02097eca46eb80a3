/*
 * Checks the reader that takes only the usable CDS rows from a GFF3 file and counts the rest by
 * reason. readGff3Cds accepts a path, bytes or a stream, and fills a feature list and a Gff3Tally
 * together. Samples in the style of several annotation programs cover whole files, and one-row
 * files then check each reason by itself. A malformed file is a failure, whereas a proper file
 * with nothing usable is not. The tests share the row builder, the Prodigal sample and the helpers
 * that compare results.
 */
#include "annotation/gff3_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::writeFile;
using testing::writeGzipFile;

// One GFF3 CDS row; attributes as given.
std::string cdsRow(const std::string& seqid, const std::string& start, const std::string& end,
                   const std::string& strand, const std::string& attributes) {
    // Fills the columns the tests do not vary and ends the line. Start and end are text so that a
    // case can leave them empty or put a letter in them.
    return seqid + "\tsource\tCDS\t" + start + "\t" + end + "\t.\t" + strand + "\t0\t" + attributes + "\n";
}

void expectFeature(const CdsFeature& feature, const std::string& seqid, std::int32_t start, std::int32_t end,
                   bool forward, const std::string& id) {
    EXPECT_EQ(feature.seqid, seqid);
    EXPECT_EQ(feature.start, start);
    EXPECT_EQ(feature.end, end);
    EXPECT_EQ(feature.forward, forward);
    EXPECT_EQ(feature.id, id);
}

std::int64_t leftOutSum(const Gff3Tally& tally) {
    // Adds up the six reasons for leaving a row out. Compared with cdsRows and kept, the sum shows
    // whether a row was missed or counted under two reasons.
    return tally.badCoordinates + tally.badStrand + tally.pseudo + tally.partial + tally.split + tally.notWholeCodons;
}

// Six CDS rows on two contigs, each a whole number of codons long, so the three with a 1 in their
// partial value (10, 01 and 11) can be lost only for being partial. The comment between the
// contigs must not end the reading.
const std::string prodigalText =
    "##gff-version  3\n"
    "# Sequence Data: seqnum=1;seqlen=9000;seqhdr=\"contig_1\"\n"
    "# Model Data: version=Prodigal.v2.6.3;run_type=Single;model=\"Ab initio\";gc_cont=50.00;transl_table=11\n" +
    cdsRow("contig_1", "1", "300", "+", "ID=1_1;partial=10;start_type=Edge;rbs_motif=None;score=10.1") +
    cdsRow("contig_1", "401", "700", "+", "ID=1_2;partial=00;start_type=ATG;rbs_motif=GGAG;score=40.2") +
    cdsRow("contig_1", "801", "1199", "-", "ID=1_3;partial=00;start_type=GTG;rbs_motif=None;score=21.0") +
    cdsRow("contig_1", "1301", "1600", "-", "ID=1_4;partial=01;start_type=ATG;score=3.3") +
    "# Sequence Data: seqnum=2;seqlen=500;seqhdr=\"contig_2\"\n" +
    cdsRow("contig_2", "2", "499", "+", "ID=2_1;partial=11;start_type=Edge;score=1.0") +
    cdsRow("contig_2", "10", "81", "-", "ID=2_2;partial=00;start_type=TTG;score=5.0");

void expectProdigalResult(const std::vector<CdsFeature>& features, const Gff3Tally& tally) {
    // ASSERT_EQ returns from this helper only, not from the test that called it; it protects the
    // indexing below.
    ASSERT_EQ(features.size(), 3u);
    expectFeature(features[0], "contig_1", 401, 700, true, "1_2");
    expectFeature(features[1], "contig_1", 801, 1199, false, "1_3");
    expectFeature(features[2], "contig_2", 10, 81, false, "2_2");
    EXPECT_EQ(tally.cdsRows, 6);
    EXPECT_EQ(tally.kept, 3);
    EXPECT_EQ(tally.partial, 3);
    EXPECT_EQ(leftOutSum(tally), 3);
}

TEST(Gff3Reader, ReadsProdigalOutputLeavingOutItsPartialGenes) {
    ScratchDir dir;
    writeFile(dir.file("prodigal.gff"), prodigalText);
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    ASSERT_FALSE(readGff3Cds(dir.file("prodigal.gff"), features, tally));
    expectProdigalResult(features, tally);
}

TEST(Gff3Reader, ReadsBytesAndStreamsAsTheFileDoes) {
    ScratchDir dir;
    writeGzipFile(dir.file("prodigal.gff.gz"), prodigalText);
    // The reader gets no hint whether the bytes are packed: the name is the same for both, so the
    // content has to decide.
    for (const std::string& bytes : {prodigalText, testing::readFile(dir.file("prodigal.gff.gz"))}) {
        std::vector<CdsFeature> features;
        Gff3Tally tally;
        ASSERT_FALSE(readGff3Cds(bytes, "prodigal.gff", features, tally));
        expectProdigalResult(features, tally);
        std::istringstream stream(bytes);
        // The list and tally from the previous read are passed in again uncleared. If the reader
        // added to them, there would be six features and twelve CDS rows.
        ASSERT_FALSE(readGff3Cds(stream, "prodigal.gff", features, tally));
        expectProdigalResult(features, tally);
    }
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    // The line number in the message counts from 1, and the given name stands where a path would.
    const StageResult failure = readGff3Cds(std::string_view("a\tb\n"), "x.gff", features, tally);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "File x.gff is not GFF3: line 1 has 2 tab-separated columns, not nine");
}

TEST(Gff3Reader, ReadsGzipLikePlainAndRefusesATruncatedStream) {
    ScratchDir dir;
    writeGzipFile(dir.file("prodigal.gff.gz"), prodigalText);
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    ASSERT_FALSE(readGff3Cds(dir.file("prodigal.gff.gz"), features, tally));
    expectProdigalResult(features, tally);

    const std::string packed = testing::readFile(dir.file("prodigal.gff.gz"));
    // The gzip trailer is 8 bytes, so removing 12 also cuts into the compressed data.
    writeFile(dir.file("cut.gff.gz"), packed.substr(0, packed.size() - 12));
    const StageResult failure = readGff3Cds(dir.file("cut.gff.gz"), features, tally);
    ASSERT_TRUE(failure);
    // The exact wording is left open; the message must name the file and say that it is truncated.
    EXPECT_NE(failure->message.find(dir.file("cut.gff.gz")), std::string::npos) << failure->message;
    EXPECT_NE(failure->message.find("truncated"), std::string::npos) << failure->message;
}

TEST(Gff3Reader, StopsAtTheGenomeAProkkaFileAppends) {
    // The sequence lines have one column and would be refused as rows, so reading has to stop at
    // the directive. The gene and tRNA rows are valid but are not CDS rows, which is why the tally
    // shows two rows and not four.
    const std::string text =
        "##gff-version 3\n"
        "##sequence-region contig00001 1 2000\n"
        "contig00001\tprokka\tgene\t11\t310\t.\t+\t.\tID=PROKKA_00001_gene;locus_tag=PROKKA_00001\n" +
        cdsRow("contig00001", "11", "310", "+",
               "ID=PROKKA_00001;Parent=PROKKA_00001_gene;inference=ab initio prediction:Prodigal:002006;"
               "locus_tag=PROKKA_00001;product=hypothetical protein") +
        "contig00001\tAragorn:001002\ttRNA\t400\t475\t.\t-\t.\tID=PROKKA_00002;product=tRNA-Leu(cag)\n" +
        cdsRow("contig00001", "601", "1500", "-", "ID=PROKKA_00003;gene=dnaA;product=replication initiator") +
        "##FASTA\n"
        ">contig00001\n"
        "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT\n";
    ScratchDir dir;
    writeFile(dir.file("prokka.gff"), text);
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    ASSERT_FALSE(readGff3Cds(dir.file("prokka.gff"), features, tally));
    ASSERT_EQ(features.size(), 2u);
    expectFeature(features[0], "contig00001", 11, 310, true, "PROKKA_00001");
    expectFeature(features[1], "contig00001", 601, 1500, false, "PROKKA_00003");
    EXPECT_EQ(tally.cdsRows, 2);
    EXPECT_EQ(tally.kept, 2);
}

TEST(Gff3Reader, LeavesOutEveryRowOfASplitCds) {
    // A frameshifted gene as RefSeq writes it: two CDS rows with one ID; a
    // pseudo row of another split gene counts as pseudo, its partner as split.
    const std::string text =
        "##gff-version 3\n"
        "NC_0001.1\tRefSeq\tregion\t1\t9000\t.\t+\t.\tID=NC_0001.1:1..9000;Is_circular=true\n" +
        cdsRow("NC_0001.1", "100", "399", "+", "ID=cds-NP_1.1;Name=NP_1.1;gbkey=CDS;protein_id=NP_1.1") +
        cdsRow("NC_0001.1", "1001", "1073", "-", "ID=cds-NP_2.1;Name=NP_2.1;exception=ribosomal slippage") +
        cdsRow("NC_0001.1", "1075", "2100", "-", "ID=cds-NP_2.1;Name=NP_2.1;exception=ribosomal slippage") +
        cdsRow("NC_0001.1", "3000", "3299", "+", "ID=cds-gnl|b1|CDS%3D3;pseudo=true;gbkey=CDS") +
        cdsRow("NC_0001.1", "3301", "3600", "+", "ID=cds-gnl|b1|CDS%3D3;gbkey=CDS") +
        cdsRow("NC_0001.1", "4000", "4299", "-", "ID=cds-NP_3.1;Name=NP_3.1");
    ScratchDir dir;
    writeFile(dir.file("refseq.gff"), text);
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    ASSERT_FALSE(readGff3Cds(dir.file("refseq.gff"), features, tally));
    ASSERT_EQ(features.size(), 2u);
    expectFeature(features[0], "NC_0001.1", 100, 399, true, "cds-NP_1.1");
    expectFeature(features[1], "NC_0001.1", 4000, 4299, false, "cds-NP_3.1");
    EXPECT_EQ(tally.cdsRows, 6);
    // Two rows come from NP_2.1 and one is the partner of the pseudo row, so ids are compared
    // across all CDS rows, even one left out for another reason. The row 1001..1073 has 73 bases,
    // not whole codons, yet it counts as split, so that reason comes first.
    EXPECT_EQ(tally.split, 3);
    EXPECT_EQ(tally.pseudo, 1);
    EXPECT_EQ(leftOutSum(tally), 4);
}

TEST(Gff3Reader, AnIdRepeatedOnAnotherRecordIsNoSplitCds) {
    // Prodigal run contig by contig and the outputs concatenated: 1_1, 1_2 on every record.
    const struct {
        const char* name;
        std::string rows;
        // In the second case the two rows on record a are both left out, while the row on b with
        // the same id is kept, so sequence name and id together decide.
        std::int64_t kept, split;
    } cases[] = {
        {"concatenated Prodigal runs",
         cdsRow("contig_1", "1", "300", "+", "ID=1_1;partial=00") + cdsRow("contig_1", "401", "700", "-", "ID=1_2") +
             cdsRow("contig_2", "11", "310", "+", "ID=1_1;partial=00") + cdsRow("contig_2", "401", "700", "-", "ID=1_2"),
         4, 0},
        {"split on one record, the same ID alone on another",
         cdsRow("a", "1", "300", "+", "ID=x") + cdsRow("a", "302", "600", "+", "ID=x") +
             cdsRow("b", "1", "300", "+", "ID=x"),
         1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CdsFeature> features;
        Gff3Tally tally;
        // The view refers to a temporary string that lives until the end of this statement. That
        // covers the call, but the view could not be stored and used later.
        ASSERT_FALSE(readGff3Cds(std::string_view("##gff-version 3\n" + c.rows), "a.gff", features, tally));
        EXPECT_EQ(tally.kept, c.kept);
        EXPECT_EQ(tally.split, c.split);
        EXPECT_EQ(static_cast<std::int64_t>(features.size()), c.kept);
    }
}

TEST(Gff3Reader, RowsWithoutIdGetLineNumberIdsAndAreNeverSplit) {
    // The three rows lack an id in three ways: no ID key, a lone dot, and an ID with no value. If
    // a missing id were compared like a real one, rows on the same record would be taken for parts
    // of one split gene.
    const std::string text = "##gff-version 3\n" + cdsRow("c", "1", "300", "+", "product=one") +
                             cdsRow("c", "401", "700", "+", ".") + cdsRow("c", "801", "1100", "-", "ID=;Name=x");
    ScratchDir dir;
    writeFile(dir.file("noid.gff"), text);
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    ASSERT_FALSE(readGff3Cds(dir.file("noid.gff"), features, tally));
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0].id, "cds_2");
    EXPECT_EQ(features[1].id, "cds_3");
    EXPECT_EQ(features[2].id, "cds_4");
    EXPECT_EQ(tally.kept, 3);
}

// Each row alone in a file: the counter it must land in (nullptr: kept).
struct LeftOutCase {
    const char* name;
    std::string row;
    // A pointer to a member lets each table row name its counter, which the test reads with
    // tally.*(c.counter).
    std::int64_t Gff3Tally::*counter;
};

TEST(Gff3Reader, CountsEachLeftOutRowUnderTheFirstReasonThatApplies) {
    // Rows with two defects fix the order: coordinates, strand, pseudo, partial, then whole
    // codons. The end 4294967296 would become 0 if cut to 32 bits, and 2147483648 is just past the
    // signed limit. The last row sits on that limit and is kept: 2147483645..2147483647 is three
    // bases, one codon.
    const std::vector<LeftOutCase> cases = {
        {"start 0", cdsRow("c", "0", "299", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"negative start", cdsRow("c", "-3", "299", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"end before start", cdsRow("c", "400", "101", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"end beyond 32 bits", cdsRow("c", "1", "4294967296", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"end just beyond int32", cdsRow("c", "1", "2147483648", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"start not a number", cdsRow("c", "1x", "300", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"empty end", cdsRow("c", "1", "", "+", "ID=a"), &Gff3Tally::badCoordinates},
        {"coordinates before strand", cdsRow("c", "0", "300", ".", "ID=a;pseudo=true"), &Gff3Tally::badCoordinates},
        {"unstranded", cdsRow("c", "1", "300", ".", "ID=a"), &Gff3Tally::badStrand},
        {"unknown strand", cdsRow("c", "1", "300", "?", "ID=a"), &Gff3Tally::badStrand},
        {"strand before pseudo", cdsRow("c", "1", "300", ".", "ID=a;pseudo=true"), &Gff3Tally::badStrand},
        {"pseudo=true", cdsRow("c", "1", "300", "+", "ID=a;pseudo=true"), &Gff3Tally::pseudo},
        {"bare pseudo flag", cdsRow("c", "1", "300", "-", "ID=a;pseudo;gbkey=CDS"), &Gff3Tally::pseudo},
        {"pseudo before partial", cdsRow("c", "1", "300", "+", "ID=a;partial=true;pseudo=true"), &Gff3Tally::pseudo},
        {"partial=true", cdsRow("c", "1", "300", "+", "ID=a;partial=true"), &Gff3Tally::partial},
        {"partial=01", cdsRow("c", "1", "300", "+", "ID=a;partial=01"), &Gff3Tally::partial},
        {"start_range", cdsRow("c", "1", "300", "+", "ID=a;start_range=.,1"), &Gff3Tally::partial},
        {"end_range", cdsRow("c", "1", "300", "-", "ID=a;end_range=300,."), &Gff3Tally::partial},
        {"partial before codons", cdsRow("c", "1", "301", "+", "ID=a;partial=true"), &Gff3Tally::partial},
        {"length 301", cdsRow("c", "1", "301", "+", "ID=a"), &Gff3Tally::notWholeCodons},
        {"length 1", cdsRow("c", "5", "5", "-", "ID=a"), &Gff3Tally::notWholeCodons},
        {"partial=00", cdsRow("c", "1", "300", "+", "ID=a;partial=00"), nullptr},
        {"partial=false", cdsRow("c", "1", "300", "+", "ID=a;partial=false"), nullptr},
        {"pseudo=false", cdsRow("c", "1", "300", "+", "ID=a;pseudo=false"), nullptr},
        {"pseudogene is another key", cdsRow("c", "1", "300", "+", "ID=a;pseudogene=unknown"), nullptr},
        {"largest position", cdsRow("c", "2147483645", "2147483647", "+", "ID=a"), nullptr},
    };
    ScratchDir dir;
    for (const LeftOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No version directive is written, so a lone feature row must be enough for the file to be
        // read.
        writeFile(dir.file("one.gff"), c.row);
        std::vector<CdsFeature> features;
        Gff3Tally tally;
        ASSERT_FALSE(readGff3Cds(dir.file("one.gff"), features, tally));
        EXPECT_EQ(tally.cdsRows, 1);
        if (c.counter) {
            EXPECT_EQ(tally.*(c.counter), 1);
            // The sum rules out a second counter having been raised for the same row.
            EXPECT_EQ(leftOutSum(tally), 1);
            EXPECT_TRUE(features.empty());
        } else {
            EXPECT_EQ(tally.kept, 1);
            EXPECT_EQ(features.size(), 1u);
        }
    }
}

TEST(Gff3Reader, RefusesFilesThatAreNotGff3) {
    const struct {
        const char* name;
        std::string text;
        const char* problem;
    } cases[] = {
        {"empty", "", "no feature line"},
        {"only comments", "##gff-version 3\n# nothing\n", "no feature line"},
        {"only a genome after the directive", "##gff-version 3\n##FASTA\n>c\nACGT\n", "no feature line"},
        {"FASTA", ">c\nACGTACGT\n", "line 1 has 1 "},
        {"blank separated", "c src CDS 1 300 . + 0 ID=a\n", "line 1 has 1 "},
        {"eight columns", "##gff-version 3\nc\tsrc\tCDS\t1\t300\t.\t+\t0\n", "line 2 has 8 "},
        {"ten columns", "c\tsrc\tCDS\t1\t300\t.\t+\t0\tID=a\textra\n", "line 1 has 10 "},
        {"a bad line after good ones", cdsRow("c", "1", "300", "+", "ID=a") + "1 300 +\n", "line 2 has 1 "},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in.gff"), c.text);
        std::vector<CdsFeature> features;
        Gff3Tally tally;
        const StageResult failure = readGff3Cds(dir.file("in.gff"), features, tally);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->status, 1);
        // The message puts the path right before the verdict, and the reason is checked separately
        // below.
        EXPECT_NE(failure->message.find(dir.file("in.gff") + " is not GFF3"), std::string::npos) << failure->message;
        EXPECT_NE(failure->message.find(c.problem), std::string::npos) << failure->message;
        EXPECT_EQ(failure->message.find('\n'), std::string::npos);
    }
}

TEST(Gff3Reader, NamesAMissingFile) {
    ScratchDir dir;
    std::vector<CdsFeature> features;
    Gff3Tally tally;
    const StageResult failure = readGff3Cds(dir.file("absent.gff"), features, tally);
    ASSERT_TRUE(failure);
    // A file that is absent gets its own message, so it is not confused with one that is not GFF3.
    EXPECT_EQ(failure->message, "GFF3 file " + dir.file("absent.gff") + " does not exist");
}

TEST(Gff3Reader, AFileWithoutUsableCdsIsNotAFailure) {
    ScratchDir dir;
    // The gene row and the pseudo CDS are proper feature lines, so the file counts as GFF3
    // although nothing can be kept.
    writeFile(dir.file("genes.gff"),
              "##gff-version 3\nc\tsrc\tgene\t1\t300\t.\t+\t.\tID=g\n" + cdsRow("c", "1", "300", "+", "ID=a;pseudo"));
    // The list starts with one element, so an empty list afterwards proves that the reader cleared
    // it.
    std::vector<CdsFeature> features{CdsFeature{}};
    Gff3Tally tally;
    ASSERT_FALSE(readGff3Cds(dir.file("genes.gff"), features, tally));
    EXPECT_TRUE(features.empty());
    EXPECT_EQ(tally.cdsRows, 1);
    EXPECT_EQ(tally.pseudo, 1);
}

}  // namespace
}  // namespace velmora
