/*
 * Turns the extended terms of a learned model into what the report prints: the highest-weighted
 * 4-mers as letters, then six named term weights. A weight's index is its 4-mer's packed code, two
 * bits per base, so the codes are sorted by weight and letters made just for those kept.
 */
#include "report/extended_view.h"

#include <algorithm>
#include <numeric>

namespace velmora {

namespace {

// A 4-mer code, first base in the highest bits.
std::string kmerText(std::size_t code) {
    const char* bases = "ACGT";
    // Code 27 is 00 01 10 11 in bits and reads ACGT.
    return {bases[(code >> 6) & 3], bases[(code >> 4) & 3], bases[(code >> 2) & 3], bases[code & 3]};
}

}  // namespace

std::optional<ExtendedChoiceView> extendedChoiceViewOf(const LearnedModel& model) {
    if (!model.extended) return std::nullopt;
    const LearnedExtendedTerms& terms = model.extendedTerms;
    ExtendedChoiceView view;
    std::vector<std::size_t> codes(terms.rbsKmer.size());
    std::iota(codes.begin(), codes.end(), std::size_t{0});
    // Ties in code order, so the list is stable.
    std::stable_sort(codes.begin(), codes.end(),
                     [&terms](std::size_t a, std::size_t b) { return terms.rbsKmer[a] > terms.rbsKmer[b]; });
    // A table shorter than the limit is listed whole.
    for (std::size_t i = 0; i < std::min(reportedRbsKmers, codes.size()); ++i)
        view.rbsKmers.emplace_back(kmerText(codes[i]), terms.rbsKmer[codes[i]]);
    view.termWeights = {{"site", terms.siteWeight},       {"coding", terms.codingWeight},
                        {"overlap", terms.overlapWeight}, {"binding site", terms.rbsWeight},
                        {"start codon", terms.startCodonWeight}, {"upstream motif", terms.motifWeight}};
    return view;
}

}  // namespace velmora
