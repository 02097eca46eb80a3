#include "model/coding_evidence.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/extended_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::gene;
using testing::genome;
using testing::kmerCode;

double ratio(double h, double totalH, double a, double totalA) { return std::log(h / totalH) - std::log(a / totalA); }

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits;
    for (const double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
    return bits;
}

TEST(HexamerBackground, CodesRestartAtRecordsAndNonBaseSymbols) {
    const BaseComposition composition = genome({"AAAAAAAC", "CCCCCC*C"});
    const ExtendedBackground background = buildExtendedBackground(composition);
    const std::uint16_t none = noHexamer;
    auto code = [](const char* letters) { return static_cast<std::uint16_t>(kmerCode(letters)); };
    struct Case {
        std::size_t record;
        bool forward;
        std::vector<std::uint16_t> codes;
    };
    // Reverse texts: GTTTTTTT and G*GGGGGG.
    const Case cases[] = {
        {0, true, {none, none, none, none, none, code("AAAAAA"), code("AAAAAA"), code("AAAAAC")}},
        {1, true, {none, none, none, none, none, code("CCCCCC"), none, none}},
        {0, false, {none, none, none, none, none, code("GTTTTT"), code("TTTTTT"), code("TTTTTT")}},
        {1, false, {none, none, none, none, none, none, none, code("GGGGGG")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "record " << c.record << (c.forward ? " forward" : " reverse"));
        const std::string_view text = recordStrand(composition, c.record, c.forward);
        std::vector<std::uint16_t> codes;
        for (std::size_t i = 0; i < text.size(); ++i) codes.push_back(hexamerAt(text, i));
        EXPECT_EQ(codes, c.codes);
    }
    std::int64_t total = 0;
    for (std::int64_t n : background.counts) total += n;
    EXPECT_EQ(total, 8);
    EXPECT_EQ(background.counts[code("AAAAAA")], 2);
    EXPECT_EQ(background.counts[code("TTTTTT")], 2);
    // Conditional on the first five bases: AAAAA is followed by A twice and C once.
    EXPECT_DOUBLE_EQ(background.logConditional[code("AAAAAC")], std::log(2.0 / 7));
    EXPECT_DOUBLE_EQ(background.logConditional[code("AAAAAG")], std::log(1.0 / 7));
    EXPECT_DOUBLE_EQ(background.logConditional[code("CCCCCA")], std::log(1.0 / 5));
    EXPECT_DOUBLE_EQ(background.logConditional[code("ACGTAC")], std::log(1.0 / 4));
}

TEST(HexamerBackground, CountsEveryPositionAsHexamerAtReadsIt) {
    auto randomLetters = [](std::size_t length, std::uint32_t state) {
        std::string letters;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            letters += "ACGT"[(state >> 16) & 3u];
        }
        return letters;
    };
    // Long enough for several blocks, with non-base symbols at and near the
    // block edges (blocks of whole codons from position 5), and a tail that
    // is not a whole codon.
    std::string blocks = randomLetters(7003, 12345);
    for (int at : {3076, 3077, 3083, 4000}) blocks[static_cast<std::size_t>(at)] = '*';
    // Longer than the pieces the workers count (2^20 bases), with non-base
    // symbols just before, at and after a piece's edge.
    std::string pieces = randomLetters((std::size_t{1} << 21) + 1001, 777);
    for (std::size_t at : {(std::size_t{1} << 20) - 3, std::size_t{1} << 20, (std::size_t{1} << 20) + 4})
        pieces[at] = '*';
    struct Case {
        const char* name;
        std::vector<std::string> records;
        std::int32_t threads;
    };
    const Case cases[] = {
        {"blocks", {blocks, "ACGTTGCA"}, 1},
        {"pieces, one worker", {pieces, blocks}, 1},
        {"pieces, three workers", {pieces, blocks}, 3},
        {"pieces, every core", {"ACG", pieces, blocks}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BaseComposition composition = genome(c.records);
        const ExtendedBackground background = buildExtendedBackground(composition, c.threads);
        std::vector<std::int64_t> expected(hexamerCount + 1, 0);
        for (std::size_t r = 0; r < composition.records.size(); ++r)
            for (const bool forward : {true, false}) {
                const std::string_view text = recordStrand(composition, r, forward);
                for (std::size_t i = 0; i < text.size(); ++i) ++expected[hexamerAt(text, i)];
            }
        expected.pop_back();  // the noHexamer positions are not kept
        EXPECT_EQ(background.counts, expected);
    }
}

TEST(CodingEvidence, LearnedPerCodonPositionAgainstTheBackground) {
    // ACG repeated: the 6-mer ending at i is CGACGA, GACGAC, ACGACG for i = 0, 1, 2 mod 3.
    std::string repeated;
    for (int i = 0; i < 10; ++i) repeated += "ACG";
    const BaseComposition composition = genome({repeated, "ACGACG*CGACGACGACG"});
    const std::vector<GeneRecord> genes = {
        gene(0, 15, true, 0),   // i = 6..14: each 6-mer 3 times, in its own table
        gene(0, 15, true, 1),   // i = 6..11 hold the non-base symbol: only 12, 13, 14 count
        gene(-1, 27, true, 0),  // no start: not counted
    };
    const ExtendedBackground background = buildExtendedBackground(composition);
    CodingCounts counts;
    updateCodingCounts(counts, background, composition, genes);
    std::vector<double> table;
    learnCodingTable(counts.cells, background, table);
    auto lambda = [&](std::size_t phase, const char* w) {
        return table[codingCell(phase, static_cast<std::uint16_t>(kmerCode(w)))];
    };
    // Background: CGACGA and GACGAC 10 times, ACGACG 12; the reverse strands hold T in every 6-mer.
    struct Case {
        std::size_t phase;
        const char* hexamer;
        double expected;
    };
    const Case cases[] = {
        {0, "CGACGA", ratio(5, 8, 11, 14)},
        {1, "GACGAC", ratio(5, 8, 11, 14)},
        {2, "ACGACG", ratio(5, 8, 13, 16)},
        {1, "CGACGA", ratio(1, 4, 11, 14)},  // context CGACG never seen at codon position 1
        {0, "CGACGT", ratio(1, 8, 1, 14)},
        {0, "TTTTTT", 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lambda(c.phase, c.hexamer), c.expected, 1e-12) << c.phase << ' ' << c.hexamer;
}

TEST(CodingEvidence, SuffixSumFromEachCandidateToTheLast) {
    // λ_φ(w) = 10000 φ + w, so each term names its 6-mer and phase; a
    // non-base symbol at 14 leaves out the 6-mers ending at 14..19.
    std::vector<double> table(3 * codingStride, 0.0);
    for (std::size_t phase = 0; phase < 3; ++phase)
        for (std::uint16_t w = 0; w < hexamerCount; ++w) table[codingCell(phase, w)] = 10000.0 * phase + w;
    std::string text = testing::randomBases(26, 3);
    text[14] = '*';
    const BaseComposition composition = genome({text});
    const std::string_view strand = recordStrand(composition, 0, true);
    // The sum from candidate `from` to `to`, 6-mer by 6-mer.
    auto term = [&](std::int64_t i, std::int64_t from) {
        return table[codingCell(static_cast<std::size_t>((i - from) % 3), hexamerAt(strand, static_cast<std::size_t>(i)))];
    };
    auto direct = [&](std::int64_t from, std::int64_t to) {
        double sum = 0;
        for (std::int64_t i = from; i < to; ++i) sum += term(i, from);
        return sum;
    };
    EXPECT_EQ(term(16, 16), 0.0);
    EXPECT_EQ(term(20, 18), 10000.0 * 2 + kmerCode(text.substr(15, 6).c_str()));
    struct Case {
        std::vector<std::int32_t> candidates;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{6, 9, 24}, {direct(6, 24), direct(9, 24), 0}},
        {{5, 8, 11}, {direct(5, 11), direct(8, 11), 0}},  // the first 6-mer starts at the text's first base
        {{12, 15, 18, 21}, {direct(12, 21), direct(15, 21), direct(18, 21), 0}},
        {{3, 6, 9}, {0, 0, 0}},  // the first candidate's 6-mer would begin before the text
        {{4, 7}, {0, 0}},
        {{9}, {0}},
        {{}, {}},
        {{6, 9, 27}, {0, 0, 0}},  // beyond the text: left out rather than read
    };
    std::vector<double> out;
    for (const Case& c : cases) {
        codingEvidence(table, strand, c.candidates, out);
        EXPECT_EQ(out, c.expected) << "first candidate " << (c.candidates.empty() ? -1 : c.candidates[0]);
    }
    // The stretch sum, whole codons or not, and at the text's end.
    for (const auto& [from, to] : {std::pair{5, 26}, std::pair{6, 13}, std::pair{7, 15}, std::pair{12, 25}})
        EXPECT_EQ(codingSum(table, strand, from, to), direct(from, to)) << from << ".." << to;
    EXPECT_EQ(codingSum(table, strand, 4, 20), 0.0);
    EXPECT_EQ(codingSum(table, strand, 6, 27), 0.0);
}

TEST(CodingEvidence, InTwoPartsAsInOne) {
    // Parking the sweep at a candidate and finishing it later writes the same
    // bits as one sweep; where it cannot be parked, the first part does it all.
    std::vector<double> table(3 * codingStride, 0.0);
    for (std::size_t cell = 0; cell < table.size(); ++cell) table[cell] = std::sin(0.37 * static_cast<double>(cell));
    for (std::size_t phase = 0; phase < 3; ++phase) table[codingCell(phase, noHexamer)] = 0.0;
    std::string letters = testing::randomBases(120, 5);
    const BaseComposition composition = genome({letters, letters.substr(0, 60) + '*' + letters.substr(61)});
    struct Case {
        std::size_t record;
        std::vector<std::int32_t> candidates;
        std::size_t keep;
        bool parked;
    };
    const Case cases[] = {
        {0, {9, 18, 30, 42, 45, 60, 99}, 3, true},
        {0, {9, 18, 30, 42, 45, 60, 99}, 5, true},
        {0, {6, 9, 12, 15, 18}, 3, true},
        {0, {6, 9, 12, 15, 18}, 2, false},      // no room before keep for the parked sums
        {0, {6, 9, 12, 15, 18}, 4, true},       // keep is the last candidate: all of it waits
        {0, {6, 9, 12, 18, 18}, 3, true},       // keep repeats the last candidate
        {1, {30, 42, 45, 66, 99}, 4, true},     // all of it waits, non-base symbol or not
        {0, {2, 4}, 1, true},                   // nothing to add, and nothing to wait for
        {0, {9, 18, 30, 30, 45, 60}, 3, false},  // keep shares its position
        {0, {9, 18, 30, 43, 45, 60}, 3, false},  // keep out of frame
        {1, {9, 18, 30, 42, 45, 66, 99}, 3, false},  // a non-base symbol in the stretch
        {0, {3, 6, 9, 12, 15, 18}, 3, false},   // the first 6-mer would begin before the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "record " << c.record << " keep " << c.keep);
        const std::string_view strand = recordStrand(composition, c.record, true);
        std::vector<double> whole, parts(c.candidates.size(), -1.0);
        codingEvidence(table, strand, c.candidates, whole);
        EXPECT_EQ(codingEvidenceDownTo(table, strand, c.candidates, c.keep, parts), c.parked);
        if (c.parked) {
            for (std::size_t j = c.keep; j < whole.size(); ++j) EXPECT_EQ(parts[j], whole[j]) << "candidate " << j;
            codingEvidenceRest(table, strand, c.candidates, c.keep, parts);
        }
        EXPECT_EQ(parts, whole);
    }
}

TEST(CodingEvidence, WideSweepsGiveThePortableBits) {
    VELMORA_REQUIRE(widestInstructionSet() == InstructionSet::Avx2, "the processor lacks AVX2: one form only");
    std::vector<double> table(3 * codingStride, 0.0);
    for (std::size_t cell = 0; cell < table.size(); ++cell) table[cell] = std::sin(0.61 * static_cast<double>(cell));
    for (std::size_t phase = 0; phase < 3; ++phase) table[codingCell(phase, noHexamer)] = 0.0;
    // Random bases around a repeat, and the same with a non-base symbol, where
    // the sweeps keep to the portable steps.
    std::string letters = testing::randomBases(300, 21);
    for (int k = 0; k < 40; ++k) letters += "ACG";
    letters += testing::randomBases(280, 22);
    std::string marked = letters;
    marked[333] = '*';
    const BaseComposition composition = genome({letters, marked});
    const auto portable = InstructionSet::Portable, wide = InstructionSet::Avx2;

    // Stretch sums: lengths about the block and the buffer of the wide form,
    // and stretches that end with the text.
    for (const std::size_t record : {0u, 1u}) {
        const std::string_view strand = recordStrand(composition, record, true);
        const auto size = static_cast<std::int64_t>(strand.size());
        for (const std::int64_t from : {5, 6, 7, 41, 250}) {
            std::vector<std::int64_t> ends = {size, size - 1, size - 2};
            for (const std::int64_t length :
                 {30, 33, 34, 35, 36, 37, 66, 67, 68, 191, 192, 193, 194, 195, 196, 197, 450})
                ends.push_back(from + length);
            for (const std::int64_t to : ends) {
                if (to > size) continue;
                for (const bool basesOnly : {false, true}) {
                    if (basesOnly && !basesOnlyIn(strand, from - 5, to)) continue;
                    SCOPED_TRACE(::testing::Message() << "record " << record << " sum " << from << ".." << to);
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(codingSum(table, strand, from, to, basesOnly, portable)),
                              std::bit_cast<std::uint64_t>(codingSum(table, strand, from, to, basesOnly, wide)));
                }
            }
        }
    }

    // Candidate sweeps, whole and in two parts at every candidate.
    const std::int32_t end = static_cast<std::int32_t>(letters.size());
    struct Case {
        std::size_t record;
        std::vector<std::int32_t> candidates;
        const char* what;
    };
    const Case cases[] = {
        {0, {5, 8, 20, 41, 44, 47, 110, 200, 305, 380, 470, 560}, "from the text's first 6-mer"},
        {0, {end - 600, end - 597, end - 450, end - 300, end - 3, end}, "to the text's end"},
        {0, {50, 50, 53, 140, 140, 140, 260, 263, 263}, "repeated candidates"},
        {0, {60, 90, 150, 360, 360}, "the last candidate repeated"},
        {0, {11, 13, 30, 31, 47, 95, 96, 200}, "candidates out of frame"},
        {0, {300, 336, 342, 390, 420}, "in the repeat"},
        {0, {7, 40}, "a span a step short of a block"},
        {0, {7, 43}, "a span of a block"},
        {0, {7, 46}, "a span a step past a block"},
        {0, {7, 94, 229}, "a span a step short of a buffer"},
        {0, {7, 94, 232}, "a span of a buffer"},
        {0, {7, 94, 235}, "a span a step past a buffer"},
        {1, {5, 8, 20, 41, 44, 47, 110, 200, 305, 380, 470, 560}, "a non-base symbol in the stretch"},
        {1, {350, 380, 500, 620}, "after the non-base symbol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string_view strand = recordStrand(composition, c.record, true);
        const std::size_t count = c.candidates.size();
        const bool basesOnly =
            basesOnlyIn(strand, std::int64_t{c.candidates.front()} - 5, std::int64_t{c.candidates.back()});
        std::vector<double> expected(count), got(count);
        codingEvidence(table, strand, c.candidates, expected, portable);
        codingEvidence(table, strand, c.candidates, got, wide);
        EXPECT_EQ(bitsOf(got), bitsOf(expected));
        for (std::size_t keep = 0; keep < count; ++keep) {
            SCOPED_TRACE(::testing::Message() << "keep " << keep);
            std::vector<double> first(count, -1.0), second(count, -1.0);
            const bool parked = codingEvidenceDownTo(table, strand, c.candidates, keep, first, basesOnly, portable);
            EXPECT_EQ(codingEvidenceDownTo(table, strand, c.candidates, keep, second, basesOnly, wide), parked);
            EXPECT_EQ(bitsOf(second), bitsOf(first));
            if (parked) codingEvidenceRest(table, strand, c.candidates, keep, second, basesOnly, wide);
            EXPECT_EQ(bitsOf(second), bitsOf(expected));
        }
    }
}

TEST(CodingCounts, FollowTheStartsAsAFreshCountWould) {
    // A pass recounts only the genes whose interior changed; the tables must
    // come out as from a state that counts every gene anew.
    std::string letters = testing::randomBases(600, 7);
    letters[300] = '*';
    const BaseComposition composition = genome({letters, testing::randomBases(400, 8)});
    std::vector<GeneRecord> genes = {gene(30, 270), gene(150, 450), gene(-1, 390), gene(60, 330, false),
                                     gene(12, 300, true, 1)};
    const ExtendedBackground background = buildExtendedBackground(composition);
    CodingCounts kept;
    updateCodingCounts(kept, background, composition, genes);
    auto fresh = [&] {
        CodingCounts counts;
        updateCodingCounts(counts, background, composition, genes);
        return counts.cells;
    };
    struct Step {
        std::size_t gene;
        std::int32_t left;
    };
    // Moves down and up, to no start, back from no start, and a gene left alone.
    const Step steps[] = {{0, 90}, {1, 120}, {2, 30}, {3, -1}, {4, 42}, {0, 33}, {3, 63}, {2, -1}};
    for (const Step& step : steps) {
        genes[step.gene].left = step.left;
        updateCodingCounts(kept, background, composition, genes);
        EXPECT_EQ(kept.cells, fresh()) << "gene " << step.gene << " to " << step.left;
    }
    // A gene list of another length is counted anew.
    genes.pop_back();
    updateCodingCounts(kept, background, composition, genes);
    EXPECT_EQ(kept.cells, fresh());

    // A selection that changes as the genes move: as countSelectedInteriors counts afresh.
    struct Selection {
        std::size_t gene;
        std::int32_t left;
        std::vector<std::uint8_t> selected;
    };
    const Selection selections[] = {
        {0, 30, {1, 0, 1, 1}},  {1, 150, {1, 1, 1, 0}}, {2, 60, {0, 1, 1, 0}}, {0, 90, {0, 1, 1, 0}},
        {3, 63, {0, 1, 1, 1}},  {2, -1, {1, 1, 1, 1}},  {1, 120, {1, 1}},      {0, 33, {}},
    };
    CodingCounts selectedKept;
    for (const Selection& step : selections) {
        genes[step.gene].left = step.left;
        updateSelectedCounts(selectedKept, composition, genes, step.selected);
        std::vector<std::int64_t> afresh;
        countSelectedInteriors(afresh, background, composition, genes, step.selected);
        EXPECT_EQ(selectedKept.cells, afresh) << "gene " << step.gene << " to " << step.left;
    }
}

}  // namespace
}  // namespace velmora
