#pragma once
// The settings of a `velmora correct` run: the recommended ones with input
// trust on, then a settings file read strictly, then the options.

#include <cstdint>

#include "driver/correct_command.h"
#include "input/failure.h"
#include "velmora/settings.h"

namespace velmora {

struct CorrectSettings {
    RunSettings run;                     // inputFormat: the file's INPUT, else empty (auto)
    std::int32_t translationTable = 11;  // the proteins' code; its stops unless STOP or --stops say otherwise
};

// Fails naming the settings file and line (status 1) for a line the strict
// reading refuses or settings it leaves unusable, and with a usage line
// (status 2) when the options leave them so.
StageResult correctSettings(const CorrectOptions& options, CorrectSettings& settings);

}  // namespace velmora
