#pragma once
// The settings file: key=value lines read once, echoed on the console, and
// validated before the genome is read.

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "input/failure.h"
#include "input/run_settings.h"
#include "input/text_source.h"

namespace velmora {

// Name of the settings file in the working folder.
inline constexpr const char* defaultSettingsPath = "settings";

// Largest memory the three site tables of one order may need.
inline constexpr double maxModelTableBytes = 2.0 * 1024 * 1024 * 1024;

// How a settings file is read. lenient: as the two-argument form always has
// (unknown lines ignored, numbers by their leading digits, a line holding "#"
// skipped), echoed on the console, then validated. strict: every line that is
// not blank or a whole-line "#" comment must be KEY=VALUE with a known key and
// a value read whole (one codon of A, C, G, T; an integer; 0 or 1; a known
// format); anything else fails naming the file and the line. Nothing is echoed
// and settings keeps every key the file does not give: a START or STOP line
// replaces the codon set it was given, later lines add to it. Strict reading
// does not validate; the caller does once its own overrides are in.
enum class SettingsMode { lenient, strict };

// Reads the settings file at path into settings, printing "SETTINGS ..." and
// one echo line per recognised line on console. Fails (status 1) when the file
// cannot be opened, or after the echo when a value cannot be run with.
StageResult readSettings(const std::string& path, std::ostream& console, RunSettings& settings,
                         SettingsMode mode = SettingsMode::lenient);

// The same for the whole content of a settings file in memory (plain or
// gzip) and for a stream; name stands for the file in messages.
StageResult readSettings(std::string_view bytes, const std::string& name, std::ostream& console,
                         RunSettings& settings, SettingsMode mode = SettingsMode::lenient);
StageResult readSettings(std::istream& stream, const std::string& name, std::ostream& console,
                         RunSettings& settings);
// The same from an open source.
StageResult readSettings(TextSource& source, const std::string& name, std::ostream& console,
                         RunSettings& settings, SettingsMode mode = SettingsMode::lenient);

// The checks the later stages need: windows and order not negative, tables
// within maxModelTableBytes, at least one start and one stop codon.
StageResult validateSettings(const RunSettings& settings, const std::string& path);

// The parts of validateSettings that do not concern the file, with messages
// naming none: windows, order and table size; then the codon sets (not
// empty, every code in 0..63).
StageResult checkRunBounds(const RunSettings& settings);
StageResult checkCodonSets(const RunSettings& settings);

}  // namespace velmora
