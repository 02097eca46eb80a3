#pragma once
// NAME.model.txt of the pipeline form: the learned parameters. For now the
// layout of the parameter file; kept behind this one call so that a
// versioned model file can take its place.

#include <cstdint>
#include <string>

#include "velmora/model_parameters.h"

namespace velmora {

std::string formatModelFile(const ModelParameters& parameters, std::int32_t maxOrder);

}  // namespace velmora
