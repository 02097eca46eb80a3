#pragma once
// The steps a training run and a run with a given model share: the checks of
// genome and genes, and the result built from the final starts.

#include <cstdint>
#include <vector>

#include "annotation/gene_record.h"
#include "input/base_composition.h"
#include "input/failure.h"
#include "model/candidates.h"
#include "model/reading_frames.h"
#include "model/scoring.h"
#include "velmora/correction.h"

namespace velmora {

// The records cover the strands and the strands hold only coded symbols.
StageResult checkGenome(const BaseComposition& genome, std::int32_t threads = 1);

// The genes a gene list may hold (keepGene), each on a record of the genome.
StageResult checkGenes(const BaseComposition& genome, const std::vector<GeneRecord>& genes);

std::vector<std::int32_t> recordLengthsOf(const BaseComposition& genome);

// What every run needs before it scores: the genes in the strand frame, the
// codon table, each gene's first start codon and its candidates.
struct PreparedRun {
    std::vector<GeneRecord> working;        // the genes, strand frame
    CodonTable codons;
    std::vector<std::int32_t> firstStarts;  // per gene; -1 when its frame holds no start codon
    CandidateLists candidateLists;
};

// Checks the settings, genome and genes and the run's memory bound, and fills prepared.
StageResult prepareRun(const BaseComposition& genome, const std::vector<GeneRecord>& genes,
                       const RunSettings& settings, PreparedRun& prepared);

// result.genes and result.candidates from the final starts working (strand
// frame) of genes (file frame): every candidate of every gene with room for
// its windows scored by models. The candidate lists are let go once scored,
// before the gene results are made.
void collectGeneResults(const ScoringModels& models, const BaseComposition& genome,
                        const std::vector<GeneRecord>& genes, const std::vector<GeneRecord>& working,
                        const CodonTable& codons, std::int32_t maxOrder, const std::vector<std::int32_t>& firstStarts,
                        CandidateLists candidateLists, CorrectionResult& result, std::int32_t threads = 1);

}  // namespace velmora
