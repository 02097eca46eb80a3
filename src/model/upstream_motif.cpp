#include "model/upstream_motif.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "model/parallel_blocks.h"

namespace velmora {

namespace {

constexpr std::uint32_t motifCodes = 1u << (2 * motifLength);

// The code of the motifLength digits at d.
std::uint32_t codeAt(const std::uint8_t* d) {
    std::uint32_t code = 0;
    for (std::int32_t j = 0; j < motifLength; ++j) code = (code << 2) | d[j];
    return code;
}

// Every 8-mer of regions [begin, end), by code, added to counts: the code
// slides a base at a time.
void countMotifsIn(std::span<const std::uint8_t> regions, std::size_t begin, std::size_t end, std::int64_t* counts) {
    for (std::size_t r = begin; r < end; ++r) {
        const std::uint8_t* const d = regions.data() + r * motifRegion;
        std::uint32_t code = codeAt(d);
        ++counts[code];
        for (std::int32_t k = motifLength; k < motifRegion; ++k) {
            code = ((code << 2) | d[k]) & (motifCodes - 1);
            ++counts[code];
        }
    }
}

// Regions a worker of countMotifs takes at least: each has a table of its own.
constexpr std::size_t countBlock = 4096;

// Every 8-mer of every region, by code; a share of the regions per worker,
// whose counts are added up afterwards.
void countMotifs(std::span<const std::uint8_t> regions, std::vector<std::int64_t>& counts, std::int32_t threads) {
    const std::size_t n = regions.size() / motifRegion;
    counts.assign(motifCodes, 0);
    const std::size_t workers = workerCount(threads, n, countBlock);
    if (workers <= 1) {
        countMotifsIn(regions, 0, n, counts.data());
        return;
    }
    const std::size_t share = (n + workers - 1) / workers;
    std::vector<std::vector<std::int64_t>> tables(blockCount(n, share));
    forEachBlock(workers, n,
                 [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
                     tables[block].assign(motifCodes, 0);
                     countMotifsIn(regions, begin, end, tables[block].data());
                 },
                 share);
    for (const std::vector<std::int64_t>& table : tables)
        for (std::uint32_t w = 0; w < motifCodes; ++w) counts[w] += table[w];
}

}  // namespace

bool readMotifRegion(std::string_view text, std::int64_t p, std::uint8_t* region) {
    if (p - motifRegion < 0 || p > static_cast<std::int64_t>(text.size())) return false;
    const char* d = text.data() + (p - motifRegion);
    // Eight symbols at a time: a symbol '0'..'3' xor '0' is its digit, any
    // other leaves a bit above the lowest two. The last word overlaps the one
    // before it.
    constexpr std::uint64_t zeros = 0x3030303030303030ull, high = 0xFCFCFCFCFCFCFCFCull;
    std::uint64_t other = 0;
    auto eight = [&](std::size_t k) {
        std::uint64_t word;
        std::memcpy(&word, d + k, sizeof word);
        word ^= zeros;
        other |= word & high;
        std::memcpy(region + k, &word, sizeof word);
    };
    static_assert(motifRegion > 8);
    for (std::size_t k = 0; k + 8 <= static_cast<std::size_t>(motifRegion); k += 8) eight(k);
    eight(static_cast<std::size_t>(motifRegion) - 8);
    return other == 0;
}

std::uint32_t mostEnrichedMotif(std::span<const std::uint8_t> startRegions,
                                std::span<const std::uint8_t> candidateRegions, std::int32_t threads) {
    std::vector<std::int64_t> h, a;
    countMotifs(startRegions, h, threads);
    countMotifs(candidateRegions, a, threads);
    std::int64_t totalH = 0, totalA = 0;
    for (std::uint32_t w = 0; w < motifCodes; ++w) {
        totalH += h[w];
        totalA += a[w];
    }
    // Weighed by the count, a frequent enriched word beats one seen twice.
    std::uint32_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (std::uint32_t w = 0; w < motifCodes; ++w) {
        if (h[w] == 0) continue;
        const double ratio = std::log(static_cast<double>(h[w] + 1) / static_cast<double>(totalH + motifCodes)) -
                             std::log(static_cast<double>(a[w] + 1) / static_cast<double>(totalA + motifCodes));
        const double score = static_cast<double>(h[w]) * ratio;
        if (score > bestScore) {
            bestScore = score;
            best = w;
        }
    }
    return best;
}

UpstreamMotif seededMotif(std::uint32_t code) {
    UpstreamMotif motif;
    for (std::int32_t j = 0; j < motifLength; ++j) {
        const std::uint32_t base = (code >> (2 * (motifLength - 1 - j))) & 3u;
        for (std::uint32_t b = 0; b < 4; ++b) motif.pwm[static_cast<std::size_t>(j)][b] = b == base ? 0.7 : 0.1;
    }
    motif.spacer.fill(1.0 / spacerCount);
    motif.noMotif = 0.5;
    motif.background.fill(0.25);
    return motif;
}

namespace {

// What one E step gathers over the regions.
struct Expectation {
    std::array<std::array<double, 4>, motifLength> pwmCounts{};
    std::array<double, spacerCount> spacerCounts{};
    double noMotifCount = 0;
    double logLikelihood = 0;
};

// The spacers rounded up to whole vectors of four; the last lane is spare.
constexpr std::size_t spacerLanes = 32;

// What an E step multiplies: ratio = θ_j(b) / q(b), and withMotif ψ(s) with a
// spare spacer of 0 so the products fill whole vectors.
struct ProductTables {
    alignas(32) std::array<std::array<double, 4>, motifLength> ratio{};
    alignas(32) std::array<double, spacerLanes> spaced{};
};

// The products withMotif ψ(s) Π_j ratio_j(b_j) of the region at x for every
// spacer s, into p[0, spacerCount), each multiplied in the order j = 0..7;
// p has room for spacerLanes.
void regionProductsPortable(const ProductTables& t, const std::uint8_t* x, double* p) {
    for (std::size_t s = 0; s < static_cast<std::size_t>(spacerCount); ++s) {
        const std::uint8_t* m = x + (static_cast<std::size_t>(maxSpacer) - s);
        double product = t.spaced[s];
        for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j) product *= t.ratio[j][m[j]];
        p[s] = product;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_WIDE_MOTIF 1

// For the 4-mer code of bytes x[a..a+3], lane t's pair of 32-bit indices
// (2b, 2b + 1) of its base b = x[a + t]: they pick double b of a row of four.
struct PickTable {
    alignas(32) std::uint32_t lanes[256][8];
};
constexpr PickTable pickTable = [] {
    PickTable table{};
    for (std::uint32_t code = 0; code < 256; ++code)
        for (std::uint32_t t = 0; t < 4; ++t) {
            const std::uint32_t b = (code >> (2 * (3 - t))) & 3u;
            table.lanes[code][2 * t] = 2 * b;
            table.lanes[code][2 * t + 1] = 2 * b + 1;
        }
    return table;
}();

// regionProductsPortable four spacers to a vector, every lane multiplied in
// the same order. Spacer s reads x[maxSpacer - s + j] at position j, so the
// bases of spacers s + 3, s + 2, s + 1, s at j are the four from
// x[maxSpacer - 3 - s + j]: a vector's lanes hold its spacers backwards, and
// the 4-mer's code picks each lane's ratio from row j.
__attribute__((target("avx2"))) void regionProductsWide(const ProductTables& t, const std::uint8_t* x, double* p) {
    // codes[a + 1]: the code of x[a..a+3]; the spare spacer 31 reads the one
    // at a = -1, taken as a first base 0.
    std::uint8_t codes[motifRegion - 2];
    for (std::size_t a = 0; a + 4 <= static_cast<std::size_t>(motifRegion); ++a)
        codes[a + 1] = static_cast<std::uint8_t>((x[a] << 6) | (x[a + 1] << 4) | (x[a + 2] << 2) | x[a + 3]);
    codes[0] = static_cast<std::uint8_t>(codes[1] >> 2);
    __m256 rows[motifLength];
    for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j)
        rows[j] = _mm256_castpd_ps(_mm256_load_pd(t.ratio[j].data()));
    // The eight vectors' products side by side, so no multiplication waits on the one before.
    constexpr std::size_t vectors = spacerLanes / 4;
    __m256d product[vectors];
    for (std::size_t v = 0; v < vectors; ++v)
        product[v] = _mm256_permute4x64_pd(_mm256_load_pd(t.spaced.data() + 4 * v), 0x1B);
    for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j)
        for (std::size_t v = 0; v < vectors; ++v) {
            // a = maxSpacer - 3 - 4v + j, less one for codes' offset.
            const std::uint8_t code = codes[static_cast<std::size_t>(maxSpacer) - 2 - 4 * v + j];
            const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(pickTable.lanes[code]));
            product[v] = _mm256_mul_pd(product[v], _mm256_castps_pd(_mm256_permutevar8x32_ps(rows[j], pick)));
        }
    for (std::size_t v = 0; v < vectors; ++v) _mm256_store_pd(p + 4 * v, _mm256_permute4x64_pd(product[v], 0x1B));
}

#endif

using RegionProducts = void (*)(const ProductTables&, const std::uint8_t*, double*);

RegionProducts regionProducts(InstructionSet set) {
#ifdef VELMORA_WIDE_MOTIF
    if (useAvx2(set)) return regionProductsWide;
#endif
    (void)set;
    return regionProductsPortable;
}

// Regions weighed side by side: each total is one chain of additions, so a
// group's run together.
constexpr std::size_t weighGroup = 8;

// A region's row of weights: its spacers' from weightFirst, and zeros (never
// written) motifLength - 1 before and after them, the weights of spacers
// that do not exist.
constexpr std::size_t weightFirst = static_cast<std::size_t>(motifLength);
constexpr std::size_t weightRow = weightFirst + static_cast<std::size_t>(spacerCount + motifLength) + 1;

// Regions [begin, end) of those at regions, weighed: the log of each total
// (noMotif plus the products, added in spacer order) into logs[r]; with
// Counts, noMotif / total into shares[r] and product / total of spacer s into
// weights[r * weightRow + weightFirst + s].
template <bool Counts>
void weighRegions(const UpstreamMotif& motif, const ProductTables& t, RegionProducts products,
                  const std::uint8_t* regions, std::size_t begin, std::size_t end, double* logs, double* shares,
                  double* weights) {
    alignas(32) double p[weighGroup][spacerLanes];
    double total[weighGroup];
    for (std::size_t first = begin; first < end; first += weighGroup) {
        const std::size_t n = std::min(weighGroup, end - first);
        for (std::size_t i = 0; i < n; ++i) {
            products(t, regions + (first + i) * motifRegion, p[i]);
            total[i] = motif.noMotif;
        }
        for (std::size_t s = 0; s < static_cast<std::size_t>(spacerCount); ++s)
            for (std::size_t i = 0; i < n; ++i) total[i] += p[i][s];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = first + i;
            logs[r] = std::log(total[i]);
            if (!Counts) continue;
            const double scale = 1 / total[i];
            shares[r] = motif.noMotif * scale;
            double* w = weights + r * weightRow + weightFirst;
            for (std::size_t s = 0; s < static_cast<std::size_t>(spacerCount); ++s) w[s] = p[i][s] * scale;
        }
    }
}

// The log-likelihood, π0's count and the spacers' counts of count weighed
// regions, added region by region.
void addSpacerCounts(const double* logs, const double* shares, const double* weights, std::size_t count,
                     Expectation& e) {
    double logLikelihood = e.logLikelihood, noMotifCount = e.noMotifCount;
    std::array<double, spacerCount> spacers = e.spacerCounts;
    for (std::size_t r = 0; r < count; ++r) {
        logLikelihood += logs[r];
        noMotifCount += shares[r];
        const double* w = weights + r * weightRow + weightFirst;
        for (std::size_t s = 0; s < static_cast<std::size_t>(spacerCount); ++s) spacers[s] += w[s];
    }
    e.logLikelihood = logLikelihood;
    e.noMotifCount = noMotifCount;
    e.spacerCounts = spacers;
}

// The counts of motif positions [from, from + Positions) of count weighed
// regions at regions, added region by region, spacer by spacer.
template <std::size_t Positions>
void addPositionCounts(const std::uint8_t* regions, const double* weights, std::size_t count, std::size_t from,
                       Expectation& e) {
    std::array<std::array<double, 4>, Positions> cells;
    for (std::size_t i = 0; i < Positions; ++i) cells[i] = e.pwmCounts[from + i];
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* x = regions + r * motifRegion + from;
        const double* w = weights + r * weightRow + weightFirst;
        for (std::size_t s = 0; s < static_cast<std::size_t>(spacerCount); ++s) {
            const std::uint8_t* m = x + (static_cast<std::size_t>(maxSpacer) - s);
            for (std::size_t i = 0; i < Positions; ++i) cells[i][m[i]] += w[s];
        }
    }
    for (std::size_t i = 0; i < Positions; ++i) e.pwmCounts[from + i] = cells[i];
}

#ifdef VELMORA_WIDE_MOTIF

// addPositionCounts walking the region by index, last first: the base at
// index q adds, to its cell of each position j, the weight of the spacer that
// puts j on q, maxSpacer - q + j, a zero where that spacer does not exist
// (the row's padding; +0 leaves a count as it is, none is ever -0). The
// cells are held by base, four positions to a vector, so one load of the
// row's weights serves four positions; each cell still takes its spacers in
// order.
template <std::size_t Positions>
__attribute__((target("avx2"))) void addPositionCountsWide(const std::uint8_t* regions, const double* weights,
                                                           std::size_t count, std::size_t from, Expectation& e) {
    static_assert(Positions % 4 == 0);
    alignas(32) double cells[4][Positions];
    for (std::size_t b = 0; b < 4; ++b)
        for (std::size_t i = 0; i < Positions; ++i) cells[b][i] = e.pwmCounts[from + i][b];
    constexpr std::size_t indices = static_cast<std::size_t>(maxSpacer) + Positions;
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* x = regions + r * motifRegion + from;
        // w[s] for s from 1 - Positions to maxSpacer + Positions - 1.
        const double* w = weights + r * weightRow + weightFirst;
        for (std::size_t n = 0; n < indices; ++n) {
            const std::size_t q = indices - 1 - n;
            double* const c = cells[x[q]];
            const double* const spacers = w + static_cast<std::ptrdiff_t>(maxSpacer) - static_cast<std::ptrdiff_t>(q);
            for (std::size_t v = 0; v < Positions; v += 4)
                _mm256_store_pd(c + v, _mm256_add_pd(_mm256_load_pd(c + v), _mm256_loadu_pd(spacers + v)));
        }
    }
    for (std::size_t b = 0; b < 4; ++b)
        for (std::size_t i = 0; i < Positions; ++i) e.pwmCounts[from + i][b] = cells[b][i];
}

#endif

// The position counts by the instruction set's form.
template <std::size_t Positions>
void addPositionCountsBy(bool wide, const std::uint8_t* regions, const double* weights, std::size_t count,
                         std::size_t from, Expectation& e) {
#ifdef VELMORA_WIDE_MOTIF
    if (wide) {
        addPositionCountsWide<Positions>(regions, weights, count, from, e);
        return;
    }
#endif
    (void)wide;
    addPositionCounts<Positions>(regions, weights, count, from, e);
}

// What every E step of a fit shares: its tables and form, and the slots of
// the regions weighed at once.
struct EStep {
    const UpstreamMotif& motif;
    ProductTables tables;
    RegionProducts products;
    bool wide;
    std::size_t workers;
    std::vector<double> logs, shares, weights;
    std::vector<double> allLogs;  // every region's log, for the parallel E step without counts
};

// Regions weighed at a time by the one-thread E step.
constexpr std::size_t serialBatch = 64;

// One E step over the regions on one thread: the log-likelihood, and with
// Counts the expected counts too, every sum in region order.
template <bool Counts>
void expectSerial(EStep& step, std::span<const std::uint8_t> startRegions, std::size_t regions, Expectation& e) {
    for (std::size_t first = 0; first < regions; first += serialBatch) {
        const std::size_t count = std::min(serialBatch, regions - first);
        const std::uint8_t* const batch = startRegions.data() + first * motifRegion;
        weighRegions<Counts>(step.motif, step.tables, step.products, batch, 0, count, step.logs.data(),
                             step.shares.data(), step.weights.data());
        if (!Counts) {
            for (std::size_t r = 0; r < count; ++r) e.logLikelihood += step.logs[r];
            continue;
        }
        addSpacerCounts(step.logs.data(), step.shares.data(), step.weights.data(), count, e);
        addPositionCountsBy<motifLength>(step.wide, batch, step.weights.data(), count, 0, e);
    }
}

// Regions of a chunk of the parallel E step (it holds two, a row of 48
// weights a region: 3 MiB), and regions per block of the weighing.
constexpr std::size_t chunkRegions = 4096;
constexpr std::size_t productBlock = 128;
// The motif positions each accumulating task adds up: a task's cells wait on
// their own additions, so one task keeps several positions' going; four fill
// a vector of the wide form.
constexpr std::size_t positionsPerTask = 4;
constexpr std::size_t positionTasks = static_cast<std::size_t>(motifLength) / positionsPerTask;

// Waits until counter reaches at least value; what it waits on was taken by
// a running worker before the waiting one took its own, so it comes (the
// jobs neither allocate nor throw).
void awaitCount(const std::atomic<std::size_t>& counter, std::size_t value) {
    for (std::size_t seen = counter.load(std::memory_order_acquire); seen < value;
         seen = counter.load(std::memory_order_acquire))
        counter.wait(seen, std::memory_order_acquire);
}

void advance(std::atomic<std::size_t>& counter) {
    counter.fetch_add(1, std::memory_order_acq_rel);
    counter.notify_all();
}

// expectSerial on step.workers threads, the same sums: each region's
// products, total, log and weights go to its own slots, a chunk of regions at
// a time, two chunks held; then every accumulator is one task's, walking a
// chunk's regions in order once the chunk is weighed and the task has done
// the chunk before. The jobs are taken in that order, so a job only waits on
// jobs taken before it, and one chunk is added up while the next is weighed.
template <bool Counts>
void expectParallel(EStep& step, std::span<const std::uint8_t> startRegions, std::size_t regions, Expectation& e) {
    if (!Counts) {
        // Only the logs, all held, added in order afterwards.
        forEachBlock(std::min(step.workers, blockCount(regions, productBlock)), regions,
                     [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
                         weighRegions<false>(step.motif, step.tables, step.products, startRegions.data(), begin, end,
                                             step.allLogs.data(), nullptr, nullptr);
                     },
                     productBlock);
        for (std::size_t r = 0; r < regions; ++r) e.logLikelihood += step.allLogs[r];
        return;
    }
    const std::size_t chunks = blockCount(regions, chunkRegions);
    const std::size_t held = std::min(regions, chunkRegions);
    auto countOf = [&](std::size_t c) { return std::min(chunkRegions, regions - c * chunkRegions); };
    auto chunkAt = [&](std::size_t c) { return startRegions.data() + c * chunkRegions * motifRegion; };
    // The last task: the log-likelihood, π0's and the spacers' counts.
    constexpr std::size_t tasks = positionTasks + 1;
    // Jobs of chunk c: its blocks, then its tasks.
    std::vector<std::size_t> firstJob(chunks + 1, 0);
    for (std::size_t c = 0; c < chunks; ++c) firstJob[c + 1] = firstJob[c] + blockCount(countOf(c), productBlock) + tasks;
    std::vector<std::atomic<std::size_t>> weighed(chunks), added(chunks);
    for (std::size_t c = 0; c < chunks; ++c) {
        weighed[c].store(0, std::memory_order_relaxed);
        added[c].store(0, std::memory_order_relaxed);
    }
    std::array<std::atomic<std::size_t>, tasks> chunksAdded{};
    forEachBlock(std::min(step.workers, firstJob.back()), firstJob.back(),
                 [&](std::size_t, std::size_t job, std::size_t, std::size_t) {
                     const std::size_t c =
                         static_cast<std::size_t>(std::upper_bound(firstJob.begin(), firstJob.end(), job) -
                                                  firstJob.begin()) - 1;
                     const std::size_t blocks = firstJob[c + 1] - firstJob[c] - tasks;
                     const std::size_t half = c % 2 * held;
                     double* const logs = step.logs.data() + half;
                     double* const shares = step.shares.data() + half;
                     double* const weights = step.weights.data() + half * weightRow;
                     const std::size_t k = job - firstJob[c];
                     if (k < blocks) {
                         // The half is free once chunk c - 2 is added up.
                         if (c >= 2) awaitCount(added[c - 2], tasks);
                         const std::size_t begin = k * productBlock;
                         weighRegions<true>(step.motif, step.tables, step.products, chunkAt(c), begin,
                                            std::min(countOf(c), begin + productBlock), logs, shares, weights);
                         advance(weighed[c]);
                         return;
                     }
                     const std::size_t task = k - blocks;
                     awaitCount(weighed[c], blocks);
                     awaitCount(chunksAdded[task], c);
                     if (task == positionTasks)
                         addSpacerCounts(logs, shares, weights, countOf(c), e);
                     else
                         addPositionCountsBy<positionsPerTask>(step.wide, chunkAt(c), weights, countOf(c), task * positionsPerTask,
                                                             e);
                     advance(chunksAdded[task]);
                     advance(added[c]);
                 },
                 1);
}

// Fewer workers than this run the one-thread form: the parallel one does more
// work in all, which two workers do not make up for.
constexpr std::size_t parallelWorkers = 3;

template <bool Counts>
void expect(EStep& step, std::span<const std::uint8_t> startRegions, std::size_t regions, Expectation& e) {
    if (step.workers < parallelWorkers)
        expectSerial<Counts>(step, startRegions, regions, e);
    else
        expectParallel<Counts>(step, startRegions, regions, e);
}

}  // namespace

int fitUpstreamMotif(UpstreamMotif& motif, std::span<const std::uint8_t> startRegions, int maxIterations,
                     std::int32_t threads, InstructionSet set) {
    const std::size_t regions = startRegions.size() / motifRegion;
    if (regions == 0) return 0;
    EStep step{motif, {}, regionProducts(set), useAvx2(set), workerCount(threads, regions, productBlock), {}, {}, {}, {}};
    // The background of this pass: the base composition of the regions,
    // counted by block (whole numbers, so the blocks' order does not matter).
    std::vector<std::array<std::int64_t, 4>> blockBases(blockCount(regions, countBlock));
    forEachBlock(std::min(step.workers, blockBases.size()), regions,
                 [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
                     std::array<std::int64_t, 4> bases{};
                     for (std::size_t k = begin * motifRegion; k < end * motifRegion; ++k) ++bases[startRegions[k]];
                     blockBases[block] = bases;
                 },
                 countBlock);
    std::array<double, 4> composition{};
    for (std::size_t b = 0; b < 4; ++b) {
        std::int64_t count = 0;
        for (const auto& bases : blockBases) count += bases[b];
        composition[b] = (static_cast<double>(count) + 1) / static_cast<double>(regions * motifRegion + 4);
    }
    motif.background = composition;
    // The parallel E step holds two chunks: one weighed while the other is added up.
    const bool parallel = step.workers >= parallelWorkers;
    const std::size_t held = parallel ? 2 * std::min(regions, chunkRegions) : serialBatch;
    step.logs.resize(held);
    step.shares.resize(held);
    step.weights.resize(held * weightRow);
    if (parallel) step.allLogs.resize(regions);

    // A fit from a fitted motif mostly stops at its second E step, whose
    // counts would go unused: from there on the log-likelihood is found first
    // and the counts (the same sums, made again) only when the fit goes on.
    const bool warm = motif.fitted;
    double previous = -std::numeric_limits<double>::infinity();
    int iteration = 0;
    for (; iteration < maxIterations; ++iteration) {
        ProductTables& t = step.tables;
        for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j)
            for (std::size_t b = 0; b < 4; ++b) t.ratio[j][b] = motif.pwm[j][b] / composition[b];
        const double withMotif = 1 - motif.noMotif;
        for (std::size_t s = 0; s < static_cast<std::size_t>(spacerCount); ++s) t.spaced[s] = withMotif * motif.spacer[s];
        const bool countsLater = warm && iteration > 0;
        Expectation e;
        if (countsLater)
            expect<false>(step, startRegions, regions, e);
        else
            expect<true>(step, startRegions, regions, e);
        const double mean = e.logLikelihood / static_cast<double>(regions);
        if (motif.fitted && mean - previous < motifGainPerRegion) break;
        if (countsLater) {
            e = Expectation{};
            expect<true>(step, startRegions, regions, e);
        }
        const auto& pwmCounts = e.pwmCounts;
        const auto& spacerCounts = e.spacerCounts;
        previous = mean;
        motif.fitted = true;
        // M step, with one pseudocount per cell so no base or spacer becomes impossible.
        double spacerTotal = 0;
        for (double c : spacerCounts) spacerTotal += c + 1;
        for (std::size_t s = 0; s < spacerCounts.size(); ++s) motif.spacer[s] = (spacerCounts[s] + 1) / spacerTotal;
        for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j) {
            double total = 0;
            for (double c : pwmCounts[j]) total += c + 1;
            for (std::size_t b = 0; b < 4; ++b) motif.pwm[j][b] = (pwmCounts[j][b] + 1) / total;
        }
        motif.noMotif = (e.noMotifCount + 1) / static_cast<double>(regions + 2);
    }
    return iteration;
}

MotifRatios motifRatios(const UpstreamMotif& motif) {
    std::array<std::array<double, 4>, motifLength> ratio{};
    for (std::size_t j = 0; j < static_cast<std::size_t>(motifLength); ++j)
        for (std::size_t b = 0; b < 4; ++b)
            ratio[j][b] = motif.background[b] > 0 ? motif.pwm[j][b] / motif.background[b] : 0.0;
    MotifRatios ratios;
    for (std::uint32_t c = 0; c < 256; ++c) {
        double h = 1, t = 1;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::uint32_t b = (c >> (2 * (3 - j))) & 3u;
            h *= ratio[j][b];
            t *= ratio[j + 4][b];
        }
        ratios.head[c] = h;
        ratios.tail[c] = t;
    }
    for (std::size_t k = 0; k < ratios.spacerWeight.size(); ++k)
        ratios.spacerWeight[k] = motif.spacer[static_cast<std::size_t>(maxSpacer) - k];
    return ratios;
}

bool readMotifQuads(std::string_view text, std::int64_t p, MotifQuads& quads) {
    if (p - motifRegion < 0 || p > static_cast<std::int64_t>(text.size())) return false;
    const char* d = text.data() + (p - motifRegion);
    unsigned char other = 0;  // set where a symbol is not a base
    for (std::int32_t k = 0; k < motifRegion; ++k)
        other |= static_cast<unsigned char>(static_cast<unsigned char>(d[k]) - '0') & 0xFCu;
    // A coded base's digit is its low two bits ('0' is a multiple of 4): one
    // load and a multiply gather a 4-mer's, byte k's bits landing at bit
    // 30 - 2k and every cross term below bit 22 or beyond the word.
    for (std::size_t k = 0; k < quads.size(); ++k) {
        std::uint32_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, d + k, sizeof word);
        } else {
            for (std::size_t b = 0; b < 4; ++b) word |= std::uint32_t{static_cast<unsigned char>(d[k + b])} << (8 * b);
        }
        quads[k] = static_cast<std::uint8_t>(((word & 0x03030303u) * 0x40100401u) >> 24);
    }
    return other == 0;
}

namespace {

// ln[π0 + (1 - π0) Σ_k spacerWeight[k] head(k) tail(k)], head(k) and tail(k)
// the ratios of the 8-mer at region index k; four partial sums keep the
// additions independent.
template <class Head, class Tail>
double motifLogOf(const UpstreamMotif& motif, const MotifRatios& ratios, Head head, Tail tail) {
    double sums[4] = {0, 0, 0, 0};
    std::size_t k = 0;
    for (; k + 3 + motifLength <= static_cast<std::size_t>(motifRegion); k += 4)
        for (std::size_t m = 0; m < 4; ++m) sums[m] += ratios.spacerWeight[k + m] * head(k + m) * tail(k + m);
    for (; k + motifLength <= static_cast<std::size_t>(motifRegion); ++k)
        sums[0] += ratios.spacerWeight[k] * head(k) * tail(k);
    const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return std::log(motif.noMotif + (1 - motif.noMotif) * sum);
}

}  // namespace

double motifLogRatio(const UpstreamMotif& motif, const MotifRatios& ratios, const MotifQuads& quads) {
    if (!motif.fitted) return 0;
    // Spacer s puts the motif's first half at region index maxSpacer - s and
    // its second half four bases on.
    return motifLogOf(motif, ratios, [&](std::size_t k) { return ratios.head[quads[k]]; },
                      [&](std::size_t k) { return ratios.tail[quads[k + 4]]; });
}

double motifLogRatioBound(const UpstreamMotif& motif, const MotifRatios& ratios) {
    if (!motif.fitted) return 0;
    // Every product is rounded from nonnegative factors, and the sum and
    // the mixture from nonnegative terms, so none exceeds this one's; the
    // margin covers the log's own rounding.
    auto nonnegative = [](const auto& values) {
        return std::all_of(values.begin(), values.end(), [](double v) { return v >= 0; });
    };
    if (!(motif.noMotif >= 0 && motif.noMotif <= 1) || !nonnegative(ratios.head) || !nonnegative(ratios.tail) ||
        !nonnegative(ratios.spacerWeight))
        return std::numeric_limits<double>::infinity();
    const double head = *std::max_element(ratios.head.begin(), ratios.head.end());
    const double tail = *std::max_element(ratios.tail.begin(), ratios.tail.end());
    const double bound = motifLogOf(motif, ratios, [&](std::size_t) { return head; }, [&](std::size_t) { return tail; });
    return bound + 1e-9 * (1 + std::abs(bound));
}

double motifLogRatio(const UpstreamMotif& motif, const MotifRatios& ratios, std::string_view text, std::int64_t p) {
    MotifQuads quads;
    return readMotifQuads(text, p, quads) ? motifLogRatio(motif, ratios, quads) : 0.0;
}

}  // namespace velmora
