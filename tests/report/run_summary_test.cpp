#include "report/run_summary.h"

#include <gtest/gtest.h>

#include "input/nucleotide_coding.h"

namespace velmora {
namespace {

// Record "r1": forward genes at 4..12 (ATG ... TAA) with a GTG at 1 in frame
// upstream, and a reverse gene 16..24 whose start (right) reads ATG on the
// reverse strand, with a TTG three bases further upstream, at 25..27.
BaseComposition tinyGenome() {
    //                      1  4  7  10 13 16 19 22 25
    const std::string r1 = "GTGATGAAATAACCCTTATTTCATCAA";
    const std::string r2 = "ATGCCCTAA";
    std::vector<FastaRecord> records{{"r1", 0, r1.size()}, {"r2", r1.size(), r2.size()}};
    return buildBaseComposition(buildEncodedGenome(encodeSequence(r1 + r2)), records);
}

GeneRecord gene(std::int32_t left, std::int32_t right, bool forward, double posterior, std::int32_t record = 0) {
    GeneRecord g;
    g.left = left;
    g.right = right;
    g.forward = forward;
    g.truePosterior = posterior;
    g.record = record;
    return g;
}

GeneResult scoredGene(GeneRecord initial, GeneRecord corrected) {
    GeneResult result;
    result.initial = initial;
    result.corrected = corrected;
    result.scored = true;
    return result;
}

TEST(RunSummary, ShiftIsPositiveUpstreamOnBothStrands) {
    const struct {
        GeneRecord initial, corrected;
        std::int32_t codons;
    } cases[] = {
        {gene(4, 12, true, 0), gene(1, 12, true, 0), 1},     // forward, left moved down the coordinates: upstream
        {gene(4, 12, true, 0), gene(10, 12, true, 0), -2},   // forward, downstream
        {gene(16, 24, false, 0), gene(16, 27, false, 0), 1}, // reverse, right moved up: upstream
        {gene(16, 30, false, 0), gene(16, 24, false, 0), -2},
        {gene(4, 12, true, 0), gene(4, 12, true, 0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftCodons(c.initial, c.corrected), c.codons) << c.initial.left << ".." << c.initial.right;
        EXPECT_EQ(shiftBases(c.initial, c.corrected), 3 * c.codons);
    }
}

TEST(RunSummary, StartCodonsAlongTheGenesStrand) {
    const BaseComposition genome = tinyGenome();
    EXPECT_EQ(startCodonCode(genome, gene(4, 12, true, 0)), 14);     // ATG
    EXPECT_EQ(startCodonCode(genome, gene(1, 12, true, 0)), 46);     // GTG
    EXPECT_EQ(startCodonCode(genome, gene(16, 24, false, 0)), 14);   // CAT read backwards
    EXPECT_EQ(startCodonCode(genome, gene(16, 27, false, 0)), 62);   // CAA read backwards: TTG
    EXPECT_EQ(startCodonCode(genome, gene(1, 9, true, 0, 1)), 14);   // second record
    // Outside the record or the genome: no codon, no read beyond the text.
    EXPECT_EQ(startCodonCode(genome, gene(20, 30, true, 0)), -1);
    EXPECT_EQ(startCodonCode(genome, gene(0, 9, true, 0)), -1);
    EXPECT_EQ(startCodonCode(genome, gene(1, 9, true, 0, 2)), -1);
    EXPECT_EQ(startCodonCode(genome, gene(5, 6, true, 0)), -1);
    EXPECT_EQ(codonText(14), "ATG");
    EXPECT_EQ(codonText(62), "TTG");
    EXPECT_EQ(codonText(-1), "other");
}

TEST(RunSummary, CountsMovesCodonsAndReasons) {
    const BaseComposition genome = tinyGenome();
    CorrectionResult result;
    result.genes = {
        scoredGene(gene(4, 12, true, 0.9), gene(4, 12, true, 0.9)),        // kept, ATG
        scoredGene(gene(4, 12, true, 0.6), gene(1, 12, true, 0.6)),        // upstream, ATG -> GTG
        scoredGene(gene(16, 24, false, 0.3), gene(16, 27, false, 0.3)),    // upstream, ATG -> TTG
        scoredGene(gene(16, 27, false, 0.2), gene(16, 24, false, 0.2)),    // downstream, TTG -> ATG
        scoredGene(gene(1, 12, true, 0.5), gene(4, 12, true, 0.5)),        // downstream, GTG -> ATG
    };
    GeneResult unscored;
    unscored.initial = unscored.corrected = gene(2, 10, true, 0);          // TGA: not a start codon
    result.genes.push_back(unscored);
    result.stages = {{0, {0.5, 1}}, {1, {1}}};

    RunContext context;
    context.name = "tiny";
    context.passedBeforeEngine = {{"partial", 2}, {unscorableReason, 1}, {"pseudo", 0}};
    context.settings.startCodons = {14, 46, 62};
    const RunSummary summary = summarizeRun(result, genome, context);

    EXPECT_EQ(summary.genes, 6 + 3);
    EXPECT_EQ(summary.scored, 5);
    EXPECT_EQ(summary.passed, 4);
    EXPECT_EQ(summary.kept, 1);
    EXPECT_EQ(summary.movedUpstream, 2);
    EXPECT_EQ(summary.movedDownstream, 2);
    EXPECT_DOUBLE_EQ(summary.meanTruePosterior, (0.9 + 0.6 + 0.3 + 0.2 + 0.5) / 5);
    EXPECT_EQ(summary.passedByReason, (std::map<std::string, std::int64_t>{{"partial", 2}, {"unscorable", 2}}));
    const auto usage = [](const std::vector<CodonCount>& counts) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const CodonCount& c : counts) out.emplace_back(codonText(c.code), c.genes);
        return out;
    };
    using Usage = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(usage(summary.startCodonsBefore), (Usage{{"ATG", 3}, {"GTG", 1}, {"TTG", 1}, {"other", 1}}));
    EXPECT_EQ(usage(summary.startCodonsAfter), (Usage{{"ATG", 3}, {"GTG", 1}, {"TTG", 1}, {"other", 1}}));
    ASSERT_EQ(summary.stages.size(), 2u);
    EXPECT_EQ(summary.stages[0].unchangedFractions, (std::vector<double>{0.5, 1}));
}

TEST(RunSummary, NoGenesScored) {
    CorrectionResult result;
    RunContext context;
    context.settings.startCodons = {14};
    const RunSummary summary = summarizeRun(result, tinyGenome(), context);
    EXPECT_EQ(summary.genes, 0);
    EXPECT_EQ(summary.meanTruePosterior, 0);
    ASSERT_EQ(summary.startCodonsBefore.size(), 2u);  // ATG and other, both 0
    EXPECT_EQ(summary.startCodonsBefore[0].genes, 0);
}

}  // namespace
}  // namespace velmora
