#include "input/base_composition.h"

#include <algorithm>

namespace velmora {

void complementDigits(std::string& text, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '3') text[i] = static_cast<char>('0' + ('3' - c));
    }
}

EncodedGenome buildEncodedGenome(const std::string& coded) {
    EncodedGenome genome;
    genome.reverseStrand = coded;
    genome.forwardStrand = coded;
    genome.length = static_cast<std::int32_t>(coded.size());
    std::reverse(genome.reverseStrand.begin(), genome.reverseStrand.end());
    complementDigits(genome.reverseStrand, 0, genome.reverseStrand.size());
    return genome;
}

EncodedGenome buildEncodedGenome(std::string&& coded) {
    EncodedGenome genome;
    genome.length = static_cast<std::int32_t>(coded.size());
    genome.reverseStrand.resize(coded.size());
    const std::size_t n = coded.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = coded[n - 1 - i];
        genome.reverseStrand[i] = c >= '0' && c <= '3' ? static_cast<char>('0' + ('3' - c)) : c;
    }
    genome.forwardStrand = std::move(coded);
    return genome;
}

namespace {
void countComposition(BaseComposition& composition) {
    std::array<std::int64_t, 5> counts{};
    for (char c : composition.forwardStrand) ++counts[c >= '0' && c <= '3' ? c - '0' : 4];
    const double total = static_cast<double>(composition.forwardStrand.size());
    for (int d = 0; d < 4; ++d) composition.frequencies[d] = static_cast<double>(counts[d]) / total;
    composition.nonBaseSymbols = counts[4];
    if (composition.records.empty())
        composition.records.push_back(FastaRecord{{}, 0, composition.forwardStrand.size()});
}
}  // namespace

BaseComposition buildBaseComposition(const EncodedGenome& genome, std::vector<FastaRecord> records) {
    BaseComposition composition{genome.reverseStrand, genome.forwardStrand, genome.length, {}, 0, std::move(records)};
    countComposition(composition);
    return composition;
}

BaseComposition buildBaseComposition(EncodedGenome&& genome, std::vector<FastaRecord> records) {
    BaseComposition composition{std::move(genome.reverseStrand), std::move(genome.forwardStrand), genome.length, {}, 0,
                                std::move(records)};
    countComposition(composition);
    return composition;
}

std::string_view recordStrand(const BaseComposition& composition, std::size_t record, bool forward) {
    const FastaRecord& r = composition.records[record];
    if (forward) return std::string_view(composition.forwardStrand).substr(r.offset, r.length);
    const std::size_t total = composition.forwardStrand.size();
    return std::string_view(composition.reverseStrand).substr(total - r.offset - r.length, r.length);
}

}  // namespace velmora
