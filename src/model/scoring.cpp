#include "model/scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "annotation/frames.h"
#include "model/parallel_blocks.h"
#include "model/reading_frames.h"

namespace velmora {

namespace {

// Two doubles added lane by lane (plain IEEE additions, no contraction).
typedef double Pair __attribute__((vector_size(16)));
constexpr std::size_t cellWidth = 4;  // upstream, true, downstream, 0

// Fills class m's share of the interleaved tables.
void prepareModel(const SiteModel& model, std::size_t m, ScoringModels& models) {
    const std::size_t columns = static_cast<std::size_t>(model.columns);
    const std::size_t rows = static_cast<std::size_t>(model.rows);
    std::vector<double> logMass(columns);
    for (std::int32_t context = 0; context < model.rows; context += 4) {
        for (std::size_t i = 0; i < columns; ++i)
            logMass[i] = logContextMass(model, context, static_cast<std::int32_t>(i));
        models.firstContext[static_cast<std::size_t>(context) * 3 + m] = logMass[0];
        for (std::int32_t n = 0; n < 4; ++n) {
            const std::size_t code = static_cast<std::size_t>(context + n);
            for (std::size_t i = 0; i < columns; ++i)
                models.conditional[(i * rows + code) * cellWidth + m] = model.values[code * columns + i] - logMass[i];
        }
    }
}

}  // namespace

ScoringModels prepareScoring(const ModelParameters& parameters, const SiteWindow& window) {
    ScoringModels models;
    models.rows = parameters.trueModel.rows;
    models.columns = parameters.trueModel.columns;
    models.conditional.assign(parameters.trueModel.values.size() * cellWidth, 0.0);
    models.firstContext.assign(static_cast<std::size_t>(models.rows) * 3, 0.0);
    prepareModel(parameters.upstreamFalseModel, 0, models);
    prepareModel(parameters.trueModel, 1, models);
    prepareModel(parameters.downstreamFalseModel, 2, models);
    models.logTrueWeight = std::log(parameters.trueWeight);
    models.logUpstreamWeight = std::log(parameters.upstreamWeight);
    models.logDownstreamWeight = std::log(parameters.downstreamWeight);
    models.window = window;
    return models;
}

PosteriorTriple posteriorsOf(const ClassScores& s) {
    const double top = std::max({s.upstream, s.truth, s.downstream});
    // The largest term is exp(0) = 1 exactly; below ln of the least subnormal
    // the exponential is 0 exactly, and its call would take the slow path.
    auto term = [top](double score) {
        const double difference = score - top;
        return score == top ? 1.0 : difference < -746.0 ? 0.0 : std::exp(difference);
    };
    const double eT = term(s.truth);
    const double eU = term(s.upstream);
    const double eD = term(s.downstream);
    const double sum = eU + eT + eD;
    return {eT / sum, eU / sum, eD / sum};
}

namespace {

// The scorers run several windows side by side, the sums of each added in
// column order. A cell is (upstream, true, downstream, 0). Every class's sum
// is the same IEEE additions in the same order in both scorers, so both give
// the same bits; a window's scores do not depend on the windows beside it.

// The portable scorer: four lanes, each adds a cell as two pairs, its code
// updated digit by digit; lanes past count repeat the last window.
constexpr std::size_t portableLanes = 4;

void scorePortableLanes(const ScoringModels& models, const char* const* windows, std::size_t count,
                        ClassScores* scores) {
    constexpr std::size_t lanes = portableLanes;
    const std::int32_t order = models.window.order;
    const std::int32_t columns = models.columns;
    const std::uint32_t mask = static_cast<std::uint32_t>(models.rows) - 1;
    const char* digits[lanes];
    std::uint32_t code[lanes];
    Pair upTrue[lanes], downPad[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        digits[k] = windows[k < count ? k : count - 1];
        code[k] = 0;
        for (std::int32_t m = 0; m < order; ++m) code[k] = code[k] * 4 + static_cast<std::uint32_t>(digits[k][m] - '0');
        // The context of window position 0 is its k digits with a last digit 0.
        const std::size_t first = ((static_cast<std::size_t>(code[k]) * 4) & mask) * 3;
        upTrue[k] = Pair{models.firstContext[first], models.firstContext[first + 1]};
        downPad[k] = Pair{models.firstContext[first + 2], 0.0};
    }
    const double* column = models.conditional.data();
    const std::size_t columnStride = static_cast<std::size_t>(models.rows) * cellWidth;
    for (std::int32_t i = 0; i < columns; ++i, column += columnStride) {
        for (std::size_t k = 0; k < lanes; ++k) {
            code[k] = (code[k] * 4 + static_cast<std::uint32_t>(digits[k][i + order] - '0')) & mask;
            const Pair* cell = reinterpret_cast<const Pair*>(column + static_cast<std::size_t>(code[k]) * cellWidth);
            upTrue[k] += cell[0];
            downPad[k] += cell[1];
        }
    }
    for (std::size_t k = 0; k < count && k < lanes; ++k)
        scores[k] = {models.logUpstreamWeight + upTrue[k][0], models.logTrueWeight + upTrue[k][1],
                     models.logDownstreamWeight + downPad[k][0]};
}

void scorePortable(const ScoringModels& models, const char* const* windows, std::size_t count,
                   ClassScores* scores) {
    for (std::size_t begin = 0; begin < count; begin += portableLanes)
        scorePortableLanes(models, windows + begin, std::min(portableLanes, count - begin), scores + begin);
}

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_WIDE_SCORER 1

// The AVX2 scorer: the cells' byte offsets within their column are worked out
// eight columns at a time from the digits, then each of eight lanes adds a
// cell as one vector of four, two instructions per cell.
typedef double Quad __attribute__((vector_size(32)));

constexpr std::size_t wideLanes = 8;
constexpr std::int32_t offsetChunk = 64;  // columns whose offsets are held at once

// Byte offsets (code * 32) of the cells of the eight columns from i of the
// window at digits into offsets. Digits are the characters '0'..'3': the code
// of the characters less zeros (the code of k + 1 characters '0'), modulo
// 2^32, is the code of the digits.
__attribute__((target("avx2"), always_inline)) inline void eightOffsets(const char* digits, std::int32_t order,
                                                                       std::int32_t i, __m256i zeros,
                                                                       std::uint32_t* offsets) {
    __m256i code = _mm256_setzero_si256();
    for (std::int32_t m = 0; m <= order; ++m) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(digits + i + m));
        code = _mm256_add_epi32(_mm256_slli_epi32(code, 2), _mm256_cvtepu8_epi32(bytes));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets), _mm256_slli_epi32(_mm256_sub_epi32(code, zeros), 5));
}

// Byte offsets of the cells of columns [from, to) of the window at digits,
// into offsets[0, to - from); offsets has room for eight before it.
__attribute__((target("avx2"), always_inline)) inline void cellOffsets(const char* digits, std::int32_t order,
                                                                      std::int32_t columns, std::int32_t from,
                                                                      std::int32_t to, std::uint32_t zeros,
                                                                      std::uint32_t* offsets) {
    if (columns >= 8) {
        const __m256i zeroCode = _mm256_set1_epi32(static_cast<int>(zeros));
        std::int32_t i = from;
        for (; i + 8 <= to; i += 8) eightOffsets(digits, order, i, zeroCode, offsets + (i - from));
        // The last columns as eight that end with them, overlapping the ones before.
        if (i < to) eightOffsets(digits, order, to - 8, zeroCode, offsets + (to - 8 - from));
        return;
    }
    for (std::int32_t i = from; i < to; ++i) {
        std::uint32_t code = 0;
        for (std::int32_t m = 0; m <= order; ++m) code = code * 4 + static_cast<std::uint8_t>(digits[i + m]);
        offsets[i - from] = (code - zeros) << 5;
    }
}

// The windows[0, lanes); lanes past count repeat the last window.
template <std::size_t lanes>
__attribute__((target("avx2"), always_inline)) inline void scoreWideLanes(const ScoringModels& models,
                                                                         const char* const* windows,
                                                                         std::size_t count, ClassScores* scores) {
    const std::int32_t order = models.window.order;
    const std::int32_t columns = models.columns;
    const std::uint32_t mask = static_cast<std::uint32_t>(models.rows) - 1;
    std::uint32_t zeros = 0;
    for (std::int32_t m = 0; m <= order; ++m) zeros = zeros * 4 + '0';
    const char* digits[lanes];
    Quad sums[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        digits[k] = windows[k < count ? k : count - 1];
        std::uint32_t code = 0;
        for (std::int32_t m = 0; m < order; ++m) code = code * 4 + static_cast<std::uint32_t>(digits[k][m] - '0');
        // The context of window position 0 is its k digits with a last digit 0.
        const std::size_t first = ((static_cast<std::size_t>(code) * 4) & mask) * 3;
        sums[k] = Quad{models.firstContext[first], models.firstContext[first + 1], models.firstContext[first + 2],
                       0.0};
    }
    // Eight spare entries before each lane's offsets, for a last chunk shorter than eight.
    alignas(32) std::uint32_t offsets[lanes][8 + offsetChunk];
    const std::size_t columnStride = static_cast<std::size_t>(models.rows) * cellWidth * sizeof(double);
    const char* column = reinterpret_cast<const char*>(models.conditional.data());
    for (std::int32_t from = 0; from < columns; from += offsetChunk) {
        const std::int32_t to = std::min(columns, from + offsetChunk);
        for (std::size_t k = 0; k < lanes; ++k) cellOffsets(digits[k], order, columns, from, to, zeros, offsets[k] + 8);
        // Two columns' offsets in one load: fewer loads compete with the cells'.
        std::int32_t i = 0;
        for (; i + 2 <= to - from; i += 2, column += 2 * columnStride)
            for (std::size_t k = 0; k < lanes; ++k) {
                std::uint64_t pair;
                __builtin_memcpy(&pair, &offsets[k][8 + i], sizeof pair);
                sums[k] += *reinterpret_cast<const Quad*>(column + static_cast<std::uint32_t>(pair));
                sums[k] += *reinterpret_cast<const Quad*>(column + columnStride + (pair >> 32));
            }
        for (; i < to - from; ++i, column += columnStride)
            for (std::size_t k = 0; k < lanes; ++k)
                sums[k] += *reinterpret_cast<const Quad*>(column + offsets[k][8 + i]);
    }
    for (std::size_t k = 0; k < count && k < lanes; ++k)
        scores[k] = {models.logUpstreamWeight + sums[k][0], models.logTrueWeight + sums[k][1],
                     models.logDownstreamWeight + sums[k][2]};
}

// Groups of eight while more than four are left, then one of four, so the
// last group wastes few lanes.
__attribute__((target("avx2"))) void scoreWide(const ScoringModels& models, const char* const* windows,
                                               std::size_t count, ClassScores* scores) {
    std::size_t begin = 0;
    for (; begin + wideLanes / 2 < count; begin += wideLanes)
        scoreWideLanes<wideLanes>(models, windows + begin, std::min(wideLanes, count - begin), scores + begin);
    if (begin < count) scoreWideLanes<wideLanes / 2>(models, windows + begin, count - begin, scores + begin);
}

#endif

// Scores in groups of at most groupSize; classPosteriorsOfMany works group by group with its scratch.
constexpr std::size_t groupSize = 64;

}  // namespace

void classScoresOfWindows(const ScoringModels& models, const char* const* windows, std::size_t count,
                          ClassScores* scores, InstructionSet set) {
    if (count == 0) return;
#ifdef VELMORA_WIDE_SCORER
    if (useAvx2(set)) {
        scoreWide(models, windows, count, scores);
        return;
    }
#endif
    (void)set;
    scorePortable(models, windows, count, scores);
}

void classScoresOfMany(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                       std::size_t count, ClassScores* scores) {
    const char* windows[groupSize];
    for (std::size_t begin = 0; begin < count; begin += groupSize) {
        const std::size_t n = std::min(groupSize, count - begin);
        for (std::size_t k = 0; k < n; ++k)
            windows[k] = strand.data() + (positions[begin + k] - models.window.upstreamLength);
        classScoresOfWindows(models, windows, n, scores + begin);
    }
}

ClassScores classScores(const ScoringModels& models, std::string_view strand, std::int64_t p) {
    const std::int32_t position = static_cast<std::int32_t>(p);
    ClassScores scores;
    classScoresOfMany(models, strand, &position, 1, &scores);
    return scores;
}

PosteriorTriple classPosteriors(const ScoringModels& models, std::string_view strand, std::int64_t p) {
    return posteriorsOf(classScores(models, strand, p));
}

void classPosteriorsOfMany(const ScoringModels& models, std::string_view strand, const std::int32_t* positions,
                           std::size_t count, PosteriorTriple* triples) {
    ClassScores scores[groupSize];
    for (std::size_t begin = 0; begin < count; begin += groupSize) {
        const std::size_t n = std::min(groupSize, count - begin);
        classScoresOfMany(models, strand, positions + begin, n, scores);
        for (std::size_t k = 0; k < n; ++k) triples[begin + k] = posteriorsOf(scores[k]);
    }
}

namespace {

// The candidate at start (strand frame) of gene g, whose strand is size long,
// as an entry of either kind, file frame.
void fillEntry(GeneRecord& entry, const GeneRecord& gene, std::size_t, std::int32_t start, std::int32_t size,
               const PosteriorTriple& triple) {
    entry = gene;
    entry.left = start;
    geneToFileFrame(entry, size);
    entry.truePosterior = triple.truePosterior;
    entry.upstreamPosterior = triple.upstreamPosterior;
    entry.downstreamPosterior = triple.downstreamPosterior;
}

void fillEntry(CandidateResult& entry, const GeneRecord& gene, std::size_t g, std::int32_t start, std::int32_t size,
               const PosteriorTriple& triple) {
    GeneRecord site = gene;
    site.left = start;
    geneToFileFrame(site, size);
    entry.start = site.forward ? site.left : site.right;
    entry.gene = static_cast<std::int32_t>(g);
    entry.truePosterior = triple.truePosterior;
    entry.upstreamPosterior = triple.upstreamPosterior;
    entry.downstreamPosterior = triple.downstreamPosterior;
}

// scoreAllCandidates into entries of either kind, each holding one site.
template <typename Entry>
void scoreInto(const ScoringModels& models, const BaseComposition& composition, const std::vector<GeneRecord>& genes,
               const CodonTable& codons, std::int32_t maxOrder, const std::vector<std::int32_t>& givenFirstStarts,
               const CandidateLists* givenCandidates, std::vector<ScoredGene>* scoredGenes, std::int32_t threads,
               std::vector<Entry>& candidates) {
    const std::vector<std::int32_t> firstStarts =
        givenFirstStarts.empty() ? findFirstStarts(composition, genes, codons) : givenFirstStarts;
    const CandidateLists ownCandidates =
        givenCandidates ? CandidateLists{} : listCandidates(composition, genes, firstStarts, codons, models.window);
    const CandidateLists& lists = givenCandidates ? *givenCandidates : ownCandidates;
    const SiteWindow& window = models.window;
    // Where each gene's candidates go is known before any is scored, so the
    // genes can be scored in any order, each into its own slots.
    std::vector<ScoredGene> placed(genes.size());
    std::size_t total = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const GeneRecord& gene = genes[g];
        const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
        const std::int64_t size = static_cast<std::int64_t>(strand.size());
        if (firstStarts[g] < window.upstreamLength ||
            std::int64_t{gene.right} + maxOrder + window.downstreamLength + 1 > size)
            continue;
        placed[g] = ScoredGene{true, total, lists.count[g]};
        total += lists.count[g];
    }
    candidates.assign(total, Entry{});
    const std::size_t workers = workerCount(threads, genes.size());
    std::vector<std::vector<PosteriorTriple>> workerTriples(workers);
    forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
        std::vector<PosteriorTriple>& triples = workerTriples[worker];
        for (std::size_t g = begin; g < end; ++g) {
            if (!placed[g].scored) continue;
            const GeneRecord& gene = genes[g];
            const std::string_view strand =
                recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
            const std::int32_t size = static_cast<std::int32_t>(strand.size());
            const std::int32_t* starts = lists.positions.data() + lists.first[g];
            const std::size_t count = placed[g].count;
            triples.resize(std::max(triples.size(), count));
            classPosteriorsOfMany(models, strand, starts, count, triples.data());
            Entry* out = candidates.data() + placed[g].first;
            for (std::size_t c = 0; c < count; ++c) fillEntry(out[c], gene, g, starts[c], size, triples[c]);
        }
    });
    if (scoredGenes) *scoredGenes = std::move(placed);
}

}  // namespace

std::vector<GeneRecord> scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                                           std::vector<GeneRecord> genes, const CodonTable& codons,
                                           std::int32_t maxOrder, const std::vector<std::int32_t>& givenFirstStarts,
                                           const CandidateLists* givenCandidates,
                                           std::vector<ScoredGene>* scoredGenes, std::int32_t threads) {
    std::vector<GeneRecord> candidates;
    scoreInto(models, composition, genes, codons, maxOrder, givenFirstStarts, givenCandidates, scoredGenes, threads,
              candidates);
    return candidates;
}

void scoreAllCandidates(const ScoringModels& models, const BaseComposition& composition,
                        const std::vector<GeneRecord>& genes, const CodonTable& codons, std::int32_t maxOrder,
                        const std::vector<std::int32_t>& firstStarts, const CandidateLists& candidateLists,
                        std::vector<ScoredGene>& scoredGenes, std::int32_t threads,
                        std::vector<CandidateResult>& candidates) {
    scoreInto(models, composition, genes, codons, maxOrder, firstStarts, &candidateLists, &scoredGenes, threads,
              candidates);
}

}  // namespace velmora
