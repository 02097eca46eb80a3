// correctStarts on the small fixture: the result holds what the stored
// outputs of the two-argument run hold, and bad calls fail without a file.
#include "velmora/correction.h"

#include <gtest/gtest.h>

#include <sstream>

#include "input/settings_reader.h"
#include "report/console_report.h"
#include "report/parameter_file.h"
#include "report/tis_table.h"
#include "support/test_support.h"
#include "velmora/io.h"

namespace velmora {
namespace {

using testing::readFile;

std::string smallData(const std::string& name) { return testing::sourceDir() + "/tests/data/small/" + name; }

// The fixture's settings are the recommended ones without the extended choice.
RunSettings fixtureSettings() {
    RunSettings settings = recommendedSettings();
    settings.extendedScoring = false;
    return settings;
}

// The inputs stay beside the result because later tests compare genes with them by index and call
// correctStarts again on changed copies.
struct SmallRun {
    BaseComposition genome;
    Annotation annotation;
    CorrectionResult result;
    std::vector<ProgressEvent> events;
};

// The local static is filled by the lambda on the first call and handed out as const afterwards,
// so the tests of a process share one correction run. A test that needs other input must copy what
// it changes. The checks inside are EXPECT rather than ASSERT, since a fatal assertion returns
// without a value and the lambda has to return the run.
const SmallRun& smallRun() {
    static const SmallRun run = [] {
        SmallRun made;
        EXPECT_FALSE(readGenome(smallData("genome.fna"), made.genome));
        EXPECT_FALSE(readAnnotation(smallData("glimmer3.predict"), "GLIMMER3", made.genome, made.annotation));
        // The sink holds a reference to the local being filled and copies each event in the order
        // it is heard. That sequence is what the sink test later compares.
        const StageResult failure =
            correctStarts(made.genome, made.annotation.genes, fixtureSettings(), made.result, made.annotation.tally,
                          [&made](const ProgressEvent& event) { made.events.push_back(event); });
        // A StageResult that tests true is a failure. The message is read only when the
        // expectation fails, so an empty result is not dereferenced here.
        EXPECT_FALSE(failure) << failure->message;
        return made;
    }();
    return run;
}

// Takes its records by value because sortForTable reorders them in place; the caller's vector
// keeps its order.
std::string tableText(std::vector<GeneRecord> records) {
    sortForTable(records);
    std::string text;
    for (const GeneRecord& record : records) appendTableLine(text, record);
    return text;
}

TEST(Correction, TheRecommendedSettingsAreTheFixturesWithTheExtendedChoice) {
    std::ostringstream echo;
    RunSettings read;
    ASSERT_FALSE(readSettings(smallData("settings"), echo, read));
    const RunSettings recommended = recommendedSettings();
    EXPECT_EQ(recommended.startCodons, read.startCodons);
    EXPECT_EQ(recommended.stopCodons, read.stopCodons);
    EXPECT_EQ(recommended.upstreamLength, read.upstreamLength);
    EXPECT_EQ(recommended.downstreamLength, read.downstreamLength);
    EXPECT_EQ(recommended.maxOrder, read.maxOrder);
    // Checked against true instead of the value read, because this is the one setting in which the
    // fixture departs from the recommended ones.
    EXPECT_TRUE(recommended.extendedScoring);
    EXPECT_EQ(recommended.inputFormat, "");
}

TEST(Correction, TheResultHoldsTheStoredTablesParametersAndCascade) {
    const SmallRun& run = smallRun();
    ASSERT_EQ(run.result.genes.size(), run.annotation.genes.size());
    // Candidates of all genes lie in one list and carry the index of their gene, which
    // candidateSite needs to build a full record. Using at() makes a bad index throw instead of
    // reading outside the vector.
    std::vector<GeneRecord> corrected, sites;
    for (const GeneResult& gene : run.result.genes) corrected.push_back(gene.corrected);
    for (const CandidateResult& candidate : run.result.candidates)
        sites.push_back(candidateSite(run.result.genes.at(static_cast<std::size_t>(candidate.gene)), candidate));
    // Whole texts are compared, so a change in number format, line order or line ending fails as
    // surely as a changed start.
    EXPECT_EQ(tableText(corrected), readFile(smallData("expected/small.fnatis_predictions.txt")));
    EXPECT_EQ(tableText(sites), readFile(smallData("expected/small.fnaall_candidates.txt")));
    EXPECT_EQ(formatParameterFile(run.result.parameters, 2), readFile(smallData("expected/paramters.txt")));

    const std::string console = readFile(smallData("expected/console.txt"));
    // The cascade section runs from the rule line above CASCADE up to, but not including, the rule
    // line above OUTPUTS.
    const std::size_t begin = console.find(std::string(ruleLine) + "\nCASCADE");
    const std::size_t end = console.find(std::string(ruleLine) + "\nOUTPUTS");
    // substr throws when its start lies past the text, so a missing heading has to stop the test
    // here. A missing end would only stretch the piece to the end of the text.
    ASSERT_NE(begin, std::string::npos);
    std::ostringstream cascade;
    printCascade(cascade, run.result.stages);
    EXPECT_EQ(cascade.str(), console.substr(begin, end - begin));
}

TEST(Correction, GenesKeepTheInputOrderAndTheirCandidatesMarkTheChosenStart) {
    const SmallRun& run = smallRun();
    // Running total of the candidates of the genes already visited. Each gene's slice must begin
    // there: if the first gene has 3 candidates, the second must have firstCandidate 3, even when
    // it has none itself.
    std::size_t next = 0;
    for (std::size_t g = 0; g < run.result.genes.size(); ++g) {
        const GeneResult& gene = run.result.genes[g];
        const GeneRecord& input = run.annotation.genes[g];
        EXPECT_EQ(gene.initial.left, input.left);
        EXPECT_EQ(gene.initial.right, input.right);
        // The initial record must equal the input in ends and strand. The correction may move only
        // the start, which is left on a forward gene and right on a reverse one.
        EXPECT_EQ(gene.initial.forward, input.forward);
        // The stop codon stays where it was annotated.
        EXPECT_EQ(input.forward ? gene.corrected.right : gene.corrected.left, input.forward ? input.right : input.left);
        EXPECT_EQ(gene.firstCandidate, next);
        next += gene.candidateCount;
        // An unscored gene owns an empty slice, so there is no chosen start to look for.
        if (!gene.scored) {
            EXPECT_EQ(gene.candidateCount, 0u);
            continue;
        }
        // Without the extended choice the chosen start is the candidate of
        // highest true posterior, scored by the same final models.
        int chosen = 0;
        for (std::size_t c = gene.firstCandidate; c < gene.firstCandidate + gene.candidateCount; ++c) {
            const CandidateResult& candidate = run.result.candidates[c];
            EXPECT_EQ(candidate.gene, static_cast<std::int32_t>(g));
            EXPECT_LE(candidate.truePosterior, gene.corrected.truePosterior);
            if (!isChosen(gene, candidate)) continue;
            ++chosen;
            const GeneRecord site = candidateSite(gene, candidate);
            EXPECT_EQ(site.left, gene.corrected.left);
            EXPECT_EQ(site.right, gene.corrected.right);
            EXPECT_EQ(candidate.truePosterior, gene.corrected.truePosterior);
            EXPECT_EQ(candidate.upstreamPosterior, gene.corrected.upstreamPosterior);
            EXPECT_EQ(candidate.downstreamPosterior, gene.corrected.downstreamPosterior);
        }
        // A scored gene may still have no candidates, and then none is marked. With candidates
        // exactly one must be, so a duplicate mark fails as well as a missing one.
        EXPECT_EQ(chosen, gene.candidateCount > 0 ? 1 : 0) << "gene " << g;
    }
    // Together with the check of firstCandidate, this shows that the slices cover the list without
    // gaps, overlaps or leftovers.
    EXPECT_EQ(next, run.result.candidates.size());
}

TEST(Correction, TheSinkHearsEveryStageAndPassInOrder) {
    const SmallRun& run = smallRun();
    // The expected sequence is rebuilt from the stage traces: one opening event, then for each
    // stage its start and one event per pass, counted from 0. A stage with 2 fractions thus adds 3
    // events.
    std::vector<ProgressEvent> expected{{ProgressEvent::Kind::CascadeStarted, 0, 0, 0}};
    ASSERT_EQ(run.result.stages.size(), 3u);
    for (const StageTrace& stage : run.result.stages) {
        expected.push_back({ProgressEvent::Kind::StageStarted, stage.order, 0, 0});
        for (std::size_t pass = 0; pass < stage.unchangedFractions.size(); ++pass)
            expected.push_back({ProgressEvent::Kind::PassFinished, stage.order, static_cast<std::int32_t>(pass),
                                stage.unchangedFractions[pass]});
    }
    // The loop below indexes both vectors by the same i, so unequal lengths must end the test
    // first.
    ASSERT_EQ(run.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(run.events[i].order, expected[i].order) << i;
        EXPECT_EQ(run.events[i].pass, expected[i].pass) << i;
        // Exact equality is meant: the event and the trace must carry the same number, not two
        // roundings of it.
        EXPECT_EQ(run.events[i].unchangedFraction, expected[i].unchangedFraction) << i;
    }
}

TEST(Correction, TheExtendedChoiceGivesTheRunsTable) {
    // The same genes through the two-argument run with EXTENDED=1.
    testing::ScratchDir dir;
    testing::writeFile(dir.file("small.fna"), readFile(smallData("genome.fna")));
    testing::writeFile(dir.file("glimmer3.predict"), readFile(smallData("glimmer3.predict")));
    // The added line turns on for the executable what recommendedSettings turns on for the direct
    // call below; without it the two runs would choose starts differently.
    testing::writeFile(dir.file("settings"), readFile(smallData("settings")) + "EXTENDED=1\n");
    // The program runs inside the scratch directory, so the relative names resolve there and its
    // output files land there to be read below.
    ASSERT_EQ(testing::runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, dir.path()).status,
              0);
    const SmallRun& run = smallRun();
    CorrectionResult result;
    // Called without tally and sink, which are optional.
    ASSERT_FALSE(correctStarts(run.genome, run.annotation.genes, recommendedSettings(), result));
    std::vector<GeneRecord> corrected, sites;
    for (const GeneResult& gene : result.genes) corrected.push_back(gene.corrected);
    for (const CandidateResult& candidate : result.candidates)
        sites.push_back(candidateSite(result.genes.at(static_cast<std::size_t>(candidate.gene)), candidate));
    EXPECT_EQ(tableText(corrected), readFile(dir.file("small.fnatis_predictions.txt")));
    EXPECT_EQ(tableText(sites), readFile(dir.file("small.fnaall_candidates.txt")));
    EXPECT_EQ(formatParameterFile(result.parameters, 2), readFile(dir.file("paramters.txt")));
}

// One way to spoil a valid call. The lambdas capture nothing, so they convert to plain function
// pointers; message need only be a part of the failure's text.
struct BadCall {
    std::string name;
    void (*spoil)(std::vector<GeneRecord>& genes, RunSettings& settings);
    std::string message;
};

TEST(Correction, BadCallsFailWithAMessageAndNoModels) {
    // Messages number genes from 1 while the vector counts from 0, so spoiling genes[3] is
    // reported as gene 4. Codon codes run over 4 * 4 * 4 = 64 values, 0 to 63, which makes 64 the
    // first one out of range.
    const BadCall cases[] = {
        {"no genes", [](std::vector<GeneRecord>& genes, RunSettings&) { genes.clear(); },
         "there is no gene to correct"},
        {"unknown record", [](std::vector<GeneRecord>& genes, RunSettings&) { genes[3].record = 1; },
         "gene 4 names record 1, which the genome lacks"},
        {"past the record's end",
         [](std::vector<GeneRecord>& genes, RunSettings&) {
             // The left end becomes 119947 - 299 = 119648, as the message quotes it. Counting both
             // ends, that is 300 bases, a multiple of three, so the case is about position and not
             // length.
             genes[0].right = 119947;
             genes[0].left = 119947 - 299;
         },
         "gene 1 (119648..119947 on record SS_SC84_head) is not whole codons inside its record, shorter than half of it"},
        {"not whole codons", [](std::vector<GeneRecord>& genes, RunSettings&) { genes[2].right += 1; },
         "is not whole codons"},
        {"ends swapped",
         [](std::vector<GeneRecord>& genes, RunSettings&) { std::swap(genes[1].left, genes[1].right); },
         "is not whole codons"},
        {"negative window", [](std::vector<GeneRecord>&, RunSettings& settings) { settings.upstreamLength = -1; },
         "UPSTREAM must not be negative (-1)"},
        {"no start codon", [](std::vector<GeneRecord>&, RunSettings& settings) { settings.startCodons.clear(); },
         "no START codon is given"},
        {"codon code out of range",
         [](std::vector<GeneRecord>&, RunSettings& settings) { settings.stopCodons.insert(64); },
         "codon code 64 is not in 0..63"},
    };
    const SmallRun& run = smallRun();
    for (const BadCall& bad : cases) {
        // Fresh copies for each case keep one case's damage out of the next and leave the shared
        // run untouched.
        std::vector<GeneRecord> genes = run.annotation.genes;
        RunSettings settings = fixtureSettings();
        bad.spoil(genes, settings);
        CorrectionResult result;
        // Stale genes are put in beforehand, so the emptiness check below proves that a failed
        // call clears the result and did not merely leave it unfilled.
        result.genes.resize(3);
        const StageResult failure = correctStarts(run.genome, genes, settings, result);
        // Fatal, because the next lines dereference failure.
        ASSERT_TRUE(failure) << bad.name;
        EXPECT_NE(failure->message.find(bad.message), std::string::npos) << bad.name << ": " << failure->message;
        EXPECT_EQ(failure->status, 1) << bad.name;
        EXPECT_TRUE(result.genes.empty() && result.stages.empty()) << bad.name;
    }
}

TEST(Correction, AGenomeNotBuiltByTheReadersFails) {
    const SmallRun& run = smallRun();
    // Each case breaks one agreement inside the genome: symbols are codes, counts fit the
    // sequence, both strands are equally long, and records exist and end within it.
    const struct {
        const char* name;
        void (*spoil)(BaseComposition& genome);
        const char* message;
    } cases[] = {
        {"letters instead of codes", [](BaseComposition& genome) { genome.forwardStrand[100] = 'A'; },
         "not coded bases"},
        {"placeholders not counted", [](BaseComposition& genome) { genome.reverseStrand[7] = '$'; },
         "does not match its sequence"},
        {"strands of two lengths", [](BaseComposition& genome) { genome.reverseStrand.pop_back(); },
         "two strands and its length disagree"},
        {"a record past the end", [](BaseComposition& genome) { genome.records[0].length += 1; },
         "reaches past the end"},
        {"no record", [](BaseComposition& genome) { genome.records.clear(); }, "no sequence record"},
    };
    for (const auto& c : cases) {
        BaseComposition genome = run.genome;
        c.spoil(genome);
        CorrectionResult result;
        // Genes and settings are the valid ones, so the failure must come from the genome, and the
        // message shows which check refused it.
        const StageResult failure = correctStarts(genome, run.annotation.genes, fixtureSettings(), result);
        ASSERT_TRUE(failure) << c.name;
        EXPECT_NE(failure->message.find(c.message), std::string::npos) << c.name << ": " << failure->message;
    }
}

}  // namespace
}  // namespace velmora
