#pragma once
// Small genomes and genes for the tests of the extended choice's parts.

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/fasta_reader.h"
#include "input/nucleotide_coding.h"

namespace velmora::testing {

// Letters to the codes used by the model; '*' stands for a non-base symbol.
inline std::int32_t kmerCode(const std::string& letters) {
    std::int32_t code = 0;
    for (char c : letters) code = code * 4 + (encodeBase(c) - '0');
    return code;
}

// A genome of the given records (letters, '*' a non-base symbol), one after another.
inline BaseComposition genome(const std::vector<std::string>& records) {
    std::string letters;
    std::vector<FastaRecord> stretches;
    for (const std::string& r : records) {
        stretches.push_back(FastaRecord{std::to_string(stretches.size()), letters.size(), r.size()});
        letters += r;
    }
    return buildBaseComposition(buildEncodedGenome(encodeSequence(letters)), stretches);
}

inline GeneRecord gene(std::int32_t left, std::int32_t right, bool forward = true, std::int32_t record = 0) {
    GeneRecord g;
    g.left = left;
    g.right = right;
    g.forward = forward;
    g.record = record;
    return g;
}

}  // namespace velmora::testing
