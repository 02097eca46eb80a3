// The public readers: bytes read as the file with the same content reads,
// and the genes are those the two-argument run reads back from its gene list.
#include "velmora/io.h"

#include <gtest/gtest.h>

#include "annotation/annotation_converter.h"
#include "annotation/gene_list_reader.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

// The ids are the first words, "chr" and "plasmid", and the lengths are 2000 and 900 bases; the
// rows of gff3 are chosen against these.
const std::string twoRecords = ">chr one\n" + testing::randomBases(2000, 3) + "\n>plasmid\n" +
                               testing::randomBases(900, 4) + "\n";

// Only a and c survive: b is partial, d ends at 3009 on a plasmid of 900 bases, e names no record,
// and f spans 500 bases, which is not a multiple of three.
const std::string gff3 =
    "##gff-version 3\n"
    "chr\tx\tCDS\t100\t399\t.\t+\t0\tID=a\n"
    "chr\tx\tCDS\t500\t802\t.\t-\t0\tID=b;partial=10\n"
    "plasmid\tx\tCDS\t10\t309\t.\t-\t0\tID=c\n"
    "plasmid\tx\tCDS\t10\t3009\t.\t-\t0\tID=d\n"
    "other\tx\tCDS\t10\t309\t.\t+\t0\tID=e\n"
    "chr\tx\tCDS\t700\t1199\t.\t+\t0\tID=f\n";

TEST(PublicReaders, BytesPlainOrGzipReadAsTheirFile) {
    ScratchDir dir;
    writeFile(dir.file("g.fa"), twoRecords);
    testing::writeGzipFile(dir.file("a.gff.gz"), gff3);
    BaseComposition fromFile, fromBytes;
    ASSERT_FALSE(readGenome(dir.file("g.fa"), fromFile));
    // The packing is crossed on purpose: the genome is a plain file against gzipped bytes, the
    // annotation a gzipped file against plain bytes.
    testing::writeGzipFile(dir.file("g.fa.gz"), twoRecords);
    ASSERT_FALSE(readGenomeBytes(readFile(dir.file("g.fa.gz")), "genome", fromBytes));
    EXPECT_EQ(fromBytes.forwardStrand, fromFile.forwardStrand);
    EXPECT_EQ(fromBytes.reverseStrand, fromFile.reverseStrand);
    ASSERT_EQ(fromBytes.records.size(), 2u);
    EXPECT_EQ(fromBytes.records[1].id, "plasmid");
    EXPECT_EQ(fromBytes.records[1].length, 900u);

    Annotation a, b;
    ASSERT_FALSE(readAnnotation(dir.file("a.gff.gz"), "GFF3", fromFile, a));
    ASSERT_FALSE(readAnnotationBytes(gff3, "genes", "GFF3", fromFile, b));
    testing::expectSameGenes(a.genes, b.genes);
    EXPECT_EQ(a.tally.gff3Rows.partial, 1);
    EXPECT_EQ(b.tally.gff3Rows.partial, 1);
    EXPECT_EQ(b.tally.unknownRecord, 1);
    EXPECT_EQ(b.tally.beyondRecord, 1);
}

TEST(PublicReaders, TheGenesAreWhatTheRunReadsBackFromItsGeneList) {
    ScratchDir dir;
    writeFile(dir.file("g.fa"), twoRecords);
    writeFile(dir.file("a.gff"), gff3);
    BaseComposition genome;
    ASSERT_FALSE(readGenome(dir.file("g.fa"), genome));
    ConversionTally tally;
    // The longer route writes a gene list to disk and reads it back; readAnnotation has to reach
    // the same genes in one call.
    ASSERT_FALSE(convertAnnotation(dir.file("a.gff"), dir.file("list"), "GFF3", genome.records, tally));
    std::vector<GeneRecord> legacy;
    ASSERT_FALSE(readGeneList(dir.file("list"), genome.records, legacy));
    Annotation annotation;
    ASSERT_FALSE(readAnnotation(dir.file("a.gff"), "GFF3", genome, annotation));
    testing::expectSameGenes(annotation.genes, legacy);
    ASSERT_EQ(annotation.genes.size(), 2u);  // a and c; f is not whole codons
    EXPECT_EQ(annotation.genes[1].record, 1);
    EXPECT_FALSE(annotation.genes[1].forward);
}

// Gives the first half of a gzipped genome, so the stream breaks off inside the compressed data
// and not at a member boundary.
std::string gzipTruncated() {
    ScratchDir dir;
    testing::writeGzipFile(dir.file("g.gz"), twoRecords);
    const std::string packed = readFile(dir.file("g.gz"));
    return packed.substr(0, packed.size() / 2);
}

TEST(PublicReaders, FailuresNameTheFileOrTheGivenName) {
    ScratchDir dir;
    BaseComposition genome;
    // The reads run while this table is being initialised and share one genome. All of them are
    // expected to fail, so genome is filled by a good read before the annotation cases use it.
    const struct {
        StageResult failure;
        const char* message;
    } cases[] = {
        {readGenome(dir.file("none.fa"), genome), "not found"},
        {readGenomeBytes("ACGT\n", "my genome", genome), "Genome file my genome does not begin with a FASTA header"},
        {readGenomeBytes(gzipTruncated(), "packed", genome), "Genome file packed is a truncated gzip file"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.failure) << c.message;
        EXPECT_NE(c.failure->message.find(c.message), std::string::npos) << c.failure->message;
    }
    ASSERT_FALSE(readGenomeBytes(twoRecords, "two", genome));
    Annotation annotation;
    // A MED row has no field for a record, so with two records it cannot be placed and the reading
    // fails instead of assuming the first.
    const StageResult med = readAnnotationBytes("100 399 +\n", "list", "MED", genome, annotation);
    ASSERT_TRUE(med);
    EXPECT_NE(med->message.find("names no sequence records"), std::string::npos) << med->message;
    // The text is empty, so the failure can only come from the format name.
    const StageResult unknown = readAnnotationBytes("", "list", "GTF", genome, annotation);
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->message.find("\"GTF\" is not known"), std::string::npos) << unknown->message;
    const StageResult notGff = readAnnotationBytes("a\tb\n", "mine.gff", "GFF3", genome, annotation);
    ASSERT_TRUE(notGff);
    EXPECT_NE(notGff->message.find("mine.gff is not GFF3"), std::string::npos) << notGff->message;
    const StageResult missing = readAnnotation(dir.file("none.gff"), "GFF3", genome, annotation);
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->message.find("none.gff not found"), std::string::npos) << missing->message;
}

TEST(PublicReaders, OnADraftTheHalfRuleIsTheGenomesInThePipelineForm) {
    // A draft of three contigs (3000 bases in all); each CDS row lies inside its contig.
    const std::string draft = ">c1\n" + testing::randomBases(2000, 5) + "\n>c2\n" + testing::randomBases(600, 6) +
                              "\n>c3\n" + testing::randomBases(400, 7) + "\n";
    // Half of each contig is 1000, 300 and 200 bases, and half of the genome is 1500. The gene
    // 10..459 on c2 has 450 bases, over 300 but under 1500, so only the pipeline form keeps it;
    // 1..1503 on c1 exceeds both limits. All five lengths are multiples of three, so the codon
    // rule plays no part.
    const struct {
        const char* name;
        const char* row;          // seqid start end strand
        bool keptByRecord;        // two-argument form: below half its record
        bool keptByGenome;        // pipeline form: inside its record, below half the genome
    } cases[] = {
        {"short gene on the long contig", "c1\t100\t399\t+", true, true},
        {"over half of its contig", "c2\t10\t459\t+", false, true},
        {"nearly the whole contig", "c3\t2\t397\t-", false, true},
        {"over half the genome", "c1\t1\t1503\t+", false, false},
        {"past its contig's end", "c3\t100\t405\t+", false, false},
    };
    ScratchDir dir;
    writeFile(dir.file("g.fa"), draft);
    BaseComposition genome;
    ASSERT_FALSE(readGenome(dir.file("g.fa"), genome));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string row = c.row;
        // The strand is the last field of the short row; splitting there lets the score column go
        // in before it.
        const std::size_t strand = row.rfind('\t');
        const std::string text = "##gff-version 3\n" + row.substr(0, strand) + "\t.\t" + row.substr(strand + 1) +
                                 "\t0\tID=g\n";
        std::string columns = text;
        // The version line takes 16 characters with its line feed, so the search starts at the row
        // and finds the tab after the seqid. Replacing it adds the source and type columns: "c1
        // 100 399 +" ends up as the nine columns c1, x, CDS, 100, 399, ., +, 0, ID=g.
        columns.replace(columns.find('\t', 16), 1, "\tx\tCDS\t");
        // Both forms read the same text into a fresh Annotation, so a difference in the gene count
        // comes from the option alone.
        for (const bool pipeline : {false, true}) {
            Annotation annotation;
            GeneListTally listTally;
            ASSERT_FALSE(readAnnotationBytes(columns, "draft.gff", "GFF3", genome, annotation, listTally,
                                             ReaderOptions{pipeline}));
            EXPECT_EQ(annotation.genes.size(), (pipeline ? c.keptByGenome : c.keptByRecord) ? 1u : 0u)
                << (pipeline ? "pipeline" : "two-argument");
        }
    }
}

}  // namespace
}  // namespace velmora
