#pragma once
// The console report of the two-argument run, piece by piece in the order a
// run prints them: the frame (banners, section rules), the input summary, the
// cascade's progress and the outputs. The driver calls each piece when its
// step is done, so a run that fails halfway shows what it reached.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "velmora/annotation_tally.h"
#include "velmora/correction.h"
#include "velmora/gene_list_tally.h"
#include "velmora/genome.h"

namespace velmora {

inline constexpr const char* ruleLine = "----------------------------------------------------------------";

void printWelcome(std::ostream& console);
void printSection(std::ostream& console, const char* title);
void printClosing(std::ostream& console);

// "INPUT INFORMATION...": the genome's path, size, GC content, non-base
// symbols and records. Leaves the stream at precision 3, which the report
// keeps for the rest of the run.
void printGenomeSummary(std::ostream& console, const std::string& genomePath, const BaseComposition& genome);
// What the annotation reading left out, where there is anything to say.
void printConversionTally(std::ostream& console, const ConversionTally& tally);
// The gene list lines left out by the reader's rules, where there are any.
void printGeneListTally(std::ostream& console, const GeneListTally& tally);
void printGeneCount(std::ostream& console, std::size_t genes);
// Genes whose last codon is no stop codon of the genome, where there are any.
void printGenesWithoutStop(std::ostream& console, std::int64_t genes);

// One event of correctStarts: the cascade's section, a stage's lines, a
// pass's unchanged percentage (flushed, so a long run shows it at once).
void printProgress(std::ostream& console, const ProgressEvent& event);
// The same lines from the traces of a finished run.
void printCascade(std::ostream& console, const std::vector<StageTrace>& stages);

// What input trust found, when it was applied.
void printInputTrust(std::ostream& console, const InputTrustReport& trust);

// The "OUTPUTS..." section, line by line as each file is written.
void printOutputsSection(std::ostream& console);
void printCandidateTableWritten(std::ostream& console);
void printPredictionTableWritten(std::ostream& console);
void printParameterFileWritten(std::ostream& console);
// The feature files the options asked for; an empty path names none.
void printFeatureFilesWritten(std::ostream& console, const std::string& gff3Path, const std::string& proteinsPath);
// The run report --report asked for; an empty path names none.
void printReportWritten(std::ostream& console, const std::string& reportPath);

}  // namespace velmora
