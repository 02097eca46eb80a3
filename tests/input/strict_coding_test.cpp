#include "input/strict_coding.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/nucleotide_coding.h"
#include "model/reading_frames.h"
#include "support/test_support.h"

namespace velmora {
namespace {

TEST(StrictCoding, OnlyACGTAreBases) {
    const std::string letters = "ACGTacgtNnRYKMSWBDHVX-*U";
    const std::vector<std::size_t> positions = ambiguousPositions(letters);
    ASSERT_EQ(positions.size(), letters.size() - 8);
    EXPECT_EQ(positions.front(), 8u);
    std::string coded = encodeSequence(letters);
    // N, R, Y, ... were coded as bases; '-', '*' and U already were no base.
    EXPECT_EQ(codeStrictly(coded, positions), letters.size() - 8 - 3);
    EXPECT_EQ(coded, "01230123" + std::string(letters.size() - 8, nonBaseSymbol));
}

// One N in thrA of E. coli K-12 (337..2799 +) turns an in-frame TTA-like
// triplet into TNA. The lenient coding reads it as the stop TGA and cuts the
// gene's reading frame there; the strict coding keeps the frame whole.
TEST(StrictCoding, AnNInThrAMakesNoStopCodon) {
    const std::string data = testing::sharedDataDir();
    VELMORA_REQUIRE(!data.empty(), "no shared E. coli data");
    std::string coded;
    std::vector<FastaRecord> records;
    ASSERT_FALSE(readGenomeFasta(data + "/ecoli_k12_mg1655.fna.gz", coded, records));
    ASSERT_EQ(records.size(), 1u);
    const std::size_t thrAStart = 336;  // 0-based first base of the ATG at 337
    const std::size_t thrAStop = 2796;  // 0-based first base of the stop codon (2797..2799)
    ASSERT_EQ(coded.substr(thrAStart, 3), "032");  // ATG
    // The first in-frame T?A codon whose middle is no G, well inside the gene.
    std::size_t codon = 0;
    for (std::size_t p = thrAStart + 300; p < thrAStop && codon == 0; p += 3)
        if (coded[p] == '3' && coded[p + 2] == '0' && coded[p + 1] != '2') codon = p;
    ASSERT_NE(codon, 0u);
    coded[codon + 1] = encodeBase('N');  // as the reader codes an N: G

    RunSettings settings;
    settings.startCodons = {14, 46, 62};  // ATG GTG TTG
    settings.stopCodons = {48, 50, 56};   // TAA TAG TGA
    const CodonTable codons = buildCodonTable(settings);
    GeneRecord thrA;
    thrA.left = static_cast<std::int32_t>(thrAStart);
    thrA.right = static_cast<std::int32_t>(thrAStop);
    thrA.forward = true;

    std::string strict = coded;
    ASSERT_EQ(codeStrictly(strict, {codon + 1}), 1u);
    const BaseComposition lenientGenome = buildBaseComposition(buildEncodedGenome(coded), records);
    const BaseComposition strictGenome = buildBaseComposition(buildEncodedGenome(strict), records);
    const std::int32_t lenientFirst = findFirstStarts(lenientGenome, {thrA}, codons)[0];
    const std::int32_t strictFirst = findFirstStarts(strictGenome, {thrA}, codons)[0];
    // Lenient: the frame starts after the phantom stop, far downstream of thrA's start.
    EXPECT_GT(lenientFirst, static_cast<std::int32_t>(codon));
    // Strict: the frame reaches back past thrA's annotated start as in the genome without the N.
    EXPECT_LE(strictFirst, static_cast<std::int32_t>(thrAStart));
    EXPECT_EQ(strictGenome.nonBaseSymbols, lenientGenome.nonBaseSymbols + 1);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The genome reader's strict coding: only A, C, G, T are bases; the count of
// ambiguity letters tells an assembly with gaps from a protein FASTA.
TEST(StrictGenomeReading, OnlyTheFourBasesAreBases) {
    struct Case {
        const char* fasta;
        const char* lenient;
        const char* strict;
        std::int64_t ambiguity;
    };
    const Case cases[] = {
        {">r\nACGTacgt\n", "01230123", "01230123", 0},
        {">r\nTNA\n", "320", "3$0", 1},
        {">r\nAC RY\nnk\n>s\nWSX*\n", "012322010$", "01$$$$$$$$", 7},
        {">r\nMKLV\n", "12$2", "$$$$", 3},
    };
    for (const Case& c : cases) {
        std::string coded;
        std::vector<FastaRecord> records;
        std::int64_t ambiguity = -1;
        ASSERT_FALSE(readGenomeFasta(std::string_view(c.fasta), "g.fna", coded, records));
        EXPECT_EQ(coded, c.lenient) << c.fasta;
        ASSERT_FALSE(
            readGenomeFasta(std::string_view(c.fasta), "g.fna", coded, records, LetterCoding::strict, &ambiguity));
        EXPECT_EQ(coded, c.strict) << c.fasta;
        EXPECT_EQ(ambiguity, c.ambiguity) << c.fasta;
    }
}

}  // namespace
}  // namespace velmora
