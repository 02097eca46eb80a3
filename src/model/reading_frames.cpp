#include "model/reading_frames.h"

#include <algorithm>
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
    std::size_t i = 0;
    while (i < order.size()) {
        const auto group = groupOf(order[i]);
        const GeneRecord& first = genes[order[i]];
        const std::string_view strand = recordStrand(composition, static_cast<std::size_t>(first.record), first.forward);
        // Walk the frame upward, keeping the frame's first start since its last stop codon.
        std::int64_t n = first.right % 3;
        std::int64_t frameStart = -1;
        for (; i < order.size() && groupOf(order[i]) == group; ++i) {
            const std::int64_t right = genes[order[i]].right;
            for (; n <= right - 3; n += 3) {
                const int code = codonCodeAt(strand, n);
                if (code < 0) continue;
                if (codons.isStop[code])
                    frameStart = -1;
                else if (codons.isStart[code] && frameStart < 0)
                    frameStart = n;
            }
            firstStarts[order[i]] = static_cast<std::int32_t>(frameStart);
        }
    }
    return firstStarts;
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
