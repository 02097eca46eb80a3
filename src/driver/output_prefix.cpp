/*
 * Cuts the genome argument short, directories included: data/genome.fa gives data/geno.
 */
#include "driver/output_prefix.h"

namespace velmora {

std::string outputPrefix(const std::string& genomeArgument) { return genomeArgument.substr(0, 9); }

}  // namespace velmora
