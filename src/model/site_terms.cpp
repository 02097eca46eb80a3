#include "model/site_terms.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "model/candidates.h"

namespace velmora {

namespace {

// A coded symbol's base digit, or a value above 3 for a non-base symbol.
inline unsigned digitOf(char symbol) { return static_cast<unsigned>(static_cast<unsigned char>(symbol)) - '0'; }

// The 14 4-mer codes of the ribosome binding site window of p; false when the
// window holds a non-base symbol or does not lie inside text.
bool rbsWindowKmers(std::string_view text, std::int64_t p, std::array<std::uint8_t, rbsKmers>& kmers) {
    const std::int64_t begin = p - rbsWindowBegin;
    const std::int64_t end = p - rbsWindowEnd;
    if (begin < 0 || end > static_cast<std::int64_t>(text.size())) return false;
    std::uint32_t code = 0;
    for (std::int64_t i = begin; i < end; ++i) {
        const unsigned d = digitOf(text[static_cast<std::size_t>(i)]);
        if (d > 3) return false;
        code = ((code << 2) | d) & 255u;
        const std::int64_t k = i - begin - 3;  // index of the 4-mer ending at i
        if (k >= 0) kmers[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(code);
    }
    return true;
}

// Codon code at p, or -1 when it holds a non-base symbol or leaves text.
int codonAt(std::string_view text, std::int64_t p) {
    if (p < 0 || p + 2 >= static_cast<std::int64_t>(text.size())) return -1;
    return codonCodeAt(text, p);
}

// ln[(h+1)/(H+n)] - ln[(a+1)/(A+n)]: the add-one log ratio of one of n
// categories, current starts (h of H) against candidates (a of A).
double addOneLogRatio(std::int64_t h, std::int64_t totalH, std::int64_t a, std::int64_t totalA, std::int64_t n) {
    return std::log(static_cast<double>(h + 1) / static_cast<double>(totalH + n)) -
           std::log(static_cast<double>(a + 1) / static_cast<double>(totalA + n));
}

template <typename Counts>
std::int64_t total(const Counts& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

std::array<std::int64_t, 256> kmerCounts(const SiteTally& tally) {
    std::array<std::int64_t, 256> sum{};
    for (std::size_t w = 0; w < 256; ++w) sum[w] = tally.kmers[0][w] + tally.kmers[1][w];
    return sum;
}

}  // namespace

std::vector<std::int32_t> findNeighbours(const std::vector<GeneRecord>& genes) {
    std::vector<std::int32_t> order(genes.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&genes](std::int32_t g) {
        const GeneRecord& gene = genes[static_cast<std::size_t>(g)];
        return std::make_tuple(gene.record, gene.forward, gene.right);
    };
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });

    std::vector<std::int32_t> neighbours(genes.size(), -1);
    // Within one record and strand, the neighbour is the last gene of the
    // previous run of equal rights; genes sharing a right share it.
    std::int32_t previous = -1;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const GeneRecord& gene = genes[static_cast<std::size_t>(order[k])];
        const GeneRecord& before = genes[static_cast<std::size_t>(order[k - 1])];
        if (before.record != gene.record || before.forward != gene.forward)
            previous = -1;
        else if (before.right != gene.right)
            previous = order[k - 1];
        neighbours[static_cast<std::size_t>(order[k])] = previous;
    }
    return neighbours;
}

std::int64_t neighbourRightOf(const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& neighbours,
                              std::size_t g) {
    if (g >= neighbours.size()) return -1;
    const std::int32_t n = neighbours[g];
    return n >= 0 && static_cast<std::size_t>(n) < genes.size() ? genes[static_cast<std::size_t>(n)].right : -1;
}

std::int32_t overlapClass(std::int64_t p, std::int64_t neighbourRight) {
    if (neighbourRight < 0) return overlapOther;
    const std::int64_t d = p - (neighbourRight + 3);
    return d == -4 ? overlapFourBases : d == -1 ? overlapOneBase : overlapOther;
}

SiteReading readSite(std::string_view text, std::int64_t p, std::int64_t neighbourRight) {
    SiteReading site;
    site.seen = rbsWindowKmers(text, p, site.kmers);
    site.overlap = static_cast<std::int8_t>(overlapClass(p, neighbourRight));
    site.codon = static_cast<std::int8_t>(codonAt(text, p));
    return site;
}

void learnSiteTables(const SiteTally& starts, const SiteTally& candidates, SiteTerms& terms) {
    {
        const std::int64_t h = total(starts.overlap), a = total(candidates.overlap);
        for (std::size_t k = 0; k < 3; ++k)
            terms.overlap[k] = addOneLogRatio(starts.overlap[k], h, candidates.overlap[k], a, 3);
    }
    {
        const std::array<std::int64_t, 256> h4 = kmerCounts(starts), a4 = kmerCounts(candidates);
        const std::int64_t h = total(h4), a = total(a4);
        for (std::size_t w = 0; w < 256; ++w) terms.rbsKmer[w] = addOneLogRatio(h4[w], h, a4[w], a, 256);
    }
    {
        // Only codons seen at a start or a candidate are categories: a start
        // codon list never makes the other 60 codons likely.
        const auto& hc = starts.codons;
        const auto& ac = candidates.codons;
        std::int64_t seen = 0;
        for (std::size_t c = 0; c < 64; ++c) seen += hc[c] + ac[c] > 0 ? 1 : 0;
        const std::int64_t h = total(hc), a = total(ac);
        for (std::size_t c = 0; c < 64; ++c)
            terms.startCodon[c] = hc[c] + ac[c] > 0 ? addOneLogRatio(hc[c], h, ac[c], a, seen) : 0.0;
    }
}

std::int32_t rbsClass(const SiteTerms& terms, const SiteReading& site) {
    if (!site.seen) return -1;
    double best = terms.rbsKmer[site.kmers[0]];
    for (std::uint8_t w : site.kmers) best = std::max(best, terms.rbsKmer[w]);
    std::int32_t k = 0;
    for (double edge : rbsClassEdges) k += edge <= best ? 1 : 0;
    return k;
}

RbsKmerClasses rbsKmerClasses(const SiteTerms& terms) {
    RbsKmerClasses classes{};
    for (std::size_t w = 0; w < classes.size(); ++w) {
        std::int32_t k = 0;
        for (double edge : rbsClassEdges) k += edge <= terms.rbsKmer[w] ? 1 : 0;
        classes[w] = static_cast<std::int8_t>(k);
    }
    return classes;
}

std::int32_t rbsClass(const RbsKmerClasses& classes, const SiteReading& site) {
    if (!site.seen) return -1;
    std::int8_t best = 0;
    for (std::uint8_t w : site.kmers) best = std::max(best, classes[w]);
    return best;
}

void learnRbsClasses(const std::array<std::int64_t, rbsClasses>& starts,
                     const std::array<std::int64_t, rbsClasses>& candidates, SiteTerms& terms) {
    const std::int64_t h = total(starts), a = total(candidates);
    for (std::size_t k = 0; k < terms.rbs.size(); ++k)
        terms.rbs[k] = addOneLogRatio(starts[k], h, candidates[k], a, rbsClasses);
}

}  // namespace velmora
