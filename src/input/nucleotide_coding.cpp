/*
 * Codes a sequence letter by letter; the result has the same length, so positions carry over.
 */
#include "input/nucleotide_coding.h"

namespace velmora {

std::string encodeSequence(std::string_view letters) {
    std::string coded(letters.size(), nonBaseSymbol);
    for (std::size_t i = 0; i < letters.size(); ++i) coded[i] = encodeBase(letters[i]);
    return coded;
}

}  // namespace velmora
