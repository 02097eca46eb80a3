#include "model/resources.h"

#include <limits>
#include <string>

#include "model/reading_frames.h"
#include "report/table_layout.h"

namespace velmora {

std::uint64_t estimateRunBytes(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                               const RunSettings& settings, const CandidateLists& lists) {
    const std::uint64_t genome = static_cast<std::uint64_t>(composition.forwardStrand.size());
    // Both strands, plus the coded text while the strands are built.
    std::uint64_t bytes = runBytesPerBase * genome;
    // The gene list, the initial copy and the scoring copy.
    bytes += 3 * genes.size() * sizeof(GeneRecord);
    // Per class: the model in doubles, the counts, the interleaved scoring table.
    const std::uint64_t cells = (std::uint64_t{1} << (2 * (settings.maxOrder + 1))) *
                                static_cast<std::uint64_t>(windowLength(settings));
    bytes += 3 * cells * (sizeof(double) + sizeof(std::uint32_t) + sizeof(double));
    // Every candidate: its position in the lists, its record and its table line.
    std::uint64_t candidates = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) candidates += lists.count[g];
    bytes += candidates * (sizeof(std::int32_t) + sizeof(GeneRecord) + tableLineReserve);
    return bytes;
}

StageResult checkRunBytes(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                          const RunSettings& settings, const CodonTable& codons,
                          const std::vector<std::int32_t>& firstStarts, CandidateLists& lists,
                          std::int32_t threads) {
    if (StageResult failure = checkFrameCodons(genes, firstStarts)) return failure;
    const SiteWindow window{settings.upstreamLength, settings.downstreamLength, settings.maxOrder};
    lists = listCandidates(composition, genes, firstStarts, codons, window, threads);
    const std::uint64_t bytes = estimateRunBytes(composition, genes, settings, lists);
    if (bytes <= maxRunBytes) return std::nullopt;
    return fail("the run would need about " + std::to_string(bytes >> 20) + " MiB, above the bound of " +
                std::to_string(maxRunBytes >> 20) + " MiB");
}

}  // namespace velmora
