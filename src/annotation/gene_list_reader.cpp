#include "annotation/gene_list_reader.h"

#include <algorithm>

#include "annotation/token_cursor.h"
#include "input/text_source.h"

namespace velmora {

bool keepGene(std::int32_t a, std::int32_t b, std::int32_t genomeSize) {
    const std::int64_t low = std::min(a, b);
    const std::int64_t high = std::max(a, b);
    const std::int64_t span = high - low;
    return low >= 1 && high < genomeSize && static_cast<double>(span) < 0.5 * genomeSize && span % 3 == 2;
}

StageResult readGeneList(const std::string& path, std::int32_t genomeSize, std::vector<GeneRecord>& genes) {
    genes.clear();
    TextSource source;
    if (!source.open(path)) return fail("Open " + path + " errors");
    TokenCursor cursor(source);
    std::string strand;
    for (;;) {
        std::int32_t a = 0, b = 0;
        if (!cursor.readInteger(a) || !cursor.readInteger(b) || !cursor.readToken(strand)) break;
        cursor.skipRestOfLine();
        if (!keepGene(a, b, genomeSize)) continue;
        GeneRecord gene;
        gene.left = std::min(a, b);
        gene.right = std::max(a, b);
        gene.forward = strand == "+";
        genes.push_back(gene);
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Gene list file " + path + " " + problem);
    return std::nullopt;
}

}  // namespace velmora
