#pragma once
// Integer counts of training windows per class, cell and upstream base. The
// models of a pass are the pseudocount 1 plus these counts, so a training pass
// can update the counts of the few genes whose start moved instead of counting
// every gene again; the tables come out the same.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"
#include "model/candidates.h"
#include "model/cpu_features.h"
#include "model/site_model.h"

namespace velmora {

struct SiteCounts {
    // Per class (in SiteClass order), rows x columns counts at r * columns + c.
    std::array<std::vector<std::uint32_t>, 3> cells;
    std::array<std::int64_t, 4> upstreamBases{};  // bases of the upstream-false windows' first columns positions
    std::int64_t upstreamPositions = 0;           // their number
    std::int32_t rows = 0;
    std::int32_t columns = 0;
};

SiteCounts emptySiteCounts(const SiteWindow& window);

// Adds (sign +1) or removes (sign -1) the training sites of one gene with its
// current left; windows holding a non-base symbol are not counted. sites is
// scratch space, reused between calls.
void countGeneSites(SiteCounts& counts, std::string_view strand, const GeneRecord& gene, const CodonTable& codons,
                    const SiteWindow& window, std::int32_t maxOrder, int sign, std::vector<TrainingSite>& sites);

// Adds delta's counts to counts (same window) and clears delta.
void addSiteCounts(SiteCounts& counts, SiteCounts& delta);

// The counts of every order of a cascade at once, carried from stage to
// stage: the order k tables are the top order's summed over the digits k
// does not read, so the genes counted in one stage need no recount in the
// next. A window clean and inside its strand at order k but not at the top
// order (near a strand's end or a non-base symbol) is kept apart per order.
struct CascadeCounts {
    SiteCounts top;                  // windows whole at maxOrder
    std::vector<SiteCounts> partial;  // per order k < maxOrder: windows whole at k, not at maxOrder
    std::int32_t maxOrder = 0;
};

CascadeCounts emptyCascadeCounts(const SiteWindow& window, std::int32_t maxOrder);

// countGeneSites for every order 0..maxOrder at once (window.order is not
// read). set: AVX2 works out the cells of eight columns at once; the counts
// are the same.
void countCascadeSites(CascadeCounts& counts, std::string_view strand, const GeneRecord& gene,
                       const CodonTable& codons, const SiteWindow& window, int sign,
                       std::vector<TrainingSite>& sites, InstructionSet set = widestInstructionSet());

// countCascadeSites of before removed and of after (the same gene with
// another left) added, in one step that counts only the sites the two do not share.
void moveCascadeSites(CascadeCounts& counts, std::string_view strand, const GeneRecord& before,
                      const GeneRecord& after, const CodonTable& codons, const SiteWindow& window,
                      std::vector<TrainingSite>& beforeSites, std::vector<TrainingSite>& afterSites,
                      InstructionSet set = widestInstructionSet());

// Adds delta to counts and clears delta.
void addCascadeCounts(CascadeCounts& counts, CascadeCounts& delta);

// The counts of order (0..maxOrder) into out, as countGeneSites would have counted them.
void cascadeCountsAt(const CascadeCounts& counts, std::int32_t order, SiteCounts& out);

// The three tables, the candidate-count distribution and the weights from counts.
StageResult modelsFromCounts(ModelParameters& parameters, const SiteCounts& counts);

}  // namespace velmora
