/*
 * Guards a run against unsuitable input with two separate checks. For the annotation,
 * checkStopCodons counts the genes that do not end at a stop codon, and refuseForeignAnnotation
 * turns that count into a failure message when the share is too high. For the genome,
 * refuseProteinGenome compares the count of non-base symbols with the coded length. Input with
 * nothing to count passes both.
 */
#include "annotation/genome_match.h"

#include <cstdio>

#include "model/parallel_blocks.h"


namespace velmora {

namespace {

std::string percent(double share) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", 100.0 * share);
    return buffer;
}

}  // namespace

namespace {

// Whether the gene ends where its strand holds a stop codon.
bool endsAtStop(const BaseComposition& composition, const GeneRecord& gene, const std::array<bool, 64>& isStop) {
    const std::size_t record = static_cast<std::size_t>(gene.record);
    const std::string_view strand = recordStrand(composition, record, gene.forward);
    // The stop codon's first base in the gene's strand text (the strand frame's right).
    const std::int64_t length = static_cast<std::int64_t>(composition.records[record].length);
    // Forward 101..400 gives index 397; reverse 101..400 on a record of 1000 gives 897, counted
    // along the reverse strand text.
    const std::int64_t p = gene.forward ? std::int64_t{gene.right} - 3 : length - gene.left - 2;
    // A codon reaching outside the strand text counts as no stop, and this test must come before
    // the three reads below.
    if (p < 0 || p + 2 >= static_cast<std::int64_t>(strand.size())) return false;
    // Symbols are digit characters; as unsigned values, those below '0' wrap to large numbers and
    // fail the test below.
    const unsigned a = static_cast<unsigned char>(strand[p]) - '0';
    const unsigned b = static_cast<unsigned char>(strand[p + 1]) - '0';
    const unsigned c = static_cast<unsigned char>(strand[p + 2]) - '0';
    // The OR exceeds 3 as soon as one value does, so one comparison covers all three. It must stay
    // first: it keeps the index within 0..63.
    return (a | b | c) <= 3 && isStop[16 * a + 4 * b + c];
}

// Genes per block of the check: a block's genes lie mostly far apart in the strands.
constexpr std::size_t checkBlock = std::size_t{1} << 12;

}  // namespace

StopCodonCheck checkStopCodons(const BaseComposition& composition, const std::vector<GeneRecord>& genes,
                               const std::array<bool, 64>& isStop, std::int32_t threads) {
    // Each block is checked on its own; joined in block order, the first
    // genes without a stop are those of one pass.
    std::vector<StopCodonCheck> blocks(blockCount(genes.size(), checkBlock));
    forEachBlock(
        workerCount(threads, genes.size(), checkBlock), genes.size(),
        [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
            // A block writes to its own slot only, so the workers need no lock.
            StopCodonCheck& part = blocks[block];
            for (std::size_t g = begin; g < end; ++g) {
                if (endsAtStop(composition, genes[g], isStop)) continue;
                ++part.withoutStop;
                // Three are kept per block, not per run, because the first three overall may all
                // lie in one block.
                if (part.firstWithout.size() < 3) part.firstWithout.push_back(genes[g]);
            }
        },
        checkBlock);
    StopCodonCheck check;
    check.genes = static_cast<std::int64_t>(genes.size());
    for (const StopCodonCheck& part : blocks) {
        // Counts are summed over all blocks, while the examples stop at three; going in block
        // order keeps them in input order whatever the thread count.
        check.withoutStop += part.withoutStop;
        for (const GeneRecord& gene : part.firstWithout)
            if (check.firstWithout.size() < 3) check.firstWithout.push_back(gene);
    }
    return check;
}

std::string describeGene(const GeneRecord& gene, const std::vector<FastaRecord>& records) {
    std::string text;
    // The gene's record index must refer to this same records vector.
    if (records.size() > 1) text = records[static_cast<std::size_t>(gene.record)].id + ":";
    return text + std::to_string(gene.left) + ".." + std::to_string(gene.right) + (gene.forward ? " +" : " -");
}

StageResult refuseForeignAnnotation(const StopCodonCheck& check, const std::string& annotationPath,
                                    const std::string& genomePath, const std::vector<FastaRecord>& records) {
    // An empty annotation passes, which also avoids dividing by zero.
    if (check.genes == 0) return std::nullopt;
    const double share = static_cast<double>(check.withoutStop) / static_cast<double>(check.genes);
    // The limit itself is allowed: 10 of 100 genes without a stop pass, 11 of 100 are refused.
    if (share <= maxShareWithoutStop) return std::nullopt;
    std::string first;
    for (const GeneRecord& gene : check.firstWithout) first += (first.empty() ? "" : ", ") + describeGene(gene, records);
    // The message says that nothing was written, so callers have to run this check before they
    // produce output.
    return fail("Annotation file " + annotationPath + " does not fit genome file " + genomePath + ": " +
                std::to_string(check.withoutStop) + " of " + std::to_string(check.genes) + " genes (" +
                percent(share) + ") end where the genome holds no stop codon (first: " + first +
                "); is it an annotation of another genome or assembly? Nothing was written");
}

StageResult refuseProteinGenome(const BaseComposition& composition, const std::string& genomePath) {
    // An empty genome is not judged here, as it has no share to compute.
    if (composition.length <= 0) return std::nullopt;
    const double share = static_cast<double>(composition.nonBaseSymbols) / static_cast<double>(composition.length);
    if (share <= maxNonBaseShare) return std::nullopt;
    return fail("Genome file " + genomePath + " looks like a protein FASTA: " +
                std::to_string(composition.nonBaseSymbols) + " of " + std::to_string(composition.length) +
                " letters (" + percent(share) + ") are no nucleotide letters");
}

}  // namespace velmora
