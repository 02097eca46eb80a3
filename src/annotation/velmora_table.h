#pragma once
// Reads Velmora's own prediction and candidate tables back (for
// velmora-compare), with the layout of report/table_layout.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/annotation_set.h"
#include "input/failure.h"
#include "input/text_source.h"

namespace velmora {

// One row of a Velmora table, file frame.
struct TableRow {
    std::int32_t left = 0;
    std::int32_t right = 0;
    bool forward = false;
    double truePosterior = 0;
};

// "left right strand length upstream true downstream", fields split by
// blanks; false for any other line. fields is scratch space.
bool parseTableRow(std::string_view line, std::vector<std::string_view>& fields, TableRow& row);

// A row in the fixed-width shape Velmora writes, for format detection.
bool isVelmoraTableLine(std::string_view line, std::vector<std::string_view>& fields);

// Reads a table from source into set; name stands for the file in messages.
// The rows sharing one stop are the candidates of one gene; its start is the
// row with the highest true posterior, the first on ties.
StageResult readVelmoraTable(TextSource& source, const std::string& name, AnnotationSet& set);

}  // namespace velmora
