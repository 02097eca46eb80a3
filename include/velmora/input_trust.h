#pragma once
// What the run learned of how far the input's starts can be trusted, for the
// caller to report (INPUT_TRUST with the extended choice).

#include <cstddef>

namespace velmora {

struct InputTrustReport {
    bool applied = false;            // the run weighed the annotated starts after training
    double agreement = 0;            // q: add-one share of confident genes whose annotated start was chosen
    std::size_t confidentGenes = 0;  // genes whose choice won by at least the confidence margin, annotated start weighed
    double margin = 0;               // t = max(0, ln(q / (1 - q)) - 3.75): the V an annotated start may lose by
    std::size_t keptStarts = 0;      // genes that keep their annotated start instead of the chosen one
};

}  // namespace velmora
