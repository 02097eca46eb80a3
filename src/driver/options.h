#pragma once
// The command line: two positional arguments (genome, annotation) and GNU-style
// options, which may stand before or between them.

#include <span>
#include <cstdint>
#include <string>
#include <string_view>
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
    std::int32_t threads = 1;   // --threads: worker threads, 0 = all cores
    bool help = false;
    bool version = false;
};

// The option table of the two-argument form.
std::span<const OptionSpec> runOptions();

// Fills options from the arguments (program name excluded); false with
// problem set for an unknown option or an option without its value.
bool parseOptions(const std::vector<std::string>& arguments, RunOptions& options, std::string& problem);

// The value of --threads: a whole number from 0 to maxThreads.
inline constexpr std::int32_t maxThreads = 1024;
bool parseThreadCount(std::string_view text, std::int32_t& threads);

// The text of --help: usage, every option and every setting.
std::string helpText();

inline constexpr const char* velmoraVersion = "1.0.0";

}  // namespace velmora
