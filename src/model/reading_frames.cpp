#include "model/reading_frames.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>

namespace velmora {

std::vector<std::int32_t> findFirstStarts(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                                          const CodonTable& codons) {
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
    // no stretch of a frame is read twice.
    std::size_t i = 0;
    while (i < order.size()) {
        const auto group = groupOf(order[i]);
        const GeneRecord& first = genes[order[i]];
        const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(first.record), first.forward);
        std::int64_t previousRight = -1;  // stop of the group's previous gene; -1 before the first
        std::int32_t previousFirst = -1;
        for (; i < order.size() && groupOf(order[i]) == group; ++i) {
            const std::int64_t right = genes[order[i]].right;
            std::int64_t found = -1;
            std::int64_t n = right - 3;
            const std::int64_t limit = previousRight >= 0 ? previousRight - 3 : -1;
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
    return firstStarts;
}

CandidateLists listCandidates(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                              const std::vector<std::int32_t>& firstStarts, const CodonTable& codons,
                              const SiteWindow& window) {
    CandidateLists lists;
    lists.first.resize(genes.size());
    lists.count.resize(genes.size());
    std::vector<std::int32_t> starts;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        GeneRecord gene = genes[g];
        gene.left = firstStarts[g];
        candidateStarts(recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward), gene,
                        std::numeric_limits<std::int32_t>::max(), codons, window, starts);
        lists.first[g] = lists.positions.size();
        lists.count[g] = starts.size();
        lists.positions.insert(lists.positions.end(), starts.begin(), starts.end());
    }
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
