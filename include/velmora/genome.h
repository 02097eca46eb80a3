#pragma once
// The genome in memory: the coded sequence of every record, both strands and
// the base composition. Every model stage reads codons and windows from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// One record of the FASTA file, as a stretch of the coded sequence.
struct FastaRecord {
    std::string id;          // first word of the header line, without ">"
    std::size_t offset = 0;  // index of the record's first symbol in the coded sequence
    std::size_t length = 0;  // number of symbols of the record
};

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

}  // namespace velmora
