#pragma once
// The learned parameters: the site Markov models of the three classes and the
// class priors.

#include <cstdint>
#include <vector>

namespace velmora {

// One position-specific Markov table of order k for one class.
struct SiteModel {
    // rows x columns cells, cell (r, c) at r * columns + c: r a (k+1)-mer code
    // (first digit most significant), c a window position. After estimation a
    // cell holds the natural log of the joint probability of that (k+1)-mer at
    // that position.
    std::vector<double> values;
    std::int32_t rows = 0;     // 4^(k+1)
    std::int32_t columns = 0;  // window length: upstream + 3 + downstream
};

struct ModelParameters {
    SiteModel upstreamFalseModel;
    SiteModel trueModel;
    SiteModel downstreamFalseModel;
    // Entry i: probability that exactly i candidate starts lie upstream of the true one.
    std::vector<double> candidateCountDistribution;
    std::int32_t maxCandidates = 0;  // entries of the distribution; the training cap per gene
    double trueWeight = 0;           // prior weight of true sites: 1 after estimation
    double upstreamWeight = 0;       // expected number of upstream candidates
    double downstreamWeight = 0;     // the rest of maxCandidates
};

}  // namespace velmora
