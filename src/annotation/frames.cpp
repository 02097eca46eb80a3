/*
 * Converts genes between file and strand frame in place; the two directions undo each other for
 * genes inside their record.
 */
#include "annotation/frames.h"

#include <cstdlib>

namespace velmora {

namespace {
// Widened to 64 bits so the subtraction cannot overflow.
std::int32_t distance(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>(std::llabs(a - b)); }
}  // namespace

void geneToStrandFrame(GeneRecord& gene, std::int32_t recordLength) {
    // Both ends are copied first because the reverse case swaps their roles.
    const std::int32_t left = gene.left;
    const std::int32_t right = gene.right;
    if (gene.forward) {
        gene.left = left - 1;
        gene.right = right - 3;
    } else {
        // On a record of 1000, reverse 101..400 becomes left 600 and right 897; forward it would
        // be 100 and 397.
        gene.left = distance(recordLength, right);
        gene.right = distance(recordLength, left) - 2;
    }
}

void geneToFileFrame(GeneRecord& gene, std::int32_t recordLength) {
    const std::int32_t left = gene.left;
    const std::int32_t right = gene.right;
    if (gene.forward) {
        gene.left = left + 1;
        gene.right = right + 3;
    } else {
        gene.left = distance(recordLength, right) - 2;
        gene.right = distance(recordLength, left);
    }
}

void toStrandFrame(std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& recordLengths) {
    for (GeneRecord& gene : genes) geneToStrandFrame(gene, recordLengths[gene.record]);
}

void toFileFrame(std::vector<GeneRecord>& genes, const std::vector<std::int32_t>& recordLengths) {
    for (GeneRecord& gene : genes) geneToFileFrame(gene, recordLengths[gene.record]);
}

}  // namespace velmora
