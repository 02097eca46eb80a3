/*
 * Exercises the table-driven command-line parser on its own, without running the program. A list
 * of arguments and a table of option specs go in; a problem text comes back, empty on success, and
 * the options and positional arguments land in a CommandLine. Several tests flatten that result
 * into one string, so that a single comparison covers order, repeats and empty values. The help
 * text is made from the same kind of table.
 */
#include "driver/option_parser.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A table in the shape of a subcommand with short names, flags and values.
constexpr OptionSpec subcommandTable[] = {
    {"outdir", 'o', true, "DIR", "write the outputs into DIR"},
    {"name", 'n', true, "NAME", "output file names begin with NAME"},
    {"format", 0, true, "F", "annotation format", "format"},
    {"quiet", 'q', false, "", "print nothing but failures"},
    {"force", 0, false, "", "replace existing outputs"},
};

// Without short names, as in the two-argument form.
constexpr OptionSpec longOnlyTable[] = {
    {"gff3", 0, true, "FILE", "also write GFF3"},
    {"help", 0, false, "", "print this text"},
};

// Options come first in the order given, then a bar, then the positional arguments. A flag has an
// empty value, so -q shows as quiet=; and a repeated option shows twice.
std::string describe(const CommandLine& parsed) {
    std::string out;
    for (const GivenOption& option : parsed.options) out += std::string(option.name) + "=" + option.value + ";";
    out += "|";
    for (const std::string& argument : parsed.positional) out += argument + ";";
    return out;
}

TEST(OptionParser, ReadsEveryFormOfOptionAndPositionalArguments) {
    // In -qn x the flag q is followed by n, which takes the next argument as its value. A double
    // dash ends the options, a single dash is an ordinary argument, and without short names -x is
    // one too. The value starts after the first equals sign: --gff3=a=b gives a=b.
    const struct {
        bool shortNames;
        std::vector<std::string> arguments;
        std::string parsed;
    } cases[] = {
        {true, {"-o", "out", "g.fa", "--name=run", "a.gff"}, "outdir=out;name=run;|g.fa;a.gff;"},
        {true, {"-oout", "--outdir", "second", "-qn", "x"}, "outdir=out;outdir=second;quiet=;name=x;|"},
        {true, {"--format", "GFF3", "--force", "--", "-q", "--outdir"}, "format=GFF3;force=;|-q;--outdir;"},
        {true, {"-", "g.fa"}, "|-;g.fa;"},
        {false, {"-x", "--gff3", "o.gff", "-"}, "gff3=o.gff;|-x;-;"},
        {false, {"--gff3=a=b", "--help"}, "gff3=a=b;help=;|"},
    };
    for (const auto& c : cases) {
        CommandLine parsed;
        // The tables are arrays of different lengths, so the choice is between two calls; choosing
        // between the arrays themselves would turn them into pointers and lose their lengths.
        const std::string problem = c.shortNames ? parseCommandLine(c.arguments, subcommandTable, parsed)
                                                 : parseCommandLine(c.arguments, longOnlyTable, parsed);
        EXPECT_EQ(problem, "") << c.parsed;
        EXPECT_EQ(describe(parsed), c.parsed);
    }
    CommandLine parsed;
    ASSERT_EQ(parseCommandLine({"-o", "a", "--outdir=b", "-q"}, subcommandTable, parsed), "");
    // The later of two values for one option wins, whichever form each was given in.
    EXPECT_EQ(*optionValue(parsed, "outdir"), "b");
    EXPECT_TRUE(hasOption(parsed, "quiet"));
    EXPECT_FALSE(hasOption(parsed, "force"));
    EXPECT_EQ(optionValue(parsed, "name"), nullptr);
}

// Every option the correct subcommand will take fits the table.
TEST(OptionParser, ASubcommandWithManyOptionsFitsOneTable) {
    constexpr OptionSpec correctTable[] = {
        {"outdir", 'o', true, "DIR"},      {"name", 'n', true, "NAME"},     {"format", 0, true, "F"},
        {"translation-table", 0, true, "N"}, {"starts", 0, true, "CODONS"}, {"stops", 0, true, "CODONS"},
        {"upstream", 0, true, "N"},        {"downstream", 0, true, "N"},    {"max-order", 0, true, "N"},
        {"plain", 0, false},               {"force", 0, false},             {"quiet", 'q', false},
        {"threads", 0, true, "N"},         {"model", 0, true, "FILE"},      {"no-report", 0, false},
        {"locus-tag", 0, true, "PREFIX"},
    };
    CommandLine parsed;
    // Each option of the table occurs once, in table order, with short, joined, separate and
    // equals forms mixed. Commas inside a value are left alone.
    ASSERT_EQ(parseCommandLine({"g.fa", "a.gff", "-o", "out", "-nrun", "--format=auto", "--translation-table", "4",
                                "--starts=ATG,GTG", "--stops", "TAA,TGA", "--upstream=30", "--downstream", "20",
                                "--max-order=2", "--plain", "--force", "-q", "--threads=8", "--model", "m.txt",
                                "--no-report", "--locus-tag", "VEL"},
                               correctTable, parsed),
              "");
    EXPECT_EQ(describe(parsed),
              "outdir=out;name=run;format=auto;translation-table=4;starts=ATG,GTG;stops=TAA,TGA;upstream=30;"
              "downstream=20;max-order=2;plain=;force=;quiet=;threads=8;model=m.txt;no-report=;locus-tag=VEL;"
              "|g.fa;a.gff;");
}

TEST(OptionParser, NamesWhatIsWrong) {
    // An unknown option is named without its value, and in a group like -qz only the bad letter is
    // named. A missing value is reported in the form the user typed, -o or --outdir, and an empty
    // one counts as missing. The last field of the format entry replaces the word value in its
    // message.
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--bogus", "x"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-z"}, "unknown option -z"},
        {{"-qz"}, "unknown option -z"},
        {{"--outdir"}, "option --outdir needs a value"},
        {{"--outdir="}, "option --outdir needs a value"},
        {{"-o"}, "option -o needs a value"},
        {{"--format"}, "option --format needs a format"},
        {{"--force=yes"}, "option --force takes no value"},
    };
    for (const auto& c : cases) {
        CommandLine parsed;
        EXPECT_EQ(parseCommandLine(c.arguments, subcommandTable, parsed), c.problem);
    }
}

TEST(OptionParser, HelpListsEveryOptionAligned) {
    // The widest left part, --outdir DIR, has 12 characters, and two spaces after it set the
    // column for all descriptions. Options without a short name are indented by the width of one.
    EXPECT_EQ(formatOptionHelp(subcommandTable),
              "  -o, --outdir DIR  write the outputs into DIR\n"
              "  -n, --name NAME   output file names begin with NAME\n"
              "      --format F    annotation format\n"
              "  -q, --quiet       print nothing but failures\n"
              "      --force       replace existing outputs\n");
}

}  // namespace
}  // namespace velmora
