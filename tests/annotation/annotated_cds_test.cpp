/*
 * Checks how coding sequences are named, matched to genome records and split into usable and
 * passed-over ones. One test parses GFF3 text, builds the AnnotatedCds list against the records
 * and derives both the engine's genes and the tally from that one list; the other builds the list
 * from plain gene records. A row that cannot be used stays in the list with a reason, and
 * engineGenes leaves it out.
 */
#include "annotation/annotated_cds.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AnnotatedCds, DocumentCdsMatchedToRecordsAndNamed) {
    const std::string text =
        "##gff-version 3\n"
        "chr1\ts\tCDS\t1\t9\t.\t+\t0\tID=a;locus_tag=TAG_1\n"    // named by locus_tag
        "chr1\ts\tCDS\t10\t18\t.\t-\t0\tID=b\n"                  // by ID
        "chr1\ts\tCDS\t20\t28\t.\t+\t0\tNote=none\n"             // by its line
        "chr%202\ts\tCDS\t1\t9\t.\t+\t0\tID=c\n"                  // the seqid Velmora writes for "chr 2"
        "chrX\ts\tCDS\t1\t9\t.\t+\t0\tID=d\n"                    // no such record
        "chr1\ts\tCDS\t91\t102\t.\t+\t0\tID=e\n"                  // past the record's end
        "chr1\ts\tCDS\t1\t9\t.\t+\t0\tID=f;pseudo=true\n";        // passed by the document's rules
    Gff3Document document;
    ASSERT_FALSE(parseGff3Document(text, "in.gff3", document));
    const std::vector<FastaRecord> records{{"chr1", 0, 100}, {"chr 2", 100, 50}};
    const std::vector<AnnotatedCds> cds = annotatedCdsOfDocument(document, records);
    const struct {
        const char* id;
        std::int32_t record;
        const char* reason;
    } expected[] = {
        {"TAG_1", 0, ""}, {"b", 0, ""}, {"cds_4", 0, ""}, {"c", 1, ""},
        {"d", -1, "unknown_record"}, {"e", 0, "beyond_record"}, {"f", 0, "pseudo"},
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the size of cds.
    ASSERT_EQ(cds.size(), std::size(expected));
    for (std::size_t i = 0; i < cds.size(); ++i) {
        EXPECT_EQ(cds[i].id, expected[i].id) << i;
        EXPECT_EQ(cds[i].record, expected[i].record) << i;
        EXPECT_EQ(cds[i].passedReason, expected[i].reason) << i;
        EXPECT_EQ(cds[i].feature, static_cast<std::int64_t>(i)) << i;
    }
    EXPECT_FALSE(cds[1].forward);
    EXPECT_EQ(cds[3].seqid, "chr%202");
    // The engine gets the four usable ones, in order, file frame.
    const std::vector<GeneRecord> genes = engineGenes(cds);
    ASSERT_EQ(genes.size(), 4u);
    EXPECT_EQ(genes[1].left, 10);
    EXPECT_EQ(genes[1].right, 18);
    EXPECT_FALSE(genes[1].forward);
    EXPECT_EQ(genes[3].record, 1);

    const ConversionTally tally = conversionTallyOf(cds, true);
    EXPECT_TRUE(tally.gff3);
    EXPECT_EQ(tally.gff3Rows.cdsRows, 7);
    // Six is the seven rows less the pseudo one; d and e are still among them and are counted
    // apart below, which leaves the four usable.
    EXPECT_EQ(tally.gff3Rows.kept, 6);  // as the reader counts: records are matched after it
    EXPECT_EQ(tally.gff3Rows.pseudo, 1);
    EXPECT_EQ(tally.unknownRecord, 1);
    EXPECT_EQ(tally.beyondRecord, 1);
}

TEST(AnnotatedCds, GenesOfOtherFormatsNumberedByPlace) {
    const std::vector<FastaRecord> records{{"a", 0, 1000}, {"", 1000, 1000}};
    std::vector<GeneRecord> genes(4);
    genes[0] = {500, 700, 0, 0, true, 0, 0, 0, 1};
    genes[1] = {500, 700, 0, 0, true, 0, 0, 0, 0};
    genes[2] = {100, 900, 0, 0, false, 0, 0, 0, 0};
    genes[3] = {100, 300, 0, 0, false, 0, 0, 0, 0};
    // Numbers follow genome position while the list keeps the input order: on record 0, 100..300
    // gets 1, 100..900 gets 2 and 500..700 gets 3; the gene on record 1 gets 4 although it comes
    // first.
    const std::vector<AnnotatedCds> cds = annotatedCdsOfGenes(genes, records, "LT");
    const char* ids[] = {"LT_00004", "LT_00003", "LT_00002", "LT_00001"};
    for (std::size_t i = 0; i < cds.size(); ++i) {
        EXPECT_EQ(cds[i].id, ids[i]);
        EXPECT_TRUE(cds[i].passedReason.empty());
        EXPECT_EQ(cds[i].feature, -1);
    }
    EXPECT_EQ(cds[0].seqid, "record_2");
    EXPECT_EQ(engineGenes(cds).size(), 4u);
    // The index is zero-based, and a number wider than five digits is written whole.
    EXPECT_EQ(numberedId("X", 123455), "X_123456");
}

}  // namespace
}  // namespace velmora
