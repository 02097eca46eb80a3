// A model learned on the small fixture, written, read back and applied to the
// same genome, chooses what the run chose, with the same posteriors; settings
// that contradict a model are refused naming both values.
#include "velmora/model_application.h"

#include <gtest/gtest.h>

#include <string>

#include "input/model_file_reader.h"
#include "input/nucleotide_coding.h"
#include "report/model_file_writer.h"
#include "support/test_support.h"
#include "velmora/io.h"

namespace velmora {
namespace {

std::string smallData(const std::string& name) { return testing::sourceDir() + "/tests/data/small/" + name; }

// The two belong together: the annotation is read against this genome, so its genes mean nothing
// for another one.
struct Fixture {
    BaseComposition genome;
    Annotation annotation;
};

// Reads the two input files on the first call and hands every later caller the same const object,
// so a test that wants other genes must copy them. The lambda returns a value, which rules out
// ASSERT macros; a failed read is therefore recorded by EXPECT in whichever test called first, and
// the fixture is still returned.
const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        EXPECT_FALSE(readGenome(smallData("genome.fna"), f.genome));
        // Needs f.genome already filled, so the genome has to be read first.
        EXPECT_FALSE(readAnnotation(smallData("glimmer3.predict"), "GLIMMER3", f.genome, f.annotation));
        return f;
    }();
    return made;
}

// Turns three letters into the integer code that the start and stop codon sets of RunSettings
// hold; "TAA" gives 48.
std::int32_t codon(const char* letters) { return codonCodeOfCoded(encodeSequence(letters)); }

// One way of scoring to take through the round trip; name becomes the suffix of the test's name,
// so it must be unique and alphanumeric.
struct Choice {
    const char* name;
    bool extended;
    bool inputTrust;
};

class ModelRoundTrip : public ::testing::TestWithParam<Choice> {};

// Every result field a formatter reads, compared exactly.
void expectSameResult(const CorrectionResult& applied, const CorrectionResult& run) {
    // The size check guards the indexing below. As an ASSERT inside a helper it leaves only this
    // function; the calling test goes on.
    ASSERT_EQ(applied.genes.size(), run.genes.size());
    for (std::size_t g = 0; g < run.genes.size(); ++g) {
        const GeneResult& a = applied.genes[g];
        const GeneResult& r = run.genes[g];
        // Counts from 1, so a failure at index 0 is reported as "gene 1".
        SCOPED_TRACE("gene " + std::to_string(g + 1));
        EXPECT_EQ(a.scored, r.scored);
        EXPECT_EQ(a.corrected.left, r.corrected.left);
        EXPECT_EQ(a.corrected.right, r.corrected.right);
        // No tolerance here or for the other posteriors: the model's numbers must survive being
        // written as text and read back without losing a digit that matters.
        EXPECT_EQ(a.corrected.truePosterior, r.corrected.truePosterior);
        EXPECT_EQ(a.corrected.upstreamPosterior, r.corrected.upstreamPosterior);
        EXPECT_EQ(a.corrected.downstreamPosterior, r.corrected.downstreamPosterior);
        EXPECT_EQ(a.firstCandidate, r.firstCandidate);
        EXPECT_EQ(a.candidateCount, r.candidateCount);
    }
    ASSERT_EQ(applied.candidates.size(), run.candidates.size());
    for (std::size_t c = 0; c < run.candidates.size(); ++c) {
        EXPECT_EQ(applied.candidates[c].gene, run.candidates[c].gene) << "candidate " << c;
        EXPECT_EQ(applied.candidates[c].start, run.candidates[c].start) << "candidate " << c;
        EXPECT_EQ(applied.candidates[c].truePosterior, run.candidates[c].truePosterior) << "candidate " << c;
        EXPECT_EQ(applied.candidates[c].upstreamPosterior, run.candidates[c].upstreamPosterior) << "candidate " << c;
        EXPECT_EQ(applied.candidates[c].downstreamPosterior, run.candidates[c].downstreamPosterior)
            << "candidate " << c;
    }
    EXPECT_EQ(applied.inputTrust.applied, run.inputTrust.applied);
    EXPECT_EQ(applied.inputTrust.keptStarts, run.inputTrust.keptStarts);
    EXPECT_EQ(applied.inputTrust.margin, run.inputTrust.margin);
}

TEST_P(ModelRoundTrip, TheModelReadBackScoresAsTheRunThatWroteIt) {
    RunSettings settings = recommendedSettings();
    settings.extendedScoring = GetParam().extended;
    settings.inputTrust = GetParam().inputTrust;
    CorrectionResult run;
    // A StageResult is empty on success and holds a failure otherwise, hence ASSERT_FALSE for "it
    // worked". The streamed message is evaluated only when the assertion fails, so the empty
    // result is never dereferenced.
    const StageResult trained = correctStarts(fixture().genome, fixture().annotation.genes, settings, run);
    ASSERT_FALSE(trained) << trained->message;
    EXPECT_EQ(run.model.extended, settings.extendedScoring);
    EXPECT_EQ(run.model.parameters.trueModel.values, run.parameters.trueModel.values);

    const std::string text = formatModelFile(run.model);
    LearnedModel read;
    const StageResult parsed = readModelFile(text, "small.model.txt", read);
    ASSERT_FALSE(parsed) << parsed->message;
    // Writing the model again must give the same text, which catches a field the reader drops or
    // alters. A field the writer itself leaves out would not show here, but can show in the
    // comparison of results below.
    EXPECT_EQ(formatModelFile(read), text);

    // The model must accept both the settings it was trained with and the settings derived from it
    // alone.
    EXPECT_FALSE(checkModelSettings(read, settings));
    EXPECT_FALSE(checkModelSettings(read, modelRunSettings(read)));
    CorrectionResult applied;
    // Scores with the model that was read back, not with run.model, so the text form is part of
    // what is tested.
    const StageResult scored = applyModel(fixture().genome, fixture().annotation.genes, read, settings, applied);
    ASSERT_FALSE(scored) << scored->message;
    expectSameResult(applied, run);
    ASSERT_EQ(applied.stages.size(), 1u);
    EXPECT_TRUE(applied.stages[0].unchangedFractions.empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, ModelRoundTrip,
                         ::testing::Values(Choice{"plain", false, false}, Choice{"extended", true, false},
                                           Choice{"extendedWithInputTrust", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three of the fixture's genes: the whole genome's model scores each of
// them, as few as they are.
TEST(ModelApplication, AModelScoresGenesItWasNotLearnedOn) {
    RunSettings settings = recommendedSettings();
    CorrectionResult run;
    ASSERT_FALSE(correctStarts(fixture().genome, fixture().annotation.genes, settings, run));
    std::vector<GeneRecord> few;
    // Results and annotated genes share their index. If genes 0 and 2 were not scored, this takes
    // 1, 3 and 4, as the annotation gave them and not as the run corrected them.
    for (std::size_t g = 0; g < run.genes.size() && few.size() < 3; ++g)
        if (run.genes[g].scored) few.push_back(fixture().annotation.genes[g]);
    ASSERT_EQ(few.size(), 3u);
    CorrectionResult applied;
    const StageResult scored = applyModel(fixture().genome, few, run.model, settings, applied);
    ASSERT_FALSE(scored) << scored->message;
    ASSERT_EQ(applied.genes.size(), few.size());
    for (const GeneResult& gene : applied.genes) EXPECT_TRUE(gene.scored);
}

// A training run on those three genes alone has too little to learn from,
// and says that a model can score them.
TEST(ModelApplication, LackOfDataIsRecognisedAndHinted) {
    RunSettings settings = recommendedSettings();
    // A copy, because the fixture is shared and the next line shortens the gene.
    std::vector<GeneRecord> few(fixture().annotation.genes.begin(), fixture().annotation.genes.begin() + 1);
    few[0].right = few[0].left + 62;  // a short gene: no upstream-false window
    CorrectionResult run;
    const StageResult failure = correctStarts(fixture().genome, few, settings, run);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(isLackOfTrainingData(*failure)) << failure->message;
    EXPECT_NE(withModelHint(*failure).message.find("--model"), std::string::npos);
    // The hint has to stay on the same line as the message.
    EXPECT_EQ(withModelHint(*failure).message.find('\n'), std::string::npos);
    // A failure of another kind must pass through withModelHint unchanged, since a model would not
    // help there.
    const Failure other = fail("there is no gene to correct");
    EXPECT_FALSE(isLackOfTrainingData(other));
    EXPECT_EQ(withModelHint(other).message, other.message);
}

// One setting that disagrees with the model. change makes the disagreement; given and learned are
// the pieces of text that the refusal must contain for the two sides.
struct Contradiction {
    const char* name;
    // A plain function pointer, so the lambdas in the table below cannot capture anything.
    void (*change)(RunSettings&);
    const char* given;
    const char* learned;
};

class ModelContradiction : public ::testing::TestWithParam<Contradiction> {};

TEST_P(ModelContradiction, IsRefusedNamingBothValues) {
    // Trained once and shared by all the parameters, as training is the same for each of them.
    static const CorrectionResult run = [] {
        RunSettings settings = recommendedSettings();
        settings.inputTrust = false;
        CorrectionResult made;
        EXPECT_FALSE(correctStarts(fixture().genome, fixture().annotation.genes, settings, made));
        return made;
    }();
    LearnedModel model = run.model;
    // Clears the flag on the copy instead of training a plain model. This must come before the
    // settings are derived: they then agree with the plain model, and change alone brings the
    // contradiction. The text compared must match the name in the table below.
    if (std::string(GetParam().name) == "extendedOnAPlainModel") model.extended = false;
    RunSettings settings = modelRunSettings(model);
    GetParam().change(settings);
    const StageResult failure = checkModelSettings(model, settings);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find(GetParam().given), std::string::npos) << failure->message;
    EXPECT_NE(failure->message.find(GetParam().learned), std::string::npos) << failure->message;
    // Passing translation table 11 as well must not alter which contradiction is reported.
    EXPECT_EQ(checkModelSettings(model, settings, 11)->message, failure->message);
    CorrectionResult applied;
    // applyModel has to refuse by itself with the same message, so a caller that did not run the
    // check first is still stopped.
    const StageResult refused = applyModel(fixture().genome, fixture().annotation.genes, model, settings, applied);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, failure->message);
}

// The learned values are those of recommendedSettings, which trained the model: 30 upstream, 20
// downstream, order 2. If those defaults change, the last column must change with them.
INSTANTIATE_TEST_SUITE_P(
    Settings, ModelContradiction,
    ::testing::Values(
        Contradiction{"upstream", [](RunSettings& s) { s.upstreamLength = 25; }, "25", "30"},
        Contradiction{"downstream", [](RunSettings& s) { s.downstreamLength = 12; }, "12", "20"},
        Contradiction{"order", [](RunSettings& s) { s.maxOrder = 1; }, "1", "2"},
        Contradiction{"starts", [](RunSettings& s) { s.startCodons = {codon("ATG")}; }, "ATG,", "ATG,GTG,TTG"},
        Contradiction{"stops", [](RunSettings& s) { s.stopCodons.erase(codon("TGA")); }, "TAA,TAG,", "TAA,TAG,TGA"},
        Contradiction{"extendedOnAPlainModel", [](RunSettings& s) { s.extendedScoring = true; }, "extended",
                      "plain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelApplication, AnotherTranslationTableIsRefusedNamingBoth) {
    // No training is needed: the settings are derived from this same model, so the table passed as
    // the last argument is the only thing that can disagree.
    LearnedModel model;
    model.translationTable = 11;
    const StageResult failure = checkModelSettings(model, modelRunSettings(model), 4);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "the settings ask for translation table 4, the model was learned with 11");
    EXPECT_FALSE(checkModelSettings(model, modelRunSettings(model), 11));
}

// The extended choice is contradicted in one direction only. A model with the extended terms may
// be applied plainly, as here, while a plain model asked for extended scoring is refused in the
// test above.
TEST(ModelApplication, ThePlainChoiceAndEitherTrustContradictNoModel) {
    RunSettings settings = recommendedSettings();
    settings.inputTrust = true;
    CorrectionResult run;
    ASSERT_FALSE(correctStarts(fixture().genome, fixture().annotation.genes, settings, run));
    settings.extendedScoring = false;
    settings.inputTrust = false;
    EXPECT_FALSE(checkModelSettings(run.model, settings));
    CorrectionResult applied;
    ASSERT_FALSE(applyModel(fixture().genome, fixture().annotation.genes, run.model, settings, applied));
    // The model was learned with input trust on, yet it is not applied: the settings decide, not
    // the model's flag.
    EXPECT_FALSE(applied.inputTrust.applied);
    // Input trust weighs the annotation being scored: a model learned without it serves too.
    settings.extendedScoring = true;
    settings.inputTrust = true;
    LearnedModel untrusting = run.model;
    untrusting.inputTrust = false;
    EXPECT_FALSE(checkModelSettings(untrusting, settings));
    // applied still holds the earlier result, where trust was not applied, so the true value
    // checked next has to come from this call.
    ASSERT_FALSE(applyModel(fixture().genome, fixture().annotation.genes, untrusting, settings, applied));
    EXPECT_TRUE(applied.inputTrust.applied);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A model record built by hand need not fit its own settings: it is refused,
// never read outside its tables.
TEST(ModelApplication, AModelWhoseTablesDoNotFitItsSettingsIsRefused) {
    // The same settings train and apply the model, so they cannot be the reason for a refusal;
    // only the spoiled record can.
    RunSettings settings = recommendedSettings();
    CorrectionResult run;
    ASSERT_FALSE(correctStarts(fixture().genome, fixture().annotation.genes, settings, run));
    // spoil damages one part of a good model, and problem is the text that shows the refusal came
    // from that part and not from another check.
    struct Case {
        const char* name;
        void (*spoil)(LearnedModel&);
        const char* problem;
    };
    const Case cases[] = {
        {"rows", [](LearnedModel& m) { m.parameters.trueModel.values.pop_back(); }, "site tables"},
        {"cap", [](LearnedModel& m) { m.parameters.candidateCountDistribution.push_back(0.1); }, "candidate cap"},
        {"coding", [](LearnedModel& m) { m.extendedTerms.coding.resize(12); }, "coding tables"},
        {"weights", [](LearnedModel& m) { m.extendedTerms.motifWeight = 0.5; }, "weighs the terms"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage of one from reaching the next.
        LearnedModel model = run.model;
        c.spoil(model);
        CorrectionResult applied;
        const StageResult failure = applyModel(fixture().genome, fixture().annotation.genes, model, settings, applied);
        ASSERT_TRUE(failure) << c.name;
        EXPECT_NE(failure->message.find(c.problem), std::string::npos) << c.name << ": " << failure->message;
    }
}

}  // namespace
}  // namespace velmora
