/*
 * Describes the options of the two-argument form and turns its arguments into a RunOptions. The
 * general parser does the splitting by the table here; this code then copies what was given over
 * the defaults and checks the one numeric value. Problems come back as text for the caller to
 * show.
 */
#include "driver/options.h"

#include <charconv>

namespace velmora {

namespace {

// The two-argument form's options; without short names "-x" stays a path.
constexpr OptionSpec runOptionTable[] = {
    {"settings", 0, true, "FILE", "read the settings from FILE instead of ./settings"},
    {"prefix", 0, true, "TEXT", "output prefix instead of the first nine characters of GENOME"},
    {"gff3", 0, true, "FILE", "also write the corrected genes as GFF3"},
    {"proteins", 0, true, "FILE", "also write their proteins as FASTA (translation table 11)"},
    {"report", 0, true, "FILE", "also write the run report as HTML"},
    {"threads", 0, true, "N", "worker threads (default 1; 0: all cores); outputs do not depend on N", "number"},
    {"help", 0, false, "", "print this text"},
    {"version", 0, false, "", "print the version"},
};

}  // namespace

// The table is static, so the span, and the option names that parsed results borrow from it, stay
// valid for the whole run.
std::span<const OptionSpec> runOptions() { return runOptionTable; }

// The whole text must be a number in range: "4x", "+4", " 4" and the empty text fail, as do -1 and
// 1025, while 0 and 1024 pass. A number too large for 32 bits fails through the error code.
// threads is written only on success, so a refused value leaves it as it was.
bool parseThreadCount(std::string_view text, std::int32_t& threads) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 || value > maxThreads) return false;
    threads = value;
    return true;
}

bool parseOptions(const std::vector<std::string>& arguments, RunOptions& options, std::string& problem) {
    CommandLine parsed;
    problem = parseCommandLine(arguments, runOptionTable, parsed);
    if (!problem.empty()) return false;
    // How many positional arguments there are is not checked here, nor do help and version cut the
    // parsing short; those decisions are left to the caller.
    options.positional = std::move(parsed.positional);
    options.help = hasOption(parsed, "help");
    options.version = hasOption(parsed, "version");
    // An option that was not given yields nullptr and leaves the default from RunOptions, here
    // "settings".
    if (const std::string* value = optionValue(parsed, "settings")) options.settingsPath = *value;
    if (const std::string* value = optionValue(parsed, "gff3")) options.gff3Path = *value;
    if (const std::string* value = optionValue(parsed, "proteins")) options.proteinsPath = *value;
    if (const std::string* value = optionValue(parsed, "report")) options.reportPath = *value;
    // "--threads 2000" ends here with a message naming the range and the value. The fields set
    // above keep their new values even though the call returns false.
    if (const std::string* value = optionValue(parsed, "threads"); value && !parseThreadCount(*value, options.threads)) {
        problem = "option --threads needs a whole number from 0 to " + std::to_string(maxThreads) + ", not " + *value;
        return false;
    }
    // The parser refuses an empty value, so a prefix marked as given here has at least one
    // character.
    if (const std::string* value = optionValue(parsed, "prefix")) {
        options.prefix = *value;
        options.prefixGiven = true;
    }
    return true;
}

// Written out by hand and not made from runOptionTable, so an option added or changed there has to
// be changed here as well. The adjacent literals join into one string, and each line therefore
// needs its own newline.
std::string helpText() {
    return "usage: velmora [options] GENOME ANNOTATION\n"
           "\n"
           "Corrects the translation start of every gene of ANNOTATION (an initial\n"
           "annotation by a gene finder) on GENOME (FASTA, one or more records; plain\n"
           "or gzip). Writes PREFIXtis_predictions.txt (every gene with its start),\n"
           "PREFIXall_candidates.txt (every candidate start with its posteriors) and\n"
           "paramters.txt (the learned models).\n"
           "\n"
           "options:\n"
           "  --settings FILE   read the settings from FILE instead of ./settings\n"
           "  --prefix TEXT     output prefix instead of the first nine characters of\n"
           "                    GENOME; paramters.txt then takes the prefix too\n"
           "  --gff3 FILE       also write the corrected genes as GFF3\n"
           "  --proteins FILE   also write their proteins as FASTA (translation table 11)\n"
           "  --report FILE     also write the run report as HTML\n"
           "  --threads N       worker threads (default 1; 0: all cores); the outputs\n"
           "                    are the same for every N\n"
           "  --help            print this text\n"
           "  --version         print the version\n"
           "\n"
           "settings (KEY=VALUE lines; no defaults):\n"
           "  INPUT=FORMAT      GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED or GFF3\n"
           "  START=CODON       a start codon; one line each (ATG, GTG, TTG)\n"
           "  STOP=CODON        a stop codon; one line each (TAA, TAG, TGA)\n"
           "  UPSTREAM=N        window bases before the start codon (30)\n"
           "  DOWNSTREAM=N      window bases after the start codon (20)\n"
           "  MAXORDER=N        highest Markov order of the cascade (2)\n"
           "  EXTENDED=0|1      extended start choice (coding, operon, binding site, codon)\n"
           "\n"
           "exit status: 0 done, 1 bad input or failed output, 255 wrong usage\n";
}

}  // namespace velmora
