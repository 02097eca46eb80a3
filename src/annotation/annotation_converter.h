#pragma once
// Turns an initial annotation in one of the supported formats into the gene
// list file: one gene per line, "left right strand".

#include <string>

#include "input/failure.h"

namespace velmora {

// Reads the annotation at annotationPath (plain or gzip) in the named format
// and writes the gene list to geneListPath. Fails when the annotation cannot
// be read, the format is unknown or the gene list cannot be written.
StageResult convertAnnotation(const std::string& annotationPath, const std::string& geneListPath,
                              const std::string& format);

}  // namespace velmora
