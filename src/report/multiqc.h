#pragma once
// MultiQC custom content: NAME_velmora_mqc.json, a table row of the summary
// counts keyed by NAME, and NAME_velmora_moves_mqc.json, a bar graph of kept,
// moved and passed genes. MultiQC takes one plot type per file; the two share
// a parent_id, so over many runs' folders they make one "Velmora" section
// with a row and a bar per genome.

#include <string>

#include "input/failure.h"
#include "report/run_summary.h"

namespace velmora {

std::string multiqcTableFileName(const std::string& name);  // NAME_velmora_mqc.json
std::string multiqcMovesFileName(const std::string& name);  // NAME_velmora_moves_mqc.json

std::string formatMultiqcTable(const RunSummary& summary);
std::string formatMultiqcMoves(const RunSummary& summary);

StageResult writeMultiqcTable(const std::string& path, const RunSummary& summary);
StageResult writeMultiqcMoves(const std::string& path, const RunSummary& summary);

}  // namespace velmora
