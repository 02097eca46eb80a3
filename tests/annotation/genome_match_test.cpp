#include "annotation/genome_match.h"

#include <gtest/gtest.h>

#include "input/nucleotide_coding.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// TAA, TAG and TGA by codon code.
std::array<bool, 64> standardStops() {
    std::array<bool, 64> stops{};
    stops[48] = stops[50] = stops[56] = true;
    return stops;
}

BaseComposition genomeOf(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string letters;
    std::vector<FastaRecord> list;
    for (const auto& [id, bases] : records) {
        list.push_back(FastaRecord{id, letters.size(), bases.size()});
        letters += bases;
    }
    return buildBaseComposition(buildEncodedGenome(encodeSequence(letters)), list);
}

// A record of 600 bases with codon at 1-based positions first..first+2.
std::string withCodon(const std::string& codon, std::size_t first, unsigned seed = 3) {
    std::string bases = testing::randomBases(600, seed);
    bases.replace(first - 1, 3, codon);
    return bases;
}

GeneRecord gene(std::int32_t left, std::int32_t right, bool forward, std::int32_t record = 0) {
    GeneRecord g;
    g.left = left;
    g.right = right;
    g.forward = forward;
    g.record = record;
    return g;
}

TEST(GenomeMatch, TheStopCodonIsReadOnTheGenesOwnStrand) {
    const struct {
        const char* name;
        std::string codon;     // forward-strand letters at the codon's place
        bool forward;
        bool stop;
    } cases[] = {
        {"ForwardTAA", "TAA", true, true},
        {"ForwardTGA", "TGA", true, true},
        {"ForwardLeucine", "TTA", true, false},
        {"ReverseTTA is TAA", "TTA", false, true},
        {"ReverseCTA is TAG", "CTA", false, true},
        {"ReverseTAA is TTA", "TAA", false, false},
        {"ForwardTNA reads N as G", "TNA", true, true},
        {"ForwardNonBase", "T*A", true, false},
    };
    for (const auto& c : cases) {
        // Forward gene 101..400: stop at 398..400. Reverse gene 101..400: stop at 101..103.
        const BaseComposition genome = genomeOf({{"r", withCodon(c.codon, c.forward ? 398 : 101)}});
        const StopCodonCheck check = checkStopCodons(genome, {gene(101, 400, c.forward)}, standardStops());
        EXPECT_EQ(check.genes, 1) << c.name;
        EXPECT_EQ(check.withoutStop, c.stop ? 0 : 1) << c.name;
    }
}

TEST(GenomeMatch, EachGeneIsReadOnItsOwnRecord) {
    // The stop of a gene on the second record lies past the first record's text.
    const BaseComposition genome =
        genomeOf({{"a", withCodon("CCC", 398, 4)}, {"b", withCodon("TAG", 398, 5)}});
    const StopCodonCheck check =
        checkStopCodons(genome, {gene(101, 400, true, 1), gene(101, 400, true, 0)}, standardStops());
    EXPECT_EQ(check.withoutStop, 1);
    ASSERT_EQ(check.firstWithout.size(), 1u);
    EXPECT_EQ(check.firstWithout[0].record, 0);
    EXPECT_EQ(describeGene(check.firstWithout[0], genome.records), "a:101..400 +");
}

// Genes shared out to workers: the same count, and the first genes without a
// stop those of the input order, across the places where blocks of genes meet.
TEST(GenomeMatch, WorkersFindWhatOnePassFinds) {
    const BaseComposition genome = genomeOf({{"a", withCodon("TAA", 398, 6)}, {"b", withCodon("CCC", 398, 7)}});
    // Genes on record b have no stop: two right before the 4096th gene, two from it, one at the 8192nd and
    // some later; without the first two, the first three lie in two later blocks.
    auto genesWithout = [](bool firstTwo) {
        std::vector<GeneRecord> genes;
        for (std::size_t g = 0; g < 20000; ++g) {
            const bool without = ((g == 4094 || g == 4095) && firstTwo) || g == 4096 || g == 4097 || g == 8192 ||
                                 (g > 9000 && g % 997 == 0);
            // The left end tells the genes apart.
            genes.push_back(gene(101 + static_cast<std::int32_t>(g % 7), 400, true, without ? 1 : 0));
        }
        return genes;
    };
    for (const bool firstTwo : {true, false}) {
        SCOPED_TRACE(firstTwo);
        const std::vector<GeneRecord> genes = genesWithout(firstTwo);
        const StopCodonCheck one = checkStopCodons(genome, genes, standardStops(), 1);
        EXPECT_EQ(one.withoutStop, (firstTwo ? 2 : 0) + 3 + 11);
        ASSERT_EQ(one.firstWithout.size(), 3u);
        for (const std::int32_t threads : {3, 7, 0}) {
            const StopCodonCheck many = checkStopCodons(genome, genes, standardStops(), threads);
            EXPECT_EQ(many.genes, one.genes);
            EXPECT_EQ(many.withoutStop, one.withoutStop);
            ASSERT_EQ(many.firstWithout.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(many.firstWithout[k].left, one.firstWithout[k].left) << k;
        }
    }
}

TEST(GenomeMatch, AboveATenthOfTheGenesWithoutStopTheAnnotationIsRefused) {
    const BaseComposition genome = genomeOf({{"r", withCodon("CCC", 398, 6)}});
    const GeneRecord without = gene(101, 400, true);
    StopCodonCheck check;
    check.genes = 10;
    check.withoutStop = 1;
    check.firstWithout = {without};
    EXPECT_FALSE(refuseForeignAnnotation(check, "genes.gff", "g.fna", genome.records));  // 10 %: kept
    check.genes = 30;
    check.withoutStop = 4;
    check.firstWithout = {without, gene(5, 97, false), gene(7, 99, true)};
    const StageResult refused = refuseForeignAnnotation(check, "genes.gff", "g.fna", genome.records);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 1);
    EXPECT_EQ(refused->message,
              "Annotation file genes.gff does not fit genome file g.fna: 4 of 30 genes (13.3 %) end where the genome "
              "holds no stop codon (first: 101..400 +, 5..97 -, 7..99 +); is it an annotation of another genome or "
              "assembly? Nothing was written");
    check.genes = 0;
    check.withoutStop = 0;
    EXPECT_FALSE(refuseForeignAnnotation(check, "genes.gff", "g.fna", genome.records));
}

TEST(GenomeMatch, AProteinFastaIsNoGenome) {
    // A protein's letters: many are ambiguity letters of the nucleotide alphabet, E, F, I, L, P, Q are not.
    const std::string protein =
        "MKRISTTITTTITITTGNGAGLEEFIPQLLKEVAEHFPQWLESLRTLQGEIDKLAEKFLPEVWKQILEIAPELSRKSE";
    std::string longProtein;
    for (int i = 0; i < 20; ++i) longProtein += protein;
    const StageResult refused = refuseProteinGenome(genomeOf({{"p", longProtein}}), "proteins.faa");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message.rfind("Genome file proteins.faa looks like a protein FASTA: ", 0), 0u)
        << refused->message;
    // A genome with a few stray symbols (gaps, digits) is a genome.
    std::string bases = testing::randomBases(1000, 8);
    bases.replace(100, 20, "--------------------");
    EXPECT_FALSE(refuseProteinGenome(genomeOf({{"g", bases}}), "g.fna"));
}

}  // namespace
}  // namespace velmora
