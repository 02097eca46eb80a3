#pragma once
// The model file (NAME.model.txt): everything a later run needs to score a
// genome without training (input/model_file_format.h).

#include <string>

#include "velmora/learned_model.h"

namespace velmora {

// The whole file as text: the same model always gives the same bytes.
std::string formatModelFile(const LearnedModel& model);

// The CRC-32 of the model's file text, eight hex digits: which model a
// summary was scored with, whatever the file was called.
std::string modelFingerprint(const LearnedModel& model);

}  // namespace velmora
