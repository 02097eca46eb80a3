/*
 * Builds the settings of one run in layers, each overriding the one before: recommended values,
 * the model's, the settings file and last the options. Usability is checked once after the file
 * and once after the options, so that the message blames the right source. A model is compared
 * last, against the final values.
 */
#include "driver/correct_settings.h"

#include <sstream>

#include "input/settings_reader.h"
#include "model/genetic_code.h"
#include "velmora/correction.h"
#include "velmora/model_application.h"

namespace velmora {

namespace {

// Bounds come first, then the codon sets; the first failure is the one reported.
StageResult checkUsable(const RunSettings& settings) {
    if (StageResult failure = checkRunBounds(settings)) return failure;
    return checkCodonSets(settings);
}

}  // namespace

StageResult correctSettings(const CorrectOptions& options, CorrectSettings& settings, const LearnedModel* model) {
    settings = CorrectSettings{};
    RunSettings& run = settings.run;
    // Also the base that modelRunSettings is given, so it has to be filled before the model is
    // applied.
    run = recommendedSettings();
    if (model) {
        run = modelRunSettings(*model, run);
        settings.translationTable = model->translationTable;
    }
    // Input trust is on wherever the extended choice is: it weighs this run's annotation.
    run.inputTrust = run.extendedScoring;
    if (!options.settingsPath.empty()) {
        std::ostringstream unused;  // strict reading echoes nothing
        if (StageResult failure = readSettings(options.settingsPath, unused, run, SettingsMode::strict))
            return failure;
        if (StageResult failure = checkUsable(run))
            return fail("Settings file " + options.settingsPath + ": " + failure->message);
    }
    // Replaces the stops of the settings file with those of the table. It must stay ahead of the
    // stopCodons option below, which would otherwise be overwritten.
    if (options.translationTable) {
        settings.translationTable = *options.translationTable;
        run.stopCodons = stopCodonsOf(settings.translationTable);
    }
    // "auto" is the absence of a choice, so a format named in the settings file stays.
    if (options.format != "auto") run.inputFormat = options.format;
    if (options.startCodons) run.startCodons = *options.startCodons;
    if (options.stopCodons) run.stopCodons = *options.stopCodons;
    if (options.upstream) run.upstreamLength = *options.upstream;
    if (options.downstream) run.downstreamLength = *options.downstream;
    if (options.maxOrder) run.maxOrder = *options.maxOrder;
    if (options.noInputTrust) run.inputTrust = false;
    if (options.plain) {
        run.extendedScoring = false;
        run.inputTrust = false;
    }
    // Input trust weighs the extended choice's margins; the plain choice has none.
    if (!run.extendedScoring) run.inputTrust = false;
    run.threads = options.threads;
    // The file's values have passed this check already, so a failure here is put down to the
    // options and gets the usage status.
    if (StageResult failure = checkUsable(run))
        return fail("velmora correct: " + failure->message, correctUsageStatus);
    if (model)
        if (StageResult failure = checkModelSettings(*model, run, settings.translationTable))
            return fail("Model file " + options.modelPath + ": " + failure->message, correctUsageStatus);
    return std::nullopt;
}

}  // namespace velmora
