#pragma once
// The settings of a `velmora correct` run: the recommended ones with input
// trust on, then a settings file read strictly, then the options.

#include <cstdint>

#include "driver/correct_command.h"
#include "input/failure.h"
#include "velmora/learned_model.h"
#include "velmora/settings.h"

namespace velmora {

struct CorrectSettings {
    RunSettings run;                     // inputFormat: the file's INPUT, else empty (auto)
    std::int32_t translationTable = 11;  // the proteins' code; its stops unless STOP or --stops say otherwise
};

// With a model (--model), its settings take the place of the recommended
// ones and the translation table is its own; what the file and options then
// change must not contradict it. Fails naming the settings file and line
// (status 1) for a line the strict reading refuses or settings it leaves
// unusable, with a usage line (status 2) when the options leave them so, and
// naming the model file (status 2) when they contradict the model.
StageResult correctSettings(const CorrectOptions& options, CorrectSettings& settings,
                            const LearnedModel* model = nullptr);

}  // namespace velmora
