#include "model/extended_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "input/nucleotide_coding.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// Letters to the codes used by the model; '*' stands for a non-base symbol.
std::int32_t kmerCode(const std::string& letters) {
    std::int32_t code = 0;
    for (char c : letters) code = code * 4 + (encodeBase(c) - '0');
    return code;
}

// A genome of the given records (letters, '*' a non-base symbol), one after another.
BaseComposition genome(const std::vector<std::string>& records) {
    std::string letters;
    std::vector<FastaRecord> stretches;
    for (const std::string& r : records) {
        stretches.push_back(FastaRecord{std::to_string(stretches.size()), letters.size(), r.size()});
        letters += r;
    }
    return buildBaseComposition(buildEncodedGenome(encodeSequence(letters)), stretches);
}

GeneRecord gene(std::int32_t left, std::int32_t right, bool forward = true, std::int32_t record = 0) {
    GeneRecord g;
    g.left = left;
    g.right = right;
    g.forward = forward;
    g.record = record;
    return g;
}

// Terms with every table 0: a test sets only the entries it is about.
ExtendedTerms zeroTerms() {
    ExtendedTerms terms;
    terms.coding.assign(3 * codingStride, 0.0);
    return terms;
}

// A triple whose T is t.
PosteriorTriple tripleWithLogOdds(double t) {
    const double p = 1 / (1 + std::exp(-t));
    return {p, (1 - p) / 2, (1 - p) / 2};
}

double ratio(double h, double totalH, double a, double totalA) { return std::log(h / totalH) - std::log(a / totalA); }

// ---- the 6-mer background ----

TEST(ExtendedBackground, CodesRestartAtRecordsAndNonBaseSymbols) {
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
        const std::span<const std::uint16_t> codes = recordCodes(background, composition, c.record, c.forward);
        EXPECT_EQ(std::vector<std::uint16_t>(codes.begin(), codes.end()), c.codes);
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

// ---- neighbours ----

TEST(ExtendedNeighbours, LargestRightBelowOnTheSameRecordAndStrand) {
    const std::vector<GeneRecord> genes = {
        gene(0, 500, true, 0),  // 0: below it 300 twice
        gene(0, 100, true, 0),  // 1: first on its strand
        gene(0, 300, true, 0),  // 2
        gene(0, 300, true, 0),  // 3: same right as 2, so not each other's neighbour
        gene(0, 200, false, 0), // 4: the forward genes are on another strand
        gene(0, 400, true, 1),  // 5: the genes of record 0 do not count
        gene(0, 250, false, 0), // 6
    };
    const std::vector<std::int32_t> neighbours = findNeighbours(genes);
    ASSERT_EQ(neighbours.size(), genes.size());
    ASSERT_GE(neighbours[0], 0);
    EXPECT_EQ(genes[static_cast<std::size_t>(neighbours[0])].right, 300);
    EXPECT_EQ(neighbours[1], -1);
    EXPECT_EQ(neighbours[2], 1);
    EXPECT_EQ(neighbours[3], 1);
    EXPECT_EQ(neighbours[4], -1);
    EXPECT_EQ(neighbours[5], -1);
    EXPECT_EQ(neighbours[6], 4);
}

// ---- the four terms ----

TEST(ExtendedOverlap, ClassOfTheDistanceToTheNeighboursStop) {
    struct Case {
        std::int64_t p;
        std::int64_t neighbourRight;
        std::int32_t expected;
    };
    const Case cases[] = {
        {99, 100, overlapFourBases},  // ATGA: the stop codon starts at p + 1
        {102, 100, overlapOneBase},   // TAATG: the stop's last base is the start's first
        {103, 100, overlapOther},     // adjacent, no overlap
        {98, 100, overlapOther},
        {100, 100, overlapOther},
        {99, -1, overlapOther},       // no neighbour
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlapClass(c.p, c.neighbourRight), c.expected) << "p " << c.p << " right " << c.neighbourRight;
}

TEST(ExtendedOverlap, LearnedFromStartsAgainstCappedCandidatesOfGatedGenes) {
    const BaseComposition composition = genome({std::string(200, 'C')});
    const std::vector<GeneRecord> genes = {
        gene(10, 40),   // A: no neighbour; start and candidates in class 2
        gene(42, 100),  // B: after A (right 40): 39 class 0, 42 class 1, 45 class 2
        gene(99, 160),  // D: fails the gate; its start would be class 0
        gene(-1, 180),  // E: no start; its candidate counts
    };
    const std::vector<std::int32_t> pool = {10, 13, 39, 42, 45, 150};
    const std::vector<CandidateRange> ranges = {{0, 2}, {2, 3}, {0, 0}, {5, 1}};
    ExtendedState state = prepareExtendedChoice(composition, genes);
    struct Case {
        std::size_t cap;
        std::array<double, 3> expected;
    };
    // Starts: class 1 once, class 2 once.
    const Case cases[] = {
        {3, {ratio(1, 5, 2, 9), ratio(2, 5, 2, 9), ratio(2, 5, 5, 9)}},  // candidates 1, 1, 4
        {2, {ratio(1, 5, 2, 8), ratio(2, 5, 2, 8), ratio(2, 5, 4, 8)}},  // 45 capped away: 1, 1, 3
        {0, {0, 0, 0}},                                                  // nothing counted
    };
    // Class of each pool entry, and its index within its gene's range.
    const std::size_t classes[] = {2, 2, 0, 1, 2, 2};
    const std::size_t indexInRange[] = {0, 1, 0, 1, 2, 0};
    for (const Case& c : cases) {
        const ExtendedTerms terms = learnExtendedTerms(state, composition, genes, pool, ranges, c.cap);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(terms.overlap[k], c.expected[k], 1e-12) << "cap " << c.cap << " class " << k;
        ASSERT_EQ(terms.candidates.size(), pool.size());
        for (std::size_t k = 0; k < pool.size(); ++k)
            EXPECT_EQ(terms.candidates[k].overlap, indexInRange[k] < c.cap ? terms.overlap[classes[k]] : 0.0)
                << "cap " << c.cap << " candidate " << pool[k];
    }
}

TEST(ExtendedRbs, ClassCountsTheEdgesAtOrBelowTheBestFourMer) {
    struct Case {
        double weight;  // ρ of every 4-mer
        std::int32_t expected;
    };
    const Case cases[] = {{-0.1, 0}, {0, 1}, {0.49, 1}, {0.5, 2}, {1, 3}, {1.5, 4},
                          {2, 5},    {2.5, 6}, {2.99, 6}, {3, 7}, {9, 7}};
    const std::string text = encodeSequence(std::string(40, 'C'));
    for (const Case& c : cases) {
        ExtendedTerms terms = zeroTerms();
        terms.rbsKmer.fill(c.weight);
        EXPECT_EQ(rbsClass(terms, text, 30), c.expected) << "weight " << c.weight;
    }
    // The best of the window's 4-mers decides, wherever it lies in the window.
    ExtendedTerms terms = zeroTerms();
    terms.rbsKmer.fill(-1);
    terms.rbsKmer[kmerCode("AGGA")] = 2.2;
    for (int at : {10, 23}) {
        std::string letters(40, 'C');
        letters.replace(at, 4, "AGGA");
        EXPECT_EQ(rbsClass(terms, encodeSequence(letters), 30), 5) << "AGGA at " << at;
    }
    // Not wholly inside [p - 20, p - 3): not seen.
    for (int at : {6, 9, 24, 27}) {
        std::string letters(40, 'C');
        letters.replace(at, 4, "AGGA");
        EXPECT_EQ(rbsClass(terms, encodeSequence(letters), 30), 0) << "AGGA at " << at;
    }
}

TEST(ExtendedRbs, WindowsWithNonBaseSymbolsOrBeforeTheTextAreNotSeen) {
    std::string letters(130, 'C');
    letters[80] = '*';
    const std::string text = encodeSequence(letters);
    const ExtendedTerms terms = zeroTerms();
    struct Case {
        std::int64_t p;
        std::int32_t expected;
    };
    // The window of p is [p - 20, p - 3): it holds 80 for p in 84..100.
    const Case cases[] = {{19, -1}, {20, 1}, {83, 1}, {84, -1}, {100, -1}, {101, 1}, {-5, -1}, {134, -1}};
    for (const Case& c : cases) EXPECT_EQ(rbsClass(terms, text, c.p), c.expected) << "p " << c.p;
}

TEST(ExtendedRbs, LearnedFromFourMersAndClassesOfStartsAgainstCandidates) {
    std::string first(130, 'C');
    first.replace(45, 4, "AGGA");  // inside the window [40, 57) of the start at 60
    std::string second(130, 'C');
    second[80] = '*';
    const BaseComposition composition = genome({first, second});
    const std::vector<GeneRecord> genes = {
        gene(60, 120, true, 0),  // candidates 60 (the start) and 90
        gene(90, 120, true, 1),  // window of 90 holds the non-base symbol: not counted
        gene(15, 60, true, 1),   // window of 15 would begin before the text: not counted
    };
    const std::vector<std::int32_t> pool = {60, 90, 90, 15};
    const std::vector<CandidateRange> ranges = {{0, 2}, {2, 1}, {3, 1}};
    ExtendedState state = prepareExtendedChoice(composition, genes);
    const ExtendedTerms terms = learnExtendedTerms(state, composition, genes, pool, ranges, 10);
    // Start 60: CCCC 7 times and CCCA, CCAG, CAGG, AGGA, GGAC, GACC, ACCC once: 14.
    // Candidates add the window of 90, CCCC 14 times: 28.
    const double agga = ratio(2, 270, 2, 284);
    EXPECT_NEAR(terms.rbsKmer[kmerCode("AGGA")], agga, 1e-12);
    EXPECT_NEAR(terms.rbsKmer[kmerCode("CAGG")], agga, 1e-12);
    EXPECT_NEAR(terms.rbsKmer[kmerCode("CCCC")], ratio(8, 270, 22, 284), 1e-12);
    EXPECT_NEAR(terms.rbsKmer[kmerCode("TTTT")], ratio(1, 270, 1, 284), 1e-12);
    // Best ρ: 60 about 0.05 (class 1), 90 about -0.96 (class 0).
    const std::string_view text = recordStrand(composition, 0, true);
    EXPECT_EQ(rbsClass(terms, text, 60), 1);
    EXPECT_EQ(rbsClass(terms, text, 90), 0);
    EXPECT_NEAR(terms.rbs[0], ratio(1, 9, 2, 10), 1e-12);
    EXPECT_NEAR(terms.rbs[1], ratio(2, 9, 2, 10), 1e-12);
    for (std::size_t k = 2; k < terms.rbs.size(); ++k) EXPECT_NEAR(terms.rbs[k], ratio(1, 9, 1, 10), 1e-12) << k;
    // A window not seen contributes 0, though no class weighs 0.
    ASSERT_EQ(terms.candidates.size(), pool.size());
    EXPECT_EQ(terms.candidates[0].rbs, terms.rbs[1]);
    EXPECT_EQ(terms.candidates[1].rbs, terms.rbs[0]);
    EXPECT_EQ(terms.candidates[2].rbs, 0.0);
    EXPECT_EQ(terms.candidates[3].rbs, 0.0);
}

TEST(ExtendedStartCodon, RatioOverTheCodonsSeenAtStartsOrCandidates) {
    std::string letters(300, 'C');
    const std::pair<int, const char*> codons[] = {{30, "ATG"},  {60, "GTG"},  {90, "ATG"},  {120, "TTG"},
                                                  {150, "GTG"}, {180, "TTG"}, {210, "ATG"}, {240, "CTG"},
                                                  {260, "*TG"}, {280, "TTG"}};
    for (const auto& [at, codon] : codons) letters.replace(static_cast<std::size_t>(at), 3, codon);
    const BaseComposition composition = genome({letters});
    const std::vector<GeneRecord> genes = {gene(30, 290), gene(90, 291), gene(150, 292), gene(240, 293),
                                           gene(280, 294)};
    const std::vector<std::int32_t> pool = {30, 60, 90, 120, 150, 180, 210, 260};
    // The last gene fails the gate: its TTG start is not counted.
    const std::vector<CandidateRange> ranges = {{0, 2}, {2, 2}, {4, 3}, {7, 1}, {0, 0}};
    ExtendedState state = prepareExtendedChoice(composition, genes);
    const ExtendedTerms terms = learnExtendedTerms(state, composition, genes, pool, ranges, 10);
    // Starts ATG 2, GTG 1, CTG 1 (4); candidates ATG 3, GTG 2, TTG 2 (7; *TG is no codon); 4 codons seen.
    struct Case {
        const char* codon;
        double expected;
    };
    const Case cases[] = {
        {"ATG", ratio(3, 8, 4, 11)}, {"GTG", ratio(2, 8, 3, 11)}, {"TTG", ratio(1, 8, 3, 11)},
        {"CTG", ratio(2, 8, 1, 11)}, {"AAA", 0},                  {"TAA", 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(terms.startCodon[kmerCode(c.codon)], c.expected, 1e-12) << c.codon;
    // Each candidate gets its codon's weight; *TG holds a non-base symbol and gets 0.
    ASSERT_EQ(terms.candidates.size(), pool.size());
    for (std::size_t k = 0; k + 1 < pool.size(); ++k)
        EXPECT_EQ(terms.candidates[k].startCodon,
                  terms.startCodon[codonCodeOfCoded(recordStrand(composition, 0, true).substr(pool[k]))])
            << pool[k];
    EXPECT_EQ(terms.candidates.back().startCodon, 0.0);
}

TEST(ExtendedCoding, LearnedPerCodonPositionAgainstTheBackground) {
    // ACG repeated: the 6-mer ending at i is CGACGA, GACGAC, ACGACG for i = 0, 1, 2 mod 3.
    std::string repeated;
    for (int i = 0; i < 10; ++i) repeated += "ACG";
    const BaseComposition composition = genome({repeated, "ACGACG*CGACGACGACG"});
    const std::vector<GeneRecord> genes = {
        gene(0, 15, true, 0),   // i = 6..14: each 6-mer 3 times, in its own table
        gene(0, 15, true, 1),   // i = 6..11 hold the non-base symbol: only 12, 13, 14 count
        gene(-1, 27, true, 0),  // no start: not counted
    };
    ExtendedState state = prepareExtendedChoice(composition, genes);
    const ExtendedTerms terms =
        learnExtendedTerms(state, composition, genes, {}, std::vector<CandidateRange>(genes.size()), 10);
    auto lambda = [&](std::size_t phase, const char* w) {
        return terms.coding[codingCell(phase, static_cast<std::uint16_t>(kmerCode(w)))];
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

TEST(ExtendedCoding, CandidatesGetTheSuffixSumOfTheirOwnStrand) {
    std::string repeated;
    for (int i = 0; i < 10; ++i) repeated += "ACG";
    const BaseComposition composition = genome({repeated});
    // The forward gene's interior, i = 6..23, counts each 6-mer 6 times; the
    // reverse gene has no start and counts nothing.
    const std::vector<GeneRecord> genes = {gene(0, 24, true), gene(-1, 24, false)};
    const std::vector<std::int32_t> pool = {6, 12, 6, 12};
    const std::vector<CandidateRange> ranges = {{0, 2}, {2, 2}};
    ExtendedState state = prepareExtendedChoice(composition, genes);
    const ExtendedTerms terms = learnExtendedTerms(state, composition, genes, pool, ranges, 10);
    ASSERT_EQ(terms.candidates.size(), pool.size());
    // Forward, i = 6..11: CGACGA, GACGAC, ACGACG twice.
    const double forward = 2 * (2 * ratio(7, 10, 9, 12) + ratio(7, 10, 10, 13));
    EXPECT_NEAR(terms.candidates[0].coding, forward, 1e-12);
    EXPECT_EQ(terms.candidates[1].coding, 0.0);
    // The reverse gene reads the reverse strand's codes (CGT repeated).
    std::vector<double> reverse;
    codingEvidence(terms, recordCodes(state.background, composition, 0, false),
                   std::span<const std::int32_t>(pool).subspan(2, 2), reverse);
    EXPECT_NE(reverse[0], forward);
    EXPECT_EQ(terms.candidates[2].coding, reverse[0]);
    EXPECT_EQ(terms.candidates[3].coding, 0.0);
}

TEST(ExtendedCoding, SuffixSumFromEachCandidateToTheLast) {
    // λ_φ(w) = 100 φ + w and the 6-mer code at i is i, so each term names its position and phase.
    ExtendedTerms terms = zeroTerms();
    for (std::size_t phase = 0; phase < 3; ++phase)
        for (std::uint16_t w = 0; w < 32; ++w) terms.coding[codingCell(phase, w)] = 100.0 * phase + w;
    std::vector<std::uint16_t> codes(20);
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint16_t>(i);
    codes[11] = noHexamer;  // a 6-mer with a non-base symbol adds nothing
    struct Case {
        std::vector<std::int32_t> candidates;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // C(9) = 9 + 110 + 12 + 113 + 214; C(6) adds 6 + 107 + 208.
        {{6, 9, 15}, {779, 458, 0}},
        {{5, 8}, {5 + 106 + 207, 0}},  // the first 6-mer starts at the text's first base
        {{3, 6, 9}, {0, 0, 0}},        // the first candidate's 6-mer would begin before the text
        {{4, 7}, {0, 0}},
        {{9}, {0}},
        {{}, {}},
        {{6, 9, 21}, {0, 0, 0}},       // beyond the codes: left out rather than read
    };
    std::vector<double> out;
    for (const Case& c : cases) {
        codingEvidence(terms, codes, c.candidates, out);
        EXPECT_EQ(out, c.expected) << "first candidate " << (c.candidates.empty() ? -1 : c.candidates[0]);
    }
    // A code beyond the table reads as a 6-mer with a non-base symbol.
    codes[12] = 60000;
    codingEvidence(terms, codes, std::vector<std::int32_t>{6, 9, 15}, out);
    EXPECT_EQ(out, (std::vector<double>{767, 446, 0}));
}

TEST(ExtendedTis, LogOddsOfTheTrueClass) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        PosteriorTriple triple;
        double expected;
    };
    const Case cases[] = {
        {{0.5, 0.25, 0.25}, 0},
        {{0.2, 0.3, 0.5}, std::log(0.2) - std::log(0.8)},
        {{1, 0, 0}, -std::log(std::numeric_limits<double>::denorm_min())},  // about 744.4
        {{0, 0.5, 0.5}, -inf},
        {{0, 0, 0}, -inf},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(tisLogOdds(c.triple), c.expected) << c.triple.truePosterior;
    EXPECT_TRUE(std::isnan(tisLogOdds({nan, 0, 0})));
}

// ---- the state kept between passes ----

TEST(ExtendedState, CodingCountsFollowTheStartsAsAFreshCountWould) {
    // A pass recounts only the genes whose interior changed; the tables must
    // come out as from a state that counts every gene anew.
    std::string letters = testing::randomBases(600, 7);
    letters[300] = '*';
    const BaseComposition composition = genome({letters, testing::randomBases(400, 8)});
    std::vector<GeneRecord> genes = {gene(30, 270), gene(150, 450), gene(-1, 390), gene(60, 330, false),
                                     gene(12, 300, true, 1)};
    ExtendedState kept = prepareExtendedChoice(composition, genes);
    const std::vector<CandidateRange> none(genes.size());
    learnExtendedTerms(kept, composition, genes, {}, none, 10);
    struct Step {
        std::size_t gene;
        std::int32_t left;
    };
    // Moves down and up, to no start, back from no start, and a gene left alone.
    const Step steps[] = {{0, 90}, {1, 120}, {2, 30}, {3, -1}, {4, 42}, {0, 33}, {3, 63}, {2, -1}};
    for (const Step& step : steps) {
        genes[step.gene].left = step.left;
        const ExtendedTerms incremental = learnExtendedTerms(kept, composition, genes, {}, none, 10);
        ExtendedState fresh = prepareExtendedChoice(composition, genes);
        const ExtendedTerms recounted = learnExtendedTerms(fresh, composition, genes, {}, none, 10);
        EXPECT_EQ(kept.codingCounts, fresh.codingCounts) << "gene " << step.gene << " to " << step.left;
        EXPECT_EQ(incremental.coding, recounted.coding) << "gene " << step.gene << " to " << step.left;
    }
    // A gene list of another length is counted anew.
    genes.pop_back();
    learnExtendedTerms(kept, composition, genes, {}, std::vector<CandidateRange>(genes.size()), 10);
    ExtendedState fresh = prepareExtendedChoice(composition, genes);
    learnExtendedTerms(fresh, composition, genes, {}, std::vector<CandidateRange>(genes.size()), 10);
    EXPECT_EQ(kept.codingCounts, fresh.codingCounts);
}

TEST(ExtendedState, KeptStateLearnsAsAFreshOne) {
    // Candidate lists, cap and genes change between the calls; the kept state
    // must give the terms a fresh state gives.
    std::string letters = testing::randomBases(900, 11);
    letters.replace(100, 3, "ATG");
    letters.replace(400, 3, "GTG");
    letters[290] = '*';
    const BaseComposition composition = genome({letters});
    std::vector<GeneRecord> genes = {gene(100, 700), gene(301, 850), gene(40, 880, false)};
    struct Step {
        std::vector<std::int32_t> pool;
        std::vector<CandidateRange> ranges;
        std::size_t cap;
        std::int32_t firstRight;  // the second gene's neighbour: 302 and 308 make 301 and 310 overlap it
    };
    const std::vector<std::int32_t> before = {100, 130, 400, 301, 310, 313, 40, 70};
    const std::vector<std::int32_t> after = {100, 130, 403, 301, 310, 313, 40, 70};
    const std::vector<CandidateRange> shorter = {{0, 2}, {3, 3}, {6, 2}};
    const std::vector<CandidateRange> longer = {{0, 3}, {3, 3}, {6, 2}};
    // Each step changes one thing: cap, ranges, pool, a neighbour's right.
    const Step steps[] = {
        {before, shorter, 3, 700}, {before, shorter, 2, 700}, {before, longer, 3, 700},
        {after, longer, 3, 700},   {after, longer, 3, 302},   {after, longer, 3, 308},
    };
    ExtendedState kept = prepareExtendedChoice(composition, genes);
    ExtendedTerms reused;
    for (const Step& step : steps) {
        genes[0].right = step.firstRight;
        learnExtendedTerms(kept, composition, genes, step.pool, step.ranges, step.cap, reused);
        ExtendedState fresh = prepareExtendedChoice(composition, genes);
        fresh.neighbours = kept.neighbours;  // fixed from the run's first genes
        const ExtendedTerms expected = learnExtendedTerms(fresh, composition, genes, step.pool, step.ranges, step.cap);
        ASSERT_EQ(reused.candidates.size(), expected.candidates.size());
        for (std::size_t k = 0; k < expected.candidates.size(); ++k) {
            const CandidateTerms& a = reused.candidates[k];
            const CandidateTerms& b = expected.candidates[k];
            EXPECT_TRUE(a.coding == b.coding && a.overlap == b.overlap && a.rbs == b.rbs &&
                        a.startCodon == b.startCodon)
                << "cap " << step.cap << " candidate " << k;
        }
        EXPECT_EQ(reused.coding, expected.coding);
        EXPECT_EQ(reused.rbs, expected.rbs);
        EXPECT_EQ(reused.startCodon, expected.startCodon);
        EXPECT_EQ(reused.overlap, expected.overlap);
    }
}

// ---- the choice ----

int choose(const ExtendedTerms& terms, const CandidateRange& range, const std::vector<PosteriorTriple>& triples) {
    return chooseExtendedStart(terms, range, triples);
}

ExtendedTerms withCandidates(std::vector<CandidateTerms> candidates) {
    ExtendedTerms terms = zeroTerms();
    terms.candidates = std::move(candidates);
    return terms;
}

TEST(ExtendedChoice, ValueWeighsEveryTerm) {
    EXPECT_DOUBLE_EQ(extendedValue({1, 2, 3, 4}, 0.5), 0.5 + 0.3 * 1 + 1.0 * 2 + 0.3 * 3 + 0.2 * 4);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(extendedValue({1, 2, 3, 4}, -inf), -inf);
}

TEST(ExtendedChoice, HighestValueWithTiesUpstream) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ExtendedTerms terms = withCandidates(std::vector<CandidateTerms>(2));
    struct Case {
        const char* name;
        std::vector<PosteriorTriple> triples;
        int expected;
    };
    const Case cases[] = {
        {"equal", {{0.5, 0.25, 0.25}, {0.5, 0.25, 0.25}}, 0},
        {"downstream higher", {{0.5, 0.25, 0.25}, {0.6, 0.2, 0.2}}, 1},
        {"upstream higher", {{0.6, 0.2, 0.2}, {0.5, 0.25, 0.25}}, 0},
        {"both -inf", {{0, 0.5, 0.5}, {0, 1, 0}}, 0},
        {"upstream -inf", {{0, 0.5, 0.5}, {0.01, 0.5, 0.49}}, 1},
        {"both without false mass", {{1, 0, 0}, {1, 0, 0}}, 0},
        {"upstream NaN", {{nan, nan, nan}, {0, 1, 0}}, 1},
        {"both NaN", {{nan, nan, nan}, {nan, 0, 0}}, -1},
        {"no candidate", {}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(choose(terms, {0, 2}, c.triples), c.expected) << c.name;
}

TEST(ExtendedChoice, ReadsTheTermsOfItsOwnRange) {
    std::vector<CandidateTerms> candidates(4);
    candidates[0].overlap = 5;  // another gene's candidates
    candidates[3].startCodon = 1;
    const ExtendedTerms terms = withCandidates(candidates);
    const std::vector<PosteriorTriple> even(2, tripleWithLogOdds(0));
    EXPECT_EQ(choose(terms, {2, 2}, even), 1);
    EXPECT_EQ(choose(terms, {0, 2}, even), 0);
    // More triples than terms: the ones beyond are not looked at.
    EXPECT_EQ(choose(terms, {3, 2}, {tripleWithLogOdds(0), tripleWithLogOdds(9)}), 0);
    EXPECT_EQ(choose(terms, {4, 2}, even), -1);
}

TEST(ExtendedChoice, EachTermWeighsWithItsWeight) {
    // The upstream candidate gets 1 in one term only and gives up a little
    // more or less than the term's weight in T.
    struct Case {
        const char* name;
        double weight;
        CandidateTerms upstream;
    };
    const Case cases[] = {
        {"coding", codingWeight, {1, 0, 0, 0}},
        {"overlap", overlapWeight, {0, 1, 0, 0}},
        {"rbs", rbsWeight, {0, 0, 1, 0}},
        {"start codon", startCodonWeight, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const ExtendedTerms terms = withCandidates({c.upstream, CandidateTerms{}});
        for (const auto& [factor, expected] : {std::pair{0.95, 0}, std::pair{1.05, 1}})
            EXPECT_EQ(choose(terms, {0, 2}, {tripleWithLogOdds(-factor * c.weight), tripleWithLogOdds(0)}), expected)
                << c.name << " at " << factor << " times its weight";
    }
}

}  // namespace
}  // namespace velmora
