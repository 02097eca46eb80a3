#pragma once
// The command line of `velmora correct [options] GENOME [ANNOTATION]`: its
// option table, the options as given, the help text and the run's name.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driver/option_parser.h"
#include "input/failure.h"

namespace velmora {

// Exit status of a usage error in the pipeline form (bad bad input is 1).
inline constexpr int correctUsageStatus = 2;

struct CorrectOptions {
    std::string genomePath;
    std::string annotationPath;  // empty: the genome file is a GFF3 with a ##FASTA section
    std::string settingsPath;    // empty: the built-in recommended settings alone
    std::string format = "auto";  // auto or an INPUT format name
    std::optional<std::int32_t> translationTable;
    std::optional<std::set<std::int32_t>> startCodons;
    std::optional<std::set<std::int32_t>> stopCodons;
    std::optional<std::int32_t> upstream;
    std::optional<std::int32_t> downstream;
    std::optional<std::int32_t> maxOrder;
    bool plain = false;
    bool noInputTrust = false;
    std::int32_t threads = 1;
    std::string modelPath;
    std::string locusTag;  // empty: the run's name
    bool noReport = false;
    std::string outdir = ".";
    std::string name;  // empty until defaulted from the genome's file name
    bool force = false;
    bool quiet = false;
    bool help = false;
};

std::span<const OptionSpec> correctOptionTable();

// arguments after "correct". Fails with status correctUsageStatus and a line
// "velmora correct: <problem>" for an unknown option, a value not wholly
// read or out of range, or a wrong number of positional arguments (not
// checked with --help).
StageResult parseCorrectCommand(const std::vector<std::string>& arguments, CorrectOptions& options);

std::string correctHelpText();

// The genome's file name without its folder, a final ".gz" and then one of
// .fna .fa .fasta .fas .fsa .gff .gff3.
std::string defaultRunName(const std::string& genomePath);

// A codon list "ATG,GTG,TTG" (A, C, G, T in either case, three letters each)
// as codon codes; false for anything else.
bool parseCodonList(const std::string& text, std::set<std::int32_t>& codons);

}  // namespace velmora
