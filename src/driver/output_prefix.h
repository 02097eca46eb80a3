#pragma once
// The prefix of the legacy run's output file names.

#include <string>

namespace velmora {

// The first nine characters of the genome argument, or all of it when shorter.
std::string outputPrefix(const std::string& genomeArgument);

}  // namespace velmora
