/*
 * Checks how the program's own options are turned into a RunOptions. On a bad command line
 * parseOptions returns false and fills in a problem text; otherwise the struct holds the
 * positional arguments, paths and thread count, with defaults for what was not given. The number
 * of positional arguments is not judged at this stage, so one alone passes.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Options, PositionalArgumentsAndOptionsInAnyOrder) {
    // The last column is the word settings unless --settings names another file; the other option
    // columns are empty when their option is absent.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> positional;
        std::string gff3, proteins, prefix, settings;
    } cases[] = {
        {{"g.fa", "a.txt"}, {"g.fa", "a.txt"}, "", "", "", "settings"},
        {{"--gff3", "out.gff", "g.fa", "a.txt"}, {"g.fa", "a.txt"}, "out.gff", "", "", "settings"},
        {{"g.fa", "--proteins=p.faa", "a.txt", "--prefix", "run1/"}, {"g.fa", "a.txt"}, "", "p.faa", "run1/", "settings"},
        {{"--settings", "my.cfg", "g.fa", "a.txt"}, {"g.fa", "a.txt"}, "", "", "", "my.cfg"},
        {{"g.fa", "--", "--odd-name"}, {"g.fa", "--odd-name"}, "", "", "", "settings"},
        {{"-", "a.txt"}, {"-", "a.txt"}, "", "", "", "settings"},
        {{"g.fa"}, {"g.fa"}, "", "", "", "settings"},
    };
    for (const auto& c : cases) {
        RunOptions options;
        std::string problem;
        ASSERT_TRUE(parseOptions(c.arguments, options, problem)) << problem;
        EXPECT_EQ(options.positional, c.positional);
        EXPECT_EQ(options.gff3Path, c.gff3);
        EXPECT_EQ(options.proteinsPath, c.proteins);
        EXPECT_EQ(options.prefix, c.prefix);
        // An empty prefix can stand for not given, because --prefix= is refused as a missing
        // value.
        EXPECT_EQ(options.prefixGiven, !c.prefix.empty());
        EXPECT_EQ(options.settingsPath, c.settings);
    }
}

TEST(Options, RefusesUnknownOptionsAndMissingValues) {
    // A value may begin with a dash: -1 is taken as the value of --threads and then fails the
    // range check. 2x fails because the whole text must be a number, and 1025 lies just past the
    // upper end.
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--frobnicate", "g.fa", "a.txt"}, "unknown option --frobnicate"},
        {{"g.fa", "a.txt", "--gff3"}, "option --gff3 needs a value"},
        {{"g.fa", "a.txt", "--prefix="}, "option --prefix needs a value"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"g.fa", "a.txt", "--threads", "-1"}, "option --threads needs a whole number from 0 to 1024, not -1"},
        {{"g.fa", "a.txt", "--threads=2x"}, "option --threads needs a whole number from 0 to 1024, not 2x"},
        {{"g.fa", "a.txt", "--threads=1025"}, "option --threads needs a whole number from 0 to 1024, not 1025"},
    };
    for (const auto& c : cases) {
        RunOptions options;
        std::string problem;
        EXPECT_FALSE(parseOptions(c.arguments, options, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(Options, ThreadsDefaultToOneAndTakeZeroForEveryCore) {
    // Zero stays 0 in the options and is not replaced by a core count during parsing; 1024 is the
    // largest value accepted.
    const struct {
        std::vector<std::string> arguments;
        std::int32_t threads;
    } cases[] = {
        {{"g.fa", "a.txt"}, 1},
        {{"g.fa", "a.txt", "--threads", "8"}, 8},
        {{"--threads=0", "g.fa", "a.txt"}, 0},
        {{"g.fa", "--threads", "1024", "a.txt"}, 1024},
    };
    for (const auto& c : cases) {
        RunOptions options;
        std::string problem;
        ASSERT_TRUE(parseOptions(c.arguments, options, problem)) << problem;
        EXPECT_EQ(options.threads, c.threads);
        EXPECT_EQ(options.positional, (std::vector<std::string>{"g.fa", "a.txt"}));
    }
}

TEST(Options, HelpNamesEveryOptionAndSetting) {
    const std::string help = helpText();
    // Streaming the word names the one that is missing when a check fails.
    for (const char* word : {"--settings", "--prefix", "--gff3", "--proteins", "--threads", "--help", "--version", "INPUT=",
                             "START=", "STOP=", "UPSTREAM=", "DOWNSTREAM=", "MAXORDER=", "EXTENDED=", "GFF3"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace velmora
