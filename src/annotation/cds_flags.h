#pragma once
// The GFF3 attributes that mark a CDS as pseudo or partial: one rule for the
// annotation reader and for the whole-file document of the pipeline form.

#include <string_view>

namespace velmora {

struct CdsFlags {
    bool pseudo = false;   // pseudo=true or a bare pseudo flag
    bool partial = false;  // partial= other than 00/false, or start_range= / end_range=
};

// Notes one attribute (key, value; flag: written without "=").
void noteCdsAttribute(std::string_view key, std::string_view value, bool flag, CdsFlags& flags);

}  // namespace velmora
