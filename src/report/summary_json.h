#pragma once
// NAME.summary.json: the run's figures for scripts and pipelines. Keys in a
// fixed order, numbers in the notation of every output file, so two runs on
// the same input write the same bytes but for run_time_seconds.

#include <string>

#include "input/failure.h"
#include "report/run_summary.h"

namespace velmora {

// The summary keys that are plain numbers, in the order the summary file
// holds them; the run report shows each in an element with id "summary-KEY".
inline constexpr const char* summaryCountKeys[] = {"genes",   "scored",         "passed",           "kept",
                                                   "moved_upstream", "moved_downstream", "mean_true_posterior"};

// The value of one of summaryCountKeys as the summary file writes it; empty for another key.
std::string summaryValueText(const RunSummary& summary, const std::string& key);

std::string formatSummaryJson(const RunSummary& summary);

StageResult writeSummaryJson(const std::string& path, const RunSummary& summary);

}  // namespace velmora
