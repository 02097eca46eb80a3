#pragma once
// The command-line parser of both executables and their subcommands: a table
// of options in, the options given and the positional arguments out. GNU
// style: "--name VALUE", "--name=VALUE", "-n VALUE", "-nVALUE", flags
// "-q" (several may share one dash: "-qf"), "--" ends the options; options
// may stand before, between or after the positional arguments.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct OptionSpec {
    std::string_view name;               // long name without "--", e.g. "outdir"
    char shortName = 0;                  // e.g. 'o'; 0 for none
    bool takesValue = false;             // false: a flag
    std::string_view valueName = "";     // the value in help texts, e.g. "DIR"
    std::string_view help = "";          // one line for help texts
    std::string_view valueWord = "value";  // "option --x needs a <valueWord>"
};

struct GivenOption {
    std::string_view name;  // the spec's long name
    std::string value;      // empty for a flag
};

struct CommandLine {
    std::vector<GivenOption> options;     // in the order given
    std::vector<std::string> positional;  // in the order given
};

// Parses arguments (program name excluded) by table. Empty on success, else
// the problem: "unknown option --x", "option --x needs a value" (also for an
// empty value), "option --x takes no value". A table without short names
// reads "-x" arguments as positional, as the two-argument form always has;
// with short names every "-x" argument is an option. "-" alone is positional.
std::string parseCommandLine(const std::vector<std::string>& arguments, std::span<const OptionSpec> table,
                             CommandLine& parsed);

// True when the option is given at least once.
bool hasOption(const CommandLine& parsed, std::string_view name);

// The value of the last occurrence of an option, nullptr when not given.
const std::string* optionValue(const CommandLine& parsed, std::string_view name);

// One line per option: "  -o, --outdir DIR  help", the help texts aligned.
std::string formatOptionHelp(std::span<const OptionSpec> table);

}  // namespace velmora
