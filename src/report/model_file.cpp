/*
 * Hands the parameters and the order unchanged to the parameter file's formatter.
 */
#include "report/model_file.h"

#include "report/parameter_file.h"

namespace velmora {

std::string formatModelFile(const ModelParameters& parameters, std::int32_t maxOrder) {
    return formatParameterFile(parameters, maxOrder);
}

}  // namespace velmora
