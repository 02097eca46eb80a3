/*
 * Pins the exact text and counts the report stage derives from a small hand-built correction
 * result. Fixture ties seven CDS to three short records, scores three of the four genes handed to
 * the engine, and joins them into one outcome per CDS; the tests then format, stage, order and
 * count those outcomes. CDS and outcomes run in parallel by index, while an outcome's gene number
 * points into the shorter gene list of the result. The expected strings follow from the bases and
 * posteriors chosen here.
 */
#include "report/correction_tables.h"

#include <gtest/gtest.h>

#include "report/cds_fasta.h"
#include "report/correction_fixtures.h"
#include "report/outcome_counts.h"
#include "report/output_set.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::choose;
using testing::genomeOf;
using testing::unscoredResult;

// r1: C GTG ATG AAA TGA CCC TAA CC, a forward gene 5..19 whose start moves up
// to the GTG at 2; r2 holds ATG AAA CCC TAA read backwards at 3..14; r3 one
// gene of 61 codons and its stop.
BaseComposition fixtureGenome() {
    // The GTG at 2 is in frame with the ATG at 5, so moving g1 up keeps whole codons: 2..19 is 18
    // bases, 5..19 is 15. r3 spans 3 + 180 + 3 = 186 bases, enough to wrap FASTA lines.
    return genomeOf({{"r1", "CGTGATGAAATGACCCTAACC"},
                     {"r2", "GGTTAGGGTTTCATGG"},
                     {"r3", "ATG" + [] { std::string s; for (int i = 0; i < 60; ++i) s += "GCT"; return s; }() + "TAA"}});
}

AnnotatedCds cdsAt(const std::string& seqid, std::int32_t record, std::int32_t left, std::int32_t right, bool forward,
                   const std::string& id, const std::string& reason = "") {
    AnnotatedCds cds;
    cds.seqid = seqid;
    cds.record = record;
    cds.left = left;
    cds.right = right;
    cds.forward = forward;
    cds.id = id;
    cds.passedReason = reason;
    cds.feature = 0;  // as read from a GFF3 document: rows in input order
    return cds;
}

// Members initialise in declaration order, so cds must stay above result, which is built from it.
// The four CDS without a reason become genes 0 to 3: g1, g2, g6 and g7.
struct Fixture {
    BaseComposition genome = fixtureGenome();
    std::vector<AnnotatedCds> cds = {
        cdsAt("r1", 0, 5, 19, true, "g1"),
        cdsAt("r2", 1, 3, 14, false, "g2"),
        cdsAt("r2", 1, 1, 9, true, "g3", "partial"),
        cdsAt("r2", 1, 1, 12, true, "g4", "pseudo"),
        cdsAt("r9", -1, 1, 9, true, "g5", "unknown_record"),
        cdsAt("r1", 0, 5, 19, true, "g6"),
        cdsAt("r3", 2, 1, 186, true, "g7"),
    };
    CorrectionResult result = unscoredResult(cds);
    std::vector<CdsOutcome> outcomes;

    Fixture() {
        // A true posterior of 0.9 leaves 0.1, split as 0.025 upstream and 0.075 downstream; the
        // rejected start at 5 gets 0.09, 0.5 and 0.41.
        choose(result, 0, 2, 19, 0.9, {2, 5});
        // A reverse gene starts at its right end, so the candidate is 14, not 3.
        choose(result, 1, 3, 14, 0.8, {14});
        // result.genes[2] (g6) stays unscored
        choose(result, 3, 1, 186, 0.5);
        // The message is streamed only when the expectation fails, so an empty failure is not
        // dereferenced.
        const StageResult failure = joinOutcomes(cds, result, outcomes);
        EXPECT_FALSE(failure) << failure->message;
    }
};

// g1 moves from 5 to 2, (5 - 2) / 3 = 1 codon upstream. Passed genes print a dot for each
// posterior, and g5, with no record to read, has a dot for its start codon too.
TEST(CorrectionTables, OneRowPerInputCds) {
    Fixture f;
    EXPECT_EQ(formatCorrectionTable(f.cds, f.outcomes, f.genome),
              "seqid\tid\tstrand\tstart\tend\tinitial_start\tinitial_end\tshift_codons\tstart_codon\ttrue_posterior\t"
              "upstream_posterior\tdownstream_posterior\tstatus\treason\n"
              "r1\tg1\t+\t2\t19\t5\t19\t1\tGTG\t0.9\t0.025\t0.075\tmoved\t.\n"
              "r2\tg2\t-\t3\t14\t3\t14\t0\tATG\t0.8\t0.05\t0.15\tkept\t.\n"
              "r2\tg3\t+\t1\t9\t1\t9\t0\tGGT\t.\t.\t.\tpassed\tpartial\n"
              "r2\tg4\t+\t1\t12\t1\t12\t0\tGGT\t.\t.\t.\tpassed\tpseudo\n"
              "r9\tg5\t+\t1\t9\t1\t9\t0\t.\t.\t.\t.\tpassed\tunknown_record\n"
              "r1\tg6\t+\t5\t19\t5\t19\t0\tATG\t.\t.\t.\tpassed\tunscorable\n"
              "r3\tg7\t+\t1\t186\t1\t186\t0\tATG\t0.5\t0.125\t0.375\tkept\t.\n");
}

// The unscored g6 and the scored g7, which was given no candidates, add no rows.
TEST(CorrectionTables, EveryCandidateOfEveryScoredGene) {
    Fixture f;
    EXPECT_EQ(formatCandidateTable(f.cds, f.outcomes, f.result, f.genome),
              "seqid\tid\tstrand\tstart\tend\tstart_codon\ttrue_posterior\tupstream_posterior\tdownstream_posterior\t"
              "chosen\n"
              "r1\tg1\t+\t2\t19\tGTG\t0.9\t0.025\t0.075\t1\n"
              "r1\tg1\t+\t5\t19\tATG\t0.09\t0.5\t0.41\t0\n"
              "r2\tg2\t-\t3\t14\tATG\t0.8\t0.05\t0.15\t1\n");
}

// Staged in pieces of genes formatted side by side, each file is the formatted
// text for every thread count: the fixture's genes a thousand times over
// span pieces and chunks.
TEST(CorrectionTables, TheStagedCandidateTableIsTheFormattedOne) {
    Fixture f;
    std::vector<AnnotatedCds> cds;
    std::vector<CdsOutcome> outcomes;
    // The copied outcomes keep their gene numbers, so 7000 CDS share the four genes of f.result
    // and no larger result has to be built.
    for (int copy = 0; copy < 1000; ++copy) {
        cds.insert(cds.end(), f.cds.begin(), f.cds.end());
        outcomes.insert(outcomes.end(), f.outcomes.begin(), f.outcomes.end());
    }
    const GeneticCode code = *geneticCodeOf(11);
    const std::string table = formatCandidateTable(cds, outcomes, f.result, f.genome);
    const std::string proteins = formatProteinFasta(cds, outcomes, f.genome, code);
    const std::string nucleotides = formatCdsFasta(cds, outcomes, f.genome);
    for (const std::int32_t threads : {1, 3, 0}) {
        SCOPED_TRACE(threads);
        // A fresh folder for each thread count keeps a file from an earlier round from satisfying
        // the comparison.
        testing::ScratchDir dir;
        OutputSet set;
        ASSERT_FALSE(stageCandidateTable(set, dir.file("c.tsv"), cds, outcomes, f.result, f.genome, threads));
        ASSERT_FALSE(stageProteinFasta(set, dir.file("c.faa"), cds, outcomes, f.genome, code, threads));
        ASSERT_FALSE(stageCdsFasta(set, dir.file("c.ffn"), cds, outcomes, f.genome, threads));
        ASSERT_FALSE(commitOutputs(set));
        EXPECT_EQ(testing::readFile(dir.file("c.tsv")), table);
        EXPECT_EQ(testing::readFile(dir.file("c.faa")), proteins);
        EXPECT_EQ(testing::readFile(dir.file("c.ffn")), nucleotides);
    }
}

// A final stop codon is dropped while an inner one stays as *: g1 reads GTG ATG AAA TGA CCC TAA as
// MMK*P, its GTG start becoming M. g3 ends in GGT, so nothing is dropped.
TEST(CdsFasta, ProteinsAndNucleotidesOfKeptMovedAndWholePassedGenes) {
    Fixture f;
    const std::string longProtein = "M" + std::string(60, 'A');
    // g4 is pseudo and g5 on no record: no entry. g3, partial, may lack its
    // start codon: its first codon is read as it stands.
    EXPECT_EQ(formatProteinFasta(f.cds, f.outcomes, f.genome, *geneticCodeOf(11)),
              ">g1 r1:2..19 +\nMMK*P\n"
              ">g2 r2:3..14 -\nMKP\n"
              ">g3 r2:1..9 +\nG*G\n"
              ">g6 r1:5..19 +\nMK*P\n"
              ">g7 r3:1..186 +\n" + longProtein.substr(0, 60) + "\nA\n");
    // Table 4 reads TGA as tryptophan, so the inner stop of g1 becomes W; the TAG inside g3 is a
    // stop in both tables.
    const std::string table4 = formatProteinFasta(f.cds, f.outcomes, f.genome, *geneticCodeOf(4));
    EXPECT_NE(table4.find(">g1 r1:2..19 +\nMMKWP\n"), std::string::npos);
    EXPECT_NE(table4.find(">g3 r2:1..9 +\nG*G\n"), std::string::npos);
    const std::string ffn = formatCdsFasta(f.cds, f.outcomes, f.genome);
    const std::string firstEntries =
        ">g1 r1:2..19 +\nGTGATGAAATGACCCTAA\n"
        ">g2 r2:3..14 -\nATGAAACCCTAA\n"
        ">g3 r2:1..9 +\nGGTTAGGGT\n"
        ">g6 r1:5..19 +\nATGAAATGACCCTAA\n";
    EXPECT_EQ(ffn.substr(0, firstEntries.size()), firstEntries);
    // g7 comes last, so the rest of the text is its entry alone: three full lines and one of 6
    // letters give the 4 line ends added below.
    const std::string lastEntry = ffn.substr(ffn.find(">g7"));
    EXPECT_EQ(lastEntry.substr(0, lastEntry.find('\n')), ">g7 r3:1..186 +");
    // 186 letters in lines of 60.
    EXPECT_EQ(lastEntry.size(), std::string(">g7 r3:1..186 +\n").size() + 186 + 4);
}

TEST(CdsFasta, NonBaseSymbolsAndPassedReasons) {
    const BaseComposition genome = genomeOf({{"r", "ATGAAU-AATAA"}});
    const struct {
        std::string reason;
        std::int32_t right;
        bool entry;
    } cases[] = {
        {"", 12, true},          {"unscorable", 12, true},         {"partial", 12, true},
        {"pseudo", 12, false},   {"split", 12, false},           {"not_whole_codons", 11, false},
        {"beyond_record", 15, false}, {"bad_strand", 12, false}, {"bad_coordinates", 12, false},
    };
    // A reason alone need not bar an entry: unscorable and partial genes still get one. A right
    // end of 11 leaves two bases over after three codons, and 15 runs past the 12-base record.
    for (const auto& c : cases) {
        const AnnotatedCds cds = cdsAt("r", 0, 1, c.right, true, "x", c.reason);
        CdsOutcome outcome;
        outcome.status = c.reason.empty() ? CdsStatus::kept : CdsStatus::passed;
        outcome.reason = c.reason;
        outcome.left = 1;
        outcome.right = c.right;
        EXPECT_EQ(hasSequenceEntry(cds, outcome, genome), c.entry) << c.reason;
    }
    const AnnotatedCds cds = cdsAt("r", 0, 1, 12, true, "x");
    CdsOutcome outcome;
    outcome.status = CdsStatus::kept;
    outcome.left = 1;
    outcome.right = 12;
    // The U at 6 and the dash at 7 each become N in the nucleotides, while the protein gives X for
    // the two codons holding them.
    EXPECT_EQ(formatCdsFasta({cds}, {outcome}, genome), ">x r:1..12 +\nATGAANNAATAA\n");
    EXPECT_EQ(formatProteinFasta({cds}, {outcome}, genome, *geneticCodeOf(11)), ">x r:1..12 +\nMXX\n");
}

TEST(CdsOutcomes, JoinRefusesAResultOfOtherGenes) {
    Fixture f;
    std::vector<CdsOutcome> outcomes;
    CorrectionResult shorter = f.result;
    shorter.genes.pop_back();
    StageResult failure = joinOutcomes(f.cds, shorter, outcomes);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "The correction result holds 3 genes for 4 CDS handed to it");
    CorrectionResult other = f.result;
    // g6 is annotated at 5, so an initial left end of 8 no longer matches it. Index 2 appears as
    // gene 3 because the message counts from one.
    other.genes[2].initial.left += 3;
    failure = joinOutcomes(f.cds, other, outcomes);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "The correction result's gene 3 is not the CDS g6 handed to it");
    CorrectionResult beyond = f.result;
    // This gene's candidates begin at index 2, after the two of g1, so five of them would reach
    // index 6 in a list of three.
    beyond.genes[1].candidateCount = 5;
    failure = joinOutcomes(f.cds, beyond, outcomes);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "The correction result names candidates beyond its list for gene 2");
}

TEST(CdsOutcomes, StatusShiftAndOrder) {
    Fixture f;
    ASSERT_EQ(f.outcomes.size(), 7u);
    EXPECT_EQ(f.outcomes[0].status, CdsStatus::moved);
    EXPECT_EQ(f.outcomes[0].shiftCodons, 1);
    EXPECT_EQ(f.outcomes[0].gene, 0);
    EXPECT_EQ(f.outcomes[1].status, CdsStatus::kept);
    // g3 was not handed to the engine and has no gene number; g6 below was, and keeps its number
    // though it went unscored.
    EXPECT_EQ(f.outcomes[2].gene, -1);
    EXPECT_EQ(f.outcomes[5].status, CdsStatus::passed);
    EXPECT_EQ(f.outcomes[5].reason, "unscorable");
    EXPECT_EQ(f.outcomes[5].gene, 2);
    EXPECT_EQ(statusName(CdsStatus::moved), "moved");
    // Genes of other formats are ordered by record, then final ends.
    for (AnnotatedCds& cds : f.cds) cds.feature = -1;
    // Record -1 puts g5 first. In r1 the final left ends 2 and 5 put g1 before g6; in r2, g3 and
    // g4 both begin at 1, so their right ends 9 and 12 decide, then g2 follows at 3.
    EXPECT_EQ(outputOrder(f.cds, f.outcomes), (std::vector<std::size_t>{4, 0, 5, 2, 3, 1, 6}));
}

TEST(OutcomeCounts, ByStatusReasonAndStartCodon) {
    Fixture f;
    const OutcomeCounts counts = countOutcomes(f.outcomes);
    EXPECT_EQ(counts.genes, 7);
    EXPECT_EQ(counts.scored, 3);
    EXPECT_EQ(counts.passed, 4);
    EXPECT_EQ(counts.kept, 2);
    EXPECT_EQ(counts.movedUpstream, 1);
    EXPECT_EQ(counts.movedDownstream, 0);
    // The mean is taken over the three scored genes, 2.2 / 3; passed genes do not pull it down.
    EXPECT_DOUBLE_EQ(counts.meanTruePosterior, (0.9 + 0.8 + 0.5) / 3);
    EXPECT_EQ(counts.passedByReason, (std::map<std::string, std::int64_t>{
                                         {"partial", 1}, {"pseudo", 1}, {"unknown_record", 1}, {"unscorable", 1}}));
    // g5 lies on no record; g1 moved from ATG to GTG.
    EXPECT_EQ(startCodonUsage(f.cds, f.outcomes, f.genome, true),
              (std::map<std::string, std::int64_t>{{"ATG", 4}, {"GGT", 2}}));
    // True counts the annotated starts and false the final ones; both maps sum to six, passed
    // genes g3, g4 and g6 included.
    EXPECT_EQ(startCodonUsage(f.cds, f.outcomes, f.genome, false),
              (std::map<std::string, std::int64_t>{{"ATG", 3}, {"GGT", 2}, {"GTG", 1}}));
}

}  // namespace
}  // namespace velmora
