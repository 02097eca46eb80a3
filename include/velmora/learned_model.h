#pragma once
// Everything the start choice of a finished run used, in plain records: the
// settings that shape the models, the site models and priors of the highest
// order and, with the extended choice, every learned term and weight of its
// last pass. A model file holds exactly this, so a genome too small to train
// on can be scored by a model learned on another.

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "velmora/failure.h"
#include "velmora/model_parameters.h"

namespace velmora {

// The extended choice's terms as its last pass applied them.
struct LearnedExtendedTerms {
    // Weights of V = site T + coding C + overlap O + rbs R + startCodon S + motif M.
    double siteWeight = 0;
    double codingWeight = 0;
    double overlapWeight = 0;
    double rbsWeight = 0;
    double startCodonWeight = 0;
    double motifWeight = 0;
    // Coding tables: 3 codon positions of 4097 cells (4096 6-mers and the cell
    // of a position without one, 0). atypicalCoding is empty when no gene was atypical.
    std::vector<double> coding;
    std::vector<double> atypicalCoding;
    std::array<double, 3> overlap{};     // O by overlap class (4 bases, 1 base, other)
    std::array<double, 256> rbsKmer{};   // ρ by 4-mer code
    std::array<double, 8> rbs{};         // R by class of a window's best ρ
    std::array<double, 64> startCodon{}; // S by codon code
    // The upstream motif: an 8-base weight matrix, its spacer distribution
    // (0..30 bases), the share of regions without it, the regions' base composition.
    bool motifFitted = false;
    std::array<std::array<double, 4>, 8> motifWeights{};
    std::array<double, 31> motifSpacer{};
    double motifAbsent = 1;
    std::array<double, 4> motifBackground{};
};

struct LearnedModel {
    // The settings that shape the model. Codons as codon codes (16*d0 + 4*d1 + d2).
    std::int32_t upstreamLength = 0;
    std::int32_t downstreamLength = 0;
    std::int32_t maxOrder = 0;
    std::set<std::int32_t> startCodons;
    std::set<std::int32_t> stopCodons;
    // The library does not know the table; the caller that chose the stops sets it.
    std::int32_t translationTable = 11;
    bool extended = false;    // the extended choice was on; extendedTerms holds its terms
    bool inputTrust = false;  // the annotated starts were weighed after training
    ModelParameters parameters;  // the site models and priors of the highest order, as its last pass used them
    LearnedExtendedTerms extendedTerms;
};

// The first line of a model file names it and its format version.
inline constexpr int modelFormatVersion = 1;

// The failures of training that a model learned elsewhere can get round: the
// genome holds too little to learn from.
bool isLackOfTrainingData(const Failure& failure);

// failure's message followed by the hint that a model learned on another
// genome can score this one; other failures unchanged. For the correct form:
// the two-argument form's messages stay as they are.
Failure withModelHint(const Failure& failure);

}  // namespace velmora
