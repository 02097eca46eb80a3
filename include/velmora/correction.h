#pragma once
// The whole start correction as one call on data in memory: genome, initial
// genes and settings in, one result record out. No file and no console inside;
// every output of both command-line forms is a formatter of this result.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velmora/annotation_tally.h"
#include "velmora/failure.h"
#include "velmora/gene_record.h"
#include "velmora/genome.h"
#include "velmora/input_trust.h"
#include "velmora/learned_model.h"
#include "velmora/model_parameters.h"
#include "velmora/settings.h"

namespace velmora {

// The settings the pipeline form runs with when nothing else is said: ATG GTG
// TTG starts, TAA TAG TGA stops, windows 30 and 20, orders 0..2, extended
// choice on. inputFormat is left empty.
RunSettings recommendedSettings();

// What the run reports while it works, for a caller that wants to show it.
struct ProgressEvent {
    enum class Kind {
        CascadeStarted,  // the run's checks passed; training begins
        StageStarted,    // a cascade stage begins at order
        PassFinished,    // a pass of the stage at order ended with unchangedFraction
    };
    Kind kind = Kind::CascadeStarted;
    std::int32_t order = 0;        // Markov order of the stage
    std::int32_t pass = 0;         // 0-based pass within the stage (PassFinished)
    double unchangedFraction = 0;  // share of genes whose start the pass kept (PassFinished)
};
// A plain sink: called in order, on the calling thread; may be empty.
using ProgressSink = std::function<void(const ProgressEvent&)>;

// One candidate start of a scored gene with its posteriors. The rest of the
// candidate (its stop end, strand and record) is its gene's, so each is held
// once per gene: candidateSite and isChosen give the gene-level view.
struct CandidateResult {
    std::int32_t start = 0;  // file frame: the start's end, left on the forward strand, right on the reverse
    std::int32_t gene = 0;   // index of its gene in CorrectionResult::genes
    double truePosterior = 0;        // posterior that the start is a true site
    double upstreamPosterior = 0;    // posterior that it is an upstream false site
    double downstreamPosterior = 0;  // posterior that it is a downstream false site
};

// One input gene, in the order of the input.
struct GeneResult {
    GeneRecord initial;    // as annotated, file frame
    GeneRecord corrected;  // the corrected gene, file frame, with the chosen start's posteriors
    // The gene had room for its windows and a start codon, so its candidates
    // were scored. An unscored gene takes the first start codon of its frame,
    // or keeps its annotated ends when its frame holds none.
    bool scored = false;
    std::size_t firstCandidate = 0;  // index of its first candidate in CorrectionResult::candidates
    std::size_t candidateCount = 0;  // its candidates, upstream first
};

// One cascade stage: its order and the unchanged fraction of each pass.
struct StageTrace {
    std::int32_t order = 0;
    std::vector<double> unchangedFractions;
};

struct CorrectionResult {
    std::vector<GeneResult> genes;            // index for index with the input genes
    std::vector<CandidateResult> candidates;  // every candidate of every scored gene, gene by gene
    ModelParameters parameters;               // the models and priors of the last stage
    std::vector<StageTrace> stages;           // one per order 0..maxOrder, passes in order
    ConversionTally tally;                    // what reading the annotation left out, as given
    InputTrustReport inputTrust;              // what input trust found; applied only with inputTrust and extended
    // What the final choice used: parameters again, the settings that shape
    // them and the extended terms of the last pass. translationTable is 11
    // until the caller, which chose the stops, sets it.
    LearnedModel model;
};

// The candidate as a gene record of the file frame: gene's corrected record
// with the candidate's start and posteriors (the previous ends are 0), as the
// candidate tables list it. gene is the candidate's own.
GeneRecord candidateSite(const GeneResult& gene, const CandidateResult& candidate);

// Whether candidate is the start the run chose for gene, its own.
bool isChosen(const GeneResult& gene, const CandidateResult& candidate);

// Corrects the starts of genes (file frame, each on a record of genome) with
// the given settings (inputFormat is not read) on settings.threads worker
// threads (0: every core; the result is the same, bit for bit, for every
// count). tally is copied into the result. Fails, with the message naming no file, when the settings cannot be
// run with, the genome is not one the readers could build (strands, records,
// coded symbols), a gene is not whole codons inside its record (the rule of the
// gene list reader), genes is empty, the run's bounds are passed or the genome
// and genes give the models nothing to learn from. A failure leaves in result the
// tally and the traces of the stages that ran, the last one cut short.
StageResult correctStarts(const BaseComposition& genome, const std::vector<GeneRecord>& genes,
                          const RunSettings& settings, CorrectionResult& result, const ConversionTally& tally = {},
                          const ProgressSink& progress = {});

}  // namespace velmora
