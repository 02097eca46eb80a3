/*
 * Splits an argument list into options and positional arguments by a table that the caller
 * supplies, and answers questions about the outcome. The parser makes one pass from left to right
 * and stops at the first problem, which it returns as text; by then the result may be partly
 * filled. Repeated options are all kept in order, and it is the lookup that lets the last one win.
 * The same table can also be laid out as aligned help lines.
 */
#include "driver/option_parser.h"

#include <algorithm>

namespace velmora {

namespace {

// Names must match in full, so a shortened "--out" does not find outdir.
const OptionSpec* findLong(std::span<const OptionSpec> table, std::string_view name) {
    for (const OptionSpec& spec : table)
        if (spec.name == name) return &spec;
    return nullptr;
}

// A shortName of 0 marks an option with a long form only and must not match any character.
const OptionSpec* findShort(std::span<const OptionSpec> table, char name) {
    for (const OptionSpec& spec : table)
        if (spec.shortName != 0 && spec.shortName == name) return &spec;
    return nullptr;
}

std::string needsValue(std::string_view shown, const OptionSpec& spec) {
    return "option " + std::string(shown) + " needs a " + std::string(spec.valueWord);
}

}  // namespace

std::string parseCommandLine(const std::vector<std::string>& arguments, std::span<const OptionSpec> table,
                             CommandLine& parsed) {
    const bool shortOptions =
        std::any_of(table.begin(), table.end(), [](const OptionSpec& spec) { return spec.shortName != 0; });
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Longer than two characters, so that a bare "--" is left for the end-of-options test.
        const bool isLong = argument.size() > 2 && argument.compare(0, 2, "--") == 0;
        const bool isShort = shortOptions && argument.size() >= 2 && argument[0] == '-' && argument[1] != '-';
        // Once the options have ended everything is positional, even "--force" or a second "--".
        if (optionsEnded || (!isLong && !isShort && argument != "--")) {
            parsed.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (isLong) {
            // Splits at the first equals sign: "--outdir=a=b" gives the option --outdir and the
            // value "a=b". Without one, substr takes the whole argument.
            const std::size_t equals = argument.find('=');
            const std::string shown = argument.substr(0, equals);
            const OptionSpec* spec = findLong(table, std::string_view(shown).substr(2));
            if (!spec) return "unknown option " + shown;
            if (!spec->takesValue) {
                if (equals != std::string::npos) return "option " + shown + " takes no value";
                // The stored name is a view of the table's text, so that text must outlive the
                // parsed result.
                parsed.options.push_back(GivenOption{spec->name, {}});
                continue;
            }
            // The next argument is taken whatever it looks like: "--outdir --force" makes
            // "--force" the folder. "--outdir=" does not reach for it and fails as empty.
            std::string value;
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            if (value.empty()) return needsValue(shown, *spec);
            parsed.options.push_back(GivenOption{spec->name, std::move(value)});
            continue;
        }
        // One or more short options behind one dash; a value option takes
        // the rest of the argument or the next one.
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const std::string shown = std::string("-") + argument[k];
            const OptionSpec* spec = findShort(table, argument[k]);
            if (!spec) return "unknown option " + shown;
            if (!spec->takesValue) {
                parsed.options.push_back(GivenOption{spec->name, {}});
                continue;
            }
            // In "-qo out" the flag q is stored first, then o finds nothing behind it and takes
            // "out". In "-oq" the value is "q", which is why the loop breaks after a value.
            std::string value = argument.substr(k + 1);
            if (value.empty() && i + 1 < arguments.size()) value = arguments[++i];
            if (value.empty()) return needsValue(shown, *spec);
            parsed.options.push_back(GivenOption{spec->name, std::move(value)});
            break;
        }
    }
    return {};
}

bool hasOption(const CommandLine& parsed, std::string_view name) {
    return std::any_of(parsed.options.begin(), parsed.options.end(),
                       [name](const GivenOption& option) { return option.name == name; });
}

const std::string* optionValue(const CommandLine& parsed, std::string_view name) {
    // Searched from the back, so "--threads 2 --threads 4" gives 4. The pointer leads into parsed
    // and is valid only while that is unchanged.
    for (auto it = parsed.options.rbegin(); it != parsed.options.rend(); ++it)
        if (it->name == name) return &it->value;
    return nullptr;
}

// Two passes, because the padding depends on the widest head. If that is "  -o, --outdir DIR" with
// 18 characters, "      --help" with 12 gets 8 spaces, and both help texts start after 20.
std::string formatOptionHelp(std::span<const OptionSpec> table) {
    std::vector<std::string> heads;
    std::size_t width = 0;
    for (const OptionSpec& spec : table) {
        std::string head = "  ";
        head += spec.shortName != 0 ? std::string("-") + spec.shortName + ", " : "    ";
        head += "--";
        head += spec.name;
        if (spec.takesValue) {
            head += ' ';
            head += spec.valueName.empty() ? "VALUE" : spec.valueName;
        }
        width = std::max(width, head.size());
        heads.push_back(std::move(head));
    }
    std::string out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        out += heads[i];
        if (!table[i].help.empty()) {
            out.append(width + 2 - heads[i].size(), ' ');
            out += table[i].help;
        }
        out += '\n';
    }
    return out;
}

}  // namespace velmora
