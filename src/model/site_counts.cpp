/*
 * Counts base codes column by column over the training windows of three site classes, then turns
 * the counts into site models and priors. Tables start empty, genes are added with sign +1 or
 * taken back with -1, deltas are merged in, and modelsFromCounts reads the totals. The cascade
 * form stores a window at the top order alone when it is whole there, and otherwise at each lower
 * order it still fits, so cascadeCountsAt can derive a lower order's table without reading the
 * strand again. Cells are unsigned and wrap, so a delta may hold net removals until it is merged.
 */
#include "model/site_counts.h"

#include "model/training_failures.h"
#include <algorithm>
#include <cstring>

#include "input/nucleotide_coding.h"
#include "model/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velmora {

SiteCounts emptySiteCounts(const SiteWindow& window) {
    SiteCounts counts;
    // A code has order + 1 base-4 digits, so order 2 gives 1 << 6 = 64 rows. Being a power of two,
    // rows - 1 also serves as the mask that drops old digits from a rolling code.
    counts.rows = 1 << (2 * (window.order + 1));
    counts.columns = window.columns();
    for (auto& table : counts.cells)
        table.assign(static_cast<std::size_t>(counts.rows) * static_cast<std::size_t>(counts.columns), 0);
    return counts;
}

// Adds or removes one gene's windows at the single order of window. A removal cancels an earlier
// addition only if the gene, window and maxOrder are the same as then. The sites vector is a
// buffer that trainingSites fills.
void countGeneSites(SiteCounts& counts, std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                    const SiteWindow& window, std::int32_t maxOrder, int sign, std::vector<TrainingSite>& sites) {
    const std::int32_t columns = window.columns();
    const std::int32_t span = window.span();
    const std::int32_t order = window.order;
    const std::uint32_t mask = static_cast<std::uint32_t>(counts.rows) - 1;
    const std::uint32_t step = static_cast<std::uint32_t>(sign);  // +1 or -1 modulo 2^32
    trainingSites(strand, gene, codons, window, maxOrder, sites);
    for (const TrainingSite& site : sites) {
        const char* digits = strand.data() + site.windowStart;
        // A symbol other than '0' to '3' would give a code outside the digit range and index the
        // wrong cell, so the whole window is skipped before any digit is read.
        if (!isCleanWindow(strand, site.windowStart, span)) continue;
        std::uint32_t* cells = counts.cells[static_cast<std::size_t>(site.siteClass)].data();
        std::uint32_t code = 0;
        for (std::int32_t m = 0; m < order; ++m) code = code * 4 + static_cast<std::uint32_t>(digits[m] - '0');
        for (std::int32_t j = 0; j < columns; ++j) {
            // Shifts in the next digit and masks off the oldest. At order 1 (mask 15) the digits
            // 2, 1, 3 start with code 2, then give 2 * 4 + 1 = 9 in column 0 and (9 * 4 + 3) & 15
            // = 7, the pair 1, 3, in column 1.
            code = (code * 4 + static_cast<std::uint32_t>(digits[j + order] - '0')) & mask;
            cells[static_cast<std::size_t>(code) * columns + j] += step;
        }
        if (site.siteClass == SiteClass::UpstreamFalse) {
            // The composition takes the first columns digits and leaves out the order digits that
            // follow, so a window contributes the same amounts at whatever order it is counted.
            for (std::int32_t j = 0; j < columns; ++j) counts.upstreamBases[digits[j] - '0'] += sign;
            counts.upstreamPositions += sign * columns;
        }
    }
}

// Moves delta into counts and leaves delta at zero, ready for reuse. Both must have been made for
// the same window and order, since cells are matched by index alone.
void addSiteCounts(SiteCounts& counts, SiteCounts& delta) {
    for (std::size_t k = 0; k < counts.cells.size(); ++k) {
        std::vector<std::uint32_t>& to = counts.cells[k];
        std::vector<std::uint32_t>& from = delta.cells[k];
        // Unsigned wrap-around makes net removals work: a delta cell of -1 is stored as
        // 4294967295, and 5 + 4294967295 gives 4.
        for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
        std::fill(from.begin(), from.end(), 0U);
    }
    for (std::size_t b = 0; b < counts.upstreamBases.size(); ++b) counts.upstreamBases[b] += delta.upstreamBases[b];
    delta.upstreamBases = {};
    counts.upstreamPositions += delta.upstreamPositions;
    delta.upstreamPositions = 0;
}

// A negative maxOrder is taken as 0, which leaves the top table and no partial ones. partial[k] is
// the table of order k, so the loop must append in rising order.
CascadeCounts emptyCascadeCounts(const SiteWindow& window, std::int32_t maxOrder) {
    CascadeCounts counts;
    counts.maxOrder = std::max(maxOrder, 0);
    SiteWindow at = window;
    at.order = counts.maxOrder;
    counts.top = emptySiteCounts(at);
    for (std::int32_t k = 0; k < counts.maxOrder; ++k) {
        at.order = k;
        counts.partial.push_back(emptySiteCounts(at));
    }
    return counts;
}

namespace {

// Adds one window, whole at order, to counts of that order.
void countWindow(SiteCounts& counts, const char* digits, SiteClass siteClass, std::int32_t order,
                 std::uint32_t step, int sign) {
    const std::int32_t columns = counts.columns;
    const std::uint32_t mask = static_cast<std::uint32_t>(counts.rows) - 1;
    std::uint32_t* cells = counts.cells[static_cast<std::size_t>(siteClass)].data();
    std::uint32_t code = 0;
    for (std::int32_t m = 0; m < order; ++m) code = code * 4 + static_cast<std::uint32_t>(digits[m] - '0');
    for (std::int32_t j = 0; j < columns; ++j) {
        code = (code * 4 + static_cast<std::uint32_t>(digits[j + order] - '0')) & mask;
        cells[static_cast<std::size_t>(code) * columns + j] += step;
    }
    if (siteClass == SiteClass::UpstreamFalse) {
        // Four counters per base kept apart, so the additions do not wait on each other.
        std::int64_t bases[4][4] = {};
        std::int32_t j = 0;
        // Whole groups of four columns go to the four counters; the loop after it puts the up to
        // three left over into the first one.
        for (; j + 4 <= columns; j += 4)
            for (std::int32_t r = 0; r < 4; ++r) ++bases[r][digits[j + r] - '0'];
        for (; j < columns; ++j) ++bases[0][digits[j] - '0'];
        for (std::size_t b = 0; b < 4; ++b)
            counts.upstreamBases[b] += sign * (bases[0][b] + bases[1][b] + bases[2][b] + bases[3][b]);
        counts.upstreamPositions += sign * columns;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Tells countCascadeSite that the wide counter exists in this build. The target attribute enables
// AVX2 for that function alone, so it may be called only after the instruction set has been
// checked at run time.
#define VELMORA_WIDE_COUNTS 1

// countWindow with AVX2, the same counts: the cells of eight columns are
// worked out at once from the digits, so the increments do not wait on a
// code carried from column to column, and the upstream composition is
// counted 32 digits at a time.
__attribute__((target("avx2"))) void countWindowWide(SiteCounts& counts, const char* digits, SiteClass siteClass,
                                                     std::int32_t order, std::uint32_t step, int sign) {
    const std::int32_t columns = counts.columns;
    // The composition step below loads the last 32 digits of the columns in one go, which would
    // start before the window if there were fewer than 32.
    if (columns < 32) {
        countWindow(counts, digits, siteClass, order, step, sign);
        return;
    }
    std::uint32_t* cells = counts.cells[static_cast<std::size_t>(siteClass)].data();
    // Digits are the characters '0'..'3': the code of k + 1 characters less
    // that of as many '0', modulo 2^32, is the code of the digits.
    std::uint32_t zeros = 0;
    // At order 1, zeros is 48 * 4 + 48 = 240. The characters '2', '1' give 50 * 4 + 49 = 249, and
    // 249 - 240 = 9 is the code 2 * 4 + 1.
    for (std::int32_t m = 0; m <= order; ++m) zeros = zeros * 4 + '0';
    const __m256i zeroCode = _mm256_set1_epi32(static_cast<int>(zeros));
    const __m256i rowStride = _mm256_set1_epi32(columns);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) std::uint32_t index[8];
    // Fills index with the cells of columns j to j + 7. Each pass over m loads the digits one
    // place further on, so every lane builds its own code from exactly order + 1 characters and
    // needs no mask. The furthest digit read is j + 7 + order, which stays inside the window while
    // j + 8 <= columns.
    auto eight = [&](std::int32_t j) __attribute__((target("avx2"))) {
        __m256i code = _mm256_setzero_si256();
        for (std::int32_t m = 0; m <= order; ++m) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(digits + j + m));
            code = _mm256_add_epi32(_mm256_slli_epi32(code, 2), _mm256_cvtepu8_epi32(bytes));
        }
        const __m256i cell = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(code, zeroCode), rowStride),
                                              _mm256_add_epi32(lanes, _mm256_set1_epi32(j)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), cell);
    };
    std::int32_t j = 0;
    for (; j + 8 <= columns; j += 8) {
        eight(j);
        // The eight cells lie in different columns and so are distinct; no increment can overwrite
        // another.
        for (std::uint32_t at : index) cells[at] += step;
    }
    if (j < columns) {
        // The last eight columns, of which those not yet counted.
        eight(columns - 8);
        // With 35 columns, 32 are done and index holds columns 27 to 34, so t runs from 5 to 7 and
        // adds columns 32, 33 and 34 without repeating the earlier ones.
        for (std::int32_t t = 8 - (columns - j); t < 8; ++t) cells[index[t]] += step;
    }
    if (siteClass == SiteClass::UpstreamFalse) {
        std::int64_t bases[4] = {};
        // Bit i of keep decides whether digit from + i is counted, which lets an overlapping load
        // skip digits already tallied.
        auto tally = [&](std::int32_t from, std::uint32_t keep) __attribute__((target("avx2"))) {
            const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits + from));
            for (int b = 0; b < 4; ++b) {
                const __m256i base = _mm256_set1_epi8(static_cast<char>('0' + b));
                const std::uint32_t hits =
                    static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, base))) & keep;
                bases[b] += __builtin_popcount(hits);
            }
        };
        // With 50 columns the first load covers digits 0 to 31. The second starts at digit 18 with
        // the low 14 bits of keep cleared, so it counts from digit 32 on. The shift is between 1
        // and 31 there, as the rest is neither empty nor a full 32.
        std::int32_t from = 0;
        for (; from + 32 <= columns; from += 32) tally(from, ~std::uint32_t{0});
        // The last 32 digits, of which those not yet counted.
        if (from < columns) tally(columns - 32, ~std::uint32_t{0} << (32 - (columns - from)));
        for (std::size_t b = 0; b < 4; ++b) counts.upstreamBases[b] += sign * bases[b];
        counts.upstreamPositions += sign * columns;
    }
}

#endif

}  // namespace

namespace {

// Adds (step +1) or removes (step -1 modulo 2^32) one site's window at every
// order it stays whole at; window is the order-0 window.
void countCascadeSite(CascadeCounts& counts, std::string_view strand, const TrainingSite& site,
                      std::int64_t columns, std::uint32_t step, int sign, bool wide) {
    const std::int32_t top = counts.maxOrder;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    const std::int64_t begin = site.windowStart;
    // The highest order the strand's end allows: a window at order k needs columns + k digits. A
    // negative result means that not even the order-0 window fits.
    std::int64_t highest = std::min<std::int64_t>(top, size - begin - columns);
    if (begin < 0 || highest < 0) return;
    const char* digits = strand.data() + begin;
    const void* placeholder = std::memchr(digits, nonBaseSymbol, static_cast<std::size_t>(columns + highest));
    if (placeholder) {
        // A placeholder within the columns spoils the window at every order; one after them only
        // limits the order. With 10 columns and a placeholder at digit 12, orders 0 to 2 remain,
        // as order 2 reads digits 0 to 11.
        const std::int64_t at = static_cast<const char*>(placeholder) - digits;
        if (at < columns) return;
        highest = at - columns;
    }
    // A window whole at the top order is stored there only. Adding it to the partial tables too
    // would count it twice, because cascadeCountsAt folds the top table into the lower orders.
    if (highest == top) {
#ifdef VELMORA_WIDE_COUNTS
        if (wide) {
            countWindowWide(counts.top, digits, site.siteClass, top, step, sign);
            return;
        }
#endif
        (void)wide;
        countWindow(counts.top, digits, site.siteClass, top, step, sign);
        return;
    }
    for (std::int32_t k = 0; k <= highest; ++k)
        countWindow(counts.partial[static_cast<std::size_t>(k)], digits, site.siteClass, k, step, sign);
}

// Sites in the order trainingSites lists them: by class (upstream-false,
// downstream-false, true), then by window.
int listRank(SiteClass siteClass) {
    return siteClass == SiteClass::UpstreamFalse ? 0 : siteClass == SiteClass::DownstreamFalse ? 1 : 2;
}
// When neither of two sites is listed before the other, they share class and window start, which
// is all countCascadeSite reads from a site. moveCascadeSites relies on this to treat them as
// equal.
bool listedBefore(const TrainingSite& a, const TrainingSite& b) {
    const int rankA = listRank(a.siteClass);
    const int rankB = listRank(b.siteClass);
    return rankA != rankB ? rankA < rankB : a.windowStart < b.windowStart;
}

}  // namespace

void countCascadeSites(CascadeCounts& counts, std::string_view strand, const GeneRecord& gene,
                       const CodonTable& codons, const SiteWindow& window, int sign,
                       std::vector<TrainingSite>& sites, InstructionSet set) {
    SiteWindow lowest = window;
    lowest.order = 0;
    const bool wide = useAvx2(set);
    // The sites admitted at order 0; each is counted at every order its window stays whole at.
    trainingSites(strand, gene, codons, lowest, counts.maxOrder, sites, set);
    for (const TrainingSite& site : sites)
        countCascadeSite(counts, strand, site, lowest.columns(), static_cast<std::uint32_t>(sign), sign, wide);
}

// Has the same effect on counts as removing before and then adding after with countCascadeSites,
// but skips the windows they share. The two site buffers must be distinct, since both lists are in
// use at once.
void moveCascadeSites(CascadeCounts& counts, std::string_view strand, const GeneRecord& before,
                      const GeneRecord& after, const CodonTable& codons, const SiteWindow& window,
                      std::vector<TrainingSite>& beforeSites, std::vector<TrainingSite>& afterSites,
                      InstructionSet set) {
    SiteWindow lowest = window;
    lowest.order = 0;
    const std::int64_t columns = lowest.columns();
    const bool wide = useAvx2(set);
    trainingSites(strand, before, codons, lowest, counts.maxOrder, beforeSites, set);
    trainingSites(strand, after, codons, lowest, counts.maxOrder, afterSites, set);
    // A site of both lists adds what it removes: only the others are counted.
    std::size_t b = 0;
    std::size_t a = 0;
    // Merges the two lists. If one class has window starts 100 and 130 before and 100 and 160
    // after, 100 is passed over, 130 removed and 160 added. List order affects only how much work
    // is saved: an unmatched pair is still removed once and added once.
    while (b < beforeSites.size() || a < afterSites.size()) {
        if (a == afterSites.size() || (b < beforeSites.size() && listedBefore(beforeSites[b], afterSites[a]))) {
            countCascadeSite(counts, strand, beforeSites[b++], columns, static_cast<std::uint32_t>(-1), -1, wide);
        } else if (b == beforeSites.size() || listedBefore(afterSites[a], beforeSites[b])) {
            countCascadeSite(counts, strand, afterSites[a++], columns, 1, 1, wide);
        } else {
            ++b;
            ++a;
        }
    }
}

// Empties delta as it goes, like addSiteCounts. Both sides need the same window and maxOrder,
// because the partial tables are paired by index.
void addCascadeCounts(CascadeCounts& counts, CascadeCounts& delta) {
    addSiteCounts(counts.top, delta.top);
    for (std::size_t k = 0; k < counts.partial.size(); ++k) addSiteCounts(counts.partial[k], delta.partial[k]);
}

// Overwrites out with the counts of one order. An order above maxOrder gets the top table, whose
// rows are those of maxOrder.
void cascadeCountsAt(const CascadeCounts& counts, std::int32_t order, SiteCounts& out) {
    if (order >= counts.maxOrder) {
        out = counts.top;
        return;
    }
    out = counts.partial[static_cast<std::size_t>(order)];
    // The top order's code at a column reads the digits of order k's code there, then maxOrder - k more.
    const std::int32_t shift = 2 * (counts.maxOrder - order);
    const std::size_t columns = static_cast<std::size_t>(out.columns);
    for (std::size_t k = 0; k < out.cells.size(); ++k) {
        const std::vector<std::uint32_t>& from = counts.top.cells[k];
        std::vector<std::uint32_t>& to = out.cells[k];
        for (std::size_t row = 0; row < static_cast<std::size_t>(counts.top.rows); ++row) {
            const std::uint32_t* source = from.data() + row * columns;
            std::uint32_t* target = to.data() + (row >> shift) * columns;
            for (std::size_t c = 0; c < columns; ++c) target[c] += source[c];
        }
    }
    for (std::size_t b = 0; b < out.upstreamBases.size(); ++b) out.upstreamBases[b] += counts.top.upstreamBases[b];
    out.upstreamPositions += counts.top.upstreamPositions;
}

StageResult modelsFromCounts(ModelParameters& parameters, const SiteCounts& counts) {
    // The pointers must stand in the order of the SiteClass values that index counts.cells, or a
    // model would be filled from another class's table.
    SiteModel* models[3] = {&parameters.upstreamFalseModel, &parameters.trueModel, &parameters.downstreamFalseModel};
    for (std::size_t k = 0; k < 3; ++k) {
        SiteModel& model = *models[k];
        model.rows = counts.rows;
        model.columns = counts.columns;
        // Totals must be settled by now: a cell still holding a net removal would be read as a
        // count near 2^32. The added 1 keeps an unseen code above zero, so its logarithm is
        // finite.
        model.values.resize(counts.cells[k].size());
        // The pseudocount 1 plus whole counts: exact in doubles.
        for (std::size_t i = 0; i < model.values.size(); ++i) model.values[i] = 1.0 + counts.cells[k][i];
    }
    // Normalising works on plain counts, so it has to come before the logarithms are taken.
    for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel})
        normalizeColumns(*model);
    for (SiteModel* model : {&parameters.trueModel, &parameters.upstreamFalseModel, &parameters.downstreamFalseModel})
        toLogarithms(*model);

    // Guards the divisions below. The three models have already been overwritten when this failure
    // is returned.
    if (counts.upstreamPositions == 0)
        return fail(noUpstreamWindowMessage);
    const double n = static_cast<double>(counts.upstreamPositions);
    // Each counted upstream window adds columns to n and the same number of bases in total, so the
    // four fractions sum to 1 up to rounding.
    return estimateCandidatePriors(parameters, static_cast<double>(counts.upstreamBases[0]) / n,
                                   static_cast<double>(counts.upstreamBases[1]) / n,
                                   static_cast<double>(counts.upstreamBases[2]) / n,
                                   static_cast<double>(counts.upstreamBases[3]) / n);
}

}  // namespace velmora
