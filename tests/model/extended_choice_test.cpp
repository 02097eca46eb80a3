#include "model/extended_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "input/nucleotide_coding.h"
#include "support/extended_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using testing::gene;
using testing::genome;
using testing::kmerCode;

// Terms with every table 0: a test sets only the entries it is about.
ExtendedTerms zeroTerms() {
    ExtendedTerms terms;
    terms.coding.assign(3 * codingStride, 0.0);
    return terms;
}

int choose(const ExtendedTerms& terms, const CandidateRange& range, const std::vector<PosteriorTriple>& triples) {
    return chooseExtendedStart(terms, range, triples);
}

ExtendedTerms withCandidates(std::vector<CandidateTerms> candidates) {
    ExtendedTerms terms = zeroTerms();
    terms.candidates.assign(candidates.begin(), candidates.end());
    return terms;
}

// A triple whose T is t.
PosteriorTriple tripleWithLogOdds(double t) {
    const double p = 1 / (1 + std::exp(-t));
    return {p, (1 - p) / 2, (1 - p) / 2};
}

double ratio(double h, double totalH, double a, double totalA) { return std::log(h / totalH) - std::log(a / totalA); }

// One pass's terms, the candidates read as a stage begins.
ExtendedTerms learnTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                         const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                         std::size_t cap) {
    readCandidateSites(state, composition, genes, pool, ranges);
    ExtendedTerms terms;
    learnExtendedTerms(state, composition, genes, pool, ranges, cap, terms);
    return terms;
}

// The R class of the site at p of text, as the terms' ρ gives it.
std::int32_t rbsClassAt(const ExtendedTerms& terms, std::string_view text, std::int64_t p) {
    return rbsClass(terms.sites, readSite(text, p, -1));
}

// ---- the terms of a pass ----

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
    // Class of each pool entry.
    const std::size_t classes[] = {2, 2, 0, 1, 2, 2};
    for (const Case& c : cases) {
        const ExtendedTerms terms = learnTerms(state, composition, genes, pool, ranges, c.cap);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(terms.sites.overlap[k], c.expected[k], 1e-12) << "cap " << c.cap << " class " << k;
        ASSERT_EQ(terms.candidates.size(), pool.size());
        for (std::size_t k = 0; k < pool.size(); ++k)
            // The cap limits what the table learns from, not who is weighed.
            EXPECT_EQ(terms.candidates[k].overlap, terms.sites.overlap[classes[k]])
                << "cap " << c.cap << " candidate " << pool[k];
    }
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
    const ExtendedTerms terms = learnTerms(state, composition, genes, pool, ranges, 10);
    // Start 60: CCCC 7 times and CCCA, CCAG, CAGG, AGGA, GGAC, GACC, ACCC once: 14.
    // Candidates add the window of 90, CCCC 14 times: 28.
    const double agga = ratio(2, 270, 2, 284);
    EXPECT_NEAR(terms.sites.rbsKmer[kmerCode("AGGA")], agga, 1e-12);
    EXPECT_NEAR(terms.sites.rbsKmer[kmerCode("CAGG")], agga, 1e-12);
    EXPECT_NEAR(terms.sites.rbsKmer[kmerCode("CCCC")], ratio(8, 270, 22, 284), 1e-12);
    EXPECT_NEAR(terms.sites.rbsKmer[kmerCode("TTTT")], ratio(1, 270, 1, 284), 1e-12);
    // Best ρ: 60 about 0.05 (class 1), 90 about -0.96 (class 0).
    const std::string_view text = recordStrand(composition, 0, true);
    EXPECT_EQ(rbsClassAt(terms, text, 60), 1);
    EXPECT_EQ(rbsClassAt(terms, text, 90), 0);
    EXPECT_NEAR(terms.sites.rbs[0], ratio(1, 9, 2, 10), 1e-12);
    EXPECT_NEAR(terms.sites.rbs[1], ratio(2, 9, 2, 10), 1e-12);
    for (std::size_t k = 2; k < terms.sites.rbs.size(); ++k) EXPECT_NEAR(terms.sites.rbs[k], ratio(1, 9, 1, 10), 1e-12) << k;
    // A window not seen contributes 0, though no class weighs 0.
    ASSERT_EQ(terms.candidates.size(), pool.size());
    EXPECT_EQ(terms.candidates[0].rbs, terms.sites.rbs[1]);
    EXPECT_EQ(terms.candidates[1].rbs, terms.sites.rbs[0]);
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
    const ExtendedTerms terms = learnTerms(state, composition, genes, pool, ranges, 10);
    // Starts ATG 2, GTG 1, CTG 1 (4); candidates ATG 3, GTG 2, TTG 2 (7; *TG is no codon); 4 codons seen.
    struct Case {
        const char* codon;
        double expected;
    };
    const Case cases[] = {
        {"ATG", ratio(3, 8, 4, 11)}, {"GTG", ratio(2, 8, 3, 11)}, {"TTG", ratio(1, 8, 3, 11)},
        {"CTG", ratio(2, 8, 1, 11)}, {"AAA", 0},                  {"TAA", 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(terms.sites.startCodon[kmerCode(c.codon)], c.expected, 1e-12) << c.codon;
    // Each candidate gets its codon's weight; *TG holds a non-base symbol and gets 0.
    ASSERT_EQ(terms.candidates.size(), pool.size());
    for (std::size_t k = 0; k + 1 < pool.size(); ++k)
        EXPECT_EQ(terms.candidates[k].startCodon,
                  terms.sites.startCodon[codonCodeOfCoded(recordStrand(composition, 0, true).substr(pool[k]))])
            << pool[k];
    EXPECT_EQ(terms.candidates.back().startCodon, 0.0);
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
    const ExtendedTerms terms = learnTerms(state, composition, genes, pool, ranges, 10);
    ASSERT_EQ(terms.candidates.size(), pool.size());
    // Forward, i = 6..11: CGACGA, GACGAC, ACGACG twice.
    const double forward = 2 * (2 * ratio(7, 10, 9, 12) + ratio(7, 10, 10, 13));
    EXPECT_NEAR(terms.candidates[0].coding, forward, 1e-12);
    EXPECT_EQ(terms.candidates[1].coding, 0.0);
    // The reverse gene reads the reverse strand's codes (CGT repeated).
    std::vector<double> reverse;
    codingEvidence(terms.coding, recordStrand(composition, 0, false),
                   std::span<const std::int32_t>(pool).subspan(2, 2), reverse);
    EXPECT_NE(reverse[0], forward);
    EXPECT_EQ(terms.candidates[2].coding, reverse[0]);
    EXPECT_EQ(terms.candidates[3].coding, 0.0);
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

TEST(ExtendedCoding, AtypicalGenesTakeTheirEvidenceFromTheirOwnModel) {
    // A thousand genes of one skewed codon usage, forty whose codon stream
    // is read one base off its frame (their 6-mers are the usual ones, at
    // other codon positions), and gene X like those forty with two
    // candidates, its current start downstream. The genome is large enough
    // for the usual model not to learn the forty by heart.
    std::vector<std::string> codons;
    std::vector<double> weights;
    for (int c = 0; c < 64; ++c) {
        const std::string codon = {"ACGT"[c / 16], "ACGT"[c / 4 % 4], "ACGT"[c % 4]};
        if (codon == "TAA" || codon == "TAG" || codon == "TGA" || codon == "ATG") continue;
        codons.push_back(codon);
        weights.push_back(std::pow(1 + (c * 7) % 9, 2));
    }
    std::mt19937 random(4);
    std::discrete_distribution<std::size_t> usage(weights.begin(), weights.end());
    auto stream = [&](bool offFrame, int count) {
        std::string bases;
        for (int i = 0; i <= count; ++i) bases += codons[usage(random)];
        return bases.substr(offFrame ? 1 : 0, static_cast<std::size_t>(3 * count));
    };
    std::string letters;
    std::vector<GeneRecord> genes;
    std::vector<std::int32_t> pool;
    std::vector<CandidateRange> ranges;
    auto addGene = [&](bool usual, int upstreamCodons, int codonCount) {
        letters += testing::randomBases(60, static_cast<unsigned>(random()));
        const std::int32_t first = static_cast<std::int32_t>(letters.size());
        letters += "ATG";
        if (upstreamCodons > 0) letters += stream(!usual, upstreamCodons);
        const std::int32_t second = static_cast<std::int32_t>(letters.size());
        if (upstreamCodons > 0) letters += "ATG";
        letters += stream(!usual, codonCount);
        const std::int32_t right = static_cast<std::int32_t>(letters.size());
        letters += "TAA";
        ranges.push_back({pool.size(), upstreamCodons > 0 ? 2u : 1u});
        pool.push_back(first);
        if (upstreamCodons > 0) pool.push_back(second);
        genes.push_back(gene(upstreamCodons > 0 ? second : first, right));
    };
    for (int g = 0; g < 1000; ++g) addGene(true, 0, 200);
    for (int g = 0; g < 40; ++g) addGene(false, 0, 200);
    addGene(false, 30, 170);
    letters += testing::randomBases(60, 9);
    const BaseComposition composition = genome({letters});
    ExtendedState state = prepareExtendedChoice(composition, genes);
    const ExtendedTerms terms = learnTerms(state, composition, genes, pool, ranges, 10);

    const std::size_t x = genes.size() - 1;
    ASSERT_FALSE(terms.atypicalCoding.empty());
    EXPECT_EQ(terms.usesAtypical[0], 0);
    EXPECT_EQ(terms.usesAtypical[1000], 1);
    EXPECT_EQ(terms.usesAtypical[x], 1);
    // Under the typical table the stretch between X's candidates reads as
    // non-coding, and the choice would stay downstream.
    std::vector<double> typicalEvidence;
    codingEvidence(terms.coding, recordStrand(composition, 0, true),
                   std::span<const std::int32_t>(pool).subspan(ranges[x].first, 2), typicalEvidence);
    EXPECT_LT(typicalEvidence[0], 0.0);
    const CandidateTerms& upstream = terms.candidates[ranges[x].first];
    EXPECT_GT(upstream.coding, 10.0);
    const ExtendedTerms codingOnly = withCandidates({{upstream.coding, 0, 0, 0, 0}, {}});
    const std::vector<PosteriorTriple> even(2, tripleWithLogOdds(0));
    EXPECT_EQ(choose(codingOnly, {0, 2}, even), 0);
    EXPECT_EQ(choose(withCandidates({{typicalEvidence[0], 0, 0, 0, 0}, {}}), {0, 2}, even), 1);
}

// ---- the state kept between passes ----

TEST(ExtendedState, KeptStateLearnsAsAFreshOne) {
    // Candidate lists, cap and genes change between the calls, or nothing
    // does (the kept terms then stand, into whichever terms the call fills);
    // the kept state must give the terms a fresh state gives.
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
        std::int32_t secondLeft = 301;
        bool freshTerms = false;  // learned into new terms rather than the last call's
    };
    const std::vector<std::int32_t> before = {100, 130, 400, 301, 310, 313, 40, 70};
    const std::vector<std::int32_t> after = {100, 130, 403, 301, 310, 313, 40, 70};
    const std::vector<CandidateRange> shorter = {{0, 2}, {3, 3}, {6, 2}};
    const std::vector<CandidateRange> longer = {{0, 3}, {3, 3}, {6, 2}};
    // Each step changes one thing: cap, ranges, pool, a neighbour's right.
    const Step steps[] = {
        {before, shorter, 3, 700}, {before, shorter, 2, 700}, {before, longer, 3, 700},
        {after, longer, 3, 700},   {after, longer, 3, 302},   {after, longer, 3, 308},
        // The second gene's start moves and back, each learned twice.
        {after, longer, 3, 308, 310}, {after, longer, 3, 308, 310, true}, {after, longer, 3, 308, 301},
        {after, longer, 3, 308, 301}, {after, longer, 2, 308, 301},
    };
    ExtendedState kept = prepareExtendedChoice(composition, genes);
    ExtendedTerms reused;
    for (const Step& step : steps) {
        genes[0].right = step.firstRight;
        genes[1].left = step.secondLeft;
        if (step.freshTerms) reused = ExtendedTerms{};
        // A stage reads its candidates once; the kept terms lend their memory.
        readCandidateSites(kept, composition, genes, step.pool, step.ranges);
        learnExtendedTerms(kept, composition, genes, step.pool, step.ranges, step.cap, reused);
        ExtendedState fresh = prepareExtendedChoice(composition, genes);
        fresh.neighbours = kept.neighbours;  // fixed from the run's first genes
        const ExtendedTerms expected = learnTerms(fresh, composition, genes, step.pool, step.ranges, step.cap);
        ASSERT_EQ(reused.candidates.size(), expected.candidates.size());
        for (std::size_t k = 0; k < expected.candidates.size(); ++k) {
            const CandidateTerms& a = reused.candidates[k];
            const CandidateTerms& b = expected.candidates[k];
            EXPECT_TRUE(a.coding == b.coding && a.overlap == b.overlap && a.rbs == b.rbs &&
                        a.startCodon == b.startCodon)
                << "cap " << step.cap << " candidate " << k;
        }
        EXPECT_EQ(reused.coding, expected.coding);
        EXPECT_EQ(reused.atypicalCoding, expected.atypicalCoding);
        EXPECT_EQ(reused.usesAtypical, expected.usesAtypical);
        EXPECT_EQ(reused.sites.rbs, expected.sites.rbs);
        EXPECT_EQ(reused.sites.startCodon, expected.sites.startCodon);
        EXPECT_EQ(reused.sites.overlap, expected.sites.overlap);
    }
}

TEST(ExtendedState, CandidatesNoRangeCoversHoldZeroTerms) {
    // The kept terms lend their memory from step to step: an entry a range
    // covered before and covers no longer must not keep its old terms, and
    // every gene's last choice is cleared.
    std::string letters = testing::randomBases(900, 23);
    letters.replace(100, 3, "ATG");
    letters.replace(400, 3, "GTG");
    const BaseComposition composition = genome({letters});
    const std::vector<GeneRecord> genes = {gene(100, 700), gene(301, 850), gene(40, 880, false)};
    const std::vector<std::int32_t> pool = {100, 130, 400, 301, 310, 313, 40, 70};
    struct Step {
        const char* name;
        std::vector<CandidateRange> ranges;
    };
    const Step steps[] = {
        {"every candidate covered", {{0, 3}, {3, 3}, {6, 2}}},
        {"gaps inside and at the end", {{0, 2}, {3, 3}, {0, 0}}},
        {"ranges out of pool order", {{6, 2}, {3, 2}, {0, 2}}},
        {"a range beyond the pool", {{0, 3}, {9, 2}, {6, 2}}},
    };
    ExtendedState kept = prepareExtendedChoice(composition, genes);
    ExtendedTerms reused;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        GeneChoice stale;
        stale.weighed = true;
        kept.choices.assign(genes.size(), stale);
        readCandidateSites(kept, composition, genes, pool, step.ranges);
        learnExtendedTerms(kept, composition, genes, pool, step.ranges, 3, reused);
        ExtendedState fresh = prepareExtendedChoice(composition, genes);
        const ExtendedTerms expected = learnTerms(fresh, composition, genes, pool, step.ranges, 3);
        std::vector<bool> covered(pool.size(), false);
        for (const CandidateRange& range : step.ranges)
            for (std::size_t k = range.first; k < std::min(pool.size(), range.first + range.count); ++k)
                covered[k] = true;
        ASSERT_EQ(reused.candidates.size(), pool.size());
        for (std::size_t k = 0; k < pool.size(); ++k) {
            const CandidateTerms& a = reused.candidates[k];
            const CandidateTerms& b = expected.candidates[k];
            // The kept motif is warm from the step before: M is compared only where it must be 0.
            EXPECT_TRUE(a.coding == b.coding && a.overlap == b.overlap && a.rbs == b.rbs &&
                        a.startCodon == b.startCodon)
                << "candidate " << k;
            if (!covered[k]) {
                EXPECT_TRUE(a.coding == 0 && a.overlap == 0 && a.rbs == 0 && a.startCodon == 0 && a.motif == 0)
                    << "candidate " << k;
            }
        }
        for (const GeneChoice& choice : kept.choices) EXPECT_FALSE(choice.weighed);
    }
}

// ---- the choice ----

TEST(ExtendedChoice, ValueWeighsEveryTerm) {
    EXPECT_DOUBLE_EQ(extendedValue({1, 2, 3, 4, 5}, 0.5),
                     0.7 * 0.5 + 0.3 * 1 + 1.0 * 2 + 0.3 * 3 + 0.2 * 4 + 0.35 * 5);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(extendedValue({1, 2, 3, 4, 5}, -inf), -inf);
}

TEST(ExtendedChoice, TheSiteModelsWeighSevenTenths) {
    // The upstream candidate trails by 0.4 in T and leads by 1 in C: 0.28
    // against 0.3 keeps it; at full weight the site models would move it.
    const ExtendedTerms terms = withCandidates({{1, 0, 0, 0, 0}, {}});
    EXPECT_EQ(choose(terms, {0, 2}, {tripleWithLogOdds(-0.4), tripleWithLogOdds(0)}), 0);
    EXPECT_EQ(choose(terms, {0, 2}, {tripleWithLogOdds(-0.45), tripleWithLogOdds(0)}), 1);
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
    // more or less than the term's weight in 0.7 T.
    struct Case {
        const char* name;
        double weight;
        CandidateTerms upstream;
    };
    const Case cases[] = {
        {"coding", codingWeight, {1, 0, 0, 0, 0}},
        {"overlap", overlapWeight, {0, 1, 0, 0, 0}},
        {"rbs", rbsWeight, {0, 0, 1, 0, 0}},
        {"start codon", startCodonWeight, {0, 0, 0, 1, 0}},
        {"motif", motifWeight, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const ExtendedTerms terms = withCandidates({c.upstream, CandidateTerms{}});
        for (const auto& [factor, expected] : {std::pair{0.95, 0}, std::pair{1.05, 1}})
            EXPECT_EQ(choose(terms, {0, 2},
                             {tripleWithLogOdds(-factor * c.weight / siteWeight), tripleWithLogOdds(0)}),
                      expected)
                << c.name << " at " << factor << " times its weight";
    }
}

// A fitted motif of random tables, with no factor 0, whose halves are alike:
// a region of its best 4-mer throughout holds its best 8-mer at every spacer.
UpstreamMotif randomMotif(std::mt19937& random) {
    std::uniform_real_distribution<double> weight(0.01, 1);
    UpstreamMotif motif;
    motif.fitted = true;
    motif.noMotif = 0.3;
    for (std::size_t j = 0; j < motif.pwm.size() / 2; ++j) {
        auto& column = motif.pwm[j];
        double total = 0;
        for (double& p : column) total += p = weight(random);
        for (double& p : column) p /= total;
        motif.pwm[j + motif.pwm.size() / 2] = column;
    }
    motif.background = {0.3, 0.2, 0.2, 0.3};
    double total = 0;
    for (double& p : motif.spacer) total += p = weight(random);
    for (double& p : motif.spacer) p /= total;
    return motif;
}

TEST(ExtendedChoice, NotedChoiceAsEveryValueWorkedOutWouldGiveIt) {
    // The choice that notes what it saw works out only the candidates that
    // could be the best, the runner-up or the annotated start, bounding the
    // others by their scores and the motif's bound; what it notes must be
    // what the values of all of them give.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<ClassScores> scores;    // upstream, truth, downstream
        std::vector<CandidateTerms> terms;  // empty: all 0
        bool motif = false;                 // M deferred, from random regions of a random motif
    };
    std::vector<Case> cases = {
        {"ties at the top", {{-1, 0, -1}, {0, -2, -1}, {-1, 0, -1}, {-1, 0, -1}}, {}},
        {"posteriors of 0 and NaN scores", {{0, -800, 0}, {0, nan, 0}, {-1, -1, 0}, {0, -inf, 0}, {-900, 0, -900}}, {}},
        {"exponentials that are subnormal or 0",
         {{0, -744.09, -800}, {-744.09, 0, -800}, {-700.5, 0, -699.5}, {-745.5, 0, -2}, {0, -710, -1}}, {}},
        {"all -inf", {{0, -inf, 0}, {0, -inf, -inf}, {-inf, -inf, 0}}, {}},
        {"infinite scores", {{inf, 0, 0}, {0, inf, 0}, {-1, 0, -1}, {-inf, -inf, -inf}}, {}},
        {"one that can compete", {{0, nan, 0}, {0, -400, 0}, {nan, 0, nan}}, {}},
        {"terms of infinite weight",
         {{-1, 0, -1}, {-1, 0, -1}, {0, -3, 0}, {-2, 0, -2}},
         {{0, 0, 0, 0, -inf}, {inf, 0, 0, 0, 0}, {inf, 0, 0, 0, 0}, {nan, 0, 0, 0, 0}}},
        {"bounds within a log of each other",
         {{0, 0, -50}, {-4.6, 0, -50}, {-0.04, 0, -50}, {0, -1.04, -50}, {0, -1.1, -50}},
         {{0, 0, 0, 0, 0}, {-3.5, 0, 0, 0, 0}, {0, 0, 0, 0, 0.01}, {0, 0.2, 0, 0, 0}, {0, 0.21, 0, 0, 0}}},
    };
    // Where both false scores lie some 744 below the true one, P_up rounds
    // down to the least subnormal: T then exceeds the lead of the scores by
    // 0.35. Two candidates whose V lies between would hide it if that lead
    // bounded T.
    {
        const double lead = 744.09, t = -std::log(std::numeric_limits<double>::denorm_min());
        // Scores all 0 give T = -ln 2.
        const double between = siteWeight * ((lead + t) / 2 + std::log(2.0)) / codingWeight;
        cases.push_back({"a lead of more than 700 bounds nothing",
                         {{-lead, 0, -800}, {0, 0, 0}, {0, 0, 0}},
                         {{}, {between, 0, 0, 0, 0}, {between + 1e-3, 0, 0, 0, 0}}});
    }
    // Genes of random scores and terms, some with the motif.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> score(-40, 0), term(-4, 4);
    for (int gene = 0; gene < 300; ++gene) {
        Case c{"random", {}, {}, gene % 2 == 1};
        const int count = 1 + static_cast<int>(random() % 30);
        for (int j = 0; j < count; ++j) {
            c.scores.push_back({score(random), score(random), score(random)});
            c.terms.push_back({term(random), term(random) / 4, term(random) / 4, term(random) / 8, term(random) / 2});
        }
        cases.push_back(std::move(c));
    }
    const UpstreamMotif motif = randomMotif(random);
    const MotifRatios ratios = motifRatios(motif);
    const double motifBound = motifLogRatioBound(motif, ratios);
    const auto best = static_cast<std::uint8_t>(std::max_element(ratios.head.begin(), ratios.head.end()) - ratios.head.begin());
    ASSERT_EQ(ratios.tail[best], *std::max_element(ratios.tail.begin(), ratios.tail.end()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::size_t n = c.scores.size();
        ExtendedTerms terms = withCandidates(c.terms.empty() ? std::vector<CandidateTerms>(n) : c.terms);
        ExtendedState state;
        state.choices.resize(1);
        // Exact terms for the values worked out here; the choice sees M's bound.
        std::vector<CandidateTerms> exact(terms.candidates.begin(), terms.candidates.end());
        if (c.motif) {
            terms.motifDeferred = true;
            terms.motifRatios = ratios;
            state.motif = motif;
            state.candidateQuads.resize(n);
            state.candidateRegionWhole.resize(n);
            for (std::size_t j = 0; j < n; ++j) {
                // Every third region is the motif's best throughout: its M is the bound.
                MotifQuads& quads = state.candidateQuads[j];
                for (std::uint8_t& quad : quads) quad = static_cast<std::uint8_t>(j % 3 == 0 ? best : random() % 256);
                state.candidateRegionWhole[j] = random() % 5 != 0;
                const double m = state.candidateRegionWhole[j] ? motifLogRatio(motif, ratios, state.candidateQuads[j]) : 0;
                ASSERT_LE(m, motifBound);
                exact[j].motif = m;
                terms.candidates[j].motif = state.candidateRegionWhole[j] ? motifBound : 0;
            }
        }
        std::vector<std::int32_t> positions(n);
        for (std::size_t j = 0; j < n; ++j) positions[j] = static_cast<std::int32_t>(100 + 3 * j);
        std::vector<double> values(n);
        for (std::size_t j = 0; j < n; ++j) values[j] = extendedValue(exact[j], tisLogOdds(posteriorsOf(c.scores[j])));
        int expectedBest = -1;
        for (std::size_t j = 0; j < n; ++j)
            if (!std::isnan(values[j]) && (expectedBest < 0 || values[j] > values[static_cast<std::size_t>(expectedBest)]))
                expectedBest = static_cast<int>(j);
        for (std::size_t annotatedAt = 0; annotatedAt <= n; ++annotatedAt) {
            SCOPED_TRACE(::testing::Message() << c.name << " " << i << ", annotated at " << annotatedAt);
            state.annotatedStarts = {annotatedAt < n ? positions[annotatedAt] : 1};
            std::vector<PosteriorTriple> triples(n);
            std::vector<double> scratch;
            const CandidateRange range{0, n};
            const int best = chooseExtendedStart(state, terms, 0, range, positions, c.scores, triples, scratch);
            ASSERT_EQ(best, expectedBest);
            const GeneChoice& choice = state.choices[0];
            EXPECT_EQ(choice.weighed, best >= 0);
            if (best < 0) continue;
            double runnerUp = -std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < n; ++j)
                if (static_cast<int>(j) != best && !std::isnan(values[j])) runnerUp = std::max(runnerUp, values[j]);
            const auto b = static_cast<std::size_t>(best);
            EXPECT_EQ(choice.chosen, positions[b]);
            EXPECT_EQ(choice.value, values[b]);
            EXPECT_EQ(choice.runnerUp, runnerUp);
            const PosteriorTriple chosen = posteriorsOf(c.scores[b]);
            EXPECT_EQ(triples[b].truePosterior, chosen.truePosterior);
            EXPECT_EQ(triples[b].upstreamPosterior, chosen.upstreamPosterior);
            const bool annotatedWeighed = annotatedAt < n && !std::isnan(values[annotatedAt]);
            EXPECT_EQ(choice.annotatedWeighed, annotatedWeighed);
            if (annotatedWeighed) {
                EXPECT_EQ(choice.annotatedValue, values[annotatedAt]);
                EXPECT_EQ(choice.annotatedTriple.truePosterior, posteriorsOf(c.scores[annotatedAt]).truePosterior);
            }
        }
    }
}

}  // namespace
}  // namespace velmora
