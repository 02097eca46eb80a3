#include "model/extended_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "model/parallel_blocks.h"

namespace velmora {

namespace {

// A gene's candidates in the pool, never beyond it.
std::size_t rangeCount(const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                       std::size_t g) {
    if (g >= ranges.size() || ranges[g].first > pool.size()) return 0;
    return std::min(ranges[g].count, pool.size() - ranges[g].first);
}

std::string_view textOf(const BaseComposition& composition, const GeneRecord& gene) {
    return recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
}

// Writes value into every pool entry that no gene's range covers, when the
// ranges go up the pool one after another; otherwise into every entry, for
// the workers to overwrite range by range. Either way every entry is defined
// once the workers have written the ranges.
template <class Vector>
void fillUncovered(Vector& values, const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                   const typename Vector::value_type& value) {
    std::size_t end = 0;
    for (std::size_t g = 0; g < ranges.size(); ++g) {
        const std::size_t count = rangeCount(pool, ranges, g);
        if (count == 0) continue;
        if (ranges[g].first < end) {
            std::fill(values.begin(), values.end(), value);
            return;
        }
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(end),
                  values.begin() + static_cast<std::ptrdiff_t>(ranges[g].first), value);
        end = ranges[g].first + count;
    }
    std::fill(values.begin() + static_cast<std::ptrdiff_t>(end), values.end(), value);
}

// O, ρ, S and R: the current starts of the genes with capped candidates
// against those candidates. Every candidate, capped or not, gets its R class
// in state.candidateClasses.
void learnSiteTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                    const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                    std::size_t cap, SiteTerms& terms) {
    // Read gene by gene into the gene's slot; the tallies are whole numbers,
    // so the workers' own add up to those of the genes in order.
    const std::size_t workers = workerCount(state.threads, genes.size());
    UnfilledVector<SiteReading>& starts = state.startReadings;
    starts.resize(genes.size());
    std::vector<std::uint8_t> read(genes.size());
    ExtendedState::SiteCarry& carry = state.siteCarry;
    // The capped candidates' readings stand for the stage: tallied once.
    const bool tallyCapped = !carry.tallied || carry.tallyCap != cap;
    std::vector<SiteTally> startTallies(workers), cappedTallies(tallyCapped ? workers : 0);
    forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
        // Counted on the stack and added once a block: the workers' tallies share cache lines.
        SiteTally startCounts, cappedCounts;
        for (std::size_t g = begin; g < end; ++g) {
            const std::size_t capped = std::min(rangeCount(pool, ranges, g), cap);
            if (tallyCapped)
                for (std::size_t c = 0; c < capped; ++c) cappedCounts.add(state.candidateReadings[ranges[g].first + c]);
            read[g] = capped > 0 && genes[g].left >= 0 ? 1 : 0;
            starts[g] = read[g] ? readSite(textOf(composition, genes[g]), genes[g].left,
                                           neighbourRightOf(genes, state.neighbours, g))
                                : SiteReading{};
            if (read[g]) startCounts.add(starts[g]);
        }
        startTallies[worker].add(startCounts);
        if (tallyCapped) cappedTallies[worker].add(cappedCounts);
    });
    SiteTally startTally;
    for (const SiteTally& tally : startTallies) startTally.add(tally);
    if (tallyCapped) {
        carry.cappedTally = SiteTally{};
        for (const SiteTally& tally : cappedTallies) carry.cappedTally.add(tally);
        carry.tallied = true;
        carry.tallyCap = cap;
    }
    learnSiteTables(startTally, carry.cappedTally, terms);

    // R needs every window's best 4-mer under the ρ just learned: its class is
    // the best of its 4-mers' classes, so the candidates' classes stand while
    // the 4-mer classes do.
    const RbsKmerClasses kmerClasses = rbsKmerClasses(terms);
    UnfilledVector<std::int8_t>& classes = state.candidateClasses;
    const bool reclass = !carry.classed || carry.classCap != cap || carry.kmerClasses != kmerClasses ||
                         classes.size() != pool.size();
    if (reclass) {
        classes.resize(pool.size());
        fillUncovered(classes, pool, ranges, std::int8_t{-1});
    }
    using ClassCounts = std::array<std::int64_t, rbsClasses>;
    std::vector<ClassCounts> startClassCounts(workers, ClassCounts{}), cappedClassCounts(workers, ClassCounts{});
    forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
        ClassCounts startCounts{}, cappedCounts{};
        for (std::size_t g = begin; g < end; ++g) {
            if (read[g])
                if (const std::int32_t k = rbsClass(kmerClasses, starts[g]); k >= 0)
                    ++startCounts[static_cast<std::size_t>(k)];
            if (!reclass) continue;
            const std::size_t count = rangeCount(pool, ranges, g);
            const std::size_t capped = std::min(count, cap);
            for (std::size_t c = 0; c < count; ++c) {
                const std::size_t k = ranges[g].first + c;
                classes[k] = static_cast<std::int8_t>(rbsClass(kmerClasses, state.candidateReadings[k]));
                if (classes[k] >= 0 && c < capped) ++cappedCounts[static_cast<std::size_t>(classes[k])];
            }
        }
        for (std::size_t k = 0; k < startCounts.size(); ++k) {
            startClassCounts[worker][k] += startCounts[k];
            cappedClassCounts[worker][k] += cappedCounts[k];
        }
    });
    ClassCounts startClasses{};
    for (const ClassCounts& counts : startClassCounts)
        for (std::size_t k = 0; k < counts.size(); ++k) startClasses[k] += counts[k];
    if (reclass) {
        carry.cappedClasses = {};
        for (const ClassCounts& counts : cappedClassCounts)
            for (std::size_t k = 0; k < counts.size(); ++k) carry.cappedClasses[k] += counts[k];
        carry.classed = true;
        carry.classCap = cap;
        carry.kmerClasses = kmerClasses;
    }
    learnRbsClasses(startClasses, carry.cappedClasses, terms);
}

// How a gene's candidates read under a coding table: their C, and the
// certain part of the gene (from the last capped candidate to the stop),
// whose sum is the evidence of that candidate, which reaches the last
// candidate, and the rest to the stop.
struct CodingReader {
    ExtendedState& state;
    const BaseComposition& composition;
    const std::vector<GeneRecord>& genes;
    const std::vector<std::int32_t>& pool;
    const std::vector<CandidateRange>& ranges;
    std::size_t cap;

    std::string_view textOf(const GeneRecord& gene) const { return velmora::textOf(composition, gene); }
    // Every stretch the sweeps read of gene g holds only bases.
    bool basesOnly(std::size_t g) const { return g < state.basesOnly.size() && state.basesOnly[g]; }
    void evidenceOf(std::size_t g, const std::vector<double>& table) const {
        const std::size_t first = ranges[g].first, count = rangeCount(pool, ranges, g);
        codingEvidence(table, textOf(genes[g]), std::span<const std::int32_t>(pool).subspan(first, count),
                       std::span<double>(state.evidence).subspan(first, count), basesOnly(g));
    }
    // The C of the candidates from the last capped one on, all the certain
    // sum needs; true when the rest waits for evidenceRest (a gene that takes
    // its C from the atypical table never needs it).
    bool evidenceDownTo(std::size_t g, const std::vector<double>& table) const {
        const std::size_t first = ranges[g].first, count = rangeCount(pool, ranges, g);
        const std::size_t capped = std::min(count, cap);
        const auto candidates = std::span<const std::int32_t>(pool).subspan(first, count);
        const auto out = std::span<double>(state.evidence).subspan(first, count);
        if (capped == 0) {
            codingEvidence(table, textOf(genes[g]), candidates, out, basesOnly(g));
            return false;
        }
        return codingEvidenceDownTo(table, textOf(genes[g]), candidates, capped - 1, out, basesOnly(g));
    }
    void evidenceRest(std::size_t g, const std::vector<double>& table) const {
        const std::size_t first = ranges[g].first, count = rangeCount(pool, ranges, g);
        codingEvidenceRest(table, textOf(genes[g]), std::span<const std::int32_t>(pool).subspan(first, count),
                           std::min(count, cap) - 1, std::span<double>(state.evidence).subspan(first, count),
                           basesOnly(g));
    }
    // Every start the tables learn from lies at or before the last capped candidate.
    std::int64_t certainBegin(std::size_t g) const {
        const std::size_t capped = std::min(rangeCount(pool, ranges, g), cap);
        return capped > 0 ? pool[ranges[g].first + capped - 1] : -1;
    }
    double certainSum(std::size_t g, const std::vector<double>& table) const {
        const std::size_t first = ranges[g].first, count = rangeCount(pool, ranges, g);
        const std::int64_t begin = certainBegin(g), last = pool[first + count - 1];
        if (pool[first] < 5) return codingSum(table, textOf(genes[g]), begin, genes[g].right, basesOnly(g));
        return state.evidence[first + std::min(count, cap) - 1] +
               codingSum(table, textOf(genes[g]), last, genes[g].right, basesOnly(g));
    }
    // Gene g takes its C from the atypical table when its certain part
    // scores higher under it; state.evidence holds its typical C before.
    void takeAtypical(std::size_t g, ExtendedTerms& terms) const {
        const std::int64_t begin = certainBegin(g);
        if (begin < 0) return;
        const double typical = certainSum(g, terms.coding);
        if (codingSum(terms.atypicalCoding, textOf(genes[g]), begin, genes[g].right, basesOnly(g)) <= typical) return;
        terms.usesAtypical[g] = 1;
        evidenceOf(g, terms.atypicalCoding);
    }
};

// The typical table from every gene's interior; the atypical one from the
// genes whose certain part codes weakly under it; which genes take their C
// from the atypical table; every candidate's C, into state.evidence.
void learnCodingTables(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                       const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                       std::size_t cap, ExtendedTerms& terms) {
    updateCodingCounts(state.coding, state.background, composition, genes, state.threads);
    learnCodingTable(state.coding.cells, state.background, terms.coding);
    const CodingReader reader{state, composition, genes, pool, ranges, cap};

    // Every gene writes only its own evidence and flags, so genes may be taken in any order.
    const std::size_t workers = workerCount(state.threads, genes.size());
    state.evidence.resize(pool.size());
    fillUncovered(state.evidence, pool, ranges, 0.0);
    std::vector<std::uint8_t>& trainers = state.atypicalTrainers;
    trainers.assign(genes.size(), 0);
    // The typical sum of a gene's certain part, kept for the atypical test.
    std::vector<double> typicalSums(genes.size(), 0.0);
    std::vector<std::uint8_t> typicalSummed(genes.size(), 0);
    // The genes whose typical C of the capped candidates waits until it is
    // known whether they take their C from the atypical table.
    std::vector<std::uint8_t>& waiting = state.evidenceWaits;
    waiting.assign(genes.size(), 0);
    forEachBlock(workers, genes.size(), [&](std::size_t, std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t g = first; g < end; ++g) {
            if (rangeCount(pool, ranges, g) == 0) continue;
            waiting[g] = reader.evidenceDownTo(g, terms.coding) ? 1 : 0;
            const std::int64_t begin = reader.certainBegin(g);
            const std::int64_t length = std::int64_t{genes[g].right} - begin;
            if (begin < 0 || genes[g].left < 0 || length <= 0) continue;
            typicalSums[g] = reader.certainSum(g, terms.coding);
            typicalSummed[g] = 1;
            trainers[g] = typicalSums[g] < atypicalRate * static_cast<double>(length) ? 1 : 0;
        }
    });
    const bool anyTrainer = std::find(trainers.begin(), trainers.end(), std::uint8_t{1}) != trainers.end();
    terms.usesAtypical.assign(genes.size(), 0);
    if (!anyTrainer) {
        terms.atypicalCoding.clear();
        forEachBlock(workers, genes.size(), [&](std::size_t, std::size_t, std::size_t first, std::size_t end) {
            for (std::size_t g = first; g < end; ++g)
                if (waiting[g]) reader.evidenceRest(g, terms.coding);
        });
        return;
    }
    updateSelectedCounts(state.atypicalCounts, composition, genes, trainers, state.threads);
    learnCodingTable(state.atypicalCounts.cells, state.background, terms.atypicalCoding);
    forEachBlock(workers, genes.size(), [&](std::size_t, std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t g = first; g < end; ++g) {
            const std::int64_t begin = reader.certainBegin(g);
            if (begin >= 0) {
                const double typical = typicalSummed[g] ? typicalSums[g] : reader.certainSum(g, terms.coding);
                if (codingSum(terms.atypicalCoding, reader.textOf(genes[g]), begin, genes[g].right,
                              reader.basesOnly(g)) > typical) {
                    terms.usesAtypical[g] = 1;
                    reader.evidenceOf(g, terms.atypicalCoding);
                    continue;
                }
            }
            if (waiting[g]) reader.evidenceRest(g, terms.coding);
        }
    });
}

// Fits the motif to the regions before the current starts: seeded on the
// run's first pass, warm from the last pass's motif afterwards.
void learnMotif(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges, std::size_t cap,
                ExtendedTerms& terms) {
    // Read gene by gene into the gene's slot, then closed up in gene order.
    std::vector<std::uint8_t>& regions = state.startRegions;
    regions.resize(genes.size() * motifRegion);
    std::vector<std::uint8_t> whole(genes.size(), 0);
    const std::size_t workers = workerCount(state.threads, genes.size());
    forEachBlock(workers, genes.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g)
            whole[g] = genes[g].left >= 0 &&
                       readMotifRegion(textOf(composition, genes[g]), genes[g].left, regions.data() + g * motifRegion);
    });
    std::size_t filled = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        if (!whole[g]) continue;
        if (filled != g * motifRegion) std::memmove(regions.data() + filled, regions.data() + g * motifRegion, motifRegion);
        filled += motifRegion;
    }
    const std::span<const std::uint8_t> starts(regions.data(), filled);
    if (filled == 0) return;
    if (!state.motif.fitted) {
        // The capped candidates' regions the same way: each gene's from its first slot.
        std::vector<std::size_t> firstSlot(genes.size() + 1, 0);
        for (std::size_t g = 0; g < genes.size(); ++g)
            firstSlot[g + 1] = firstSlot[g] + std::min(rangeCount(pool, ranges, g), cap);
        // Not zeroed first: every slot kept is read whole.
        const std::unique_ptr<std::uint8_t[]> candidates(new std::uint8_t[firstSlot.back() * motifRegion]);
        std::vector<std::uint8_t> read(firstSlot.back(), 0);
        forEachBlock(workers, genes.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t g = begin; g < end; ++g) {
                const std::string_view text = textOf(composition, genes[g]);
                for (std::size_t slot = firstSlot[g]; slot < firstSlot[g + 1]; ++slot)
                    read[slot] = readMotifRegion(text, pool[ranges[g].first + (slot - firstSlot[g])],
                                                 candidates.get() + slot * motifRegion);
            }
        });
        std::size_t kept = 0;
        for (std::size_t slot = 0; slot < read.size(); ++slot) {
            if (!read[slot]) continue;
            if (kept != slot * motifRegion)
                std::memmove(candidates.get() + kept, candidates.get() + slot * motifRegion, motifRegion);
            kept += motifRegion;
        }
        state.motif = seededMotif(mostEnrichedMotif(starts, {candidates.get(), kept}, state.threads));
        fitUpstreamMotif(state.motif, starts, coldMotifIterations, state.threads);
    } else {
        fitUpstreamMotif(state.motif, starts, warmMotifIterations, state.threads);
    }
    terms.motifRatios = motifRatios(state.motif);
}

// Fills the terms of gene g's candidates from the pass's tables; M only as
// its bound, motifBound, where the region is whole.
void applyTerms(const ExtendedState& state, const std::vector<std::int32_t>& pool,
                const std::vector<CandidateRange>& ranges, std::size_t g, double motifBound, ExtendedTerms& terms) {
    const std::size_t count = rangeCount(pool, ranges, g);
    const std::size_t first = count > 0 ? ranges[g].first : 0;
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t k = first + c;
        const SiteReading& site = state.candidateReadings[k];
        const std::int8_t rbs = state.candidateClasses[k];
        CandidateTerms& candidate = terms.candidates[k];
        candidate.coding = state.evidence[k];
        candidate.overlap = terms.sites.overlap[static_cast<std::size_t>(site.overlap)];
        candidate.rbs = rbs >= 0 ? terms.sites.rbs[static_cast<std::size_t>(rbs)] : 0.0;
        candidate.startCodon = site.codon >= 0 ? terms.sites.startCodon[static_cast<std::size_t>(site.codon)] : 0.0;
        candidate.motif = state.candidateRegionWhole[k] ? motifBound : 0.0;
    }
}

// Every candidate's terms from the tables, its reading, its R class and its
// C; every gene's choice cleared for the pass to come. M is deferred to the
// choice, which works it out only for the candidates it weighs: most of them
// lose against others' bounds alone.
void fillCandidateTerms(ExtendedState& state, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                        ExtendedTerms& terms) {
    terms.motifDeferred = true;
    const double motifBound = motifLogRatioBound(state.motif, terms.motifRatios);
    terms.candidates.resize(pool.size());
    fillUncovered(terms.candidates, pool, ranges, CandidateTerms{});
    state.choices.resize(genes.size());
    forEachBlock(workerCount(state.threads, genes.size()), genes.size(),
                 [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
                     for (std::size_t g = begin; g < end; ++g) {
                         state.choices[g] = GeneChoice{};
                         applyTerms(state, pool, ranges, g, motifBound, terms);
                     }
                 });
}

// ln of the smallest positive double: every positive P_up + P_down has a log at
// least this large, so T keeps its order when the sum underflows to 0.
const double logSmallestPositive = std::log(std::numeric_limits<double>::denorm_min());

}  // namespace

ExtendedState prepareExtendedChoice(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                                    std::int32_t threads) {
    ExtendedState state;
    state.threads = threads;
    state.background = buildExtendedBackground(composition, threads);
    state.neighbours = findNeighbours(genes);
    state.annotatedStarts.reserve(genes.size());
    for (const GeneRecord& gene : genes) state.annotatedStarts.push_back(gene.left);
    return state;
}

void readCandidateSites(ExtendedState& state, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                        const std::vector<CandidateRange>& ranges) {
    std::vector<std::int64_t> geneKeys(genes.size());
    for (std::size_t g = 0; g < genes.size(); ++g)
        geneKeys[g] = (std::int64_t{genes[g].record} << 33) | (std::int64_t{genes[g].forward} << 32) |
                      static_cast<std::uint32_t>(genes[g].right);
    if (state.candidateReadings.size() == pool.size() &&
        std::equal(state.readPool.begin(), state.readPool.end(), pool.begin(), pool.end()) &&
        state.readRanges == ranges && state.readGenes == geneKeys)
        return;
    const std::size_t workers = workerCount(state.threads, genes.size());
    // The pool is copied in pieces by the workers, which touch its pages first.
    constexpr std::size_t poolPiece = std::size_t{1} << 16;
    state.readPool.resize(pool.size());
    forEachBlock(
        workerCount(state.threads, pool.size(), poolPiece), pool.size(),
        [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
            std::copy(pool.begin() + static_cast<std::ptrdiff_t>(begin), pool.begin() + static_cast<std::ptrdiff_t>(end),
                      state.readPool.begin() + static_cast<std::ptrdiff_t>(begin));
        },
        poolPiece);
    state.readRanges = ranges;
    state.readGenes = std::move(geneKeys);
    state.siteCarry = ExtendedState::SiteCarry{};
    state.learnedFrom = ExtendedState::LearnedFrom{};
    state.candidateReadings.resize(pool.size());
    state.candidateQuads.resize(pool.size());
    state.candidateRegionWhole.resize(pool.size());
    fillUncovered(state.candidateReadings, pool, ranges, SiteReading{});
    fillUncovered(state.candidateQuads, pool, ranges, MotifQuads{});
    fillUncovered(state.candidateRegionWhole, pool, ranges, std::uint8_t{0});
    state.basesOnly.assign(genes.size(), 0);
    forEachBlock(workers, genes.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            const std::size_t count = rangeCount(pool, ranges, g);
            if (count == 0) continue;
            const std::string_view text = textOf(composition, genes[g]);
            // The coding sweeps read from 5 bases before the first candidate to the stop.
            state.basesOnly[g] = basesOnlyIn(text, std::int64_t{pool[ranges[g].first]} - 5, genes[g].right) ? 1 : 0;
            const std::int64_t neighbourRight = neighbourRightOf(genes, state.neighbours, g);
            for (std::size_t k = ranges[g].first; k < ranges[g].first + count; ++k) {
                state.candidateReadings[k] = readSite(text, pool[k], neighbourRight);
                const bool whole = readMotifQuads(text, pool[k], state.candidateQuads[k]);
                if (!whole) state.candidateQuads[k] = MotifQuads{};  // never read, but defined
                state.candidateRegionWhole[k] = whole ? 1 : 0;
            }
        }
    });
}

void learnExtendedTerms(ExtendedState& state, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                        const std::vector<std::int32_t>& pool, const std::vector<CandidateRange>& ranges,
                        std::size_t cap, ExtendedTerms& terms) {
    if (state.candidateReadings.size() != pool.size()) readCandidateSites(state, composition, genes, pool, ranges);
    // The coding and site terms depend only on the genes' starts, the cap and
    // the readings: from the same starts (a stage that begins where the last
    // one settled) the last pass's terms stand. The motif is fitted on.
    ExtendedState::LearnedFrom& learned = state.learnedFrom;
    const bool same = learned.valid && learned.cap == cap && learned.lefts.size() == genes.size() &&
                      std::equal(genes.begin(), genes.end(), learned.lefts.begin(),
                                 [](const GeneRecord& gene, std::int32_t left) { return gene.left == left; });
    // One after another, each over all the workers: fitting the motif beside
    // the other terms would run more threads than the run was given.
    if (same) {
        terms.coding = learned.coding;
        terms.atypicalCoding = learned.atypicalCoding;
        terms.usesAtypical = learned.usesAtypical;
        terms.sites = learned.sites;
    } else {
        learned.valid = false;
        learnCodingTables(state, composition, genes, pool, ranges, cap, terms);
        learnSiteTerms(state, composition, genes, pool, ranges, cap, terms.sites);
        learned.lefts.resize(genes.size());
        for (std::size_t g = 0; g < genes.size(); ++g) learned.lefts[g] = genes[g].left;
        learned.cap = cap;
        learned.coding = terms.coding;
        learned.atypicalCoding = terms.atypicalCoding;
        learned.usesAtypical = terms.usesAtypical;
        learned.sites = terms.sites;
        learned.valid = true;
    }
    learnMotif(state, composition, genes, pool, ranges, cap, terms);
    fillCandidateTerms(state, genes, pool, ranges, terms);
}

void applyExtendedTerms(ExtendedState& state, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& pool,
                        const std::vector<CandidateRange>& ranges, std::size_t cap, ExtendedTerms& terms) {
    if (state.candidateReadings.size() != pool.size()) readCandidateSites(state, composition, genes, pool, ranges);
    const CodingReader reader{state, composition, genes, pool, ranges, cap};
    state.evidence.resize(pool.size());
    fillUncovered(state.evidence, pool, ranges, 0.0);
    terms.usesAtypical.assign(genes.size(), 0);
    state.siteCarry.classed = false;
    state.learnedFrom.valid = false;
    state.candidateClasses.resize(pool.size());
    fillUncovered(state.candidateClasses, pool, ranges, std::int8_t{-1});
    // Every gene writes only its own evidence, flag and classes.
    forEachBlock(workerCount(state.threads, genes.size()), genes.size(),
                 [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
                     for (std::size_t g = begin; g < end; ++g) {
                         const std::size_t count = rangeCount(pool, ranges, g);
                         if (count == 0) continue;
                         reader.evidenceOf(g, terms.coding);
                         if (!terms.atypicalCoding.empty()) reader.takeAtypical(g, terms);
                         for (std::size_t k = ranges[g].first; k < ranges[g].first + count; ++k)
                             state.candidateClasses[k] =
                                 static_cast<std::int8_t>(rbsClass(terms.sites, state.candidateReadings[k]));
                     }
                 });
    terms.motifRatios = motifRatios(state.motif);
    fillCandidateTerms(state, genes, pool, ranges, terms);
}

double tisLogOdds(const PosteriorTriple& triple) {
    if (std::isnan(triple.truePosterior)) return std::numeric_limits<double>::quiet_NaN();
    if (!(triple.truePosterior > 0)) return -std::numeric_limits<double>::infinity();
    const double rest = triple.upstreamPosterior + triple.downstreamPosterior;
    if (std::isnan(rest)) return std::numeric_limits<double>::quiet_NaN();
    return std::log(triple.truePosterior) - (rest > 0 ? std::log(rest) : logSmallestPositive);
}

double extendedValue(const CandidateTerms& terms, double tisLogOdds) {
    return siteWeight * tisLogOdds + codingWeight * terms.coding + overlapWeight * terms.overlap +
           rbsWeight * terms.rbs + startCodonWeight * terms.startCodon + motifWeight * terms.motif;
}

namespace {

// V of each candidate the range and the triples both hold, into values.
void valuesOf(const ExtendedTerms& terms, const CandidateRange& range, std::span<const PosteriorTriple> triples,
              std::vector<double>& values) {
    const std::size_t available = range.first < terms.candidates.size() ? terms.candidates.size() - range.first : 0;
    values.resize(std::min(triples.size(), available));
    for (std::size_t j = 0; j < values.size(); ++j)
        values[j] = extendedValue(terms.candidates[range.first + j], tisLogOdds(triples[j]));
}

// An upper bound on tisLogOdds(posteriorsOf(scores)) from the scores alone,
// or NaN where it takes the exact value. With every score within 700 of the
// largest, each exponential, P and P_up + P_down is a normal number, and
// P_true / (P_up + P_down) = e^true / (e^up + e^down) up to a few roundings,
// which is below e^(true - max(up, down)). Both logs are below 710, so their
// rounding is below 1e-12, far inside the margin.
double tisLogOddsBound(const ClassScores& s) {
    if (std::isnan(s.truth) || std::isnan(s.upstream) || std::isnan(s.downstream))
        return std::numeric_limits<double>::quiet_NaN();
    const double rival = std::max(s.upstream, s.downstream);
    const double top = std::max(s.truth, rival);
    const double least = std::min(s.truth, std::min(s.upstream, s.downstream));
    if (!std::isfinite(top) || !(least >= top - 700)) return std::numeric_limits<double>::quiet_NaN();
    return s.truth - rival + 1e-6;
}

// The values a choice that needs only the best V, the runner-up's and the
// annotated start's (annotated: its position, or -1) works out: those are
// exact, and every candidate that can be none of them gets NaN, which cannot
// compete. boundOf(j) is an upper bound on candidate j's V, or NaN where
// there is none; exactOf(j) its V. V rises with every term, so a candidate
// whose bound lies below the second highest V of the two with the highest
// bounds is beaten by both, and is never worked out.
template <class BoundOf, class ExactOf>
void contendingValues(std::span<const std::int32_t> positions, std::size_t count, std::int32_t annotated,
                      BoundOf boundOf, ExactOf exactOf, std::vector<double>& values) {
    values.resize(count);
    // Bounds first (exact values where there is no bound), and the two highest.
    std::size_t first = count, second = count;
    for (std::size_t j = 0; j < count; ++j) {
        values[j] = boundOf(j);
        if (std::isnan(values[j])) values[j] = exactOf(j);
        if (std::isnan(values[j])) continue;
        if (first == count || values[j] > values[first]) {
            second = first;
            first = j;
        } else if (second == count || values[j] > values[second]) {
            second = j;
        }
    }
    double floor = -std::numeric_limits<double>::infinity();
    double firstValue = 0, secondValue = 0;
    if (second < count) {
        firstValue = exactOf(first);
        secondValue = exactOf(second);
        if (!std::isnan(firstValue) && !std::isnan(secondValue)) floor = std::min(firstValue, secondValue);
    }
    for (std::size_t j = 0; j < count; ++j) {
        if (j == first && second < count)
            values[j] = firstValue;
        else if (j == second)
            values[j] = secondValue;
        else if (values[j] >= floor || positions[j] == annotated)
            values[j] = exactOf(j);
        else
            values[j] = std::numeric_limits<double>::quiet_NaN();
    }
}

int bestOf(const std::vector<double>& values) {
    int best = -1;
    double bestValue = 0;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const double value = values[j];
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

}  // namespace

int chooseExtendedStart(const ExtendedTerms& terms, const CandidateRange& range,
                        std::span<const PosteriorTriple> triples) {
    std::vector<double> values;
    valuesOf(terms, range, triples, values);
    return bestOf(values);
}

int chooseExtendedStart(ExtendedState& state, const ExtendedTerms& terms, std::size_t g, const CandidateRange& range,
                        std::span<const std::int32_t> positions, std::span<const ClassScores> scores,
                        std::span<PosteriorTriple> triples, std::vector<double>& values) {
    const std::int32_t annotated = g < state.annotatedStarts.size() ? state.annotatedStarts[g] : -1;
    const std::size_t available = range.first < terms.candidates.size() ? terms.candidates.size() - range.first : 0;
    const std::size_t count = std::min({scores.size(), triples.size(), positions.size(), available});
    const CandidateTerms* candidates = terms.candidates.data() + range.first;
    auto boundOf = [&](std::size_t j) {
        const double bound = tisLogOddsBound(scores[j]);
        return std::isnan(bound) ? bound : extendedValue(candidates[j], bound);
    };
    auto exactOf = [&](std::size_t j) {
        triples[j] = posteriorsOf(scores[j]);
        CandidateTerms own = candidates[j];
        // A deferred M is worked out here, for the candidates weighed.
        const std::size_t k = range.first + j;
        if (terms.motifDeferred && k < state.candidateRegionWhole.size() && k < state.candidateQuads.size() &&
            state.candidateRegionWhole[k])
            own.motif = motifLogRatio(state.motif, terms.motifRatios, state.candidateQuads[k]);
        return extendedValue(own, tisLogOdds(triples[j]));
    };
    contendingValues(positions, count, annotated, boundOf, exactOf, values);
    const int best = bestOf(values);
    if (g >= state.choices.size()) return best;
    GeneChoice& choice = state.choices[g];
    choice = GeneChoice{};
    if (best < 0) return best;
    choice.weighed = true;
    choice.chosen = positions[static_cast<std::size_t>(best)];
    choice.value = values[static_cast<std::size_t>(best)];
    choice.runnerUp = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (static_cast<int>(j) != best && !std::isnan(values[j])) choice.runnerUp = std::max(choice.runnerUp, values[j]);
        if (positions[j] == annotated && !std::isnan(values[j])) {
            choice.annotatedWeighed = true;
            choice.annotatedValue = values[j];
            choice.annotatedTriple = triples[j];
        }
    }
    return best;
}

}  // namespace velmora
