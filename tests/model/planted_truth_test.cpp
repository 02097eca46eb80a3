// The whole tool on a synthetic genome whose true starts are known: it must
// move the wrongly annotated starts back and keep the right ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "support/planted_genome.h"
#include "support/test_support.h"

namespace velmora::testing {
namespace {

// The START and STOP lines name the same codons that isStartCodon and isStopCodon accept, so the
// check of the generator and the run of the program judge the genome by one codon set. Change them
// together.
constexpr const char* plantedSettings =
    "INPUT=MED\n"
    "START=ATG\nSTART=GTG\nSTART=TTG\n"
    "STOP=TAA\nSTOP=TAG\nSTOP=TGA\n"
    "UPSTREAM=30\nDOWNSTREAM=20\nMAXORDER=2\n";

// The codon at p of the gene's strand text (0-based, strand frame).
std::string strandCodon(const std::string& bases, const std::string& reverse, bool forward, std::int32_t p) {
    // For a reverse gene p counts along the reverse complement, so genes of both strands read left
    // to right here, start before stop.
    return (forward ? bases : reverse).substr(static_cast<std::size_t>(p), 3);
}

bool isStopCodon(const std::string& c) { return c == "TAA" || c == "TAG" || c == "TGA"; }
bool isStartCodon(const std::string& c) { return c == "ATG" || c == "GTG" || c == "TTG"; }

// The generator must plant what it promises, or the recovery figure means nothing.
TEST(PlantedGenome, PlantsOpenFramesWithKnownStartsAndDecoys) {
    const PlantedGenome genome = buildPlantedGenome();
    // A second build must give the same bases, as the exact counts checked below hold only for a
    // generator that repeats itself.
    EXPECT_EQ(genome.bases, buildPlantedGenome().bases);
    ASSERT_EQ(genome.genes.size(), 440u);
    EXPECT_GT(genome.bases.size(), 400000u);
    const std::string reverse = reverseComplement(genome.bases);
    const std::int32_t size = static_cast<std::int32_t>(genome.bases.size());

    std::size_t wrong = 0, reverseGenes = 0, withUpstreamDecoys = 0;
    std::int32_t previousRight = 0;
    for (const PlantedGene& gene : genome.genes) {
        // Genes come in ascending order and do not overlap, so no gene's codons can be spoilt by
        // its neighbour's.
        ASSERT_GT(gene.left, previousRight);
        ASSERT_LT(gene.right, size);
        ASSERT_EQ((gene.right - gene.left + 1) % 3, 0);
        previousRight = gene.right;
        // Strand frame: 0-based first base of the start and of the stop codon.
        const std::int32_t start = gene.forward ? gene.left - 1 : size - gene.right;
        // Base x, counted from 1, sits at size - x on the reverse strand. With size 100 and a
        // reverse gene 11..40, the start codon begins at 60 and the stop codon at 87, its last
        // base being 89 = 100 - 11. A forward gene 11..40 starts at 10 and has its stop at 37.
        const std::int32_t stop = gene.forward ? gene.right - 3 : size - gene.left - 2;
        ASSERT_EQ(gene.trueStart, gene.forward ? gene.left : gene.right);
        ASSERT_TRUE(isStartCodon(strandCodon(genome.bases, reverse, gene.forward, start)));
        ASSERT_TRUE(isStopCodon(strandCodon(genome.bases, reverse, gene.forward, stop)));
        std::int32_t upstreamStarts = 0;
        // Walks back codon by codon from the one before the stop, past the true start, to the
        // nearest in-frame stop or the strand's edge, where p goes negative. Start codons count as
        // decoys only upstream of the true start.
        std::int32_t p = stop - 3;
        for (; p >= 0 && !isStopCodon(strandCodon(genome.bases, reverse, gene.forward, p)); p -= 3)
            if (p < start && isStartCodon(strandCodon(genome.bases, reverse, gene.forward, p))) ++upstreamStarts;
        ASSERT_LT(p, start) << "in-frame stop inside the gene at " << gene.left;
        EXPECT_EQ(upstreamStarts, gene.upstreamDecoys) << "gene at " << gene.left;
        const std::int32_t annotated = gene.forward ? gene.annotatedStart - 1 : size - gene.annotatedStart;
        EXPECT_TRUE(annotated > p && annotated < stop &&
                    isStartCodon(strandCodon(genome.bases, reverse, gene.forward, annotated)))
            << "annotated start of the gene at " << gene.left << " is not a start of its frame";
        wrong += gene.annotatedStart != gene.trueStart;
        reverseGenes += !gene.forward;
        withUpstreamDecoys += gene.upstreamDecoys > 0;
    }
    // 176 of 440 genes are annotated wrongly, so 264, or 60%, are right before the program runs.
    EXPECT_EQ(wrong, 176u);
    EXPECT_GT(reverseGenes, 150u);
    EXPECT_LT(reverseGenes, 290u);
    EXPECT_GT(withUpstreamDecoys, 200u);
}

TEST(PlantedTruth, RecoversPlantedStartsFromAWrongAnnotation) {
    const PlantedGenome genome = buildPlantedGenome();
    ScratchDir dir;
    const std::string genomeName = "planted_genome.fna";
    writeFile(dir.file(genomeName), plantedFasta(genome, "planted"));
    writeFile(dir.file("planted.med"), plantedAnnotation(genome));
    writeFile(dir.file("settings"), plantedSettings);

    const CommandResult run = runProgram(velmoraExecutable(), {genomeName, "planted.med"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output << run.errorOutput;

    // Keyed by strand and the stop codon's outer base; the value is the start's outer base.
    std::map<std::pair<char, std::int32_t>, std::int32_t> predicted;
    // The output name begins with the first nine characters of the genome's file name:
    // "planted_genome.fna" gives "planted_gtis_predictions.txt".
    std::istringstream table(readFile(dir.file(genomeName.substr(0, 9) + "tis_predictions.txt")));
    std::string line;
    std::size_t lines = 0;
    while (std::getline(table, line)) {
        ++lines;
        int left = 0, right = 0, length = 0;
        char strand = 0;
        double u = 0, t = 0, d = 0;
        // The space before %c matters: %c does not skip blanks by itself and would read the
        // separator as the strand.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d%d %c%d%lg%lg%lg", &left, &right, &strand, &length, &u, &t, &d), 7)
            << line;
        ASSERT_TRUE(strand == '+' || strand == '-') << line;
        // Moving a start leaves the stop in place, so the stop's outer base identifies a gene
        // whichever start was chosen.
        predicted[{strand, strand == '+' ? right : left}] = strand == '+' ? left : right;
    }
    EXPECT_EQ(lines, genome.genes.size());

    std::size_t recovered = 0, initiallyRight = 0, fixed = 0, broken = 0;
    for (const PlantedGene& gene : genome.genes) {
        const char strand = gene.forward ? '+' : '-';
        const auto found = predicted.find({strand, gene.forward ? gene.right : gene.left});
        // A gene with no prediction under its key counts as not recovered.
        const bool right = found != predicted.end() && found->second == gene.trueStart;
        const bool wasRight = gene.annotatedStart == gene.trueStart;
        recovered += right;
        initiallyRight += wasRight;
        // Fixed minus broken equals recovered minus initially right, so the later comparison of
        // those two totals asks for more repairs than losses.
        fixed += right && !wasRight;
        broken += !right && wasRight;
    }
    const double n = static_cast<double>(genome.genes.size());
    const double recovery = static_cast<double>(recovered) / n;
    const double initial = static_cast<double>(initiallyRight) / n;
    std::ostringstream summary;
    summary << "planted true starts recovered: " << recovered << " of " << genome.genes.size() << " (" << 100 * recovery
            << "%); initial annotation " << initiallyRight << " (" << 100 * initial << "%); wrong starts fixed "
            << fixed << ", right starts lost " << broken;
    std::cout << summary.str() << std::endl;
    RecordProperty("recovery", std::to_string(recovery));
    RecordProperty("initial", std::to_string(initial));

    EXPECT_GT(recovered, initiallyRight) << summary.str();
    // At 440 genes a share of 0.95 means at least 418 true starts.
    EXPECT_GE(recovery, 0.95) << summary.str();
}

}  // namespace
}  // namespace velmora::testing
