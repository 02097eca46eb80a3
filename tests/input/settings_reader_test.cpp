/*
 * Checks how a settings text becomes run settings, a console echo and an optional failure. Most
 * tests go through one helper that writes the text to a scratch file, reads it by path and returns
 * all three results together. Recognised lines are echoed in file order while values are gathered,
 * and the values are judged afterwards, so a refused file still has its echo. The last test holds
 * the overloads for bytes and for streams to the same results as the path.
 */
#include "input/settings_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "support/test_support.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::writeFile;

// All that one reading produces. An empty result means success; echo and settings are filled in
// either case, so tests can look at them after a refusal too.
struct SettingsRun {
    StageResult result;
    std::string echo;
    RunSettings settings;
};

SettingsRun readText(const std::string& text) {
    ScratchDir dir;
    writeFile(dir.file("settings"), text);
    SettingsRun run;
    std::ostringstream console;
    run.result = readSettings(dir.file("settings"), console, run.settings);
    run.echo = console.str();
    return run;
}

// The least that is accepted: a known format, one start codon and one stop codon. Tests append
// lines to it and rely on its three echo lines coming first.
const std::string validBase = "INPUT=GLIMMER3\nSTART=ATG\nSTOP=TAA\n";

TEST(SettingsReader, EchoesRecognisedLinesInFileOrder) {
    const SettingsRun run = readText("INPUT=GLIMMER3\nSTART=ATG\nSTART=GTG\nSTOP=TAA\nUPSTREAM=20\n");
    ASSERT_FALSE(run.result) << run.result->message;
    EXPECT_EQ(run.echo,
              "SETTINGS ...\n"
              "  INPUT FORMAT: GLIMMER3\n"
              "  START CODON: ATG\n"
              "  START CODON: GTG\n"
              "  STOP CODON: TAA\n"
              "  UPSTREAM WINDOW LENGTH: 20\n");
    EXPECT_EQ(run.settings.inputFormat, "GLIMMER3");
    // Codes in base 4 with A=0, C=1, G=2, T=3: ATG is 14, GTG is 46 and TAA is 3*16 = 48.
    EXPECT_EQ(run.settings.startCodons, (std::set<std::int32_t>{14, 46}));
    EXPECT_EQ(run.settings.stopCodons, (std::set<std::int32_t>{48}));
    EXPECT_EQ(run.settings.upstreamLength, 20);
    // Keys that the file does not give stay at 0.
    EXPECT_EQ(run.settings.downstreamLength, 0);
    EXPECT_EQ(run.settings.maxOrder, 0);
}

// The echo shows the number as it was read, not the text of the line: "020" is decimal 20 and not
// octal 16, and "abc" reads as 0. A line that is not recognised leaves no echo and no value. When
// a key comes twice, both lines are echoed and the later value stays.
TEST(SettingsReader, LineRules) {
    const struct {
        const char* lines;
        std::int32_t maxOrder;
        const char* echo;
    } cases[] = {
        {"MAXORDER=3 # three\n", 0, ""},                           // a '#' discards the whole line
        {"MAXORDER = 3\n", 0, ""},                                 // the key holds a blank
        {"MAXORDER=abc\n", 0, "  MAX ORDER OF MARKOV MODEL: 0\n"},
        {"MAXORDER=020\n", 20, "  MAX ORDER OF MARKOV MODEL: 20\n"},
        {"MAXORDER=2\r\n", 2, "  MAX ORDER OF MARKOV MODEL: 2\n"},  // CR belongs to the line end
        {"MAXORDER=1\nMAXORDER=2\n", 2, "  MAX ORDER OF MARKOV MODEL: 1\n  MAX ORDER OF MARKOV MODEL: 2\n"},
        {"maxorder=2\nOTHER=1\n\n", 0, ""},                        // keys are case-sensitive; others ignored
        {"MAXORDER=1", 1, "  MAX ORDER OF MARKOV MODEL: 1\n"},     // no final line break
    };
    for (const auto& c : cases) {
        const SettingsRun run = readText(validBase + c.lines);
        EXPECT_EQ(run.settings.maxOrder, c.maxOrder) << c.lines;
        const std::string expectedEcho = std::string("SETTINGS ...\n  INPUT FORMAT: GLIMMER3\n  START CODON: ATG\n"
                                                     "  STOP CODON: TAA\n") + c.echo;
        EXPECT_EQ(run.echo, expectedEcho) << c.lines;
    }
}

TEST(SettingsReader, CodonsAreCodedFromTheirFirstThreeLetters) {
    const SettingsRun run = readText("INPUT=MED\nSTART=atg\nSTART=ATGC\nSTART=ATG\nSTART=CTG,GTG\nSTART=NTG\nSTOP=TGA\n");
    ASSERT_FALSE(run.result) << run.result->message;
    // atg, ATGC and ATG add 14 once; CTG,GTG adds CTG (30); N codes as G: NTG is GTG (46).
    EXPECT_EQ(run.settings.startCodons, (std::set<std::int32_t>{14, 30, 46}));
    // The echo repeats each value as it was written, duplicates and unused letters included,
    // although the set above holds each code once.
    EXPECT_NE(run.echo.find("  START CODON: atg\n  START CODON: ATGC\n  START CODON: ATG\n  START CODON: CTG,GTG\n"),
              std::string::npos);
}

// Only the leading integer counts: "2x" reads as 2 and switches scoring on, while "yes" reads as 0
// and leaves it off. The later of two lines wins, and no line at all means off.
TEST(SettingsReader, ExtendedScoringIsOnForANonZeroLeadingInteger) {
    const struct {
        const char* line;
        bool on;
        const char* echo;
    } cases[] = {
        {"EXTENDED=1\n", true, "  EXTENDED SCORING: ON\n"},
        {"EXTENDED=0\n", false, "  EXTENDED SCORING: OFF\n"},
        {"EXTENDED=yes\n", false, "  EXTENDED SCORING: OFF\n"},
        {"EXTENDED=2x\n", true, "  EXTENDED SCORING: ON\n"},
        {"EXTENDED=1\nEXTENDED=0\n", false, "  EXTENDED SCORING: ON\n  EXTENDED SCORING: OFF\n"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const SettingsRun run = readText(validBase + c.line);
        EXPECT_EQ(run.settings.extendedScoring, c.on) << c.line;
        // 16 is the length of "STOP CODON: TAA" with its line break, so what remains is the echo
        // of the lines added to the base.
        EXPECT_EQ(run.echo.substr(run.echo.find("STOP CODON: TAA\n") + 16), c.echo) << c.line;
    }
}

// The bare line INPUT acts like INPUT=INPUT. The codons are given so that the unknown format is
// the only thing left to refuse.
TEST(SettingsReader, ALineWithoutEqualsIsKeyAndValue) {
    const SettingsRun run = readText("START=ATG\nSTOP=TAA\nINPUT\n");
    EXPECT_EQ(run.settings.inputFormat, "INPUT");
    ASSERT_TRUE(run.result);
    EXPECT_NE(run.result->message.find("\"INPUT\" is not known"), std::string::npos);
}

TEST(SettingsReader, MissingFileNamesTheFileAndFails) {
    ScratchDir dir;
    RunSettings settings;
    std::ostringstream console;
    const StageResult result = readSettings(dir.file("settings"), console, settings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, "Settings file " + dir.file("settings") + " is missing in this folder.");
    EXPECT_EQ(result->status, 1);
    // Without a file not even the heading is printed, unlike the refusals of the next test, which
    // come after it.
    EXPECT_EQ(console.str(), "");
}

// MAXORDER=40 would need 4^41 = 2^82 rows, more than 64 bits can count, so the limit must be
// checked without letting the product wrap to a small number. "GENEMARKS " with its trailing blank
// shows that values are not trimmed before they are compared.
TEST(SettingsReader, RefusesValuesTheRunCannotUseAfterTheEcho) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"INPUT=MED\nSTART=ATG\nSTOP=TAA\nUPSTREAM=-1\n", "UPSTREAM must not be negative (-1)"},
        {"INPUT=MED\nSTART=ATG\nSTOP=TAA\nDOWNSTREAM=-5\n", "DOWNSTREAM must not be negative (-5)"},
        {"INPUT=MED\nSTART=ATG\nSTOP=TAA\nMAXORDER=-1\n", "MAXORDER must not be negative (-1)"},
        {"INPUT=MED\nSTART=ATG\nSTOP=TAA\nMAXORDER=40\n", "above the 2 GiB limit"},
        {"INPUT=MED\nSTART=ATG\nSTOP=TAA\nMAXORDER=6\nUPSTREAM=99999999999\n", "above the 2 GiB limit"},
        {"INPUT=MED\nSTART=AT\nSTOP=TAA\n", "START=AT does not begin with a codon of three bases"},
        {"INPUT=MED\nSTART=ATG\nSTOP=\n", "STOP= does not begin with a codon of three bases"},
        // A letter outside the coding would turn XYZ into AAA's code and A-G into none.
        {"INPUT=MED\nSTART=XYZ\nSTOP=TAA\n", "START=XYZ does not begin with a codon of three bases"},
        {"INPUT=MED\nSTART=A-G\nSTOP=TAA\n", "START=A-G does not begin with a codon of three bases"},
        {"INPUT=MED\nSTART=ATG\nSTOP=ZZZ\n", "STOP=ZZZ does not begin with a codon of three bases"},
        {"INPUT=MED\nSTOP=TAA\n", "no START codon"},
        {"INPUT=MED\nSTART=ATG\n", "no STOP codon"},
        {"INPUT=GENEMARKS \nSTART=ATG\nSTOP=TAA\n",
         "INPUT format \"GENEMARKS \" is not known; use one of GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED, GFF3"},
        {"INPUT=glimmer3\nSTART=ATG\nSTOP=TAA\n", "\"glimmer3\" is not known"},
        {"", "no INPUT format is given"},
    };
    for (const auto& c : cases) {
        const SettingsRun run = readText(c.text);
        // The message is read through run.result below, so the test has to stop here if there is
        // no failure.
        ASSERT_TRUE(run.result) << c.text;
        EXPECT_EQ(run.result->status, 1);
        EXPECT_NE(run.result->message.find(c.problem), std::string::npos) << run.result->message;
        EXPECT_EQ(run.result->message.find('\n'), std::string::npos);
        // This holds for the empty file as well: the heading is printed before any value is
        // judged.
        EXPECT_EQ(run.echo.rfind("SETTINGS ...\n", 0), 0u) << "the echo comes first";
    }
}

TEST(SettingsReader, AcceptsTheLargestTablesBelowTheLimit) {
    // Order 10: 3 * 4^11 rows * 53 columns * 8 bytes is about 5.3 GB; order 8 is about 333 MB.
    EXPECT_TRUE(readText("INPUT=MED\nSTART=ATG\nSTOP=TAA\nMAXORDER=10\nUPSTREAM=30\nDOWNSTREAM=20\n").result);
    // The 53 columns are 30 + 20 + 3. Only MAXORDER differs between the two calls, and each step
    // of the order multiplies the table size by 4.
    EXPECT_FALSE(readText("INPUT=MED\nSTART=ATG\nSTOP=TAA\nMAXORDER=8\nUPSTREAM=30\nDOWNSTREAM=20\n").result);
}

TEST(SettingsReader, BytesAndStreamsReadAsTheFileDoes) {
    // One text that is accepted, one that is refused for want of a format and a stop codon, and an
    // empty one.
    for (const std::string& text : {validBase + "UPSTREAM=20\nMAXORDER=1\n", std::string("START=ATG\n"), std::string()}) {
        const SettingsRun fromPath = readText(text);
        SettingsRun fromBytes, fromStream;
        std::ostringstream bytesConsole, streamConsole;
        fromBytes.result = readSettings(text, "settings", bytesConsole, fromBytes.settings);
        std::istringstream stream(text);
        fromStream.result = readSettings(stream, "settings", streamConsole, fromStream.settings);
        EXPECT_EQ(bytesConsole.str(), fromPath.echo);
        EXPECT_EQ(streamConsole.str(), fromPath.echo);
        for (const SettingsRun* run : {&fromBytes, &fromStream}) {
            ASSERT_EQ(run->result.has_value(), fromPath.result.has_value()) << text;
            if (run->result) {
                // The path run names its scratch folder in the message, so whole messages cannot
                // be compared. These 22 characters show that the given name "settings" is used
                // instead.
                EXPECT_EQ(run->result->message.substr(0, 22), "Settings file settings");
            }
            EXPECT_EQ(run->settings.upstreamLength, fromPath.settings.upstreamLength);
            EXPECT_EQ(run->settings.startCodons, fromPath.settings.startCodons);
            EXPECT_EQ(run->settings.inputFormat, fromPath.settings.inputFormat);
        }
    }
}

}  // namespace
}  // namespace velmora
