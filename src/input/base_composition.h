#pragma once
// The two strand texts of the genome and its base composition. Every model
// stage reads codons and windows from these texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/fasta_reader.h"

namespace velmora {

struct EncodedGenome {
    std::string reverseStrand;  // reverse complement of the coded sequence
    std::string forwardStrand;  // the coded sequence, symbol for symbol
    std::int32_t length = 0;    // number of symbols
};

struct BaseComposition {
    std::string reverseStrand;              // reverse complement of forwardStrand
    std::string forwardStrand;              // coded genome, all records one after another
    std::int32_t length = 0;                // number of symbols of forwardStrand
    std::array<double, 4> frequencies{};    // share of each base digit among all symbols
    std::int64_t nonBaseSymbols = 0;        // symbols coded '$', counted in the total only
    std::vector<FastaRecord> records;       // the records' stretches of forwardStrand
};

// Replaces every base digit of text by its complement; '$' stays.
void complementDigits(std::string& text, std::size_t begin, std::size_t end);

EncodedGenome buildEncodedGenome(const std::string& coded);
// The same, taking over the coded sequence as the forward strand.
EncodedGenome buildEncodedGenome(std::string&& coded);

// Copies the strands; the overload taking a temporary moves them instead.
BaseComposition buildBaseComposition(const EncodedGenome& genome, std::vector<FastaRecord> records = {});
BaseComposition buildBaseComposition(EncodedGenome&& genome, std::vector<FastaRecord> records = {});

// The text of one record on one strand, 0-based in that strand's own frame:
// index i of the reverse text is the complement of the record's base
// length - 1 - i.
std::string_view recordStrand(const BaseComposition& composition, std::size_t record, bool forward);

}  // namespace velmora
