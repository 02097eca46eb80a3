/*
 * Finds start codons and training sites for genes on a digit-coded strand. buildCodonTable turns
 * the configured codon codes into lookup tables, and findFirstStart uses them to set a gene's
 * left, or -1 if its frame has no start. candidateStarts and trainingSites work from that left and
 * return nothing when it is negative. Both have an AVX2 scan and a codon-by-codon scan that must
 * give the same sites in the same order. candidateStarts returns codon positions, while
 * trainingSites returns where each window begins, upstreamLength before the codon.
 */
#include "model/candidates.h"

#include <algorithm>
#include <cstring>

#include "input/nucleotide_coding.h"
#include "model/cpu_features.h"

#include "model/codon_masks.h"

namespace velmora {

CodonTable buildCodonTable(const RunSettings& settings) {
    CodonTable table;
    // Codes outside 0..63 are dropped, as they would index past the tables; a repeated code
    // changes nothing.
    for (int code : settings.startCodons)
        if (code >= 0 && code < 64) table.isStart[code] = true;
    for (int code : settings.stopCodons)
        if (code >= 0 && code < 64) table.isStop[code] = true;
    return table;
}

bool isCleanWindow(std::string_view strand, std::int64_t begin, std::int64_t length) {
    // The window ends before begin + length: on a strand of 100 symbols, begin 90 with length 10
    // fits and length 11 does not.
    if (begin < 0 || length < 0 || begin + length > static_cast<std::int64_t>(strand.size())) return false;
    // Strand texts hold base digits and the one placeholder only.
    return std::memchr(strand.data() + begin, nonBaseSymbol, static_cast<std::size_t>(length)) == nullptr;
}

void findFirstStart(std::string_view strand, GeneRecord& gene, const CodonTable& codons) {
    std::int64_t first = -1;
    // Walks upstream in frame and overwrites first at each start, so the start furthest from right
    // wins. With right 90, starts at 60 and 30 and a stop at 21, left becomes 30. A codon without
    // a code is passed over and does not end the frame.
    for (std::int64_t n = std::int64_t{gene.right} - 3; n >= 0; n -= 3) {
        const int code = codonCodeAt(strand, n);
        if (code < 0) continue;
        // Tested before isStart, so a codon listed in both sets ends the walk.
        if (codons.isStop[code]) break;
        if (codons.isStart[code]) first = n;
    }
    gene.left = static_cast<std::int32_t>(first);
}

namespace {

// The sites of trainingSites, found codon by codon.
void trainingSitesPortable(std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                           const SiteWindow& window, std::int32_t maxOrder, std::vector<TrainingSite>& out) {
    const std::int64_t left = gene.left;
    const std::int64_t right = gene.right;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    // The same limits stand in trainingSitesWide and at the end of trainingSites; they must change
    // together, or the two scans and the true site would follow different rules.
    auto admitted = [&](std::int64_t p) {
        return p - window.upstreamLength > 0 && p + window.downstreamLength + 4 < size &&
               p + window.downstreamLength + 2 + window.order < size;
    };
    // Drops the upstream scan as a whole near the strand's end. The bound uses maxOrder, not
    // window.order, so a window of lower order can lose sites that admitted would take.
    if (left + maxOrder + window.downstreamLength + 1 < size) {
        // Every start-like codon ends in TG: test that first.
        for (std::int64_t u = std::max<std::int64_t>(left - 200, 0); u <= left - 4; ++u)
            if (strand[u + 2] == '2' && strand[u + 1] == '3' && isStartLikeCodon(codonCodeAt(strand, u)) && admitted(u))
                out.push_back({SiteClass::UpstreamFalse, static_cast<std::int32_t>(u - window.upstreamLength)});
    }
    // Steps by codon from the one after left, so these sites share the gene's frame, whereas the
    // upstream scan above tries every position.
    for (std::int64_t i = left + 3; i < right; i += 3)
        if (isStartCodonAt(strand, i, codons) && admitted(i))
            out.push_back({SiteClass::DownstreamFalse, static_cast<std::int32_t>(i - window.upstreamLength)});
}

#ifdef VELMORA_CODON_MASKS

// The same sites found 32 positions at a time (see codon_masks.h), read
// lowest first, so the sites come in the same order.

// The in-frame start codons from p on, below end, ten codons at a time while
// the text lasts, handed to take until out holds cap; returns where the
// codon-by-codon scan goes on.
template <class Take>
__attribute__((target("avx2"))) std::int64_t candidateStartsWide(std::string_view strand, std::int64_t p,
                                                                 std::int64_t end, std::int32_t cap,
                                                                 const CodonTable& codons, Take& take,
                                                                 const std::vector<std::int32_t>& out) {
    const CodonMaskTables tests = codonMaskTables(codons.isStart);
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    // The ten codons begin at p, p + 3 and so on to p + 27, which must lie below end. Testing 32
    // positions reads letters up to p + 33, hence the second bound.
    for (; p + 27 < end && p + 34 <= size; p += 30) {
        for (std::uint32_t bits = codonMask(strand.data() + p, tests) & tenCodons; bits != 0; bits &= bits - 1) {
            // Counts out and not the codons seen, because take may refuse one. Returning end
            // leaves nothing for the caller's own loop.
            if (static_cast<std::int64_t>(out.size()) >= cap) return end;
            take(p + __builtin_ctz(bits));
        }
    }
    return static_cast<std::int64_t>(out.size()) >= cap ? end : p;
}

__attribute__((target("avx2"))) void trainingSitesWide(std::string_view strand, const GeneRecord& gene,
                                                       const CodonTable& codons, const SiteWindow& window,
                                                       std::int32_t maxOrder, std::vector<TrainingSite>& out) {
    const std::int64_t left = gene.left;
    const std::int64_t right = gene.right;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    const char* text = strand.data();
    auto admitted = [&](std::int64_t p) {
        return p - window.upstreamLength > 0 && p + window.downstreamLength + 4 < size &&
               p + window.downstreamLength + 2 + window.order < size;
    };
    auto take = [&](SiteClass siteClass, std::int64_t p) {
        if (admitted(p)) out.push_back({siteClass, static_cast<std::int32_t>(p - window.upstreamLength)});
    };
    if (left + maxOrder + window.downstreamLength + 1 < size) {
        std::int64_t u = std::max<std::int64_t>(left - 200, 0);
        // Blocks whose triplets all end by left - 2.
        for (; u + 31 <= left - 4; u += 32)
            for (std::uint32_t bits = startLikeMask(text + u); bits != 0; bits &= bits - 1)
                take(SiteClass::UpstreamFalse, u + __builtin_ctz(bits));
        // Finishes the positions too few for a block of 32, going on from the same u.
        for (; u <= left - 4; ++u)
            if (text[u + 2] == '2' && text[u + 1] == '3' && isStartLikeCodon(codonCodeAt(strand, u)))
                take(SiteClass::UpstreamFalse, u);
    }
    const CodonMaskTables tests = codonMaskTables(codons.isStart);
    std::int64_t i = left + 3;
    // Advances by 30 and not 32, since only a multiple of three keeps i in the gene's frame for
    // the next block and for the loop below.
    for (; i + 32 <= right; i += 30) {
        for (std::uint32_t bits = codonMask(text + i, tests) & tenCodons; bits != 0; bits &= bits - 1)
            take(SiteClass::DownstreamFalse, i + __builtin_ctz(bits));
    }
    for (; i < right; i += 3)
        if (isStartCodonAt(strand, i, codons)) take(SiteClass::DownstreamFalse, i);
}

#endif

}  // namespace

void candidateStarts(std::string_view strand, const GeneRecord& gene, std::int32_t cap, const CodonTable& codons,
                     const SiteWindow& window, std::vector<std::int32_t>& out, InstructionSet set) {
    out.clear();
    if (gene.left < 0) return;
    // A candidate must begin more than 30 positions before right: with left 100 and right 400, the
    // last codon tried is at 367.
    const std::int64_t end = std::int64_t{gene.right} - 30;
    // A start whose window leaves the strand or holds a placeholder is dropped and does not count
    // towards cap.
    auto take = [&](std::int64_t p) {
        if (isCleanWindow(strand, p - window.upstreamLength, window.span())) out.push_back(static_cast<std::int32_t>(p));
    };
    std::int64_t p = gene.left;
#ifdef VELMORA_CODON_MASKS
    if (useAvx2(set)) p = candidateStartsWide(strand, p, end, cap, codons, take, out);
#endif
    (void)set;
    // Completes what the wide scan left over, or does the whole scan when that did not run.
    for (; p < end && static_cast<std::int64_t>(out.size()) < cap; p += 3)
        if (isStartCodonAt(strand, p, codons)) take(p);
}

void trainingSites(std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                   const SiteWindow& window, std::int32_t maxOrder, std::vector<TrainingSite>& out,
                   InstructionSet set) {
    out.clear();
    const std::int64_t left = gene.left;
    // A span of 300 or less gives no sites: left 100 with right 400 is refused, right 403 is
    // taken.
    const std::int64_t right = gene.right;
    // A gene without a start codon in its reading frame trains nothing.
    if (left < 0 || right - left <= 300) return;
#ifdef VELMORA_CODON_MASKS
    if (useAvx2(set))
        trainingSitesWide(strand, gene, codons, window, maxOrder, out);
    else
#endif
        trainingSitesPortable(strand, gene, codons, window, maxOrder, out);
    (void)set;
    const std::int64_t size = static_cast<std::int64_t>(strand.size());
    // The true site comes last, after the false ones. With upstreamLength 20, a left of 20 is
    // refused and 21 gives a window beginning at 1.
    if (left - window.upstreamLength > 0 && left + window.downstreamLength + 4 < size &&
        left + window.downstreamLength + 2 + window.order < size)
        out.push_back({SiteClass::TrueSite, static_cast<std::int32_t>(left - window.upstreamLength)});
}

}  // namespace velmora
