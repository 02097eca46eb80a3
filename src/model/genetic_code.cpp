/*
 * Builds the codon tables from one base listing and reads coded digits through them. The listing
 * is reordered into codon-code order, and geneticCodeOf then changes a single cell of its copy for
 * tables 4 and 25. Stop codons and proteins are read from that same array, so a changed cell moves
 * a table's stops and its translations together.
 */
#include "model/genetic_code.h"

namespace velmora {

namespace {

constexpr int codonCode(char a, char b, char c) {
    // Any letter but A, C and G counts as T, so callers must pass base letters; TGA gives 16*3 +
    // 4*2 + 0 = 56.
    auto digit = [](char base) { return base == 'A' ? 0 : base == 'C' ? 1 : base == 'G' ? 2 : 3; };
    return 16 * digit(a) + 4 * digit(b) + digit(c);
}

// The standard code, which table 11 shares for sense and stop codons.
constexpr std::array<char, 64> standardCode() {
    // The usual listing runs in T, C, A, G order.
    constexpr const char* tcag = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
    // Gives each digit its place in T, C, A, G order: ATG is 0, 3, 2, so cell 14 takes tcag[16*2 +
    // 4*0 + 3], the M at 35.
    constexpr int tcagIndex[4] = {2, 1, 3, 0};  // A, C, G, T
    std::array<char, 64> table{};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 4; ++c)
                table[16 * a + 4 * b + c] = tcag[16 * tcagIndex[a] + 4 * tcagIndex[b] + tcagIndex[c]];
    return table;
}

}  // namespace

std::optional<GeneticCode> geneticCodeOf(std::int32_t table) {
    GeneticCode code{table, standardCode()};
    if (table == 11) return code;
    if (table == 4) {
        code.aminoAcids[codonCode('T', 'G', 'A')] = 'W';
        return code;
    }
    if (table == 25) {
        code.aminoAcids[codonCode('T', 'G', 'A')] = 'G';
        return code;
    }
    return std::nullopt;
}

std::set<std::int32_t> stopCodonsOf(std::int32_t table) {
    std::set<std::int32_t> stops;
    // Table 11 gives 48, 50 and 56 (TAA, TAG, TGA); tables 4 and 25 give 48 and 50, since their
    // cell 56 holds an amino acid.
    if (const std::optional<GeneticCode> code = geneticCodeOf(table))
        for (std::int32_t c = 0; c < 64; ++c)
            if (code->aminoAcids[static_cast<std::size_t>(c)] == '*') stops.insert(c);
    return stops;
}

std::string translateCoded(std::string_view codingDigits, const GeneticCode& code, bool firstAsMethionine) {
    std::size_t codons = codingDigits.size() / 3;
    auto aminoAcidAt = [&](std::size_t codon) {
        const unsigned a = static_cast<unsigned char>(codingDigits[3 * codon]) - unsigned{'0'};
        const unsigned b = static_cast<unsigned char>(codingDigits[3 * codon + 1]) - unsigned{'0'};
        const unsigned c = static_cast<unsigned char>(codingDigits[3 * codon + 2]) - unsigned{'0'};
        // Unsigned: a symbol below '0' wraps around and fails the test too.
        if (a > 3 || b > 3 || c > 3) return 'X';
        return code.aminoAcids[16 * a + 4 * b + c];
    };
    // Drops one stop at most: a lone stop codon gives an empty protein.
    if (codons > 0 && aminoAcidAt(codons - 1) == '*') --codons;
    std::string protein;
    protein.reserve(codons);
    for (std::size_t c = 0; c < codons; ++c) {
        const char aminoAcid = aminoAcidAt(c);
        // X takes precedence over M, so a first codon with a non-base symbol stays visible.
        protein += c == 0 && firstAsMethionine && aminoAcid != 'X' ? 'M' : aminoAcid;
    }
    return protein;
}

std::string lettersOfCoded(std::string_view codingDigits) {
    std::string letters(codingDigits.size(), 'N');
    for (std::size_t i = 0; i < codingDigits.size(); ++i)
        if (codingDigits[i] >= '0' && codingDigits[i] <= '3') letters[i] = "ACGT"[codingDigits[i] - '0'];
    return letters;
}

}  // namespace velmora
