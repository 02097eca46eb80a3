/*
 * Lists the letters of a sequence that are no strict base, and overwrites the lenient digits at
 * listed indexes with nonBaseSymbol.
 */
#include "input/strict_coding.h"

#include "input/nucleotide_coding.h"

namespace velmora {

std::vector<std::size_t> ambiguousPositions(std::string_view letters) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (!isStrictBase(letters[i])) positions.push_back(i);
    return positions;
}

std::size_t codeStrictly(std::string& coded, const std::vector<std::size_t>& positions) {
    std::size_t changed = 0;
    for (std::size_t p : positions) {
        // An index past the end or a symbol already no digit is passed over and not counted.
        if (p >= coded.size() || !isBaseDigit(coded[p])) continue;
        coded[p] = nonBaseSymbol;
        ++changed;
    }
    return changed;
}

}  // namespace velmora
