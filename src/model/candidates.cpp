#include "model/candidates.h"

#include <algorithm>
#include <cstring>

#include "input/nucleotide_coding.h"

namespace velmora {

CodonTable buildCodonTable(const RunSettings& settings) {
    CodonTable table;
    for (int code : settings.startCodons)
        if (code >= 0 && code < 64) table.isStart[code] = true;
    for (int code : settings.stopCodons)
        if (code >= 0 && code < 64) table.isStop[code] = true;
    return table;
}

bool isCleanWindow(std::string_view strand, std::int64_t begin, std::int64_t length) {
    if (begin < 0 || length < 0 || begin + length > static_cast<std::int64_t>(strand.size())) return false;
    // Strand texts hold base digits and the one placeholder only.
    return std::memchr(strand.data() + begin, nonBaseSymbol, static_cast<std::size_t>(length)) == nullptr;
}

void findFirstStart(std::string_view strand, GeneRecord& gene, const CodonTable& codons) {
    std::int64_t first = -1;
    for (std::int64_t n = std::int64_t{gene.right} - 3; n >= 0; n -= 3) {
        const int code = codonCodeAt(strand, n);
        if (code < 0) continue;
        if (codons.isStop[code]) break;
        if (codons.isStart[code]) first = n;
    }
    gene.left = static_cast<std::int32_t>(first);
}

void candidateStarts(std::string_view strand, const GeneRecord& gene, std::int32_t cap, const CodonTable& codons,
                     const SiteWindow& window, std::vector<std::int32_t>& out) {
    out.clear();
    if (gene.left < 0) return;
    for (std::int64_t p = gene.left; p < std::int64_t{gene.right} - 30 && static_cast<std::int64_t>(out.size()) < cap;
         p += 3) {
        if (!isStartCodonAt(strand, p, codons)) continue;
        if (!isCleanWindow(strand, p - window.upstreamLength, window.span())) continue;
        out.push_back(static_cast<std::int32_t>(p));
    }
}

void trainingSites(std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                   const SiteWindow& window, std::int32_t maxOrder, std::vector<TrainingSite>& out) {
    out.clear();
    const std::int64_t left = gene.left;
    const std::int64_t right = gene.right;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    // A gene without a start codon in its reading frame trains nothing.
    if (left < 0 || right - left <= 300) return;
    auto admitted = [&](std::int64_t p) {
        return p - window.upstreamLength > 0 && p + window.downstreamLength + 4 < size &&
               p + window.downstreamLength + 2 + window.order < size;
    };
    if (left + maxOrder + window.downstreamLength + 1 < size) {
        // Every start-like codon ends in TG: test that first.
        for (std::int64_t u = std::max<std::int64_t>(left - 200, 0); u <= left - 4; ++u)
            if (strand[u + 2] == '2' && strand[u + 1] == '3' && isStartLikeCodon(codonCodeAt(strand, u)) && admitted(u))
                out.push_back({SiteClass::UpstreamFalse, static_cast<std::int32_t>(u - window.upstreamLength)});
    }
    for (std::int64_t i = left + 3; i < right; i += 3)
        if (isStartCodonAt(strand, i, codons) && admitted(i))
            out.push_back({SiteClass::DownstreamFalse, static_cast<std::int32_t>(i - window.upstreamLength)});
    if (admitted(left)) out.push_back({SiteClass::TrueSite, static_cast<std::int32_t>(left - window.upstreamLength)});
}

}  // namespace velmora
