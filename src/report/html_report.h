#pragma once
// NAME.report.html: the run in one self-contained page for a reader to judge
// it by: inputs and settings, the summary counts, the convergence, the
// learned site models as logos, the posterior and shift histograms, the
// start-codon usage and the genes worth a look. No script, no style or
// picture from elsewhere: every figure is inline SVG drawn here.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/base_composition.h"
#include "input/failure.h"
#include "report/run_summary.h"
#include "velmora/correction.h"

namespace velmora {

// What the extended choice learned, which the result does not hold: the
// caller fills it from the choice's own state when it has it.
struct ExtendedChoiceView {
    std::vector<std::pair<std::string, double>> rbsKmers;     // upstream 4-mer (e.g. "GGAG") and its weight, strongest first
    std::vector<std::pair<std::string, double>> termWeights;  // term name (e.g. "coding") and its weight in the choice
};

// What else the report may show.
struct ReportExtras {
    std::optional<ExtendedChoiceView> extended;  // the extended choice's section; none when empty
    std::vector<std::string> geneIds;            // per result gene, for the tables; empty: "gene N" by input order
};

// Genes the report's tables list.
inline constexpr std::size_t reportTableRows = 20;

std::string formatHtmlReport(const RunSummary& summary, const CorrectionResult& result, const BaseComposition& genome,
                             const ReportExtras& extras = {});

StageResult writeHtmlReport(const std::string& path, const RunSummary& summary, const CorrectionResult& result,
                            const BaseComposition& genome, const ReportExtras& extras = {});

}  // namespace velmora
