// The pipeline form's command line and settings: what is accepted, what is
// refused with a usage line, and how the settings file and options combine.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/correct_command.h"
#include "driver/correct_settings.h"
#include "input/settings_reader.h"
#include "model/genetic_code.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// Encodes one codon through parseCodonList, the parser under test, so expected sets hold the same
// numbers the program uses. Pass exactly one valid codon: the result is the first element of the
// parsed set, so that set must not be empty.
std::int32_t code(const char* codon) {
    std::set<std::int32_t> codons;
    EXPECT_TRUE(parseCodonList(codon, codons));
    return *codons.begin();
}

TEST(CorrectCommand, BadValuesAreOneUsageLine) {
    struct Case {
        std::vector<std::string> arguments;
        const char* problem;
    };
    // Each problem is only a fragment of the expected message, enough to show which check refused
    // the line. The rows cover both ways of giving a value (--upstream x and --upstream=30bp),
    // numbers with trailing text such as 11x, and lists with a short, empty or ambiguous codon.
    const Case cases[] = {
        {{}, "GENOME is missing"},
        {{"g.fna", "a.gff", "b.gff"}, "at most one ANNOTATION"},
        {{"--bogus", "g.fna"}, "unknown option --bogus"},
        {{"--upstream", "x", "g.fna"}, "--upstream takes a whole number"},
        {{"--upstream=30bp", "g.fna"}, "--upstream takes a whole number"},
        {{"--downstream", "-1", "g.fna"}, "--downstream takes a whole number"},
        {{"--max-order", "2.5", "g.fna"}, "--max-order takes a whole number"},
        {{"--threads", "many", "g.fna"}, "--threads takes a whole number"},
        {{"--translation-table", "5", "g.fna"}, "--translation-table takes 11, 4 or 25"},
        {{"--translation-table", "11x", "g.fna"}, "--translation-table takes a whole number"},
        {{"--starts", "ATG,GT", "g.fna"}, "--starts takes codons"},
        {{"--starts", "ATG,,GTG", "g.fna"}, "--starts takes codons"},
        {{"--stops", "TNA", "g.fna"}, "--stops takes codons"},
        {{"--format", "gff", "g.fna"}, "--format takes auto or one of"},
        {{"-n", "a/b", "g.fna"}, "no file name"},
        {{"--locus-tag", "A B", "g.fna"}, "--locus-tag must not hold blanks"},
        {{"-o"}, "option -o needs a folder"},
    };
    for (const Case& c : cases) {
        CorrectOptions options;
        // A StageResult holds something only on failure, so a true value means the command line
        // was refused. The assertion after it must stop the test, because the checks below read
        // through the result.
        const StageResult failure = parseCorrectCommand(c.arguments, options);
        ASSERT_TRUE(failure) << c.problem;
        EXPECT_EQ(failure->status, correctUsageStatus) << c.problem;
        EXPECT_NE(failure->message.find(c.problem), std::string::npos) << failure->message;
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // result is 0 or npos.
        EXPECT_EQ(failure->message.rfind("velmora correct: ", 0), 0u) << failure->message;
        EXPECT_EQ(failure->message.find('\n'), std::string::npos) << failure->message;
    }
}

TEST(CorrectCommand, OptionsAreReadWhole) {
    CorrectOptions options;
    // One command line mixes the accepted spellings: two short flags in one word (-qf), a value
    // after = or as the next word, and options before, between and after the two file names. Zero
    // threads is accepted too.
    ASSERT_FALSE(parseCorrectCommand({"-qf", "--translation-table=4", "--starts", "atg,GTG", "--upstream", "25",
                                      "-o", "out", "--threads", "0", "g.fna.gz", "--plain", "a.gff"},
                                     options));
    EXPECT_EQ(options.genomePath, "g.fna.gz");
    EXPECT_EQ(options.annotationPath, "a.gff");
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.force);
    EXPECT_TRUE(options.plain);
    EXPECT_EQ(options.translationTable, 4);
    // The list was given as atg,GTG, so this also shows that lower-case codons are read like
    // upper-case ones.
    EXPECT_EQ(options.startCodons, (std::set<std::int32_t>{code("ATG"), code("GTG")}));
    EXPECT_EQ(options.upstream, 25);
    EXPECT_EQ(options.threads, 0);
    EXPECT_EQ(options.outdir, "out");
    // No -n was given, so the name comes from the genome path: g.fna.gz loses .gz, then .fna, and
    // g is left.
    EXPECT_EQ(options.name, "g");
}

TEST(CorrectCommand, TheNameIsTheGenomeFileWithoutItsExtensions) {
    // The folder goes first, then one .gz, then at most one known extension. So x.fna.fna keeps
    // its inner .fna, genome.txt stays whole because .txt is not a known extension, and a file
    // called just .fna keeps its name instead of ending up with an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"data/ecoli.fna.gz", "ecoli"},     {"ecoli.fa", "ecoli"},         {"/x/y/ecoli.fasta", "ecoli"},
        {"a.b.fas", "a.b"},                 {"a.fsa.gz", "a"},             {"bakta.gff3", "bakta"},
        {"prokka.gff.gz", "prokka"},        {"genome", "genome"},          {"genome.txt", "genome.txt"},
        {"x.fna.fna", "x.fna"},             {".fna", ".fna"},              {"dir.fna/genome.gz", "genome"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(defaultRunName(path), name) << path;
}

TEST(CorrectCommand, HelpNeedsNoArguments) {
    CorrectOptions options;
    // Help is accepted without a genome, although an empty command line is refused with "GENOME is
    // missing".
    ASSERT_FALSE(parseCorrectCommand({"--help"}, options));
    EXPECT_TRUE(options.help);
    const std::string help = correctHelpText();
    // Walks the option table itself, so an option added there without a mention in the help text
    // fails here under its own name.
    for (const OptionSpec& spec : correctOptionTable())
        EXPECT_NE(help.find("--" + std::string(spec.name)), std::string::npos) << spec.name;
}

// The strict settings file: every line understood and read whole, or an error naming the line.
TEST(StrictSettings, ALineNotReadWholeIsAnErrorNamingIt) {
    struct Case {
        const char* text;
        const char* problem;  // empty: accepted
    };
    const Case cases[] = {
        {"START=ATG\nSTART=GTG\n", ""},
        {"# windows\nUPSTREAM=25\n\n  \nDOWNSTREAM=15\r\n", ""},
        {"EXTENDED=0\nINPUT_TRUST=1\nINPUT=GFF3\n", ""},
        {"START=ATG,GTG\n", "line 1 value \"ATG,GTG\" of START is not one codon"},
        {"UPSTREAM=30\nEXTENDED=yes\n", "line 2 value \"yes\" of EXTENDED is neither 0 nor 1"},
        {"START=GTG # comment\n", "line 1 value \"GTG # comment\" of START is not one codon"},
        {"UPSTREAM=30 # bases\n", "line 1 value \"30 # bases\" of UPSTREAM is not a whole number"},
        {"MAXORDER=two\n", "line 1 value \"two\" of MAXORDER"},
        {"MAXORDER=-1\n", "line 1 value \"-1\" of MAXORDER"},
        {"STOP=TNA\n", "line 1 value \"TNA\" of STOP"},
        {"INPUT=gff3\n", "line 1 value \"gff3\" of INPUT is not one of"},
        {"WINDOW=30\n", "line 1 has the unknown key \"WINDOW\""},
        {"UPSTREAM 30\n", "line 1 is not KEY=VALUE"},
        {" START=ATG\n", "line 1 has the unknown key \" START\""},
    };
    for (const Case& c : cases) {
        RunSettings settings;
        std::ostringstream console;
        const StageResult failure = readSettings(std::string_view(c.text), "my.settings", console, settings,
                                                 SettingsMode::strict);
        // Strict mode reports through the returned failure alone, so the console stream stays
        // empty for accepted and refused text alike.
        EXPECT_EQ(console.str(), "") << c.text;
        if (std::string(c.problem).empty()) {
            EXPECT_FALSE(failure) << c.text << ": " << failure->message;
            continue;
        }
        ASSERT_TRUE(failure) << c.text;
        // Only the beginning is compared, so a message may go on after the fragment, for instance
        // with the list of allowed values.
        EXPECT_EQ(failure->message.rfind("Settings file my.settings " + std::string(c.problem), 0), 0u)
            << failure->message;
    }
}

TEST(StrictSettings, LinesReplaceTheGivenCodonSetsAndKeepOtherKeys) {
    RunSettings settings;
    settings.startCodons = {code("ATG"), code("GTG"), code("TTG")};
    settings.stopCodons = {code("TAA")};
    settings.upstreamLength = 30;
    std::ostringstream console;
    // The first START line drops the three given codons and later ones add to it: ATG, GTG, TTG
    // becomes ATG, then ATG and CTG. No line names STOP or UPSTREAM, so both keep what the caller
    // had set.
    ASSERT_FALSE(readSettings(std::string_view("START=ATG\nSTART=CTG\nDOWNSTREAM=12\n"), "s", console, settings,
                              SettingsMode::strict));
    EXPECT_EQ(settings.startCodons, (std::set<std::int32_t>{code("ATG"), code("CTG")}));
    EXPECT_EQ(settings.stopCodons, (std::set<std::int32_t>{code("TAA")}));
    EXPECT_EQ(settings.upstreamLength, 30);
    EXPECT_EQ(settings.downstreamLength, 12);
}

TEST(CorrectSettings, BuiltInThenFileThenOptions) {
    testing::ScratchDir dir;
    testing::writeFile(dir.file("s"), "UPSTREAM=25\nSTOP=TAA\nMAXORDER=1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::int32_t upstream, maxOrder, table;
        std::set<std::int32_t> stops;
        bool extended, trust;
    };
    const std::set<std::int32_t> stops11 = stopCodonsOf(11);
    const std::set<std::int32_t> stops4 = stopCodonsOf(4);
    // After the arguments, the columns follow the order of the struct: upstream, maxOrder, table,
    // stops, extended, trust. With the file and --upstream 40, 40 beats the file's 25 while
    // MAXORDER=1 stays, and --translation-table 25 replaces the file's STOP=TAA with that table's
    // own stops. An explicit --stops in turn beats the stops of the table, and --plain turns off
    // both extended scoring and input trust.
    const Case cases[] = {
        {{"g"}, 30, 2, 11, stops11, true, true},
        {{"--no-input-trust", "g"}, 30, 2, 11, stops11, true, false},
        {{"--plain", "g"}, 30, 2, 11, stops11, false, false},
        {{"--translation-table", "4", "g"}, 30, 2, 4, stops4, true, true},
        {{"--settings", dir.file("s"), "g"}, 25, 1, 11, {code("TAA")}, true, true},
        {{"--settings", dir.file("s"), "--upstream", "40", "--translation-table", "25", "g"}, 40, 1, 25,
         stopCodonsOf(25), true, true},
        {{"--translation-table", "4", "--stops", "TAA,TAG,TGA", "g"}, 30, 2, 4, stops11, true, true},
    };
    for (const Case& c : cases) {
        CorrectOptions options;
        ASSERT_FALSE(parseCorrectCommand(c.arguments, options));
        CorrectSettings settings;
        // The genome "g" is never created: reading the options and combining the settings must
        // both succeed without opening it.
        ASSERT_FALSE(correctSettings(options, settings)) << c.arguments.front();
        EXPECT_EQ(settings.run.upstreamLength, c.upstream) << c.arguments.front();
        EXPECT_EQ(settings.run.maxOrder, c.maxOrder) << c.arguments.front();
        EXPECT_EQ(settings.translationTable, c.table) << c.arguments.front();
        EXPECT_EQ(settings.run.stopCodons, c.stops) << c.arguments.front();
        EXPECT_EQ(settings.run.extendedScoring, c.extended) << c.arguments.front();
        EXPECT_EQ(settings.run.inputTrust, c.trust) << c.arguments.front();
        // No row gives START or --starts, so the built-in start codons must come through each
        // time, whatever the translation table.
        EXPECT_EQ(settings.run.startCodons, (std::set<std::int32_t>{code("ATG"), code("GTG"), code("TTG")}));
    }
    // The table 4 rows compare against stopCodonsOf itself and would not notice a wrong set there.
    // This checks directly that TGA is not a stop in table 4.
    EXPECT_EQ(stops4.count(code("TGA")), 0u);
}

}  // namespace
}  // namespace velmora
