#pragma once
// The nucleotide coding: every sequence letter becomes one character, '0' A,
// '1' C, '2' G, '3' T; ambiguity letters become one of the bases they stand
// for (N as G, X as A), anything else '$'. Complementary bases add up to 3.

#include <array>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr char nonBaseSymbol = '$';

namespace detail {
constexpr std::array<char, 256> makeCodingTable() {
    std::array<char, 256> table{};
    for (auto& c : table) c = nonBaseSymbol;
    auto set = [&table](const char* letters, char code) {
        for (const char* p = letters; *p; ++p) {
            table[static_cast<unsigned char>(*p)] = code;
            table[static_cast<unsigned char>(*p - 'A' + 'a')] = code;
        }
    };
    set("ADWX", '0');
    set("CBMS", '1');
    set("GKNRV", '2');
    set("THY", '3');
    return table;
}
inline constexpr std::array<char, 256> codingTable = makeCodingTable();
}  // namespace detail

inline char encodeBase(char letter) { return detail::codingTable[static_cast<unsigned char>(letter)]; }

std::string encodeSequence(std::string_view letters);

// True for the four base digits '0'..'3'.
inline bool isBaseDigit(char symbol) { return symbol >= '0' && symbol <= '3'; }

// Codon code of the first three coded characters: 16*d0 + 4*d1 + d2 with
// d(c) = c - '0' (so '$' enters as -12). The caller guarantees three characters.
inline int codonCodeOfCoded(std::string_view coded) {
    return 16 * (coded[0] - '0') + 4 * (coded[1] - '0') + (coded[2] - '0');
}

}  // namespace velmora
