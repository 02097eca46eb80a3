/*
 * Condenses a correction result and the caller's context into the figures of one run. summarizeRun
 * passes once over the result's genes, tallying each gene's start codon before and after by the
 * code startCodonCode reads from the genome, and sorting scored genes by the sign of shiftBases.
 * Genes the caller passed by before the engine have no entry in the result, so they enter the
 * totals and the reason map but not the codon tallies. The remaining fields are copied over
 * unchanged.
 */
#include "report/run_summary.h"

#include <array>

#include "report/gene_features.h"

namespace velmora {

namespace {

// No gene is lost here: the entries sum to the sum of counts. With starts {14, 46, 62} the result
// is ATG, GTG, TTG and then -1, which takes slot 64 plus the other 61 codons.
std::vector<CodonCount> codonUsage(const std::array<std::int64_t, 65>& counts, const std::set<std::int32_t>& starts) {
    // counts[64] gathers the codons holding a non-base symbol.
    std::vector<CodonCount> usage;
    std::int64_t other = counts[64];
    for (std::int32_t code = 0; code < 64; ++code) {
        if (starts.count(code)) usage.push_back({code, counts[static_cast<std::size_t>(code)]});
        else other += counts[static_cast<std::size_t>(code)];
    }
    usage.push_back({-1, other});
    return usage;
}

// Takes codes as startCodonCode returns them, -1 to 63; the 65-slot tallies have no room for
// larger ones.
std::size_t codonSlot(std::int32_t code) { return code < 0 ? 64 : static_cast<std::size_t>(code); }

}  // namespace

// The strand is read from corrected alone, so both records must lie on the same one. A forward
// start moving from 100 to 70 and a reverse start moving from 500 to 530 both give 30.
std::int64_t shiftBases(const GeneRecord& initial, const GeneRecord& corrected) {
    const std::int64_t before = startCoordinate(initial);
    const std::int64_t after = startCoordinate(corrected);
    return corrected.forward ? before - after : after - before;
}

std::int32_t shiftCodons(const GeneRecord& initial, const GeneRecord& corrected) {
    // Division truncates toward zero: a move of 1 or 2 bases is 0 codons, which is why
    // summarizeRun sorts genes by bases instead.
    return static_cast<std::int32_t>(shiftBases(initial, corrected) / 3);
}

std::int32_t startCodonCode(const BaseComposition& genome, const GeneRecord& gene) {
    if (gene.record < 0 || static_cast<std::size_t>(gene.record) >= genome.records.size()) return -1;
    const std::size_t length = genome.records[static_cast<std::size_t>(gene.record)].length;
    // Coordinates are 1-based and inclusive, so a difference of 2 is the shortest gene with a
    // whole codon; the loop below reads three digits without checking again.
    if (gene.left < 1 || gene.right < gene.left || static_cast<std::size_t>(gene.right) > length ||
        gene.right - gene.left < 2)
        return -1;
    const std::string_view digits = geneDigits(genome, gene);
    std::int32_t code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const int d = digits[i] - '0';
        if (d < 0 || d > 3) return -1;
        // Each step shifts the code by one base-4 digit: 0, 3, 2 gives 0, 3, 14, which codonText
        // spells ATG.
        code = code * 4 + d;
    }
    return code;
}

std::string codonText(std::int32_t code) {
    if (code < 0 || code > 63) return "other";
    const char* bases = "ACGT";
    return {bases[code >> 4], bases[(code >> 2) & 3], bases[code & 3]};
}

RunSummary summarizeRun(const CorrectionResult& result, const BaseComposition& genome, const RunContext& context) {
    RunSummary summary;
    summary.name = context.name;
    std::int64_t passedBefore = 0;
    for (const auto& [reason, count] : context.passedBeforeEngine) {
        if (count <= 0) continue;  // a reason no gene had is noise in every view of the summary
        summary.passedByReason[reason] += count;
        passedBefore += count;
    }

    std::array<std::int64_t, 65> before{};
    std::array<std::int64_t, 65> after{};
    std::int64_t unscored = 0;
    double posteriorSum = 0;
    for (const GeneResult& gene : result.genes) {
        // Both tallies come before the scored test, so unscored genes count here too and each
        // usage list sums to the size of result.genes.
        ++before[codonSlot(startCodonCode(genome, gene.initial))];
        ++after[codonSlot(startCodonCode(genome, gene.corrected))];
        if (!gene.scored) {
            ++unscored;
            continue;
        }
        ++summary.scored;
        posteriorSum += gene.corrected.truePosterior;
        const std::int64_t shift = shiftBases(gene.initial, gene.corrected);
        if (shift == 0) ++summary.kept;
        else if (shift > 0) ++summary.movedUpstream;
        else ++summary.movedDownstream;
    }
    // Adds rather than assigns, since the caller may have used the same reason already.
    if (unscored > 0) summary.passedByReason[unscorableReason] += unscored;
    summary.passed = passedBefore + unscored;
    // result.genes holds the unscored genes as well, so only those passed before the engine are
    // added; genes - scored then equals passed.
    summary.genes = static_cast<std::int64_t>(result.genes.size()) + passedBefore;
    summary.meanTruePosterior = summary.scored > 0 ? posteriorSum / static_cast<double>(summary.scored) : 0;
    summary.startCodonsBefore = codonUsage(before, context.settings.startCodons);
    summary.startCodonsAfter = codonUsage(after, context.settings.startCodons);
    for (const StageTrace& stage : result.stages) summary.stages.push_back({stage.order, stage.unchangedFractions});

    for (const auto& [reason, count] : context.leftOutByReason)
        if (count > 0) summary.leftOutByReason[reason] = count;
    summary.trust = result.inputTrust;
    summary.settings = context.settings;
    summary.translationTable = context.translationTable;
    summary.inputTrust = context.inputTrust;
    summary.version = context.version;
    summary.genomePath = context.genomePath;
    summary.modelPath = context.modelPath;
    summary.modelFingerprint = context.modelFingerprint;
    summary.annotationPath = context.annotationPath;
    summary.runTimeSeconds = context.runTimeSeconds;
    summary.outputs = context.outputs;
    return summary;
}

}  // namespace velmora
