#pragma once
// The memory a run will need, estimated before the model stages so that a run
// too large for the machine stops with a message instead of failing halfway.

#include <cstdint>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"
#include "input/memory_bound.h"
#include "input/run_settings.h"
#include "model/candidates.h"
#include "model/reading_frames.h"

namespace velmora {

// Bytes for the strand texts, the gene lists, the largest order's tables and
// scoring tables, and every candidate with its table line. genes in the
// strand frame.
std::uint64_t estimateRunBytes(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                               const RunSettings& settings, const CandidateLists& lists);

// Fails when the frames are too long to walk (checkFrameCodons) or the run
// would need more than maxRunBytes. On success lists holds every gene's
// candidates for the highest order.
StageResult checkRunBytes(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                          const RunSettings& settings, const CodonTable& codons,
                          const std::vector<std::int32_t>& firstStarts, CandidateLists& lists,
                          std::int32_t threads = 1);

}  // namespace velmora
