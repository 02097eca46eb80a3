#include "model/extended_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

namespace velmora {

namespace {

// A coded symbol's base digit, or a value above 3 for a non-base symbol.
inline unsigned digitOf(char symbol) { return static_cast<unsigned>(static_cast<unsigned char>(symbol)) - '0'; }

// Where a record's strand text begins in the whole strand it is cut from;
// taken from recordStrand itself so the codes line up with the text.
std::size_t textOffset(const BaseComposition& composition, std::string_view text, bool forward) {
    const std::string& whole = forward ? composition.forwardStrand : composition.reverseStrand;
    return static_cast<std::size_t>(text.data() - whole.data());
}

// Codes of every 6-mer of one strand text, restarting at the text's start and
// after every non-base symbol, and their counts; counts has a cell for
// noHexamer too.
void encodeHexamers(std::string_view text, std::uint16_t* codes, std::int64_t* counts) {
    std::uint32_t code = 0;
    std::uint32_t run = 0;  // bases since the last non-base symbol or the text's start, up to 6
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned d = digitOf(text[i]);
        code = ((code << 2) | (d & 3u)) & (hexamerCount - 1);
        run = d > 3 ? 0 : std::min(run + 1, 6u);
        const std::uint16_t out = run == 6 ? static_cast<std::uint16_t>(code) : noHexamer;
        codes[i] = out;
        ++counts[out];
    }
}

// Adds (sign +1) or removes (sign -1) the 6-mers of a gene interior: position
// i from left + 6 to right - 1, in table (i - left) mod 3, three positions a
// step so each goes to its own table.
void sweepInterior(std::int64_t* cells, std::span<const std::uint16_t> codes, std::int64_t left, std::int64_t right,
                   std::int64_t sign) {
    std::int64_t* const phase0 = cells;
    std::int64_t* const phase1 = phase0 + codingStride;
    std::int64_t* const phase2 = phase1 + codingStride;
    auto cell = [](std::uint16_t code) { return std::min(code, noHexamer); };
    const std::uint16_t* const c = codes.data();
    const std::int64_t end = std::min<std::int64_t>(right, static_cast<std::int64_t>(codes.size()));
    std::int64_t i = left + 6;
    for (; i + 2 < end; i += 3) {
        phase0[cell(c[i])] += sign;
        phase1[cell(c[i + 1])] += sign;
        phase2[cell(c[i + 2])] += sign;
    }
    if (i < end) phase0[cell(c[i])] += sign;
    if (i + 1 < end) phase1[cell(c[i + 1])] += sign;
}

// Brings the coding counts to the genes' current lefts, recounting a gene
// only when what it covers changed.
void updateCodingCounts(ExtendedState& state, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes) {
    if (state.counted.size() != genes.size() || state.codingCounts.size() != 3 * codingStride) {
        state.codingCounts.assign(3 * codingStride, 0);
        state.counted.assign(genes.size(), CountedInterior{});
    }
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const GeneRecord& gene = genes[g];
        CountedInterior& counted = state.counted[g];
        const CountedInterior wanted{gene.left >= 0, gene.left, gene.right, gene.record, gene.forward};
        if (counted.counted == wanted.counted &&
            (!wanted.counted || (counted.left == wanted.left && counted.right == wanted.right &&
                                 counted.record == wanted.record && counted.forward == wanted.forward)))
            continue;
        if (counted.counted)
            sweepInterior(state.codingCounts.data(),
                          recordCodes(state.background, composition, static_cast<std::size_t>(counted.record),
                                      counted.forward),
                          counted.left, counted.right, -1);
        if (wanted.counted)
            sweepInterior(state.codingCounts.data(),
                          recordCodes(state.background, composition, static_cast<std::size_t>(gene.record),
                                      gene.forward),
                          gene.left, gene.right, +1);
        counted = wanted;
    }
}

// ln[(h+1)/(H+n)] - ln[(a+1)/(A+n)]: the add-one log ratio of one of n
// categories, current starts (h of H) against candidates (a of A).
double addOneLogRatio(std::int64_t h, std::int64_t totalH, std::int64_t a, std::int64_t totalA, std::int64_t n) {
    return std::log(static_cast<double>(h + 1) / static_cast<double>(totalH + n)) -
           std::log(static_cast<double>(a + 1) / static_cast<double>(totalA + n));
}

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

std::int64_t neighbourRightOf(const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& neighbours,
                              std::size_t g) {
    if (g >= neighbours.size()) return -1;
    const std::int32_t n = neighbours[g];
    return n >= 0 && static_cast<std::size_t>(n) < genes.size() ? genes[static_cast<std::size_t>(n)].right : -1;
}

std::int32_t classOfBest(double best) {
    std::int32_t k = 0;
    for (double edge : rbsClassEdges) k += edge <= best ? 1 : 0;
    return k;
}

SiteReading readSite(std::string_view text, std::int64_t p, std::int64_t neighbourRight) {
    SiteReading site;
    site.seen = rbsWindowKmers(text, p, site.kmers);
    site.overlap = static_cast<std::int8_t>(overlapClass(p, neighbourRight));
    site.codon = static_cast<std::int8_t>(codonAt(text, p));
    return site;
}

// Counts over a set of sites: overlap classes, the 4-mers of the windows seen,
// codons. The 4-mers go to two tables in turn, so that a run of one 4-mer
// does not wait on its own last increment.
struct SiteTally {
    std::array<std::int64_t, 3> overlap{};
    std::array<std::array<std::int64_t, 256>, 2> kmers{};
    std::array<std::int64_t, 64> codons{};

    void add(const SiteReading& site) {
        ++overlap[static_cast<std::size_t>(site.overlap)];
        if (site.seen)
            for (std::size_t i = 0; i < site.kmers.size(); ++i) ++kmers[i & 1][site.kmers[i]];
        if (site.codon >= 0) ++codons[static_cast<std::size_t>(site.codon)];
    }
    std::array<std::int64_t, 256> kmerCounts() const {
        std::array<std::int64_t, 256> sum{};
        for (std::size_t w = 0; w < 256; ++w) sum[w] = kmers[0][w] + kmers[1][w];
        return sum;
    }
};

// ln of the smallest positive double: every positive P_up + P_down has a log at
// least this large, so T keeps its order when the sum underflows to 0.
const double logSmallestPositive = std::log(std::numeric_limits<double>::denorm_min());

}  // namespace

ExtendedBackground buildExtendedBackground(const BaseComposition& composition) {
    // The reverse text of a record is the reverse complement of its forward
    // text, so its 6-mers are those of the forward text, reverse complemented:
    // only the forward texts are read and counted.
    std::array<std::uint16_t, hexamerCount + 1> reverseComplement{};
    for (std::uint32_t w = 0; w < static_cast<std::uint32_t>(hexamerCount); ++w) {
        std::uint32_t r = 0;
        for (int k = 0; k < 6; ++k) r = (r << 2) | (3u - ((w >> (2 * k)) & 3u));
        reverseComplement[w] = static_cast<std::uint16_t>(r);
    }
    reverseComplement[noHexamer] = noHexamer;

    ExtendedBackground background;
    background.forwardCodes.assign(composition.forwardStrand.size(), noHexamer);
    background.reverseCodes.assign(composition.reverseStrand.size(), noHexamer);
    std::vector<std::int64_t> forwardCounts(static_cast<std::size_t>(hexamerCount) + 1, 0);
    for (std::size_t r = 0; r < composition.records.size(); ++r) {
        const std::string_view forwardText = recordStrand(composition, r, true);
        const std::string_view reverseText = recordStrand(composition, r, false);
        std::uint16_t* const forward = background.forwardCodes.data() + textOffset(composition, forwardText, true);
        std::uint16_t* const reverse = background.reverseCodes.data() + textOffset(composition, reverseText, false);
        encodeHexamers(forwardText, forward, forwardCounts.data());
        // Reverse index j holds the complement of forward base L - 1 - j, so the
        // reverse 6-mer ending at j is the forward one ending at L + 4 - j.
        const std::size_t length = forwardText.size();
        for (std::size_t j = 5; j < length; ++j) reverse[j] = reverseComplement[forward[length + 4 - j]];
    }
    background.counts.assign(hexamerCount, 0);
    for (std::size_t w = 0; w < static_cast<std::size_t>(hexamerCount); ++w)
        background.counts[w] = forwardCounts[w] + forwardCounts[reverseComplement[w]];
    background.logConditional.assign(hexamerCount, 0.0);
    for (std::int32_t context = 0; context < hexamerCount; context += 4) {
        const std::int64_t total = std::accumulate(background.counts.begin() + context,
                                                   background.counts.begin() + context + 4, std::int64_t{0});
        for (std::int32_t x = 0; x < 4; ++x)
            background.logConditional[static_cast<std::size_t>(context + x)] =
                std::log(static_cast<double>(background.counts[static_cast<std::size_t>(context + x)] + 1) /
                         static_cast<double>(total + 4));
    }
    return background;
}

std::span<const std::uint16_t> recordCodes(const ExtendedBackground& background, const BaseComposition& composition,
                                           std::size_t record, bool forward) {
    const std::string_view text = recordStrand(composition, record, forward);
    const std::vector<std::uint16_t>& codes = forward ? background.forwardCodes : background.reverseCodes;
    const std::size_t offset = textOffset(composition, text, forward);
    // A background built from another genome yields no codes rather than a stray read.
    if (offset + text.size() > codes.size()) return {};
    return std::span<const std::uint16_t>(codes.data() + offset, text.size());
}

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

ExtendedState prepareExtendedChoice(const BaseComposition& composition, const std::vector<GeneRecord>& genes) {
    ExtendedState state;
    state.background = buildExtendedBackground(composition);
    state.neighbours = findNeighbours(genes);
    return state;
}

void learnExtendedTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                        std::size_t cap, ExtendedTerms& terms) {
    const ExtendedBackground& background = state.background;

    // C: 6-mers of the gene interiors by codon position of their last base.
    updateCodingCounts(state, composition, genes);
    const std::vector<std::int64_t>& coding = state.codingCounts;
    terms.coding.assign(coding.size(), 0.0);
    const bool hasBackground = background.logConditional.size() == static_cast<std::size_t>(hexamerCount);
    for (std::size_t phase = 0; phase < 3; ++phase) {
        const std::int64_t* const n = coding.data() + phase * codingStride;
        double* const lambda = terms.coding.data() + phase * codingStride;
        for (std::size_t context = 0; context < static_cast<std::size_t>(hexamerCount); context += 4) {
            const std::int64_t total = n[context] + n[context + 1] + n[context + 2] + n[context + 3];
            for (std::size_t w = context; w < context + 4; ++w)
                lambda[w] = std::log(static_cast<double>(n[w] + 1) / static_cast<double>(total + 4)) -
                            (hasBackground ? background.logConditional[w] : 0.0);
        }
    }

    // The genes that take part, and their capped candidates.
    auto rangeCount = [&](std::size_t g) {
        if (g >= ranges.size() || ranges[g].first > pool.size()) return std::size_t{0};
        return std::min(ranges[g].count, pool.size() - ranges[g].first);
    };
    auto cappedCount = [&](std::size_t g) { return std::min(rangeCount(g), cap); };
    auto textOf = [&](const GeneRecord& gene) {
        return recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
    };

    // What the candidates read depends only on the candidate lists and the
    // genes' records, strands and rights (their neighbours): read once a stage.
    std::vector<std::int64_t> geneKeys(genes.size());
    for (std::size_t g = 0; g < genes.size(); ++g)
        geneKeys[g] = (std::int64_t{genes[g].record} << 33) | (std::int64_t{genes[g].forward} << 32) |
                      static_cast<std::uint32_t>(genes[g].right);
    if (state.readPool != pool || state.readRanges != ranges || state.readGenes != geneKeys ||
        state.candidateReadings.size() != pool.size()) {
        state.candidateReadings.assign(pool.size(), SiteReading{});
        for (std::size_t g = 0; g < genes.size(); ++g) {
            const std::size_t count = rangeCount(g);
            if (count == 0) continue;
            const std::string_view text = textOf(genes[g]);
            const std::int64_t neighbourRight = neighbourRightOf(genes, state.neighbours, g);
            for (std::size_t k = ranges[g].first; k < ranges[g].first + count; ++k)
                state.candidateReadings[k] = readSite(text, pool[k], neighbourRight);
        }
        state.readPool = pool;
        state.readRanges = ranges;
        state.readGenes = std::move(geneKeys);
    }
    std::vector<SiteReading>& starts = state.startReadings;
    starts.clear();
    for (std::size_t g = 0; g < genes.size(); ++g)
        if (cappedCount(g) > 0 && genes[g].left >= 0)
            starts.push_back(readSite(textOf(genes[g]), genes[g].left, neighbourRightOf(genes, state.neighbours, g)));

    // O, the 4-mers of R, and S: current starts against capped candidates.
    SiteTally startTally, candidateTally;
    for (const SiteReading& site : starts) startTally.add(site);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = cappedCount(g);
        for (std::size_t c = 0; c < count; ++c) candidateTally.add(state.candidateReadings[ranges[g].first + c]);
    }
    auto total = [](const auto& counts) { return std::accumulate(counts.begin(), counts.end(), std::int64_t{0}); };
    {
        const std::int64_t h = total(startTally.overlap), a = total(candidateTally.overlap);
        for (std::size_t k = 0; k < 3; ++k)
            terms.overlap[k] = addOneLogRatio(startTally.overlap[k], h, candidateTally.overlap[k], a, 3);
    }
    {
        const std::array<std::int64_t, 256> h4 = startTally.kmerCounts(), a4 = candidateTally.kmerCounts();
        const std::int64_t h = total(h4), a = total(a4);
        for (std::size_t w = 0; w < 256; ++w) terms.rbsKmer[w] = addOneLogRatio(h4[w], h, a4[w], a, 256);
    }
    {
        // Only codons seen at a start or a candidate are categories: a start
        // codon list never makes the other 60 codons likely.
        const auto& hc = startTally.codons;
        const auto& ac = candidateTally.codons;
        std::int64_t seen = 0;
        for (std::size_t c = 0; c < 64; ++c) seen += hc[c] + ac[c] > 0 ? 1 : 0;
        const std::int64_t h = total(hc), a = total(ac);
        for (std::size_t c = 0; c < 64; ++c)
            terms.startCodon[c] = hc[c] + ac[c] > 0 ? addOneLogRatio(hc[c], h, ac[c], a, seen) : 0.0;
    }

    // R: classes of the windows' best 4-mer, which needed every window counted.
    auto classOf = [&terms](const SiteReading& site) {
        double best = terms.rbsKmer[site.kmers[0]];
        for (std::uint8_t w : site.kmers) best = std::max(best, terms.rbsKmer[w]);
        return static_cast<std::int8_t>(classOfBest(best));
    };
    std::array<std::int64_t, rbsClasses> startClasses{}, candidateClasses{};
    for (const SiteReading& site : starts)
        if (site.seen) ++startClasses[static_cast<std::size_t>(classOf(site))];
    std::vector<std::int8_t>& classes = state.candidateClasses;
    classes.assign(pool.size(), -1);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = cappedCount(g);
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t k = ranges[g].first + c;
            if (!state.candidateReadings[k].seen) continue;
            classes[k] = classOf(state.candidateReadings[k]);
            ++candidateClasses[static_cast<std::size_t>(classes[k])];
        }
    }
    {
        const std::int64_t h = total(startClasses), a = total(candidateClasses);
        for (std::size_t k = 0; k < terms.rbs.size(); ++k)
            terms.rbs[k] = addOneLogRatio(startClasses[k], h, candidateClasses[k], a, rbsClasses);
    }

    // Every capped candidate's terms.
    terms.candidates.assign(pool.size(), CandidateTerms{});
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::size_t count = cappedCount(g);
        if (count == 0) continue;
        const GeneRecord& gene = genes[g];
        const std::size_t first = ranges[g].first;
        codingEvidence(terms, recordCodes(background, composition, static_cast<std::size_t>(gene.record), gene.forward),
                       std::span<const std::int32_t>(pool).subspan(first, count), state.codingScratch);
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t k = first + c;
            const SiteReading& site = state.candidateReadings[k];
            CandidateTerms& candidate = terms.candidates[k];
            candidate.coding = state.codingScratch[c];
            candidate.overlap = terms.overlap[static_cast<std::size_t>(site.overlap)];
            candidate.rbs = classes[k] >= 0 ? terms.rbs[static_cast<std::size_t>(classes[k])] : 0.0;
            candidate.startCodon = site.codon >= 0 ? terms.startCodon[static_cast<std::size_t>(site.codon)] : 0.0;
        }
    }
}

ExtendedTerms learnExtendedTerms(ExtendedState& state, const BaseComposition& composition,
                                 const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                                 const std::vector<CandidateRange>& ranges, std::size_t cap) {
    ExtendedTerms terms;
    learnExtendedTerms(state, composition, genes, pool, ranges, cap, terms);
    return terms;
}

double tisLogOdds(const PosteriorTriple& triple) {
    if (std::isnan(triple.truePosterior)) return std::numeric_limits<double>::quiet_NaN();
    if (!(triple.truePosterior > 0)) return -std::numeric_limits<double>::infinity();
    const double rest = triple.upstreamPosterior + triple.downstreamPosterior;
    if (std::isnan(rest)) return std::numeric_limits<double>::quiet_NaN();
    return std::log(triple.truePosterior) - (rest > 0 ? std::log(rest) : logSmallestPositive);
}

std::int32_t overlapClass(std::int64_t p, std::int64_t neighbourRight) {
    if (neighbourRight < 0) return overlapOther;
    const std::int64_t d = p - (neighbourRight + 3);
    return d == -4 ? overlapFourBases : d == -1 ? overlapOneBase : overlapOther;
}

std::int32_t rbsClass(const ExtendedTerms& terms, std::string_view strand, std::int64_t p) {
    std::array<std::uint8_t, rbsKmers> kmers{};
    if (!rbsWindowKmers(strand, p, kmers)) return -1;
    double best = -std::numeric_limits<double>::infinity();
    for (std::uint8_t w : kmers) best = std::max(best, terms.rbsKmer[w]);
    return classOfBest(best);
}

void codingEvidence(const ExtendedTerms& terms, std::span<const std::uint16_t> codes,
                    std::span<const std::int32_t> candidates, std::vector<double>& out) {
    out.assign(candidates.size(), 0.0);
    if (candidates.empty()) return;
    const std::int64_t first = candidates.front();
    const std::int64_t last = candidates.back();
    // The 6-mer at the first candidate reaches 5 bases back; without them the
    // gene's coding evidence is left out altogether.
    if (first < 5 || last > static_cast<std::int64_t>(codes.size()) || terms.coding.size() < 3 * codingStride) return;
    // One suffix sum from the last candidate back to the first, a codon a
    // step: the candidates are in frame, so the codon positions of the bases
    // are the same from every candidate, and three partial sums, one per
    // codon position, keep the additions independent.
    const double* const phase0 = terms.coding.data();
    const double* const phase1 = phase0 + codingStride;
    const double* const phase2 = phase1 + codingStride;
    auto cell = [](std::uint16_t code) { return std::min(code, noHexamer); };
    const std::uint16_t* const c = codes.data();
    double sum0 = 0, sum1 = 0, sum2 = 0;
    std::size_t j = candidates.size() - 1;
    while (j > 0 && candidates[j - 1] >= last) --j;  // repeats of the last candidate keep 0
    for (std::int64_t q = last - 3; q >= first && j > 0; q -= 3) {
        sum0 += phase0[cell(c[q])];
        sum1 += phase1[cell(c[q + 1])];
        sum2 += phase2[cell(c[q + 2])];
        while (j > 0 && candidates[j - 1] >= q) out[--j] = sum0 + sum1 + sum2;
    }
}

double extendedValue(const CandidateTerms& terms, double tisLogOdds) {
    return tisLogOdds + codingWeight * terms.coding + overlapWeight * terms.overlap + rbsWeight * terms.rbs +
           startCodonWeight * terms.startCodon;
}

int chooseExtendedStart(const ExtendedTerms& terms, const CandidateRange& range,
                        std::span<const PosteriorTriple> triples) {
    const std::size_t available = range.first < terms.candidates.size() ? terms.candidates.size() - range.first : 0;
    const std::size_t count = std::min(triples.size(), available);
    int best = -1;
    double bestValue = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double value = extendedValue(terms.candidates[range.first + j], tisLogOdds(triples[j]));
        if (std::isnan(value)) continue;
        // The first candidate that can compete is taken even at -inf, as the
        // plain choice takes one even with a true posterior of 0; after that
        // only a strictly higher V moves the start downstream.
        if (best < 0 || value > bestValue) {
            best = static_cast<int>(j);
            bestValue = value;
        }
    }
    return best;
}

}  // namespace velmora
