#pragma once
// Tells an annotation's format from its first lines, for velmora-compare and
// for runs that do not name the format.

#include <string>
#include <string_view>

#include "input/failure.h"

namespace velmora {

// The INPUT format of an annotation given as the whole content of its file
// (plain or gzip): "GFF3" (a "##gff-version" line or a first feature line of
// nine tab-separated columns), "GLIMMER3" (a ">" line, then "id start end
// frame score" rows), "GENEMARKS" (a line naming GeneMark in the first 64),
// "REFSEQ" (a protein table's "Location Strand ..." line there; GENBANK reads
// alike) or "MED" (a first row "left right strand"); empty when none fits,
// the bytes cannot be decoded, or they hold a Velmora table (an output, not
// an INPUT format).
std::string detectAnnotationFormat(std::string_view bytes);

// The comparison's view of the same lines: also "VELMORA" for Velmora's
// fixed-width tables (possibly after a ">id" line). format is left empty when
// nothing fits; fails only when the input cannot be read or decoded (name
// stands for the file in the message).
StageResult detectComparisonFormat(std::string_view bytes, const std::string& name, std::string& format);

// The same, reading only the first lines of the file at path.
StageResult detectComparisonFormat(const std::string& path, std::string& format);

}  // namespace velmora
