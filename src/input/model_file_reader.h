#pragma once
// Reads a model file (input/model_file_format.h) back into the model that
// wrote it, plain or gzip-compressed.

#include <string>
#include <string_view>

#include "input/failure.h"
#include "input/text_source.h"
#include "velmora/learned_model.h"

namespace velmora {

// Reads the model file at path into model. Fails with one line naming the
// file and the problem when it cannot be read, is not a Velmora model, is of
// another format version, is truncated, or holds a line or value the format
// does not allow. Memory grows only with what the file holds.
StageResult readModelFile(const std::string& path, LearnedModel& model);

// The same for the content of a model file in memory; name stands for the file in messages.
StageResult readModelFile(std::string_view bytes, const std::string& name, LearnedModel& model);

// The same from an open source.
StageResult readModelFile(TextSource& source, const std::string& name, LearnedModel& model);

}  // namespace velmora
