#include "model/reading_frames.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>

#include "model/codon_masks.h"
#include "model/parallel_blocks.h"

namespace velmora {

namespace {

#ifdef VELMORA_CODON_MASKS
// The scan back from n of findFirstStarts, ten codons at a time while the
// block lies above limit and inside the text: found becomes the lowest start
// codon above the first stop codon met. Returns where the codon-by-codon scan
// goes on: at that stop codon (where it ends at once), or below the blocks.
__attribute__((target("avx2"))) std::int64_t scanBackWide(std::string_view strand, std::int64_t n, std::int64_t limit,
                                                          const CodonMaskTables& startTables,
                                                          const CodonMaskTables& stopTables, std::int64_t& found) {
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    for (; n - 27 > limit && n - 27 >= 0 && n + 7 <= size; n -= 30) {
        const std::int64_t base = n - 27;
        const std::uint32_t stops = codonMask(strand.data() + base, stopTables) & tenCodons;
        std::uint32_t starts = codonMask(strand.data() + base, startTables) & tenCodons;
        if (stops != 0) {
            // Scanning down, the highest stop comes first; only the starts above it count.
            const int stop = 31 - __builtin_clz(stops);
            starts &= ~((std::uint32_t{2} << stop) - 1);
            if (starts != 0) found = base + __builtin_ctz(starts);
            return base + stop;
        }
        if (starts != 0) found = base + __builtin_ctz(starts);
    }
    return n;
}
#endif

}  // namespace

std::vector<std::int32_t> findFirstStarts(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                                          const CodonTable& codons, std::int32_t threads, InstructionSet set) {
    std::vector<std::int32_t> firstStarts(genes.size(), -1);
    std::vector<std::size_t> order(genes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto groupOf = [&](std::size_t g) {
        return std::make_tuple(genes[g].record, genes[g].forward, genes[g].right % 3);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_tuple(groupOf(a), genes[a].right) < std::make_tuple(groupOf(b), genes[b].right);
    });
    // Within a frame, genes sorted by stop: each scans back from its stop only
    // as far as the previous gene's, whose answer then holds for the rest, so
    // no stretch of a frame is read twice. Frames are independent of each other.
    std::vector<std::size_t> groupBegins;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i == 0 || groupOf(order[i]) != groupOf(order[i - 1])) groupBegins.push_back(i);
    groupBegins.push_back(order.size());
    const std::size_t groups = groupBegins.size() - 1;
    const bool wide = useAvx2(set);
    (void)wide;
#ifdef VELMORA_CODON_MASKS
    CodonMaskTables startTables{};
    CodonMaskTables stopTables{};
    if (wide) {
        startTables = codonMaskTables(codons.isStart);
        stopTables = codonMaskTables(codons.isStop);
    }
#endif
    forEachBlock(workerCount(threads, groups, 1), groups, [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const GeneRecord& first = genes[order[groupBegins[k]]];
            const std::string_view strand =
                recordStrand(composition, static_cast<std::size_t>(first.record), first.forward);
            std::int64_t previousRight = -1;  // stop of the group's previous gene; -1 before the first
            std::int32_t previousFirst = -1;
            for (std::size_t i = groupBegins[k]; i < groupBegins[k + 1]; ++i) {
                const std::int64_t right = genes[order[i]].right;
                std::int64_t found = -1;
                std::int64_t n = right - 3;
                const std::int64_t limit = previousRight >= 0 ? previousRight - 3 : -1;
#ifdef VELMORA_CODON_MASKS
                if (wide) n = scanBackWide(strand, n, limit, startTables, stopTables, found);
#endif
                for (; n >= 0 && n > limit; n -= 3) {
                    const int code = codonCodeAt(strand, n);
                    if (code < 0) continue;
                    if (codons.isStop[code]) break;
                    if (codons.isStart[code]) found = n;
                }
                // Reached the previous gene's scan without a stop: its frame is this one's.
                if (n >= 0 && n == limit && previousFirst >= 0) found = previousFirst;
                firstStarts[order[i]] = static_cast<std::int32_t>(found);
                previousRight = right;
                previousFirst = static_cast<std::int32_t>(found);
            }
        }
    }, 1);
    return firstStarts;
}

CandidateLists listCandidates(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                              const std::vector<std::int32_t>& firstStarts, const CodonTable& codons,
                              const SiteWindow& window, std::int32_t threads) {
    CandidateLists lists;
    lists.first.resize(genes.size());
    lists.count.resize(genes.size());
    // Each block lists its genes' candidates apart; the blocks are joined in order.
    std::vector<std::vector<std::int32_t>> blockPositions(blockCount(genes.size()));
    forEachBlock(workerCount(threads, genes.size()), genes.size(),
                 [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
                     std::vector<std::int32_t> starts;
                     std::vector<std::int32_t>& positions = blockPositions[block];
                     for (std::size_t g = begin; g < end; ++g) {
                         GeneRecord gene = genes[g];
                         gene.left = firstStarts[g];
                         candidateStarts(recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward),
                                         gene, std::numeric_limits<std::int32_t>::max(), codons, window, starts);
                         lists.first[g] = positions.size();  // within the block until joined
                         lists.count[g] = starts.size();
                         positions.insert(positions.end(), starts.begin(), starts.end());
                     }
                 });
    // Each block's place in the joined list, then every block copied to it by a worker.
    std::vector<std::size_t> offsets(blockPositions.size() + 1, 0);
    for (std::size_t block = 0; block < blockPositions.size(); ++block)
        offsets[block + 1] = offsets[block] + blockPositions[block].size();
    lists.positions.resize(offsets.back());
    forEachBlock(
        workerCount(threads, blockPositions.size(), 1), blockPositions.size(),
        [&](std::size_t, std::size_t block, std::size_t, std::size_t) {
            for (std::size_t g = block * blockGenes; g < std::min(genes.size(), (block + 1) * blockGenes); ++g)
                lists.first[g] += offsets[block];
            std::copy(blockPositions[block].begin(), blockPositions[block].end(),
                      lists.positions.begin() + static_cast<std::ptrdiff_t>(offsets[block]));
            std::vector<std::int32_t>().swap(blockPositions[block]);
        },
        1);
    return lists;
}

StageResult checkFrameCodons(const std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& firstStarts) {
    std::int64_t annotated = 0;
    std::int64_t frames = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        annotated += std::max<std::int64_t>(0, std::int64_t{genes[g].right} - genes[g].left) / 3;
        if (firstStarts[g] >= 0) frames += (std::int64_t{genes[g].right} - firstStarts[g]) / 3;
    }
    const std::int64_t codons = std::max(annotated, frames);
    if (codons <= maxFrameCodons) return std::nullopt;
    return fail("the genes' reading frames hold " + std::to_string(codons) + " codons in all, above the bound of " +
                std::to_string(maxFrameCodons) + " (are stop codons missing from the genome or the settings?)");
}

}  // namespace velmora
