#include "report/candidate_table.h"

#include <random>

#include <gtest/gtest.h>

#include "report/output_set.h"
#include "report/tis_table.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// Adds a scored gene ending at stop (file frame: right end forward, left end
// reverse) with a candidate at every start, posteriors told apart by index.
void addGene(CorrectionResult& result, std::int32_t record, bool forward, std::int32_t stop,
             const std::vector<std::int32_t>& starts) {
    GeneResult gene;
    gene.scored = true;
    gene.corrected.record = record;
    gene.corrected.forward = forward;
    (forward ? gene.corrected.right : gene.corrected.left) = stop;
    (forward ? gene.corrected.left : gene.corrected.right) = starts.empty() ? stop : starts.front();
    gene.firstCandidate = result.candidates.size();
    gene.candidateCount = starts.size();
    for (std::int32_t start : starts) {
        const double k = static_cast<double>(result.candidates.size() + 1);
        result.candidates.push_back({start, static_cast<std::int32_t>(result.genes.size()), 1 / k, 0.5 / k, 0.25});
    }
    result.genes.push_back(gene);
}

std::vector<FastaRecord> recordsNamed(std::size_t count) {
    std::vector<FastaRecord> records;
    for (std::size_t r = 0; r < count; ++r) records.push_back({"rec" + std::to_string(r), 0, 1'000'000});
    return records;
}

// The table as it was made from a gene record per candidate.
std::string tableOfSites(const CorrectionResult& result, const std::vector<FastaRecord>& records) {
    std::vector<GeneRecord> sites;
    for (const CandidateResult& candidate : result.candidates)
        sites.push_back(candidateSite(result.genes[static_cast<std::size_t>(candidate.gene)], candidate));
    std::vector<const GeneRecord*> pointers;
    for (const GeneRecord& site : sites) pointers.push_back(&site);
    return formatTisTable(pointers, records);
}

// Many genes at random on a few records, overlapping on both strands, some
// sharing a stop, some candidate lists out of table order, past one piece.
CorrectionResult randomResult(std::size_t genes, std::size_t records) {
    std::mt19937 random(7);
    CorrectionResult result;
    for (std::size_t g = 0; g < genes; ++g) {
        const std::int32_t record = static_cast<std::int32_t>(random() % records);
        const bool forward = random() % 2 == 0;
        const std::int32_t stop = 1000 + static_cast<std::int32_t>(random() % 200'000);
        std::vector<std::int32_t> starts;
        const std::size_t count = random() % 40;
        std::int32_t start = forward ? stop - 900 : stop + 900;
        for (std::size_t c = 0; c < count; ++c) {
            start += (forward ? 1 : -1) * static_cast<std::int32_t>(3 * (random() % 8));
            starts.push_back(start);
        }
        if (random() % 50 == 0) std::reverse(starts.begin(), starts.end());
        addGene(result, record, forward, stop, starts);
    }
    return result;
}

// Genes one after another on records 0, 2 and 3 of five, now and then two
// overlapping, past two pieces: the table falls into many stretches apart.
CorrectionResult separateGenes(std::size_t genes) {
    std::mt19937 random(11);
    CorrectionResult result;
    for (std::size_t g = 0; g < genes; ++g) {
        const std::int32_t record = g < genes / 3 ? 0 : g < 2 * genes / 3 ? 2 : 3;
        const bool forward = random() % 2 == 0;
        const std::int32_t stop = 2000 + 1000 * static_cast<std::int32_t>(g % (genes / 3)) +
                                  (random() % 20 == 0 ? 700 : 0);
        std::vector<std::int32_t> starts;
        const std::size_t count = 1 + random() % 60;
        for (std::size_t c = 0; c < count; ++c) {
            const std::int32_t offset = 90 + 12 * static_cast<std::int32_t>(c);
            starts.push_back(forward ? stop - offset : stop + offset);
        }
        addGene(result, record, forward, stop, starts);
    }
    return result;
}

struct TableCase {
    std::string name;
    CorrectionResult result;
    std::size_t records;
};

std::vector<TableCase> tableCases() {
    std::vector<TableCase> cases;
    {
        // A reverse gene whose candidates reach around a forward gene's end,
        // two genes with one stop, and the records named out of order.
        CorrectionResult result;
        addGene(result, 1, true, 500, {101, 110, 200});
        addGene(result, 0, false, 400, {900, 620, 480});
        addGene(result, 0, true, 700, {301, 340});
        addGene(result, 0, true, 700, {340, 301});
        addGene(result, 0, false, 400, {610});
        cases.push_back({"overlapping genes, one record", result, 1});
        cases.push_back({"overlapping genes, grouped", result, 3});
        // A record the genome lacks has no group.
        addGene(result, 5, true, 900, {601});
        cases.push_back({"a gene on a record past the genome's", result, 3});
    }
    cases.push_back({"no candidate, grouped", CorrectionResult{}, 2});
    cases.push_back({"no candidate, one record", CorrectionResult{}, 1});
    cases.push_back({"many genes, one record", randomResult(4000, 1), 1});
    cases.push_back({"many genes, grouped", randomResult(4000, 5), 5});
    cases.push_back({"genes apart, grouped", separateGenes(6000), 5});
    cases.push_back({"genes apart, one record", separateGenes(6000), 1});
    return cases;
}

TEST(CandidateTable, GivesTheTableOfEveryCandidatesSiteForEveryThreadCount) {
    for (const TableCase& c : tableCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<FastaRecord> records = recordsNamed(c.records);
        const std::string expected = tableOfSites(c.result, records);
        for (const std::int32_t threads : {1, 3, 7}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            // Compared whole: a line diff of tables this long would not finish.
            EXPECT_TRUE(formatCandidateTisTable(c.result, records, threads) == expected);
        }
        testing::ScratchDir dir;
        {
            OutputSet set;
            ASSERT_FALSE(stageCandidateTisTable(set, dir.file("table.txt"), c.result, records, 2));
            ASSERT_FALSE(commitOutputs(set));
        }
        EXPECT_TRUE(testing::readFile(dir.file("table.txt")) == expected);
    }
}

TEST(CandidateTable, ACandidateNamingNoGeneHasNoRow) {
    CorrectionResult result;
    addGene(result, 0, true, 500, {101, 110});
    addGene(result, 0, false, 300, {460, 400});
    const std::string expected = formatCandidateTisTable(result, recordsNamed(1));
    for (const std::int32_t gene : {-1, 2, 1000}) {
        CorrectionResult spoiled = result;
        spoiled.candidates.insert(spoiled.candidates.begin() + 1, CandidateResult{200, gene, 0.5, 0.25, 0.25});
        EXPECT_EQ(formatCandidateTisTable(spoiled, recordsNamed(1)), expected) << "gene " << gene;
    }
    // Many of them among many genes, some where the workers' blocks of
    // candidates meet, inside a gene's candidates and between genes.
    const CorrectionResult many = randomResult(4000, 5);
    const std::string manyExpected = formatCandidateTisTable(many, recordsNamed(5));
    CorrectionResult spoiled;
    spoiled.genes = many.genes;
    for (std::size_t k = 0; k < many.candidates.size(); ++k) {
        if (k % 997 == 0 || spoiled.candidates.size() % 16384 == 16383)
            spoiled.candidates.push_back(CandidateResult{200, -1, 0.5, 0.25, 0.25});
        spoiled.candidates.push_back(many.candidates[k]);
    }
    for (const std::int32_t threads : {1, 3, 7})
        EXPECT_TRUE(formatCandidateTisTable(spoiled, recordsNamed(5), threads) == manyExpected) << threads;
}

}  // namespace
}  // namespace velmora
