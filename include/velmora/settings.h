#pragma once
// The run's configuration: the settings file's keys, validated before the
// genome is touched. Every stage gets the fields it needs.

#include <cstdint>
#include <set>
#include <string>

namespace velmora {

struct RunSettings {
    std::string inputFormat;               // INPUT: annotation format name, matched exactly
    std::set<std::int32_t> stopCodons;     // STOP: codon codes (16*d0 + 4*d1 + d2)
    std::set<std::int32_t> startCodons;    // START: codon codes
    std::int32_t upstreamLength = 0;       // UPSTREAM: window bases before a site's codon
    std::int32_t downstreamLength = 0;     // DOWNSTREAM: window bases after a site's codon
    std::int32_t maxOrder = 0;             // MAXORDER: highest Markov order of the cascade
    bool extendedScoring = false;          // EXTENDED: a non-zero leading integer turns the extended start choice on
    // INPUT_TRUST: a non-zero leading integer lets the annotated starts stand
    // where the extended choice does not clearly beat them; only with EXTENDED
    bool inputTrust = false;
    std::int32_t threads = 1;  // worker threads of the run, 0 = all cores; not a settings-file key
};

// The site window: upstream stretch, the codon, downstream stretch.
inline std::int64_t windowLength(const RunSettings& settings) {
    return std::int64_t{settings.upstreamLength} + 3 + settings.downstreamLength;
}

}  // namespace velmora

