#pragma once
// The command line: two positional arguments (genome, annotation) and GNU-style
// options, which may stand before or between them.

#include <span>
#include <string>
#include <vector>

#include "driver/option_parser.h"

namespace velmora {

struct RunOptions {
    std::vector<std::string> positional;  // genome and annotation paths, as given
    std::string settingsPath = "settings";
    std::string prefix;         // output prefix; empty: derived from the genome argument
    bool prefixGiven = false;
    std::string gff3Path;       // corrected genes as GFF3; empty: not written
    std::string proteinsPath;   // proteins of the corrected genes as FASTA; empty: not written
    std::string reportPath;     // the run report as HTML; empty: not written
    bool help = false;
    bool version = false;
};

// The option table of the two-argument form.
std::span<const OptionSpec> runOptions();

// Fills options from the arguments (program name excluded); false with
// problem set for an unknown option or an option without its value.
bool parseOptions(const std::vector<std::string>& arguments, RunOptions& options, std::string& problem);

// The text of --help: usage, every option and every setting.
std::string helpText();

inline constexpr const char* velmoraVersion = "1.0.0";

}  // namespace velmora
