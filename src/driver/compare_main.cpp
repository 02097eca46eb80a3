// velmora-compare REFERENCE PREDICTION: how many predicted starts agree with
// a reference annotation of the same genome.
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/option_parser.h"
#include "report/start_comparison.h"

namespace {

// Status for a command line that cannot be used, kept apart from the 1 that runCompare and main
// return for disjoint records, lack of memory or unwritable output.
constexpr int usageStatus = 2;

const char* const usageText =
    "usage: velmora-compare [--list] [--reference-format F] [--prediction-format F] REFERENCE PREDICTION\n"
    "Pairs the genes of two annotations of one genome by their stop codons and\n"
    "counts the pairs whose start codons agree.\n"
    "  --list                 also list every stop-matched gene whose start differs\n"
    "  --reference-format F   format of REFERENCE\n"
    "  --prediction-format F  format of PREDICTION\n"
    "F is one of GFF3, VELMORA, GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED; without\n"
    "the option GFF3, VELMORA and GLIMMER3 files are recognised from their lines.\n";

// Filled by parseOptions. With help set, both paths stay empty, so help has to be tested before
// either path is used.
struct CompareOptions {
    std::string referencePath;
    std::string predictionPath;
    std::string referenceFormat;   // empty: detect from the file
    std::string predictionFormat;  // empty: detect from the file
    bool list = false;             // list the pairs whose starts differ
    bool help = false;             // print the usage and stop
};

// The names must match the strings parseOptions looks for; an option added here alone is accepted
// but has no effect.
constexpr velmora::OptionSpec compareOptionTable[] = {
    {"list", 0, false, "", "also list every stop-matched gene whose start differs"},
    {"reference-format", 0, true, "F", "format of REFERENCE", "format"},
    {"prediction-format", 0, true, "F", "format of PREDICTION", "format"},
    {"help", 'h', false, "", "print this text"},
};

// Empty on success, else what is wrong with the command line.
std::string parseOptions(const std::vector<std::string>& arguments, CompareOptions& options) {
    velmora::CommandLine parsed;
    if (std::string problem = velmora::parseCommandLine(arguments, compareOptionTable, parsed); !problem.empty())
        return problem;
    options.help = velmora::hasOption(parsed, "help");
    options.list = velmora::hasOption(parsed, "list");
    // A later entry for the same option overwrites an earlier one, but the value of each entry is
    // checked on the way.
    for (const velmora::GivenOption& given : parsed.options) {
        if (given.name != "reference-format" && given.name != "prediction-format") continue;
        // This check runs before help takes effect, so an unknown format next to --help is still
        // reported as a usage error.
        if (!velmora::isComparisonFormat(given.value))
            return "format \"" + given.value + "\" is not known; use one of " + velmora::comparisonFormatList();
        (given.name == "reference-format" ? options.referenceFormat : options.predictionFormat) = given.value;
    }
    // Leaving before the count of positional arguments lets --help succeed without any file named.
    if (options.help) return {};
    // Order alone tells the two files apart: the first is the reference, the second the
    // prediction.
    if (parsed.positional.size() != 2)
        return "expected two annotation files, got " + std::to_string(parsed.positional.size());
    options.referencePath = parsed.positional[0];
    options.predictionPath = parsed.positional[1];
    return {};
}

// One side of the comparison: its format named or detected, then its genes.
velmora::StageResult loadSide(const std::string& path, std::string format, const char* option,
                              velmora::AnnotationSet& set) {
    // format is the function's own copy, so a detected name does not reach the caller's options.
    // Detection can succeed and still leave it empty; that case becomes a failure that names the
    // option to give.
    if (format.empty()) {
        if (velmora::StageResult failure = velmora::detectComparisonFormat(path, format)) return failure;
        if (format.empty())
            return velmora::fail("Cannot tell the format of annotation file " + path + "; name it with " + option +
                                 " (one of " + velmora::comparisonFormatList() + ")");
    }
    return velmora::readAnnotationSet(path, format, set);
}

// The first few ids, enough to show the mismatch on one line.
std::string recordList(const std::vector<std::string>& records) {
    constexpr std::size_t shown = 3;
    std::string list;
    // Ids a, b, c, d give "a, b, c, ... 4 in all"; three ids are listed without the tail, and an
    // empty list gives an empty string.
    for (std::size_t i = 0; i < records.size() && i < shown; ++i) list += (i ? ", " : "") + records[i];
    if (records.size() > shown) list += ", ... " + std::to_string(records.size()) + " in all";
    return list;
}

// Runs the steps in order and returns the exit status; the first step that fails prints its
// message and ends the run. The report is gathered in one string and printed last, so a failed run
// prints no part of it.
int runCompare(const std::vector<std::string>& arguments, std::ostream& console) {
    CompareOptions options;
    if (const std::string problem = parseOptions(arguments, options); !problem.empty()) {
        console << "velmora-compare: " << problem << '\n' << usageText;
        return usageStatus;
    }
    if (options.help) {
        console << usageText;
        return 0;
    }

    velmora::AnnotationSet reference, prediction;
    velmora::StageResult failure =
        loadSide(options.referencePath, options.referenceFormat, "--reference-format", reference);
    // The prediction is read only once the reference has loaded, so a single failure is reported
    // even if both files are bad.
    if (!failure)
        failure = loadSide(options.predictionPath, options.predictionFormat, "--prediction-format", prediction);
    if (failure) {
        console << failure->message << '\n';
        return failure->status;
    }

    // Without a shared record nothing can pair: a 0 % report would pass for a result.
    if (!velmora::recordsMeet(reference, prediction)) {
        console << "No sequence record of reference " << options.referencePath << " ("
                << recordList(velmora::recordsOf(reference)) << ") is named in prediction " << options.predictionPath
                << " (" << recordList(velmora::recordsOf(prediction))
                << "); the two annotate different genomes (record ids are matched without a .N version)\n";
        return 1;
    }

    const velmora::StartComparison comparison = velmora::compareStarts(reference, prediction);
    std::string report;
    if (reference.fromGff3) report += velmora::formatGff3Tally("reference", reference.gff3);
    if (prediction.fromGff3) report += velmora::formatGff3Tally("prediction", prediction.gff3);
    report += velmora::formatComparison(comparison);
    if (options.list) report += velmora::formatStartList(comparison, reference, prediction);
    console << report;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without the tie to C stdio the stream may hold text in its own buffer, which is why main
    // flushes it before testing its state.
    std::ios::sync_with_stdio(false);
    int status = 0;
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        status = runCompare(arguments, std::cout);
    } catch (const std::bad_alloc&) {
        std::cout << "velmora-compare ran out of memory (an allocation failed)" << std::endl;
        return 1;
    } catch (const std::length_error&) {
        // A string or vector throws length_error when asked for more than its maximum size. It
        // does not derive from bad_alloc, so the handler above would let it through.
        std::cout << "velmora-compare ran out of memory (a size beyond what one allocation takes)" << std::endl;
        return 1;
    }
    // Buffered text may fail only when it is really written, for example on a full disk. Testing
    // the stream before the flush could return 0 for a lost report. A failure here replaces
    // whatever status runCompare gave, and its message needs standard error because standard
    // output no longer works.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "velmora-compare: standard output could not be written\n";
        return 1;
    }
    return status;
}
