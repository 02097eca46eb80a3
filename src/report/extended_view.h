#pragma once
// What the run report shows of the extended choice: the strongest upstream
// 4-mers and the weight of every term, from the model the run used.

#include <cstddef>
#include <optional>

#include "report/html_report.h"
#include "velmora/learned_model.h"

namespace velmora {

// The 4-mers the report lists, strongest first.
inline constexpr std::size_t reportedRbsKmers = 12;

// None when the model holds no extended choice.
std::optional<ExtendedChoiceView> extendedChoiceViewOf(const LearnedModel& model);

}  // namespace velmora
