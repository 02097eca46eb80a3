#pragma once
// The annotation formats a run may name.

#include <string>

#include "velmora/settings.h"

namespace velmora {

// The annotation formats INPUT may name, matched exactly.
inline constexpr const char* knownInputFormats[] = {"GENEMARKS", "GLIMMER3", "GENBANK", "REFSEQ", "MED", "GFF3"};

// Formats whose rows name the sequence record they lie on, and so can
// annotate a genome of several records.
inline bool formatNamesRecords(const std::string& name) { return name == "GFF3" || name == "GLIMMER3"; }

inline bool isKnownInputFormat(const std::string& name) {
    for (const char* known : knownInputFormats)
        if (name == known) return true;
    return false;
}

// "GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED, GFF3"
inline std::string knownInputFormatList() {
    std::string list;
    for (const char* known : knownInputFormats) {
        if (!list.empty()) list += ", ";
        list += known;
    }
    return list;
}

}  // namespace velmora
