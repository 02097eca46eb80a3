/*
 * Reads KEY=VALUE settings in two modes and checks the values a run depends on. Strict mode prints
 * nothing and stops at the first line it cannot accept, naming its number. Lenient mode echoes
 * what it reads to the console, skips unknown keys, and runs validateSettings once the whole file
 * is read. The overloads for a path, bytes or a stream only open a TextSource and hand it to the
 * same reader. The bound and codon checks return messages without a file name, so that each caller
 * can add its own context.
 */
#include "input/settings_reader.h"

#include <algorithm>
#include <cmath>

#include "input/fields.h"
#include "input/leading_integer.h"
#include "input/run_settings.h"
#include "input/nucleotide_coding.h"
#include "input/text_source.h"

namespace velmora {

namespace {

// One codon of exactly three letters A, C, G, T (either case) as its code.
bool parseStrictCodon(std::string_view text, std::int32_t& code) {
    if (text.size() != 3) return false;
    code = 0;
    for (char letter : text) {
        const char digit = encodeBase(letter);
        const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
        // encodeBase also turns ambiguity letters into bases, N into G for example, so the letter
        // itself has to be tested. "atg" passes and gives 0, 3, 3 * 4 + 2 = 14.
        if (upper != 'A' && upper != 'C' && upper != 'G' && upper != 'T') return false;
        code = 4 * code + (digit - '0');
    }
    return true;
}

// The problem with one line of a strict settings file; empty when it is sound.
std::string applyStrictLine(const std::string& line, RunSettings& settings, bool& startGiven, bool& stopGiven) {
    // The returned text continues a sentence that the caller begins with the file and line number.
    // Nothing is trimmed around the first '=', so a blank before or after it becomes part of the
    // key or value and is refused.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return "is not KEY=VALUE";
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    const std::string shown = "value \"" + value + "\" of " + key;
    if (key == "MAXORDER" || key == "UPSTREAM" || key == "DOWNSTREAM") {
        std::int32_t number = 0;
        if (!parseWholeInteger(value, number) || number < 0) return shown + " is not a whole number of at least 0";
        (key == "MAXORDER" ? settings.maxOrder : key == "UPSTREAM" ? settings.upstreamLength
                                                                   : settings.downstreamLength) = number;
    } else if (key == "START" || key == "STOP") {
        std::int32_t code = 0;
        if (!parseStrictCodon(value, code)) return shown + " is not one codon of A, C, G, T (one codon per line)";
        const bool start = key == "START";
        bool& given = start ? startGiven : stopGiven;
        std::set<std::int32_t>& codons = start ? settings.startCodons : settings.stopCodons;
        // The first START line of a file replaces the start codons already in settings, and later
        // ones add to it; STOP works the same with its own flag. Without the flags each line would
        // wipe out the one before.
        if (!given) codons.clear();
        given = true;
        codons.insert(code);
    } else if (key == "EXTENDED" || key == "INPUT_TRUST") {
        if (value != "0" && value != "1") return shown + " is neither 0 nor 1";
        (key == "EXTENDED" ? settings.extendedScoring : settings.inputTrust) = value == "1";
    } else if (key == "INPUT") {
        if (!isKnownInputFormat(value)) return shown + " is not one of " + knownInputFormatList();
        settings.inputFormat = value;
    } else {
        return "has the unknown key \"" + key + "\"";
    }
    return {};
}

// Lines before a bad one have already been applied to settings when this fails. Unlike the lenient
// path, it returns without calling validateSettings.
StageResult readStrictSettings(TextSource& source, const std::string& path, RunSettings& settings) {
    bool startGiven = false;
    bool stopGiven = false;
    std::string line;
    std::int64_t number = 0;
    while (source.readLine(line)) {
        ++number;
        // Only a '#' in the first column makes a comment here; further along it belongs to the
        // value.
        if (isBlankLine(line) || line.front() == '#') continue;
        if (std::string problem = applyStrictLine(line, settings, startGiven, stopGiven); !problem.empty())
            return fail("Settings file " + path + " line " + std::to_string(number) + " " + problem);
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Settings file " + path + " " + problem);
    return std::nullopt;
}

}  // namespace

StageResult readSettings(TextSource& source, const std::string& path, std::ostream& console,
                         RunSettings& settings, SettingsMode mode) {
    if (mode == SettingsMode::strict) return readStrictSettings(source, path, settings);
    console << "SETTINGS ...\n";

    std::string shortCodonKey;  // first START or STOP value too short to hold a codon
    std::string line;
    while (source.readLine(line)) {
        // In this mode a '#' anywhere drops the entire line: "UPSTREAM=30 # bases" sets nothing.
        if (line.empty() || line.find('#') != std::string::npos) continue;
        const std::size_t equals = line.find('=');
        // Without '=' the line serves as both key and value, so a bare "MAXORDER" is read as a
        // number without digits and sets 0.
        const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
        const std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
        if (key == "MAXORDER") {
            settings.maxOrder = readLeadingInteger(value);
            console << "  MAX ORDER OF MARKOV MODEL: " << settings.maxOrder << '\n';
        } else if (key == "UPSTREAM") {
            settings.upstreamLength = readLeadingInteger(value);
            console << "  UPSTREAM WINDOW LENGTH: " << settings.upstreamLength << '\n';
        } else if (key == "DOWNSTREAM") {
            settings.downstreamLength = readLeadingInteger(value);
            console << "  DOWNSTREAM WINDOW LENGTH: " << settings.downstreamLength << '\n';
        } else if (key == "START" || key == "STOP") {
            const bool start = key == "START";
            console << (start ? "  START CODON: " : "  STOP CODON: ") << value << '\n';
            // Only the first three characters count, so "ATG,GTG" adds ATG alone. Ambiguity
            // letters are coded as bases: NTG enters as GTG.
            const std::string coded = encodeSequence(std::string_view(value).substr(0, std::min<std::size_t>(3, value.size())));
            // A letter outside the coding would shift the codon code onto another codon's.
            if (coded.size() < 3 || coded.find(nonBaseSymbol) != std::string::npos) {
                // Only the first such line is kept, and reading goes on, so the console still
                // shows the remaining settings before the failure is returned.
                if (shortCodonKey.empty()) shortCodonKey = key + "=" + value;
                continue;
            }
            // TAA gives 16 * 3 + 0 + 0 = 48. Codons are added to those settings already holds;
            // this mode never clears the sets.
            const int code = codonCodeOfCoded(coded);
            (start ? settings.startCodons : settings.stopCodons).insert(code);
        } else if (key == "EXTENDED") {
            settings.extendedScoring = readLeadingInteger(value) != 0;
            console << "  EXTENDED SCORING: " << (settings.extendedScoring ? "ON" : "OFF") << '\n';
        } else if (key == "INPUT_TRUST") {
            settings.inputTrust = readLeadingInteger(value) != 0;
            console << "  INPUT TRUST: " << (settings.inputTrust ? "ON" : "OFF") << '\n';
        } else if (key == "INPUT") {
            console << "  INPUT FORMAT: " << value << '\n';
            settings.inputFormat = value;
        }
    }
    // Comes before the codon and range checks, because a stream that broke off may have left out
    // the very lines they would miss.
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Settings file " + path + " " + problem);
    if (!shortCodonKey.empty())
        return fail("Settings file " + path + ": " + shortCodonKey + " does not begin with a codon of three bases");
    return validateSettings(settings, path);
}

StageResult readSettings(const std::string& path, std::ostream& console, RunSettings& settings,
                         SettingsMode mode) {
    TextSource source;
    if (!source.open(path)) {
        // Only a missing file in lenient mode gets this wording; strict mode and other problems
        // use the source's own words.
        if (source.openProblem() == "does not exist" && mode == SettingsMode::lenient)
            return fail("Settings file " + path + " is missing in this folder.");
        return fail("Settings file " + path + " " + source.openProblem());
    }
    return readSettings(source, path, console, settings, mode);
}

StageResult readSettings(std::string_view bytes, const std::string& name, std::ostream& console,
                         RunSettings& settings, SettingsMode mode) {
    TextSource source;
    source.openBytes(bytes);
    return readSettings(source, name, console, settings, mode);
}

// Passes no mode, so the default declared for readSettings applies.
StageResult readSettings(std::istream& stream, const std::string& name, std::ostream& console,
                         RunSettings& settings) {
    TextSource source;
    source.openStream(stream);
    return readSettings(source, name, console, settings);
}

StageResult checkRunBounds(const RunSettings& settings) {
    if (settings.upstreamLength < 0)
        return fail("UPSTREAM must not be negative (" + std::to_string(settings.upstreamLength) + ")");
    if (settings.downstreamLength < 0)
        return fail("DOWNSTREAM must not be negative (" + std::to_string(settings.downstreamLength) + ")");
    if (settings.maxOrder < 0) return fail("MAXORDER must not be negative (" + std::to_string(settings.maxOrder) + ")");
    // Three tables of 4^(k+1) rows by the window length, in doubles.
    const double bytes = 3.0 * std::pow(4.0, settings.maxOrder + 1.0) * static_cast<double>(windowLength(settings)) * 8.0;
    if (bytes > maxModelTableBytes)
        return fail("MAXORDER " + std::to_string(settings.maxOrder) + " with windows of " +
                    std::to_string(windowLength(settings)) + " bases needs model tables above the 2 GiB limit");
    return std::nullopt;
}

// Three bases give 4^3 = 64 codes, hence 0..63. The check covers whatever the sets hold, not just
// codons read from a file.
StageResult checkCodonSets(const RunSettings& settings) {
    if (settings.startCodons.empty()) return fail("no START codon is given");
    if (settings.stopCodons.empty()) return fail("no STOP codon is given");
    for (const std::set<std::int32_t>* codons : {&settings.startCodons, &settings.stopCodons})
        for (std::int32_t code : *codons)
            if (code < 0 || code > 63) return fail("codon code " + std::to_string(code) + " is not in 0..63");
    return std::nullopt;
}

// Reports only the first problem found, in the order sizes, input format, codons, and puts the
// file's name in front of it.
StageResult validateSettings(const RunSettings& settings, const std::string& path) {
    const std::string where = "Settings file " + path + ": ";
    if (StageResult failure = checkRunBounds(settings)) return fail(where + failure->message);
    if (settings.inputFormat.empty()) return fail(where + "no INPUT format is given");
    if (!isKnownInputFormat(settings.inputFormat))
        return fail(where + "INPUT format \"" + settings.inputFormat + "\" is not known; use one of " +
                    knownInputFormatList());
    if (StageResult failure = checkCodonSets(settings)) return fail(where + failure->message);
    return std::nullopt;
}

}  // namespace velmora
