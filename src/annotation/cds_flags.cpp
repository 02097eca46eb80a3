/*
 * Folds the attributes of a CDS, passed one at a time, into its CdsFlags; flags are set and never
 * cleared, so attribute order does not matter and a new CDS needs fresh flags.
 */
#include "annotation/cds_flags.h"

namespace velmora {

namespace {

// Folds ASCII capitals in text only, so lower must already be lowercase.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

void noteCdsAttribute(std::string_view key, std::string_view value, bool flag, CdsFlags& flags) {
    if (key == "pseudo") {
        if (flag || equalsIgnoringCase(value, "true")) flags.pseudo = true;
    } else if (key == "partial") {
        // Prodigal writes partial=00 for a complete gene and 10, 01 or 11 for a cut one.
        if (flag || !(value == "00" || equalsIgnoringCase(value, "false"))) flags.partial = true;
    } else if (key == "start_range" || key == "end_range") {
        flags.partial = true;
    }
}

}  // namespace velmora
