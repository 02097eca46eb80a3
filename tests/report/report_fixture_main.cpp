// Writes the report files of a synthetic run into a folder, for the browser
// and MultiQC checks: report_fixture OUTDIR NAME GENES SEED
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "report/html_report.h"
#include "report/multiqc.h"
#include "report/summary_json.h"
#include "report/synthetic_run.h"

int main(int argc, char** argv) {
    using namespace velmora;
    // Wrong usage exits with 2, a folder that cannot be made with 1, and a failed writer with the
    // status it reports.
    if (argc != 5) {
        std::fprintf(stderr, "usage: report_fixture OUTDIR NAME GENES SEED\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string name = argv[2];
    std::error_code error;
    // A folder that already exists is no error, so the program can be run again on the same one.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    // strtoul gives 0 for text that is not a number, so such arguments pass without a message.
    const testing::SyntheticRun run = testing::makeSyntheticRun(std::strtoul(argv[3], nullptr, 10),
                                                                static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)), name);
    const RunSummary summary = summarizeRun(run.result, run.genome, run.context);
    // These figures are fixed and do not depend on the seed or the number of genes.
    ReportExtras extras;
    extras.extended = ExtendedChoiceView{{{"GGAG", 1.91}, {"AGGA", 1.62}, {"GAGG", 1.55}, {"AGGT", 0.93}},
                                         {{"coding", 0.3}, {"overlap", 1.0}, {"ribosome binding site", 0.3}, {"start codon", 0.2}}};
    const auto file = [&](const std::string& base) { return (folder / base).string(); };
    // The braced list is built before the loop starts, so all four writers run even if the first
    // fails; the loop then reports the first failure in list order.
    for (const StageResult& written :
         {writeHtmlReport(file(name + ".report.html"), summary, run.result, run.genome, extras),
          writeSummaryJson(file(name + ".summary.json"), summary),
          writeMultiqcTable(file(multiqcTableFileName(name)), summary),
          writeMultiqcMoves(file(multiqcMovesFileName(name)), summary)})
        if (written) {
            std::fprintf(stderr, "%s\n", written->message.c_str());
            return written->status;
        }
    return 0;
}
