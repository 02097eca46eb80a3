#include "driver/options.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Options, PositionalArgumentsAndOptionsInAnyOrder) {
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
        EXPECT_EQ(options.prefixGiven, !c.prefix.empty());
        EXPECT_EQ(options.settingsPath, c.settings);
    }
}

TEST(Options, RefusesUnknownOptionsAndMissingValues) {
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--frobnicate", "g.fa", "a.txt"}, "unknown option --frobnicate"},
        {{"g.fa", "a.txt", "--gff3"}, "option --gff3 needs a value"},
        {{"g.fa", "a.txt", "--prefix="}, "option --prefix needs a value"},
        {{"--help=yes"}, "option --help takes no value"},
    };
    for (const auto& c : cases) {
        RunOptions options;
        std::string problem;
        EXPECT_FALSE(parseOptions(c.arguments, options, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(Options, HelpNamesEveryOptionAndSetting) {
    const std::string help = helpText();
    for (const char* word : {"--settings", "--prefix", "--gff3", "--proteins", "--help", "--version", "INPUT=",
                             "START=", "STOP=", "UPSTREAM=", "DOWNSTREAM=", "MAXORDER=", "EXTENDED=", "GFF3"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace velmora
