#pragma once
// The strict coding of the pipeline form: a letter other than A, C, G or T is
// no base, so a codon holding it is neither a start nor a stop. The
// two-argument form keeps the lenient coding of nucleotide_coding.h (N as G),
// under which one N in TNA reads as the stop TGA.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// True for A, C, G and T in either case.
constexpr bool isStrictBase(char letter) {
    switch (letter) {
        case 'A': case 'C': case 'G': case 'T': case 'a': case 'c': case 'g': case 't': return true;
        default: return false;
    }
}

// The indexes of letters (sequence letters only, as the coded text holds
// them) that are not A, C, G or T.
std::vector<std::size_t> ambiguousPositions(std::string_view letters);

// Codes every listed index of the lenient coded sequence as '$' (the forward
// text, before the strands are built). Returns how many symbols changed from
// a base digit.
std::size_t codeStrictly(std::string& coded, const std::vector<std::size_t>& positions);

}  // namespace velmora
