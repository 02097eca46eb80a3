/*
 * Trains one stage by alternating two parallel sweeps over the genes. The first brings the site
 * counts up to date with the current starts, and the calling thread then estimates the models from
 * them. The second scores the candidate windows with those models and lets each gene choose its
 * start. The order matters: genes move only after the counting is done, so a pass's models rest on
 * the starts it began with. Workers write to slots of their own gene, block or worker. The loop
 * ends on convergence, after maxIterations passes, or when the models cannot be estimated.
 */
#include "model/training.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/parallel_blocks.h"
#include "model/reading_frames.h"
#include "model/scoring.h"
#include "model/site_counts.h"
#include "model/start_choice.h"

namespace velmora {

StageResult trainStage(ModelParameters& parameters, const BaseComposition& composition, std::vector<GeneRecord>& genes,
                       const CodonTable& codons, const SiteWindow& window, std::int32_t maxOrder,
                       StageTrace& trace, const ProgressSink& progress,
                       const std::vector<std::int32_t>& givenFirstStarts, ExtendedChoice* extended,
                       const CandidateLists* givenCandidates, std::int32_t threads,
                       CarriedCounts* carriedCounts) {
    trace.order = window.order;
    trace.unchangedFractions.clear();

    const std::vector<std::int32_t> ownFirstStarts =
        givenFirstStarts.empty() ? findFirstStarts(composition, genes, codons) : std::vector<std::int32_t>{};
    // A reference to whichever list is in use, so a given list is not copied; the own one must
    // live as long as the function.
    const std::vector<std::int32_t>& firstStarts = givenFirstStarts.empty() ? ownFirstStarts : givenFirstStarts;
    const CandidateLists ownCandidates =
        givenCandidates ? CandidateLists{} : listCandidates(composition, genes, firstStarts, codons, window);
    const CandidateLists& candidates = givenCandidates ? *givenCandidates : ownCandidates;
    const std::vector<std::int32_t>& pool = candidates.positions;
    std::vector<PassGene> stageGenes(genes.size());
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::string_view strand =
            recordStrand(composition, static_cast<std::size_t>(genes[g].record), genes[g].forward);
        PassGene& stageGene = stageGenes[g];
        stageGene.firstStart = firstStarts[g];
        // Scored genes need room for the whole window at both ends: with right 989 and
        // downstreamLength 10, a strand of 1000 symbols is just long enough. The sum is taken in
        // 64 bits so it cannot overflow. Unscored genes keep a candidateCount of 0.
        stageGene.scored = stageGene.firstStart >= window.upstreamLength &&
                           std::int64_t{genes[g].right} + window.downstreamLength + 1 <=
                               static_cast<std::int64_t>(strand.size());
        if (!stageGene.scored) continue;
        stageGene.firstCandidate = candidates.first[g];
        stageGene.candidateCount = candidates.count[g];
    }

    std::vector<CandidateRange> ranges;
    if (extended) {
        ranges.resize(genes.size());
        for (std::size_t g = 0; g < genes.size(); ++g)
            if (stageGenes[g].scored) ranges[g] = {stageGenes[g].firstCandidate, stageGenes[g].candidateCount};
        readCandidateSites(extended->state, composition, genes, pool, ranges);
    }

    // The counts follow the genes' starts; each pass recounts only the genes
    // that moved, and the counts of every order are carried from stage to
    // stage. Workers count into tables of their own, which are added to the
    // counts in worker order: whole numbers, so the sum is exact.
    const std::size_t workers = workerCount(threads, genes.size());
    CarriedCounts ownCarried;
    CarriedCounts& carried = carriedCounts ? *carriedCounts : ownCarried;
    // Carried counts are reused only if the gene number, the highest order and the window's
    // columns all match. Otherwise the tables and countedLeft are reset together, since a left
    // kept without its counts would make the next sweep take away sites that were never added.
    if (carried.countedLeft.size() != genes.size() || carried.counts.maxOrder != std::max(maxOrder, 0) ||
        carried.counts.top.columns != window.columns()) {
        carried.counts = emptyCascadeCounts(window, maxOrder);
        carried.countedLeft.assign(genes.size(), notCounted);
    }
    std::vector<std::int32_t>& countedLeft = carried.countedLeft;
    std::vector<CascadeCounts> workerCounts(workers, emptyCascadeCounts(window, maxOrder));
    SiteCounts counts;
    std::vector<std::vector<TrainingSite>> workerSites(workers);
    std::vector<std::vector<TrainingSite>> workerOtherSites(workers);
    struct PassScratch {
        std::vector<const char*> windows;       // the block's windows to score, gene by gene
        std::vector<ClassScores> scores;        // their scores
        std::vector<PosteriorTriple> triples;   // scratch of the choice
        std::vector<std::size_t> firstWindow;   // per gene of the block: its first window
    };
    std::vector<PassScratch> workerScratch(workers);
    std::vector<std::vector<double>> workerValues(workers);
    // One slot per block, so workers never add to a shared total.
    std::vector<std::size_t> blockUnchanged(blockCount(genes.size()));
    for (int pass = 0; pass < maxIterations;) {
        forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t, std::size_t begin, std::size_t end) {
            CascadeCounts& own = workerCounts[worker];
            std::vector<TrainingSite>& sites = workerSites[worker];
            for (std::size_t g = begin; g < end; ++g) {
                GeneRecord& gene = genes[g];
                if (countedLeft[g] == gene.left) continue;
                const std::string_view strand =
                    recordStrand(composition, static_cast<std::size_t>(gene.record), gene.forward);
                // A gene counted before is rebuilt with the left it was counted at, so that its
                // old sites can be replaced by the new ones without a full recount.
                if (countedLeft[g] != notCounted) {
                    GeneRecord before = gene;
                    before.left = countedLeft[g];
                    moveCascadeSites(own, strand, before, gene, codons, window, sites, workerOtherSites[worker]);
                } else {
                    countCascadeSites(own, strand, gene, codons, window, +1, sites);
                }
                countedLeft[g] = gene.left;
            }
        });
        for (CascadeCounts& own : workerCounts) addCascadeCounts(carried.counts, own);
        cascadeCountsAt(carried.counts, window.order, counts);
        // A set result is a failure and ends the stage at once, leaving the genes where the pass
        // before put them. The carried counts already match those starts by then.
        if (StageResult failure = modelsFromCounts(parameters, counts)) return failure;
        const ScoringModels models = prepareScoring(parameters, window);
        // A negative limit becomes 0 before the conversion, which would otherwise turn it into a
        // huge unsigned cap.
        const std::size_t cap = static_cast<std::size_t>(std::max(parameters.maxCandidates, 0));
        // Learned from the starts the pass began with, as the site models are.
        if (extended) learnExtendedTerms(extended->state, composition, genes, pool, ranges, cap, extended->terms);

        forEachBlock(workers, genes.size(), [&](std::size_t worker, std::size_t block, std::size_t begin,
                                                std::size_t end) {
            // The block's windows are scored as one batch, then each gene chooses.
            PassScratch& scratch = workerScratch[worker];
            scratch.windows.clear();
            scratch.firstWindow.clear();
            const std::size_t span = static_cast<std::size_t>(window.span());
            std::uintptr_t fetchedLine = 0;
            for (std::size_t g = begin; g < end; ++g) {
                // Pushed for unscored genes too, so that index g - begin stays in step: genes with
                // 3, no and 2 windows give 0, 3, 3.
                scratch.firstWindow.push_back(scratch.windows.size());
                if (!stageGenes[g].scored) continue;
                const std::size_t count = passCandidateCount(stageGenes[g], cap, extended != nullptr);
                const char* strand =
                    recordStrand(composition, static_cast<std::size_t>(genes[g].record), genes[g].forward).data();
                const std::int32_t* positions = pool.data() + stageGenes[g].firstCandidate;
                for (std::size_t c = 0; c < count; ++c) {
                    const char* digits = strand + (positions[c] - window.upstreamLength);
                    // The lines a gene's windows read are fetched from memory
                    // while the rest are listed, each line once.
                    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(digits) + span - 1) / 64;
                    if (last != fetchedLine) {
                        if (reinterpret_cast<std::uintptr_t>(digits) / 64 != fetchedLine) __builtin_prefetch(digits);
                        __builtin_prefetch(digits + span - 1);
                        fetchedLine = last;
                    }
                    scratch.windows.push_back(digits);
                }
            }
            scratch.scores.resize(scratch.windows.size());
            classScoresOfWindows(models, scratch.windows.data(), scratch.windows.size(), scratch.scores.data());
            std::size_t unchanged = 0;
            for (std::size_t g = begin; g < end; ++g) {
                GeneRecord& gene = genes[g];
                // Null extended pointers select the plain choice. The scores are passed from this
                // gene's first window on, in the order its candidates were listed.
                choosePassStart(gene, stageGenes[g], g, pool, cap, extended ? &extended->state : nullptr,
                                extended ? &extended->terms : nullptr, extended ? &ranges[g] : nullptr,
                                scratch.scores.data() + scratch.firstWindow[g - begin], scratch.triples,
                                workerValues[worker]);
                if (gene.left == gene.previousLeft && gene.right == gene.previousRight) ++unchanged;
            }
            blockUnchanged[block] = unchanged;
        });
        std::size_t unchanged = 0;
        for (const std::size_t count : blockUnchanged) unchanged += count;
        // Among 4000 genes, 4 moved ones give 0.999, which is not above the limit, so another pass
        // follows; 3 moved ones give 0.99925 and end the stage.
        const double fraction = static_cast<double>(unchanged) / static_cast<double>(genes.size());
        trace.unchangedFractions.push_back(fraction);
        if (progress) {
            ProgressEvent event;
            event.kind = ProgressEvent::Kind::PassFinished;
            event.order = window.order;
            event.pass = pass;
            event.unchangedFraction = fraction;
            progress(event);
        }
        // The last choice has moved genes after the counting, so countedLeft may lag behind their
        // starts here. The next stage given the same carried counts catches up in its first sweep.
        if (hasConverged(fraction)) break;
        ++pass;
    }
    // Also reached when the passes run out before the starts settle; that is not a failure.
    return std::nullopt;
}

}  // namespace velmora
