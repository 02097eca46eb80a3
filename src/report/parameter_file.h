#pragma once
// The parameter file: the three site models of the last stage as
// probabilities, the candidate-count distribution and the class priors.

#include <cstdint>
#include <string>

#include "input/failure.h"
#include "model/site_model.h"

namespace velmora {

inline constexpr const char* parameterFileName = "paramters.txt";

// A header line "rows columns" (widths 15), then one line per window position
// holding the probability of every (k+1)-mer, each followed by a blank.
void writeModelTable(std::string& out, const SiteModel& model);

// The whole file as text.
std::string formatParameterFile(const ModelParameters& parameters, std::int32_t maxOrder);

StageResult writeParameterFile(const ModelParameters& parameters, std::int32_t maxOrder, const std::string& path);

}  // namespace velmora
