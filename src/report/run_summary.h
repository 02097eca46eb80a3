#pragma once
// The figures of one run, as the summary file, the run report and MultiQC
// show them: computed from the correction's result plus what only the caller
// knows (genes it passed by before the engine, settings, inputs, run time).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "input/base_composition.h"
#include "velmora/correction.h"

namespace velmora {

// What the caller adds to the result.
struct RunContext {
    std::string name;  // NAME of the outputs; the sample name in MultiQC
    // Input genes the caller kept from the engine (partial, pseudo, ...), by
    // reason; counts of 0 or less are not shown.
    std::map<std::string, std::int64_t> passedBeforeEngine;
    // Annotation rows the reading left out before they became input genes
    // (naming no record, reaching past one), by reason; counts of 0 or less are not shown.
    std::map<std::string, std::int64_t> leftOutByReason;
    RunSettings settings;              // as the run used them; inputFormat the format read
    std::int32_t translationTable = 11;
    bool inputTrust = false;           // the input-trust rule was on
    std::string version;               // Velmora's version
    std::string genomePath;            // as the user named the inputs
    std::string annotationPath;        // empty when the genome file held the annotation
    std::string modelPath;             // the model file that scored the genome; empty: the run trained its own
    std::string modelFingerprint;      // CRC-32 of the model's file text, 8 hex digits
    double runTimeSeconds = 0;
    std::vector<std::string> outputs;  // file names written, in the order written
};

// Reason under which genes the engine could not score are passed.
inline constexpr const char* unscorableReason = "unscorable";

// Genes whose start begins with one codon; code 16*d0 + 4*d1 + d2, or -1 for
// every codon not among the run's start codons (and codons holding a non-base).
struct CodonCount {
    std::int32_t code = -1;
    std::int64_t genes = 0;
};

struct StageSummary {
    std::int32_t order = 0;
    std::vector<double> unchangedFractions;  // per pass, in order
};

struct RunSummary {
    std::string name;
    std::int64_t genes = 0;            // every input gene: the engine's and those passed before it
    std::int64_t scored = 0;           // genes the engine scored: kept + movedUpstream + movedDownstream
    std::int64_t passed = 0;           // genes - scored: passedByReason summed
    std::int64_t kept = 0;             // scored genes whose start stayed
    std::int64_t movedUpstream = 0;    // scored genes whose corrected start lies upstream of the initial one along the strand
    std::int64_t movedDownstream = 0;  // scored genes whose corrected start lies downstream of it
    double meanTruePosterior = 0;      // over scored genes, of the chosen start; 0 when none is scored
    std::map<std::string, std::int64_t> passedByReason;  // the caller's reasons plus unscorableReason; no zero counts
    std::map<std::string, std::int64_t> leftOutByReason;  // the caller's, no zero counts
    InputTrustReport trust;                               // what input trust found (the result's)
    // Over the engine's genes (initial, corrected): one entry per start codon
    // of the settings in code order, even when 0, then the other codons (-1).
    std::vector<CodonCount> startCodonsBefore;
    std::vector<CodonCount> startCodonsAfter;
    std::vector<StageSummary> stages;
    RunSettings settings;
    std::int32_t translationTable = 11;
    bool inputTrust = false;
    std::string version;
    std::string modelPath;         // empty: the model was learned by this run
    std::string modelFingerprint;
    std::string genomePath;
    std::string annotationPath;
    double runTimeSeconds = 0;
    std::vector<std::string> outputs;
};

RunSummary summarizeRun(const CorrectionResult& result, const BaseComposition& genome, const RunContext& context);

// Start shift of a gene in codons, positive when corrected's start lies
// upstream of initial's along the gene's strand (file frame).
std::int32_t shiftCodons(const GeneRecord& initial, const GeneRecord& corrected);
// The same in bases.
std::int64_t shiftBases(const GeneRecord& initial, const GeneRecord& corrected);

// The start coordinate along the strand: left on the forward strand, right on the reverse (file frame).
inline std::int32_t startCoordinate(const GeneRecord& gene) { return gene.forward ? gene.left : gene.right; }

// Code of the gene's start codon (file frame), or -1 when the gene does not lie
// inside its record or the codon holds a non-base symbol.
std::int32_t startCodonCode(const BaseComposition& genome, const GeneRecord& gene);

// "ATG" for a codon code, "other" for -1.
std::string codonText(std::int32_t code);

}  // namespace velmora
