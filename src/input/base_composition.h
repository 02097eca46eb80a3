#pragma once
// The two strand texts of the genome and its base composition. Every model
// stage reads codons and windows from these texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/fasta_reader.h"
#include "velmora/genome.h"

namespace velmora {

// Replaces every base digit of text by its complement; '$' stays.
void complementDigits(std::string& text, std::size_t begin, std::size_t end);

EncodedGenome buildEncodedGenome(const std::string& coded);
// The same, taking over the coded sequence as the forward strand.
EncodedGenome buildEncodedGenome(std::string&& coded);

// Copies the strands; the overload taking a temporary moves them instead.
BaseComposition buildBaseComposition(const EncodedGenome& genome, std::vector<FastaRecord> records = {});
BaseComposition buildBaseComposition(EncodedGenome&& genome, std::vector<FastaRecord> records = {});
// Takes over the coded sequence as the forward strand and builds the reverse
// strand and the composition in one pass over blocks of it, shared by up to
// threads workers (0: every core); the result does not depend on threads.
BaseComposition buildBaseComposition(std::string&& coded, std::vector<FastaRecord> records, std::int32_t threads);

// The text of one record on one strand, 0-based in that strand's own frame:
// index i of the reverse text is the complement of the record's base
// length - 1 - i.
std::string_view recordStrand(const BaseComposition& composition, std::size_t record, bool forward);

}  // namespace velmora
