/*
 * Chooses starts for a genome with a model learned earlier, making one pass without any learning.
 * applyModel first refuses settings or tables that do not match, then prepares the run, gates the
 * genes and, for the extended choice, restores the terms and applies them to the candidates. Each
 * gene then gets its start, input trust may move some back, and the results are collected. The
 * order matters, since each step reads what the one before left in the working genes or the
 * extended state.
 */
#include "velmora/model_application.h"

#include <algorithm>
#include <string>
#include <utility>

#include "annotation/frames.h"
#include "input/settings_reader.h"
#include "model/extended_choice.h"
#include "model/input_trust.h"
#include "model/learned_terms.h"
#include "model/reading_frames.h"
#include "model/resources.h"
#include "model/run_steps.h"
#include "model/scoring.h"
#include "model/start_choice.h"

namespace velmora {

namespace {

// Lists the codes in ascending order, as the set holds them. A code outside 0..63 has no letters
// and is written as a number, so that a message can still show it.
std::string codonSetText(const std::set<std::int32_t>& codons) {
    std::string text;
    for (std::int32_t code : codons) {
        if (!text.empty()) text += ',';
        if (code < 0 || code > 63) {
            text += std::to_string(code);
            continue;
        }
        // Takes two bits a base from the top down: 14 is 0, 3, 2 and reads ATG.
        for (int shift : {4, 2, 0}) text += "ACGT"[(code >> shift) & 3];
    }
    return text.empty() ? "none" : text;
}

std::string contradiction(const std::string& what, const std::string& given, const std::string& model) {
    return "the settings ask for " + what + " " + given + ", the model was learned with " + model;
}

// The weights the model's terms were learned for are this build's.
StageResult checkWeights(const LearnedExtendedTerms& terms) {
    // The learned tables hold no weights of their own, and the choice uses this build's constants,
    // so a model with other weights would be scored differently from how it was trained.
    const LearnedExtendedTerms own = builtInWeights();
    const double given[] = {terms.siteWeight, terms.codingWeight, terms.overlapWeight,
                            terms.rbsWeight, terms.startCodonWeight, terms.motifWeight};
    const double built[] = {own.siteWeight, own.codingWeight, own.overlapWeight,
                            own.rbsWeight, own.startCodonWeight, own.motifWeight};
    // The comparison is exact and by position, so both lists must keep the same order and length;
    // a NaN weight is refused as well.
    if (std::equal(std::begin(given), std::end(given), std::begin(built))) return std::nullopt;
    return fail("the model weighs the terms of the extended choice otherwise than this build does");
}

// A model's own tables have the sizes its settings give; a record built by
// hand may not.
StageResult checkModelShape(const LearnedModel& model) {
    const ModelParameters& p = model.parameters;
    // Four to the power of order + 1: order 2 gives 1 << 6 = 64 rows. The clamp keeps the shift
    // between 2 and 32 for any order, and the 64-bit one is needed for the upper end.
    const std::int64_t rows = std::int64_t{1} << (2 * (std::clamp(model.maxOrder, 0, 15) + 1));
    const std::int64_t columns = std::int64_t{model.upstreamLength} + 3 + model.downstreamLength;
    for (const SiteModel* site : {&p.upstreamFalseModel, &p.trueModel, &p.downstreamFalseModel})
        if (site->rows != rows || site->columns != columns ||
            static_cast<std::int64_t>(site->values.size()) != rows * columns)
            return fail("the model's site tables do not fit its windows and order");
    // The sign is tested first, so the cast to an unsigned size never sees a negative cap.
    if (p.maxCandidates <= 0 || p.candidateCountDistribution.size() != static_cast<std::size_t>(p.maxCandidates))
        return fail("the model's candidate count distribution does not match its candidate cap");
    if (!model.extended) return std::nullopt;
    const LearnedExtendedTerms& terms = model.extendedTerms;
    const std::size_t cells = 3 * codingStride;
    // An empty atypical table is valid and means that no training gene was atypical; the typical
    // table has to be there in full.
    if (terms.coding.size() != cells || (!terms.atypicalCoding.empty() && terms.atypicalCoding.size() != cells))
        return fail("the model's coding tables are not of 3 x 4097 cells");
    return checkWeights(terms);
}

}  // namespace

// Takes from the model what it was trained with and leaves the rest of base, such as the thread
// count, alone. The result passes the two-argument checkModelSettings for the same model.
RunSettings modelRunSettings(const LearnedModel& model, const RunSettings& base) {
    RunSettings settings = base;
    settings.upstreamLength = model.upstreamLength;
    settings.downstreamLength = model.downstreamLength;
    settings.maxOrder = model.maxOrder;
    settings.startCodons = model.startCodons;
    settings.stopCodons = model.stopCodons;
    settings.extendedScoring = model.extended;
    settings.inputTrust = model.inputTrust;
    return settings;
}

StageResult checkModelSettings(const LearnedModel& model, const RunSettings& settings) {
    if (settings.upstreamLength != model.upstreamLength)
        return fail(contradiction("an upstream window of", std::to_string(settings.upstreamLength),
                                  std::to_string(model.upstreamLength)));
    if (settings.downstreamLength != model.downstreamLength)
        return fail(contradiction("a downstream window of", std::to_string(settings.downstreamLength),
                                  std::to_string(model.downstreamLength)));
    if (settings.maxOrder != model.maxOrder)
        return fail(contradiction("highest order", std::to_string(settings.maxOrder), std::to_string(model.maxOrder)));
    if (settings.startCodons != model.startCodons)
        return fail(contradiction("start codons", codonSetText(settings.startCodons), codonSetText(model.startCodons)));
    if (settings.stopCodons != model.stopCodons)
        return fail(contradiction("stop codons", codonSetText(settings.stopCodons), codonSetText(model.stopCodons)));
    // Refused in this direction only: plain settings may use an extended model, whose extra terms
    // then go unused.
    if (settings.extendedScoring && !model.extended)
        return fail(contradiction("the choice", "extended", "the plain choice, which learns no extended terms"));
    return std::nullopt;
}

// The table is compared apart from the stop codons because two tables can share these: 4 and 25
// have the same stops but read TGA differently.
StageResult checkModelSettings(const LearnedModel& model, const RunSettings& settings, std::int32_t translationTable) {
    if (translationTable != model.translationTable)
        return fail(contradiction("translation table", std::to_string(translationTable),
                                  std::to_string(model.translationTable)));
    return checkModelSettings(model, settings);
}

StageResult applyModel(const BaseComposition& genome, const std::vector<GeneRecord>& genes, const LearnedModel& model,
                       const RunSettings& settings, CorrectionResult& result, const ConversionTally& tally) {
    // Cleared before any check, so a failed call leaves no results of an earlier one. Neither
    // model nor tally may be a part of result, as this would wipe them before they are read.
    result = CorrectionResult{};
    result.tally = tally;
    // Runs before the shape check and makes the windows and order of the settings equal to the
    // model's, so the tables checked next also fit the window built from the settings below.
    if (StageResult failure = checkModelSettings(model, settings)) return failure;
    if (StageResult failure = checkModelShape(model)) return failure;
    PreparedRun prepared;
    if (StageResult failure = prepareRun(genome, genes, settings, prepared)) return failure;
    std::vector<GeneRecord>& working = prepared.working;
    const CodonTable& codons = prepared.codons;
    const std::vector<std::int32_t>& firstStarts = prepared.firstStarts;
    CandidateLists& candidateLists = prepared.candidateLists;

    const SiteWindow window{settings.upstreamLength, settings.downstreamLength, settings.maxOrder};
    const ScoringModels models = prepareScoring(model.parameters, window);
    // checkModelShape has already refused a cap below 1.
    const std::size_t cap = static_cast<std::size_t>(std::max(model.parameters.maxCandidates, 0));
    // Refers into candidateLists, which is moved away when the results are collected; do not read
    // it after that.
    const std::vector<std::int32_t>& pool = candidateLists.positions;

    // The scoring gate of a training pass: room for the windows before the
    // first start codon and after the stop.
    std::vector<CandidateRange> ranges(working.size());
    std::vector<std::uint8_t> scored(working.size(), 0);
    for (std::size_t g = 0; g < working.size(); ++g) {
        const std::string_view strand =
            recordStrand(genome, static_cast<std::size_t>(working[g].record), working[g].forward);
        // With right at 900 and a downstream window of 30 the strand must hold at least 931
        // symbols. The sum is made in 64 bits so that it cannot overflow near the end of the
        // 32-bit range.
        scored[g] = firstStarts[g] >= window.upstreamLength &&
                    std::int64_t{working[g].right} + window.downstreamLength + 1 <=
                        static_cast<std::int64_t>(strand.size());
        // A gene that fails the gate keeps a count of 0, which the extended choice takes as having
        // no candidates.
        if (scored[g]) ranges[g] = {candidateLists.first[g], candidateLists.count[g]};
    }

    // Both sides are asked, since plain settings are allowed with an extended model.
    const bool extended = settings.extendedScoring && model.extended;
    ExtendedState state;
    ExtendedTerms terms;
    if (extended) {
        // Must run before the pass below, while the working genes still have their initial starts:
        // the state keeps these as the annotated ones. It also replaces the whole state, so the
        // motif can be restored only afterwards.
        state = prepareExtendedChoice(genome, working, settings.threads);
        restoreExtendedTerms(model.extendedTerms, terms, state.motif);
        // Applying the terms uses the sites read here together with the restored tables and motif,
        // so it comes last of the four.
        readCandidateSites(state, genome, working, pool, ranges);
        applyExtendedTerms(state, genome, working, pool, ranges, cap, terms);
    }

    // One pass as the last of a training stage makes it, without learning.
    std::vector<double> values;
    std::vector<ClassScores> scores;
    std::vector<PosteriorTriple> triples;
    for (std::size_t g = 0; g < working.size(); ++g) {
        const CandidateRange& range = ranges[g];
        const PassGene passGene{firstStarts[g], static_cast<bool>(scored[g]), range.first, range.count};
        // Genes that failed the gate are passed too, marked as not scored. Null pointers select
        // the plain choice; the three buffers are scratch shared by all genes, which keeps this
        // loop on one thread.
        choosePassStart(working[g], passGene, g, genome, models, pool, cap, extended ? &state : nullptr,
                        extended ? &terms : nullptr, extended ? &range : nullptr, scores, triples, values);
    }
    // Needs the choices noted in the state for every gene, and has to finish before the results
    // are collected from working.
    if (extended && settings.inputTrust)
        result.inputTrust = trustInputStarts(state, genome, codons, firstStarts, working);

    // Takes both the genes as given and the working copy with the chosen starts.
    collectGeneResults(models, genome, genes, working, codons, settings.maxOrder, firstStarts,
                       std::move(candidateLists), result, settings.threads);
    // One stage with an empty trace, as nothing was trained.
    result.stages.push_back(StageTrace{settings.maxOrder, {}});
    result.parameters = model.parameters;
    // The model is handed on unchanged, so the result names the model that made its choices.
    result.model = model;
    return std::nullopt;
}

}  // namespace velmora
