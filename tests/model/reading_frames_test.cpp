/*
 * Checks two ways of finding the first start codon of a gene's frame against each other, and the
 * bound on how many codons those frames may hold. One call handles a whole list of genes and
 * returns their starts; the other takes a single gene and overwrites its left end. Both read the
 * same encoded records, and their results must agree gene by gene for several codon sets and
 * instruction sets. The starts found this way are the kind of input the codon bound is then tested
 * on, where a negative value stands for no start.
 */
#include "model/reading_frames.h"

#include <gtest/gtest.h>

#include <random>

#include "input/nucleotide_coding.h"
#include "support/test_support.h"

#include "support/model_fixtures.h"

namespace velmora {
namespace {

CodonTable standardCodons() { return testing::standardCodonTable(); }

TEST(ReadingFrames, TheSweepFindsWhatTheScanBackFinds) {
    // Two records, both strands, every frame, genes sharing stops and frames.
    const std::string a = testing::randomBases(20000, 4), b = testing::randomBases(7000, 5);
    std::string letters = a + b;
    letters[1234] = 'N';
    letters[5000] = '*';
    const BaseComposition composition = buildBaseComposition(
        buildEncodedGenome(encodeSequence(letters)), {{"a", 0, a.size()}, {"b", a.size(), b.size()}});
    std::mt19937 random(7);
    std::vector<GeneRecord> genes;
    for (int i = 0; i < 3000; ++i) {
        GeneRecord gene;
        gene.record = static_cast<std::int32_t>(random() % 2);
        gene.forward = random() % 2 == 0;
        const std::int32_t size = static_cast<std::int32_t>(gene.record == 0 ? a.size() : b.size());
        // The largest right end is size - 4, which leaves room for a whole codon there. The left
        // end is 0 to 49 codons before it and may fall below zero near the record's start.
        gene.right = static_cast<std::int32_t>(random() % static_cast<unsigned>(size - 3));
        gene.left = gene.right - 3 * static_cast<std::int32_t>(random() % 50);
        genes.push_back(gene);
    }
    genes.push_back(genes.front());  // the same gene twice
    // The standard codons, and sets whose frames run long: one stop codon and
    // many starts, or stops that are starts too.
    CodonTable fewStops = standardCodons();
    fewStops.isStop = {};
    // A codon's index is 16, 4 and 1 times its digits, with A as 0 and T as 3, so TAA is 3 * 16 =
    // 48.
    fewStops.isStop[48] = true;  // TAA
    for (int code = 0; code < 64; code += 5) fewStops.isStart[static_cast<std::size_t>(code)] = true;
    CodonTable overlapping = standardCodons();
    overlapping.isStart[48] = true;
    for (const CodonTable& codons : {standardCodons(), fewStops, overlapping})
        for (const InstructionSet set : {InstructionSet::Portable, widestInstructionSet()}) {
            const std::vector<std::int32_t> swept = findFirstStarts(composition, genes, codons, 1, set);
            ASSERT_EQ(swept.size(), genes.size());
            int withStart = 0;
            for (std::size_t g = 0; g < genes.size(); ++g) {
                // Works on a copy, since the call replaces left and the next codon set needs the
                // gene unchanged.
                GeneRecord scanned = genes[g];
                findFirstStart(recordStrand(composition, static_cast<std::size_t>(scanned.record), scanned.forward),
                               scanned, codons);
                ASSERT_EQ(swept[g], scanned.left) << "gene " << g;
                withStart += scanned.left >= 0;
            }
            // Without this, the two methods could agree merely by finding no start in nearly every
            // gene.
            EXPECT_GT(withStart, 1000);
        }
}

TEST(ReadingFrames, FramesTooLongToWalkAreRefused) {
    std::vector<GeneRecord> genes(1000);
    std::vector<std::int32_t> firstStarts(1000, 0);
    for (GeneRecord& gene : genes) {
        gene.left = 999000;
        gene.right = 1000002;  // 1000 codons from the annotated start, a third of a million from the frame's start
    }
    // From a first start at 0 each frame holds 1000002 / 3 = 333334 codons, and a thousand genes
    // hold 333334000. From 999000 it is only 334 codons each, 334000 in all, which passes, as do
    // genes without a start.
    const StageResult refused = checkFrameCodons(genes, firstStarts);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->message.find("hold 333334000 codons in all, above the bound of 268435456"), std::string::npos)
        << refused->message;
    firstStarts.assign(1000, 999000);
    EXPECT_FALSE(checkFrameCodons(genes, firstStarts));
    firstStarts.assign(1000, -1);
    EXPECT_FALSE(checkFrameCodons(genes, firstStarts));
}

}  // namespace
}  // namespace velmora
