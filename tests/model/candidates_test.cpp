#include "model/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "support/model_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// A strand text of C's ('1', codon CCC is neither start nor stop) with coded
// codons placed at given positions.
std::string strandWith(std::size_t length, std::initializer_list<std::pair<std::size_t, const char*>> codons) {
    std::string strand(length, '1');
    for (const auto& [position, codon] : codons) strand.replace(position, 3, codon);
    return strand;
}

constexpr const char* ATG = "032";
constexpr const char* CTG = "132";
constexpr const char* GTG = "232";
constexpr const char* TAA = "300";

CodonTable standardCodons() { return testing::standardCodonTable(); }

GeneRecord gene(std::int32_t left, std::int32_t right) {
    GeneRecord g;
    g.left = left;
    g.right = right;
    g.forward = true;
    return g;
}

TEST(CodonCode, CodesTripletsAndRefusesNonBaseSymbols) {
    EXPECT_EQ(codonCodeAt("032", 0), 14);
    EXPECT_EQ(codonCodeAt("300", 0), 48);
    EXPECT_EQ(codonCodeAt("x333", 1), 63);
    // T, T and an unknown symbol would otherwise make TAA's code.
    EXPECT_EQ(codonCodeAt("33$", 0), -1);
    EXPECT_EQ(codonCodeAt("$00", 0), -1);
    EXPECT_FALSE(isStartCodonAt("0$2", 0, standardCodons()));
}

TEST(FindFirstStart, ScansBackToTheFirstInFrameStop) {
    const CodonTable codons = standardCodons();
    GeneRecord g = gene(100, 400);
    findFirstStart(strandWith(500, {{1, ATG}, {4, TAA}, {10, ATG}, {40, ATG}, {100, ATG}, {400, TAA}}), g, codons);
    EXPECT_EQ(g.left, 10);

    // No start codon between the stop and the upstream stop.
    g = gene(100, 400);
    findFirstStart(strandWith(500, {{4, TAA}, {400, TAA}}), g, codons);
    EXPECT_EQ(g.left, -1);

    // A start codon at the very beginning of the text is found.
    g = gene(100, 399);
    findFirstStart(strandWith(500, {{0, ATG}, {99, ATG}, {399, TAA}}), g, codons);
    EXPECT_EQ(g.left, 0);

    // A non-base triplet is neither start nor stop.
    g = gene(100, 400);
    findFirstStart(strandWith(500, {{1, ATG}, {4, "3$0"}, {400, TAA}}), g, codons);
    EXPECT_EQ(g.left, 1);

    // A code in both sets counts as a stop.
    RunSettings both;
    both.startCodons = {14};
    both.stopCodons = {14, 48};
    g = gene(100, 400);
    findFirstStart(strandWith(500, {{10, ATG}, {100, ATG}, {400, TAA}}), g, buildCodonTable(both));
    EXPECT_EQ(g.left, -1);
}

TEST(CandidateStarts, MarginCapAndCleanWindows) {
    const CodonTable codons = standardCodons();
    const SiteWindow window{5, 5, 0};
    std::vector<std::int32_t> out;

    candidateStarts(strandWith(500, {{10, ATG}, {367, GTG}, {370, ATG}, {400, TAA}}), gene(10, 400), 100, codons,
                    window, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{10, 367})) << "370 lies within 30 bases of the stop";

    const std::string five = strandWith(500, {{10, ATG}, {40, ATG}, {70, ATG}, {100, ATG}, {130, ATG}, {400, TAA}});
    candidateStarts(five, gene(10, 400), 3, codons, window, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{10, 40, 70}));

    // A start codon whose window holds a non-base symbol is no candidate and takes no place under the cap.
    std::string dirty = five;
    dirty[38] = '$';
    candidateStarts(dirty, gene(10, 400), 3, codons, window, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{10, 70, 100}));

    candidateStarts(five, gene(-1, 400), 3, codons, window, out);
    EXPECT_TRUE(out.empty());
}

std::vector<std::pair<SiteClass, std::int32_t>> sitesOf(const std::string& strand, const GeneRecord& g,
                                                        const SiteWindow& window, std::int32_t maxOrder = 0) {
    std::vector<TrainingSite> sites;
    trainingSites(strand, g, standardCodons(), window, maxOrder, sites);
    std::vector<std::pair<SiteClass, std::int32_t>> out;
    for (const TrainingSite& site : sites) out.emplace_back(site.siteClass, site.windowStart + window.upstreamLength);
    return out;
}

TEST(TrainingSites, ClassesInTheirOrder) {
    using S = SiteClass;
    const SiteWindow window{10, 10, 0};
    // Upstream: any frame, CTG too though it is no start codon here, but not the
    // ATG at 147 right before the start. Downstream: in-frame start codons only.
    const std::string strand = strandWith(1000, {{60, CTG}, {100, ATG}, {147, ATG}, {150, ATG}, {160, ATG},
                                                 {162, GTG}, {165, CTG}, {300, GTG}, {453, TAA}});
    const auto sites = sitesOf(strand, gene(150, 453), window);
    const std::vector<std::pair<SiteClass, std::int32_t>> expected{
        {S::UpstreamFalse, 60}, {S::UpstreamFalse, 100}, {S::DownstreamFalse, 162},
        {S::DownstreamFalse, 300}, {S::TrueSite, 150}};
    EXPECT_EQ(sites, expected);
    // The scan ends at left - 4.
    EXPECT_EQ(sitesOf(strandWith(1000, {{146, ATG}, {150, ATG}, {453, TAA}}), gene(150, 453), window).front(),
              std::make_pair(S::UpstreamFalse, 146));
}

TEST(TrainingSites, GenesOfAtMost300BasesAndStartlessGenesTrainNothing) {
    const SiteWindow window{10, 10, 0};
    const std::string strand = strandWith(1000, {{50, ATG}, {200, ATG}, {503, TAA}});
    EXPECT_TRUE(sitesOf(strand, gene(200, 500), window).empty());
    EXPECT_EQ(sitesOf(strand, gene(200, 503), window).size(), 2u);
    EXPECT_TRUE(sitesOf(strand, gene(-1, 503), window).empty());
}

TEST(TrainingSites, WindowsMustFitInsideTheText) {
    const SiteWindow window{10, 10, 0};
    // A window starting exactly at 0 is not admitted; one starting at 1 is.
    EXPECT_TRUE(sitesOf(strandWith(1000, {{10, ATG}, {313, TAA}}), gene(10, 313), window).empty());
    EXPECT_EQ(sitesOf(strandWith(1000, {{11, ATG}, {314, TAA}}), gene(11, 314), window).size(), 1u);
    // Downstream end: p + downstream + 4 < size, here 370 + 10 + 4 < size.
    for (std::size_t size : {384u, 385u}) {
        const auto sites = sitesOf(strandWith(size, {{40, ATG}, {370, ATG}, {376, TAA}}), gene(40, 376), window);
        EXPECT_EQ(sites.size(), size == 385u ? 2u : 1u) << size;
    }
    // The upstream gate uses the highest order: left + maxOrder + downstream + 1 < size.
    const std::string strand = strandWith(400, {{20, ATG}, {40, ATG}, {376, TAA}});
    EXPECT_EQ(sitesOf(strand, gene(40, 376), window, 348).front().first, SiteClass::UpstreamFalse);
    EXPECT_EQ(sitesOf(strand, gene(40, 376), window, 349).front().first, SiteClass::TrueSite);
}

TEST(TrainingSites, TheWideScansFindTheSameSitesAndCandidates) {
    VELMORA_REQUIRE(widestInstructionSet() == InstructionSet::Avx2, "the processor lacks AVX2: one scan only");
    // Random text with non-base symbols, codon sets of every kind, genes from
    // the text's start to its end: the sites and candidates of both scans, in
    // the same order.
    std::mt19937 random(17);
    std::string strand(6000, '0');
    for (char& c : strand) c = random() % 97 == 0 ? '$' : static_cast<char>('0' + random() % 4);
    for (int trial = 0; trial < 400; ++trial) {
        CodonTable codons;
        for (std::size_t code = 0; code < 64; ++code) codons.isStart[code] = random() % (trial % 4 == 0 ? 2 : 12) == 0;
        const std::int32_t left = static_cast<std::int32_t>(random() % 5000);
        const std::int32_t right = std::min<std::int32_t>(5997, left + 301 + static_cast<std::int32_t>(random() % 900));
        const SiteWindow window{static_cast<std::int32_t>(random() % 40), static_cast<std::int32_t>(random() % 30),
                                static_cast<std::int32_t>(random() % 3)};
        const std::int32_t maxOrder = window.order + static_cast<std::int32_t>(random() % 2);
        // Some texts end right after the stop codon, in a block of their own,
        // so that reading past them is caught by the address sanitizer.
        const std::size_t length = trial % 5 == 0 ? static_cast<std::size_t>(right) + 3 : strand.size();
        const std::unique_ptr<char[]> copy(new char[length]);
        std::copy_n(strand.begin(), length, copy.get());
        const std::string_view text(copy.get(), length);
        std::vector<TrainingSite> portable, wide;
        trainingSites(text, gene(left, right), codons, window, maxOrder, portable, InstructionSet::Portable);
        trainingSites(text, gene(left, right), codons, window, maxOrder, wide, InstructionSet::Avx2);
        ASSERT_EQ(portable.size(), wide.size()) << "trial " << trial;
        for (std::size_t k = 0; k < portable.size(); ++k) {
            EXPECT_EQ(portable[k].siteClass, wide[k].siteClass) << "trial " << trial << " site " << k;
            EXPECT_EQ(portable[k].windowStart, wide[k].windowStart) << "trial " << trial << " site " << k;
        }
        // Every cap.
        const std::int32_t cap = trial % 3 == 0 ? 1000 : static_cast<std::int32_t>(random() % 8);
        std::vector<std::int32_t> portableStarts, wideStarts;
        candidateStarts(text, gene(left, right), cap, codons, window, portableStarts, InstructionSet::Portable);
        candidateStarts(text, gene(left, right), cap, codons, window, wideStarts, InstructionSet::Avx2);
        EXPECT_EQ(portableStarts, wideStarts) << "trial " << trial;
    }
}

}  // namespace
}  // namespace velmora
