#include "driver/options.h"

namespace velmora {

namespace {

// Options that take a value, and where it goes.
std::string* valueSlot(RunOptions& options, const std::string& name) {
    if (name == "--gff3") return &options.gff3Path;
    if (name == "--proteins") return &options.proteinsPath;
    if (name == "--prefix") return &options.prefix;
    if (name == "--settings") return &options.settingsPath;
    return nullptr;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& arguments, RunOptions& options, std::string& problem) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            options.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        std::string* slot = valueSlot(options, name);
        if (!slot) {
            problem = "unknown option " + name;
            return false;
        }
        if (equals != std::string::npos) {
            *slot = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            *slot = arguments[++i];
        } else {
            problem = "option " + name + " needs a value";
            return false;
        }
        if (slot->empty()) {
            problem = "option " + name + " needs a value";
            return false;
        }
        if (slot == &options.prefix) options.prefixGiven = true;
    }
    return true;
}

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
