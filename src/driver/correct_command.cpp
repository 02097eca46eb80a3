/*
 * Turns the arguments after "correct" into a CorrectOptions, and builds the help text from the
 * same option table that drives the parsing. parseCorrectCommand has parseCommandLine split the
 * arguments, then checks and converts the options one after another and returns at the first
 * problem, worded by usage. Window, order, table and codon options that were not given stay empty
 * optionals, so a caller can tell them from given values. The genome path is stored before the
 * run's name is settled, because the default name is derived from it.
 */
#include "driver/correct_command.h"

#include "input/leading_integer.h"
#include "input/run_settings.h"
#include "input/strict_coding.h"
#include "model/genetic_code.h"

namespace velmora {

namespace {

// Parsing and help both read this table, and the names must match those looked up in
// parseCorrectCommand. Defaults quoted in the descriptions are text only: editing one changes no
// behaviour.
constexpr OptionSpec correctTable[] = {
    {"settings", 0, true, "FILE", "read a settings file first (every line must be understood)", "file"},
    {"format", 0, true, "FMT", "auto (default), GFF3, GENEMARKS, GLIMMER3, GENBANK, REFSEQ or MED", "format"},
    {"translation-table", 0, true, "N", "11 (default), 4 or 25: stop codons and protein translation", "number"},
    {"starts", 0, true, "LIST", "start codons (default ATG,GTG,TTG)", "codon list"},
    {"stops", 0, true, "LIST", "stop codons (default: those of the translation table)", "codon list"},
    {"upstream", 0, true, "N", "window bases before the start codon (default 30)", "number"},
    {"downstream", 0, true, "N", "window bases after the start codon (default 20)", "number"},
    {"max-order", 0, true, "N", "highest Markov order of the cascade (default 2)", "number"},
    {"plain", 0, false, "", "plain start choice: no extended choice, no input trust"},
    {"no-input-trust", 0, false, "", "let the extended choice move starts it does not clearly beat"},
    {"threads", 0, true, "N", "worker threads (default 1; 0: every core)", "number"},
    {"model", 0, true, "FILE", "score with a model file (NAME.model.txt of another run) instead of training", "file"},
    {"locus-tag", 0, true, "TAG", "ID prefix of new annotations (default NAME)", "tag"},
    {"no-report", 0, false, "", "do not write NAME.report.html"},
    {"outdir", 'o', true, "DIR", "output folder, created when missing (default .)", "folder"},
    {"name", 'n', true, "NAME", "output name (default: GENOME's file name without extensions)", "name"},
    {"force", 'f', false, "", "replace existing outputs"},
    {"quiet", 'q', false, "", "print errors only"},
    {"help", 'h', false, "", "print this text"},
};

// Gives a problem the command's prefix, a pointer to --help and correctUsageStatus, so that a
// usage error can be told from bad input by its exit status.
Failure usage(const std::string& problem) {
    return fail("velmora correct: " + problem + " (see velmora correct --help)", correctUsageStatus);
}

// The value of a numeric option, wholly read and within [low, high].
StageResult readNumber(const CommandLine& parsed, std::string_view name, std::int32_t low, std::int32_t high,
                       std::optional<std::int32_t>& number) {
    const std::string* value = optionValue(parsed, name);
    // An absent option is no failure: number keeps what it held, which for a fresh CorrectOptions
    // is empty.
    if (!value) return std::nullopt;
    std::int32_t read = 0;
    // Both limits are allowed values. number is assigned only after this test, so a refused value
    // never reaches the options.
    if (!parseWholeInteger(*value, read) || read < low || read > high)
        return usage("--" + std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + *value + "\"");
    number = read;
    return std::nullopt;
}

StageResult readCodons(const CommandLine& parsed, std::string_view name,
                       std::optional<std::set<std::int32_t>>& codons) {
    const std::string* value = optionValue(parsed, name);
    if (!value) return std::nullopt;
    // Parsed into a local set because parseCodonList clears its output and may leave it partly
    // filled when it returns false.
    std::set<std::int32_t> read;
    if (!parseCodonList(*value, read))
        return usage("--" + std::string(name) + " takes codons of A, C, G, T separated by commas, not \"" + *value +
                     "\"");
    codons = std::move(read);
    return std::nullopt;
}

// The size test has to come first: for a text shorter than tail the unsigned subtraction would
// wrap round to a huge position.
bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const OptionSpec> correctOptionTable() { return correctTable; }

// Walks from comma to comma and wants exactly three letters in each field. An empty text, "ATG,"
// and "ATG, GTG" are therefore all refused, the last because the blank makes a field of four.
// Repeated codons collapse in the set. After a false return, codons may still hold those read
// before the bad field.
bool parseCodonList(const std::string& text, std::set<std::int32_t>& codons) {
    codons.clear();
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view codon =
            std::string_view(text).substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        if (codon.size() != 3) return false;
        std::int32_t code = 0;
        for (char letter : codon) {
            // This test must precede the coding below, where whatever is not A, C or G counts as
            // T.
            if (!isStrictBase(letter)) return false;
            const char upper = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
            // Reads the codon as a base-4 number, first letter most significant, with A, C, G, T
            // as 0 to 3. ATG gives 0, then 3, then 4 * 3 + 2 = 14; GTG gives 46 and TTG 62. Codes
            // run from 0 to 63.
            code = 4 * code + (upper == 'A' ? 0 : upper == 'C' ? 1 : upper == 'G' ? 2 : 3);
        }
        codons.insert(code);
        if (comma == std::string::npos) return true;
        begin = comma + 1;
    }
}

StageResult parseCorrectCommand(const std::vector<std::string>& arguments, CorrectOptions& options) {
    // Clears whatever an earlier use left in options, so that options not given hold their
    // defaults.
    options = CorrectOptions{};
    CommandLine parsed;
    if (std::string problem = parseCommandLine(arguments, correctTable, parsed); !problem.empty())
        return usage(problem);
    options.help = hasOption(parsed, "help");
    // With --help the remaining checks are skipped, and a missing GENOME is no error.
    if (options.help) return std::nullopt;
    if (parsed.positional.empty() || parsed.positional.size() > 2)
        return usage(parsed.positional.empty() ? "GENOME is missing"
                                               : "takes GENOME and at most one ANNOTATION, not " +
                                                     std::to_string(parsed.positional.size()) + " arguments");
    options.genomePath = parsed.positional[0];
    if (parsed.positional.size() == 2) options.annotationPath = parsed.positional[1];
    if (const std::string* value = optionValue(parsed, "settings")) options.settingsPath = *value;
    if (const std::string* value = optionValue(parsed, "format")) {
        if (*value != "auto" && !isKnownInputFormat(*value))
            return usage("--format takes auto or one of " + knownInputFormatList() + ", not \"" + *value + "\"");
        options.format = *value;
    }
    // The range is only a first filter: 100 is refused here, while a number within it must still
    // be known to geneticCodeOf.
    if (StageResult failure = readNumber(parsed, "translation-table", 1, 99, options.translationTable)) return failure;
    if (options.translationTable && !geneticCodeOf(*options.translationTable))
        return usage("--translation-table takes 11, 4 or 25, not " + std::to_string(*options.translationTable));
    if (StageResult failure = readCodons(parsed, "starts", options.startCodons)) return failure;
    if (StageResult failure = readCodons(parsed, "stops", options.stopCodons)) return failure;
    // One upper limit serves both sides of the window; 0 is accepted and leaves that side without
    // bases.
    constexpr std::int32_t maxWindow = 100000;
    if (StageResult failure = readNumber(parsed, "upstream", 0, maxWindow, options.upstream)) return failure;
    if (StageResult failure = readNumber(parsed, "downstream", 0, maxWindow, options.downstream)) return failure;
    if (StageResult failure = readNumber(parsed, "max-order", 0, 12, options.maxOrder)) return failure;
    // Read through a local optional because options.threads is a plain integer: its default of 1
    // must survive when the option is absent. 0 is a valid value, not a sign of absence.
    std::optional<std::int32_t> threads;
    if (StageResult failure = readNumber(parsed, "threads", 0, 1024, threads)) return failure;
    if (threads) options.threads = *threads;
    options.plain = hasOption(parsed, "plain");
    options.noInputTrust = hasOption(parsed, "no-input-trust");
    if (const std::string* value = optionValue(parsed, "model")) options.modelPath = *value;
    if (const std::string* value = optionValue(parsed, "locus-tag")) {
        // The cast matters where char is signed: bytes above 127 would be negative there, compare
        // below the blank and be refused. The characters ; = , have a meaning of their own in GFF3
        // attributes, and > opens a FASTA header.
        for (char c : *value)
            if (static_cast<unsigned char>(c) <= ' ' || c == ';' || c == '=' || c == ',' || c == '>')
                return usage("--locus-tag must not hold blanks, control characters or ; = , >");
        options.locusTag = *value;
    }
    options.noReport = hasOption(parsed, "no-report");
    if (const std::string* value = optionValue(parsed, "outdir")) options.outdir = *value;
    // The default is set first and --name replaces it, so the test below covers both. A genome
    // path ending in a slash yields an empty default and is refused unless a name is given.
    options.name = defaultRunName(options.genomePath);
    if (const std::string* value = optionValue(parsed, "name")) options.name = *value;
    if (options.name.empty() || options.name.find('/') != std::string::npos || options.name == "." ||
        options.name == "..")
        return usage("the output name \"" + options.name + "\" is no file name; give one with -n NAME");
    options.force = hasOption(parsed, "force");
    options.quiet = hasOption(parsed, "quiet");
    return std::nullopt;
}

std::string defaultRunName(const std::string& genomePath) {
    const std::size_t slash = genomePath.find_last_of('/');
    std::string name = slash == std::string::npos ? genomePath : genomePath.substr(slash + 1);
    // The .gz ending goes first so that the extension under it can be seen: "x.fna.gz" becomes
    // "x.fna" and then "x".
    if (endsWith(name, ".gz")) name.resize(name.size() - 3);
    // At most one extension is removed: "a.fa.fna" becomes "a.fa", and without the break the later
    // .fa entry would shorten it again. The size test keeps a file called just ".fna" from ending
    // up with no name.
    for (std::string_view extension : {".fasta", ".gff3", ".fna", ".fas", ".fsa", ".gff", ".fa"})
        if (endsWith(name, extension) && name.size() > extension.size()) {
            name.resize(name.size() - extension.size());
            break;
        }
    return name;
}

// The option list comes from the table and follows its changes. The paragraphs around it, with
// their defaults, output names and exit statuses, are fixed text to be kept in step by hand.
std::string correctHelpText() {
    return "usage: velmora correct [options] GENOME [ANNOTATION]\n"
           "\n"
           "Corrects the start codons of a gene finder's annotation and gives the\n"
           "annotation back whole. GENOME is a FASTA file (one or more records, plain\n"
           "or gzip); ANNOTATION is GFF3 (Prodigal, Prokka, Bakta, PGAP, Ensembl),\n"
           "GeneMarkS, Glimmer3, GenBank/RefSeq protein table or MED, its format told\n"
           "from its content. Without ANNOTATION, GENOME must be a GFF3 file holding\n"
           "the genome in a ##FASTA section. No settings file is needed: the built-in\n"
           "settings are the recommended ones (starts ATG GTG TTG, windows 30 and 20,\n"
           "orders 0..2, extended choice with input trust).\n"
           "\n"
           "options:\n" +
           formatOptionHelp(correctTable) +
           "\n"
           "Options override --settings, which overrides the built-in settings.\n"
           "\n"
           "outputs, in DIR, none replaced without --force:\n"
           "  NAME.gff3                    the corrected annotation (GFF3 input: every line kept)\n"
           "  NAME.faa, NAME.ffn           proteins and CDS nucleotides of the corrected genes\n"
           "  NAME.tsv                     one row per input CDS: status kept, moved or passed\n"
           "  NAME.candidates.tsv          every candidate start with its posteriors\n"
           "  NAME.model.txt               the learned models\n"
           "  NAME.summary.json            the run's figures\n"
           "  NAME.report.html             the run report (unless --no-report)\n"
           "  NAME_velmora_mqc.json,\n"
           "  NAME_velmora_moves_mqc.json  MultiQC custom content\n"
           "\n"
           "Progress and the closing summary go to standard error.\n"
           "exit status: 0 done, 1 bad input or failed output, 2 wrong usage\n";
}

}  // namespace velmora
