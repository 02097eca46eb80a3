/*
 * Tests the upstream motif model from seed to use: the most enriched 8-mer seeds a motif, EM fits
 * its base columns, spacer distribution and no-motif share, and the fit then gives a log ratio for
 * the region before a start. Synthetic regions with a motif planted at a known spacer supply the
 * expected answers. referenceFit repeats the EM in its plainest form, and the library's fit must
 * match it bit for bit for several thread counts and instruction sets. The last test covers
 * regions that leave the text or hold a non-base symbol.
 */
#include "model/upstream_motif.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "input/nucleotide_coding.h"
#include "model/extended_choice.h"
#include "support/extended_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

const std::string motifLetters = "AGGAGGTA";

// count regions of random bases; in share of them the motif sits at spacer.
std::vector<std::uint8_t> regionsWithMotif(std::size_t count, double share, std::int32_t spacer, unsigned seed) {
    // The regions lie end to end in one array, motifRegion base digits (0 to 3) each. The first
    // share of them carry the motif and the others stay random. In a region of 38 bases, a motif
    // at spacer 7 takes indices 23 to 30, which leaves the 7 bases 31 to 37 before the start
    // codon.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> regions(count * motifRegion);
    for (std::uint8_t& d : regions) d = static_cast<std::uint8_t>(random() % 4);
    const std::size_t carrying = static_cast<std::size_t>(share * static_cast<double>(count));
    for (std::size_t r = 0; r < carrying; ++r)
        for (std::int32_t j = 0; j < motifLength; ++j)
            regions[r * motifRegion + static_cast<std::size_t>(maxSpacer - spacer + j)] =
                static_cast<std::uint8_t>(encodeBase(motifLetters[static_cast<std::size_t>(j)]) - '0');
    return regions;
}

// A strand text whose start codon at 60 has the motif at spacer (or none when spacer < 0).
std::string textWithMotifAt(std::int32_t spacer) {
    std::string letters = testing::randomBases(100, 3);
    // The spacer is the number of bases between the motif's end and the start codon. For spacer 7
    // the motif takes 45 to 52 and the gap 53 to 59.
    if (spacer >= 0) letters.replace(static_cast<std::size_t>(60 - spacer - motifLength), motifLength, motifLetters);
    letters.replace(60, 3, "ATG");
    return encodeSequence(letters);
}

// The fitted motif with the number of EM iterations it took.
struct FittedMotif {
    UpstreamMotif motif;
    int iterations = 0;
};

FittedMotif fitted() {
    const std::vector<std::uint8_t> starts = regionsWithMotif(600, 0.7, 7, 1);
    std::vector<std::uint8_t> candidates = regionsWithMotif(3000, 0, 0, 2);
    // The candidates contain the starts themselves, diluted by 3000 random regions. The planted
    // 8-mer is thus far more frequent among the starts than among all candidates, which is what
    // the seed search looks for.
    candidates.insert(candidates.end(), starts.begin(), starts.end());
    FittedMotif fit{seededMotif(mostEnrichedMotif(starts, candidates)), 0};
    fit.iterations = fitUpstreamMotif(fit.motif, starts, coldMotifIterations);
    return fit;
}

TEST(UpstreamMotif, SeedIsTheMostEnrichedFrequentEightMer) {
    const std::vector<std::uint8_t> starts = regionsWithMotif(600, 0.7, 7, 1);
    std::vector<std::uint8_t> candidates = regionsWithMotif(3000, 0, 0, 2);
    candidates.insert(candidates.end(), starts.begin(), starts.end());
    EXPECT_EQ(mostEnrichedMotif(starts, candidates), static_cast<std::uint32_t>(testing::kmerCode(motifLetters)));
}

TEST(UpstreamMotif, EmLearnsTheMotifItsSpacerAndItsShare) {
    const FittedMotif fit = fitted();
    ASSERT_TRUE(fit.motif.fitted);
    EXPECT_GT(fit.iterations, 1);
    // Staying below the cap shows that EM stopped because its gain had become small, not because
    // it ran out of iterations.
    EXPECT_LT(fit.iterations, coldMotifIterations);
    std::string consensus;
    // The likeliest base of each column, read as letters, must spell the planted motif.
    for (const auto& column : fit.motif.pwm)
        consensus += "ACGT"[std::max_element(column.begin(), column.end()) - column.begin()];
    EXPECT_EQ(consensus, motifLetters);
    const auto& spacer = fit.motif.spacer;
    EXPECT_EQ(std::max_element(spacer.begin(), spacer.end()) - spacer.begin(), 7);
    EXPECT_GT(spacer[7], 0.8);
    // The motif was planted in 70 percent of the starts, so about 0.3 of them are left without
    // one.
    EXPECT_NEAR(fit.motif.noMotif, 0.3, 0.05);
    double total = 0;
    for (double p : spacer) total += p;
    EXPECT_NEAR(total, 1.0, 1e-12);
    // Warm from its own fit, EM stops at once.
    UpstreamMotif warm = fit.motif;
    // The same arguments and seed rebuild the very regions of the first fit. The motif is copied
    // because fitting changes it in place.
    EXPECT_LE(fitUpstreamMotif(warm, regionsWithMotif(600, 0.7, 7, 1), warmMotifIterations), 2);
}

TEST(UpstreamMotif, TheSpacerCarriesTheTerm) {
    const FittedMotif fit = fitted();
    const MotifRatios ratios = motifRatios(fit.motif);
    auto m = [&](std::int32_t spacer) { return motifLogRatio(fit.motif, ratios, textWithMotifAt(spacer), 60); };
    // The term is a natural logarithm, so 3 means the region is about 20 times likelier under the
    // motif model than under the background.
    EXPECT_GT(m(7), 3.0);
    // Without the motif the region reads as background; at a spacer the
    // starts never use, the motif counts for far less.
    EXPECT_LT(m(-1), 0.5);
    EXPECT_GT(m(7) - m(20), 3.0);
    // Alike in everything else, the candidate with the motif at the learned spacer wins.
    ExtendedTerms terms;
    // The two candidates differ just in their last term and get equal posteriors, so nothing else
    // can decide between them.
    terms.candidates = {CandidateTerms{0, 0, 0, 0, m(20)}, CandidateTerms{0, 0, 0, 0, m(7)}};
    EXPECT_EQ(chooseExtendedStart(terms, {0, 2}, std::vector<PosteriorTriple>(2, {0.5, 0.25, 0.25})), 1);
    // The term of one site equals the sum the EM weighs, base by base.
    std::uint8_t region[motifRegion];
    const std::string text = textWithMotifAt(7);
    ASSERT_TRUE(readMotifRegion(text, 60, region));
    double sum = 0;
    for (std::int32_t s = 0; s < spacerCount; ++s) {
        double product = fit.motif.spacer[static_cast<std::size_t>(s)];
        for (std::int32_t j = 0; j < motifLength; ++j) {
            const std::uint8_t b = region[maxSpacer - s + j];
            product *= fit.motif.pwm[static_cast<std::size_t>(j)][b] / fit.motif.background[b];
        }
        sum += product;
    }
    // The no-motif share enters with ratio 1, since such a region is pure background. A region
    // without any motif-like stretch thus tends to the log of that share, about log(0.3) = -1.2,
    // and not to minus infinity.
    EXPECT_NEAR(m(7), std::log(fit.motif.noMotif + (1 - fit.motif.noMotif) * sum), 1e-9);
}

// The fit as it was first written, one region at a time with every sum in
// region order: what the faster forms must match bit for bit.
int referenceFit(UpstreamMotif& motif, std::span<const std::uint8_t> startRegions, int maxIterations) {
    const std::size_t regions = startRegions.size() / motifRegion;
    if (regions == 0) return 0;
    std::array<double, 4> composition{};
    for (std::size_t k = 0; k < regions * motifRegion; ++k) composition[startRegions[k]] += 1;
    // One is added to each base count and 4 to the total, so the four shares still sum to 1. A
    // base missing from a single region of 38 gets 1/42 instead of 0, which would break the
    // divisions by composition below.
    for (double& q : composition) q = (q + 1) / static_cast<double>(regions * motifRegion + 4);
    motif.background = composition;
    struct Sums {
        std::array<std::array<double, 4>, motifLength> pwm{};
        std::array<double, spacerCount> spacer{};
        double noMotif = 0, logLikelihood = 0;
    };
    // The E step. For every region it weighs each spacer under the current motif and adds up the
    // log-likelihood; with counts set it also spreads the region over the spacers as fractional
    // counts. It reads motif and does not change it.
    auto expect = [&](bool counts, Sums& e) {
        std::array<double, spacerCount> weight{};
        const double withMotif = 1 - motif.noMotif;
        for (std::size_t r = 0; r < regions; ++r) {
            const std::uint8_t* x = startRegions.data() + r * motifRegion;
            double total = motif.noMotif;
            for (std::size_t s = 0; s < spacerCount; ++s) {
                const std::uint8_t* m = x + (maxSpacer - s);
                double product = withMotif * motif.spacer[s];
                // The factors are multiplied from left to right, starting with the spacer's
                // weight. Another grouping could round differently and change the last bits, which
                // the comparison would report.
                for (std::size_t j = 0; j < motifLength; ++j) product *= motif.pwm[j][m[j]] / composition[m[j]];
                weight[s] = product;
                total += product;
            }
            e.logLikelihood += std::log(total);
            if (!counts) continue;
            // Multiplying by a reciprocal taken once can differ in the last bit from dividing each
            // weight by total, so this form is part of the expected result.
            const double scale = 1 / total;
            e.noMotif += motif.noMotif * scale;
            for (std::size_t s = 0; s < spacerCount; ++s) {
                const double w = weight[s] * scale;
                e.spacer[s] += w;
                // Every base under the motif at spacer s counts with the probability w of that
                // spacer, so one region adds to all spacers at once and not just to the best.
                for (std::size_t j = 0; j < motifLength; ++j) e.pwm[j][x[maxSpacer - s + j]] += w;
            }
        }
    };
    // Read before the loop, as the first M step sets motif.fitted and a cold fit would then look
    // warm.
    const bool warm = motif.fitted;
    double previous = -std::numeric_limits<double>::infinity();
    int iteration = 0;
    for (; iteration < maxIterations; ++iteration) {
        // A warm fit is likely to stop soon, so from its second iteration on it first computes the
        // likelihood alone. The counts follow in a second pass if it goes on; the motif has not
        // changed in between, so they are the same counts.
        const bool countsLater = warm && iteration > 0;
        Sums e;
        expect(!countsLater, e);
        const double mean = e.logLikelihood / static_cast<double>(regions);
        // Cannot stop the first iteration: a cold motif is not yet fitted, and for a warm one the
        // gain over minus infinity is infinite. The break comes before the M step, so the returned
        // number is that of the completed updates.
        if (motif.fitted && mean - previous < motifGainPerRegion) break;
        if (countsLater) {
            e = Sums{};
            expect(true, e);
        }
        previous = mean;
        motif.fitted = true;
        double spacerTotal = 0;
        // One is added to every count, so no spacer gets probability 0. A zero would stay out of
        // every later E step, because its product would be 0 as well.
        for (double c : e.spacer) spacerTotal += c + 1;
        for (std::size_t s = 0; s < spacerCount; ++s) motif.spacer[s] = (e.spacer[s] + 1) / spacerTotal;
        for (std::size_t j = 0; j < motifLength; ++j) {
            double total = 0;
            for (double c : e.pwm[j]) total += c + 1;
            for (std::size_t b = 0; b < 4; ++b) motif.pwm[j][b] = (e.pwm[j][b] + 1) / total;
        }
        // Two outcomes, with or without the motif, hence + 1 and + 2. The share stays strictly
        // between 0 and 1: for a single region it lies between 1/3 and 2/3.
        motif.noMotif = (e.noMotif + 1) / static_cast<double>(regions + 2);
    }
    return iteration;
}

// Compares representations, so 0.0 and -0.0 differ and a NaN equals itself when its bits do.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Where the two motifs differ, or empty.
std::string firstDifference(const UpstreamMotif& a, const UpstreamMotif& b) {
    for (std::size_t j = 0; j < motifLength; ++j)
        for (std::size_t c = 0; c < 4; ++c)
            if (!sameBits(a.pwm[j][c], b.pwm[j][c])) return "pwm " + std::to_string(j) + " " + std::to_string(c);
    for (std::size_t s = 0; s < spacerCount; ++s)
        if (!sameBits(a.spacer[s], b.spacer[s])) return "spacer " + std::to_string(s);
    for (std::size_t c = 0; c < 4; ++c)
        if (!sameBits(a.background[c], b.background[c])) return "background " + std::to_string(c);
    if (!sameBits(a.noMotif, b.noMotif)) return "noMotif";
    if (a.fitted != b.fitted) return "fitted";
    return "";
}

TEST(UpstreamMotif, EveryThreadCountAndFormFitsTheSameBits) {
    const bool wideRuns = widestInstructionSet() == InstructionSet::Avx2;
    struct Case {
        std::size_t regions;
        double share;
        bool warm;
        const char* what;
    };
    // More regions than the two chunks the parallel E step holds (4096
    // each), so a chunk's slots are taken again; a count that leaves a short
    // last block and batch.
    const Case cases[] = {
        {1, 1.0, false, "a single region"},
        {77, 0.5, false, "fewer regions than a block"},
        {1000, 0.7, false, "a thousand regions, cold"},
        {1000, 0.7, true, "a thousand regions, warm from a fit on others"},
        {17000, 0.3, false, "more regions than two chunks"},
        {17000, 0.3, true, "more regions than two chunks, warm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> starts = regionsWithMotif(c.regions, c.share, 9, 5);
        UpstreamMotif seed = seededMotif(testing::kmerCode(motifLetters));
        // The warm seed was learned at spacer 7, while the regions to fit have the motif at 9, so
        // the warm fit has something to change.
        if (c.warm) referenceFit(seed, regionsWithMotif(500, 0.6, 7, 6), coldMotifIterations);
        UpstreamMotif expected = seed;
        const int iterations = referenceFit(expected, starts, c.warm ? warmMotifIterations : coldMotifIterations);
        for (const std::int32_t threads : {1, 2, 3, 7}) {
            for (const InstructionSet set : {InstructionSet::Portable, InstructionSet::Avx2}) {
                if (set == InstructionSet::Avx2 && !wideRuns) continue;
                // Each combination starts from its own copy of the seed, since the fit overwrites
                // the motif and an already fitted one would take the warm path.
                UpstreamMotif motif = seed;
                EXPECT_EQ(fitUpstreamMotif(motif, starts, c.warm ? warmMotifIterations : coldMotifIterations,
                                           threads, set),
                          iterations);
                EXPECT_EQ(firstDifference(motif, expected), "")
                    << threads << " threads, " << (set == InstructionSet::Avx2 ? "AVX2" : "portable");
            }
        }
    }
    // Stands after the loop so that the portable form has been compared for every case before the
    // missing AVX2 is reported.
    VELMORA_REQUIRE(wideRuns, "the processor lacks AVX2: the wide fit was not compared");
}

TEST(UpstreamMotif, RegionsNotWholeGiveNoTerm) {
    const FittedMotif fit = fitted();
    const MotifRatios ratios = motifRatios(fit.motif);
    std::string text = textWithMotifAt(7);
    struct Case {
        std::int64_t p;
        bool whole;
    };
    // The region of p is [p - 38, p).
    const Case cases[] = {{37, false}, {38, true}, {60, true}, {100, true}, {101, false}};
    std::uint8_t region[motifRegion];
    // The quads M reads are the region's 4-mers, whole where the region is.
    auto quadsOf = [&](std::int64_t p) {
        MotifQuads quads{};
        const bool whole = readMotifQuads(text, p, quads);
        if (whole) {
            for (std::size_t k = 0; k < quads.size(); ++k)
                EXPECT_EQ(quads[k], (region[k] << 6) | (region[k + 1] << 4) | (region[k + 2] << 2) | region[k + 3])
                    << "p " << p << " quad " << k;
        }
        return whole;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readMotifRegion(text, c.p, region), c.whole) << c.p;
        EXPECT_EQ(quadsOf(c.p), c.whole) << c.p;
    }
    // Index 30 lies in the region of 60, which is [22, 60), and is the first base of that of 68.
    // The region of 69 starts at 31 and is whole again.
    text[30] = nonBaseSymbol;
    EXPECT_FALSE(readMotifRegion(text, 60, region));
    EXPECT_FALSE(quadsOf(60));
    EXPECT_FALSE(quadsOf(68));
    EXPECT_TRUE(readMotifRegion(text, 69, region));
    EXPECT_TRUE(quadsOf(69));
    // A region that cannot be read gives the neutral term 0, whether a symbol spoils it, as at 60,
    // or it begins before the text, as at 20.
    EXPECT_EQ(motifLogRatio(fit.motif, ratios, text, 60), 0.0);
    EXPECT_EQ(motifLogRatio(fit.motif, ratios, text, 20), 0.0);
    // A non-base symbol anywhere in the region, whichever word it falls in,
    // and the digits of a whole region as they stand in the text.
    const std::string clean = textWithMotifAt(7);
    for (std::int32_t k = 0; k < motifRegion; ++k) {
        // Marks a fresh copy each time, so exactly one symbol is present and every index has to be
        // caught by itself.
        std::string marked = clean;
        marked[static_cast<std::size_t>(60 - motifRegion + k)] = nonBaseSymbol;
        EXPECT_FALSE(readMotifRegion(marked, 60, region)) << "symbol at region index " << k;
    }
    ASSERT_TRUE(readMotifRegion(clean, 60, region));
    for (std::int32_t k = 0; k < motifRegion; ++k)
        EXPECT_EQ(region[k], clean[static_cast<std::size_t>(60 - motifRegion + k)] - '0') << k;
    // An unfitted motif weighs nothing.
    EXPECT_EQ(motifLogRatio(UpstreamMotif{}, ratios, textWithMotifAt(7), 60), 0.0);
}

}  // namespace
}  // namespace velmora
