#pragma once
// The translation tables Velmora knows: 11 (bacteria and archaea), 4
// (Mycoplasma: TGA reads as W) and 25 (SR1 and Gracilibacteria: TGA reads as
// G). They give the stop codons of a run and the proteins it writes.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmora {

struct GeneticCode {
    std::int32_t table = 11;           // NCBI translation table number
    std::array<char, 64> aminoAcids{};  // one letter by codon code 16*d0 + 4*d1 + d2; '*' for a stop
};

// The code of table 11, 4 or 25; nullopt for any other number.
std::optional<GeneticCode> geneticCodeOf(std::int32_t table);

// The stop codons of table as codon codes, the form of RunSettings::stopCodons;
// empty for a table geneticCodeOf does not know.
std::set<std::int32_t> stopCodonsOf(std::int32_t table);

// The protein of a coding stretch in coded digits ('0'..'3', '$' for a
// non-base symbol), read codon by codon; bases after the last whole codon are
// ignored. The first codon reads as M when firstAsMethionine (every start
// codon initiates with methionine), a codon holding a non-base symbol as X,
// an inner stop as '*'. A stop codon ending the stretch is left out.
std::string translateCoded(std::string_view codingDigits, const GeneticCode& code, bool firstAsMethionine = true);

// The letters of coded digits: A, C, G, T, and N for a non-base symbol.
std::string lettersOfCoded(std::string_view codingDigits);

}  // namespace velmora
