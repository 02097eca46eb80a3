#include "velmora/correction.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "annotation/gene_list_reader.h"
#include "annotation/frames.h"
#include "input/nucleotide_coding.h"
#include "input/settings_reader.h"
#include "model/extended_choice.h"
#include "model/input_trust.h"
#include "model/parallel_blocks.h"
#include "model/reading_frames.h"
#include "model/learned_terms.h"
#include "model/resources.h"
#include "model/run_steps.h"
#include "model/scoring.h"
#include "model/training.h"

namespace velmora {

namespace {

std::int32_t codonCode(std::string_view letters) { return codonCodeOfCoded(encodeSequence(letters)); }

void report(const ProgressSink& progress, ProgressEvent::Kind kind, std::int32_t order) {
    if (!progress) return;
    ProgressEvent event;
    event.kind = kind;
    event.order = order;
    progress(event);
}

}  // namespace

namespace {

// Symbols per block of the strand check.
constexpr std::size_t checkBlock = std::size_t{1} << 20;

// Counts of bases and placeholders of symbols[0, n), byte counters over runs of
// 255, which the compiler turns into vector code.
void countSymbolKinds(const unsigned char* symbols, std::size_t n, std::size_t& bases, std::size_t& placeholders) {
    for (std::size_t begin = 0; begin < n; begin += 255) {
        const std::size_t end = std::min(n, begin + 255);
        std::uint8_t blockBases = 0;
        std::uint8_t blockPlaceholders = 0;
        for (std::size_t i = begin; i < end; ++i) {
            blockBases += static_cast<std::uint8_t>(static_cast<std::uint8_t>(symbols[i] - '0') < 4);
            blockPlaceholders += static_cast<std::uint8_t>(symbols[i] == static_cast<unsigned char>(nonBaseSymbol));
        }
        bases += blockBases;
        placeholders += blockPlaceholders;
    }
}

}  // namespace

// The records must cover the strands, which recordStrand reads without checking.
StageResult checkGenome(const BaseComposition& genome, std::int32_t threads) {
    const std::size_t size = genome.forwardStrand.size();
    if (genome.records.empty()) return fail("the genome has no sequence record");
    if (genome.reverseStrand.size() != size || static_cast<std::size_t>(std::max(genome.length, 0)) != size)
        return fail("the genome's two strands and its length disagree");
    for (const FastaRecord& record : genome.records)
        if (record.offset > size || record.length > size - record.offset)
            return fail("genome record " + record.id + " reaches past the end of the sequence");
    // The tables are indexed by base digit: any other symbol but the non-base one would read outside them.
    // Both strands are split into the same blocks; the counts are integers, so their order does not matter.
    const std::size_t blocks = blockCount(size, checkBlock);
    std::vector<std::array<std::size_t, 4>> blockCounts(blocks);  // bases and placeholders of each strand
    const auto* forward = reinterpret_cast<const unsigned char*>(genome.forwardStrand.data());
    const auto* reverse = reinterpret_cast<const unsigned char*>(genome.reverseStrand.data());
    forEachBlock(
        workerCount(threads, size, checkBlock), size,
        [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
            std::array<std::size_t, 4>& counts = blockCounts[block];
            countSymbolKinds(forward + begin, end - begin, counts[0], counts[1]);
            countSymbolKinds(reverse + begin, end - begin, counts[2], counts[3]);
        },
        checkBlock);
    std::array<std::size_t, 4> counts{};
    for (const std::array<std::size_t, 4>& block : blockCounts)
        for (std::size_t k = 0; k < 4; ++k) counts[k] += block[k];
    if (counts[0] + counts[1] != size || counts[2] + counts[3] != size)
        return fail("the genome holds symbols that are not coded bases (readGenome codes them)");
    if (static_cast<std::int64_t>(counts[1] + counts[3]) != 2 * genome.nonBaseSymbols)
        return fail("the genome's count of symbols other than A, C, G, T does not match its sequence");
    return std::nullopt;
}

// The genes a gene list may hold, each inside a record of the genome and
// shorter than half the genome (readers may hold them to their record's half).
StageResult checkGenes(const BaseComposition& genome, const std::vector<GeneRecord>& genes) {
    if (genes.empty()) return fail("there is no gene to correct");
    for (std::size_t i = 0; i < genes.size(); ++i) {
        const GeneRecord& gene = genes[i];
        if (gene.record < 0 || static_cast<std::size_t>(gene.record) >= genome.records.size())
            return fail("gene " + std::to_string(i + 1) + " names record " + std::to_string(gene.record) +
                        ", which the genome lacks");
        const FastaRecord& record = genome.records[static_cast<std::size_t>(gene.record)];
        const std::int32_t recordLength = static_cast<std::int32_t>(record.length);
        if (gene.left >= gene.right ||
            checkGene(gene.left, gene.right, recordLength, genome.length) != GeneRule::Kept)
            return fail("gene " + std::to_string(i + 1) + " (" + std::to_string(gene.left) + ".." +
                        std::to_string(gene.right) + " on record " + record.id +
                        ") is not whole codons inside its record, shorter than half of it");
    }
    return std::nullopt;
}

std::vector<std::int32_t> recordLengthsOf(const BaseComposition& genome) {
    std::vector<std::int32_t> lengths;
    lengths.reserve(genome.records.size());
    for (const FastaRecord& record : genome.records) lengths.push_back(static_cast<std::int32_t>(record.length));
    return lengths;
}

// Gene g's result; its candidates' entries are the scorer's.
void fillGeneResult(std::size_t g, const std::vector<GeneRecord>& genes, const std::vector<GeneRecord>& working,
                    const std::vector<std::int32_t>& recordLengths, const ScoredGene& scored,
                    CorrectionResult& result) {
    GeneResult& gene = result.genes[g];
    gene.initial = genes[g];
    gene.corrected = working[g];
    // A gene whose reading frame holds no start codon keeps its annotated
    // ends rather than a coordinate outside the genome.
    if (working[g].left < 0) {
        gene.corrected.left = genes[g].left;
        gene.corrected.right = genes[g].right;
    } else {
        geneToFileFrame(gene.corrected, recordLengths[static_cast<std::size_t>(gene.corrected.record)]);
    }
    gene.scored = scored.scored;
    gene.candidateCount = scored.count;
}

void collectGeneResults(const ScoringModels& models, const BaseComposition& genome,
                        const std::vector<GeneRecord>& genes, const std::vector<GeneRecord>& working,
                        const CodonTable& codons, std::int32_t maxOrder, const std::vector<std::int32_t>& firstStarts,
                        CandidateLists candidateLists, CorrectionResult& result, std::int32_t threads) {
    const std::vector<std::int32_t> recordLengths = recordLengthsOf(genome);
    std::vector<ScoredGene> scoredGenes;
    // The scorer writes the sites into the result's entries, gene by gene in
    // order, so each gene's entries start where its scored candidates do.
    scoreAllCandidates(models, genome, working, codons, maxOrder, firstStarts, candidateLists, scoredGenes, threads,
                       result.candidates);
    candidateLists = CandidateLists{};
    result.genes.resize(genes.size());
    std::size_t next = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        result.genes[g].firstCandidate = next;
        next += scoredGenes[g].count;
    }
    // Every gene fills its own entries.
    forEachBlock(workerCount(threads, genes.size()), genes.size(),
                 [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
                     for (std::size_t g = begin; g < end; ++g)
                         fillGeneResult(g, genes, working, recordLengths, scoredGenes[g], result);
                 });
}

StageResult prepareRun(const BaseComposition& genome, const std::vector<GeneRecord>& genes,
                       const RunSettings& settings, PreparedRun& prepared) {
    if (StageResult failure = checkRunBounds(settings)) return failure;
    if (StageResult failure = checkCodonSets(settings)) return failure;
    if (StageResult failure = checkGenome(genome, settings.threads)) return failure;
    if (StageResult failure = checkGenes(genome, genes)) return failure;
    prepared.working = genes;
    toStrandFrame(prepared.working, recordLengthsOf(genome));
    prepared.codons = buildCodonTable(settings);
    // Each gene's first start codon depends only on its stop codon: found once for the whole run.
    prepared.firstStarts = findFirstStarts(genome, prepared.working, prepared.codons, settings.threads);
    return checkRunBytes(genome, prepared.working, settings, prepared.codons, prepared.firstStarts,
                         prepared.candidateLists, settings.threads);
}

GeneRecord candidateSite(const GeneResult& gene, const CandidateResult& candidate) {
    GeneRecord site = gene.corrected;
    (site.forward ? site.left : site.right) = candidate.start;
    site.previousLeft = 0;
    site.previousRight = 0;
    site.truePosterior = candidate.truePosterior;
    site.upstreamPosterior = candidate.upstreamPosterior;
    site.downstreamPosterior = candidate.downstreamPosterior;
    return site;
}

// A candidate's stop end is its gene's, so the start alone tells.
bool isChosen(const GeneResult& gene, const CandidateResult& candidate) {
    return candidate.start == (gene.corrected.forward ? gene.corrected.left : gene.corrected.right);
}

RunSettings recommendedSettings() {
    RunSettings settings;
    settings.startCodons = {codonCode("ATG"), codonCode("GTG"), codonCode("TTG")};
    settings.stopCodons = {codonCode("TAA"), codonCode("TAG"), codonCode("TGA")};
    settings.upstreamLength = 30;
    settings.downstreamLength = 20;
    settings.maxOrder = 2;
    settings.extendedScoring = true;
    return settings;
}

StageResult correctStarts(const BaseComposition& genome, const std::vector<GeneRecord>& genes,
                          const RunSettings& settings, CorrectionResult& result, const ConversionTally& tally,
                          const ProgressSink& progress) {
    result = CorrectionResult{};
    result.tally = tally;
    PreparedRun prepared;
    if (StageResult failure = prepareRun(genome, genes, settings, prepared)) return failure;
    std::vector<GeneRecord>& working = prepared.working;
    const CodonTable& codons = prepared.codons;
    const std::vector<std::int32_t>& firstStarts = prepared.firstStarts;
    CandidateLists& candidateLists = prepared.candidateLists;

    report(progress, ProgressEvent::Kind::CascadeStarted, 0);
    ModelParameters parameters;
    std::unique_ptr<ExtendedChoice> extended;
    if (settings.extendedScoring) {
        extended = std::make_unique<ExtendedChoice>(
            ExtendedChoice{prepareExtendedChoice(genome, working, settings.threads), {}});
    }
    SiteWindow window{settings.upstreamLength, settings.downstreamLength, 0};
    // Without non-base symbols every order's windows fit where the highest order's
    // do, so one list of candidates serves every stage.
    const CandidateLists* sharedCandidates = genome.nonBaseSymbols == 0 ? &candidateLists : nullptr;
    result.stages.reserve(static_cast<std::size_t>(settings.maxOrder) + 1);
    CarriedCounts carried;
    for (std::int32_t order = 0; order <= settings.maxOrder; ++order) {
        report(progress, ProgressEvent::Kind::StageStarted, order);
        window.order = order;
        result.stages.emplace_back();
        if (StageResult failure = trainStage(parameters, genome, working, codons, window, settings.maxOrder,
                                             result.stages.back(), progress, firstStarts, extended.get(),
                                             sharedCandidates, settings.threads, &carried))
            return failure;
    }
    // The annotated starts are weighed once the models have settled.
    if (extended && settings.inputTrust)
        result.inputTrust = trustInputStarts(extended->state, genome, codons, firstStarts, working);

    // What the last pass chose with: the model a model file holds.
    result.model = captureModel(settings, parameters, extended ? &extended->terms : nullptr,
                                extended ? &extended->state.motif : nullptr);
    extended.reset();

    collectGeneResults(prepareScoring(parameters, window), genome, genes, working, codons, settings.maxOrder,
                       firstStarts, std::move(candidateLists), result, settings.threads);
    result.parameters = std::move(parameters);
    return std::nullopt;
}

}  // namespace velmora
