/*
 * Copies the learned tables between the working records of the extended choice and the plain
 * record that a model file holds. captureModel and restoreExtendedTerms mirror each other field by
 * field, so a table added to one has to be added to the other or it is lost on the way. The
 * weights go one way only: they are written into the record but not restored.
 */
#include "model/learned_terms.h"

#include <algorithm>

#include "model/coding_evidence.h"
#include "model/site_terms.h"

namespace velmora {

namespace {

// The public record spells out the sizes the model code names.
static_assert(std::tuple_size_v<decltype(LearnedExtendedTerms::rbs)> == rbsClasses);
// These sizes stop the build when a model constant changes without the public record following it.
static_assert(std::tuple_size_v<decltype(LearnedExtendedTerms::motifWeights)> == motifLength);
static_assert(std::tuple_size_v<decltype(LearnedExtendedTerms::motifSpacer)> == spacerCount);
static_assert(std::tuple_size_v<decltype(LearnedExtendedTerms::overlap)> ==
              std::tuple_size_v<decltype(SiteTerms::overlap)>);
static_assert(std::tuple_size_v<decltype(LearnedExtendedTerms::rbsKmer)> ==
              std::tuple_size_v<decltype(SiteTerms::rbsKmer)>);
static_assert(std::tuple_size_v<decltype(LearnedExtendedTerms::startCodon)> ==
              std::tuple_size_v<decltype(SiteTerms::startCodon)>);

}  // namespace

// Fills the weights alone and leaves the tables as the record's defaults; the same values serve to
// compare a given model's weights with this build's.
LearnedExtendedTerms builtInWeights() {
    LearnedExtendedTerms weights;
    weights.siteWeight = siteWeight;
    weights.codingWeight = codingWeight;
    weights.overlapWeight = overlapWeight;
    weights.rbsWeight = rbsWeight;
    weights.startCodonWeight = startCodonWeight;
    weights.motifWeight = motifWeight;
    return weights;
}

LearnedModel captureModel(const RunSettings& settings, const ModelParameters& parameters, const ExtendedTerms* terms,
                          const UpstreamMotif* motif) {
    LearnedModel model;
    model.upstreamLength = settings.upstreamLength;
    model.downstreamLength = settings.downstreamLength;
    model.maxOrder = settings.maxOrder;
    model.startCodons = settings.startCodons;
    model.stopCodons = settings.stopCodons;
    // Both pointers are tested here, so everything past the early return below may read through
    // them.
    model.extended = settings.extendedScoring && terms && motif;
    // Input trust needs the values noted by the extended choice, so a plain model has it off
    // whatever the settings say.
    model.inputTrust = model.extended && settings.inputTrust;
    model.parameters = parameters;
    if (!model.extended) return model;
    LearnedExtendedTerms& learned = model.extendedTerms;
    // This replaces the whole record and therefore has to come before the tables are copied in.
    learned = builtInWeights();
    learned.coding = terms->coding;
    learned.atypicalCoding = terms->atypicalCoding;
    learned.overlap = terms->sites.overlap;
    learned.rbsKmer = terms->sites.rbsKmer;
    learned.rbs = terms->sites.rbs;
    learned.startCodon = terms->sites.startCodon;
    learned.motifFitted = motif->fitted;
    learned.motifWeights = motif->pwm;
    learned.motifSpacer = motif->spacer;
    learned.motifAbsent = motif->noMotif;
    learned.motifBackground = motif->background;
    return model;
}

// What depends on the genome at hand, such as usesAtypical and the candidates' terms, is not set
// here; applyExtendedTerms works it out from these tables and the motif.
void restoreExtendedTerms(const LearnedExtendedTerms& learned, ExtendedTerms& terms, UpstreamMotif& motif) {
    terms.coding = learned.coding;
    terms.atypicalCoding = learned.atypicalCoding;
    terms.sites.overlap = learned.overlap;
    terms.sites.rbsKmer = learned.rbsKmer;
    terms.sites.rbs = learned.rbs;
    terms.sites.startCodon = learned.startCodon;
    motif.fitted = learned.motifFitted;
    motif.pwm = learned.motifWeights;
    motif.spacer = learned.motifSpacer;
    motif.noMotif = learned.motifAbsent;
    motif.background = learned.motifBackground;
}

}  // namespace velmora
