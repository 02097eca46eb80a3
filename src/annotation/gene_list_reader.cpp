#include "annotation/gene_list_reader.h"

#include <algorithm>
#include <unordered_map>

#include "annotation/token_cursor.h"
#include "input/text_source.h"

namespace velmora {

bool keepGene(std::int32_t a, std::int32_t b, std::int32_t genomeSize) {
    const std::int64_t low = std::min(a, b);
    const std::int64_t high = std::max(a, b);
    const std::int64_t span = high - low;
    return low >= 1 && high < genomeSize && static_cast<double>(span) < 0.5 * genomeSize && span % 3 == 2;
}

StageResult readGeneList(const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes) {
    genes.clear();
    TextSource source;
    if (!source.open(path)) return fail("Open " + path + " errors");
    return readGeneList(source, path, records, genes);
}

StageResult readGeneList(TextSource& source, const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes) {
    genes.clear();
    const bool named = records.size() > 1;
    std::unordered_map<std::string, std::int32_t> indexOf;
    if (named)
        for (std::size_t r = 0; r < records.size(); ++r) indexOf.emplace(records[r].id, static_cast<std::int32_t>(r));
    TokenCursor cursor(source);
    std::string strand, recordId;
    for (;;) {
        std::int32_t a = 0, b = 0;
        if (!cursor.skipSpace()) break;
        // A line that does not start with two numbers is no gene; the lines after it still are.
        if (!cursor.readInteger(a) || !cursor.readInteger(b)) {
            cursor.skipRestOfLine();
            continue;
        }
        if (!cursor.readToken(strand)) break;
        std::int32_t record = 0;
        if (named) {
            // The id stands on the same line, right after the strand.
            recordId.clear();
            if (cursor.lineLoaded) {
                while (cursor.pos < cursor.line.size() && isItemSpace(cursor.line[cursor.pos])) ++cursor.pos;
                const std::size_t begin = cursor.pos;
                while (cursor.pos < cursor.line.size() && !isItemSpace(cursor.line[cursor.pos])) ++cursor.pos;
                recordId.assign(cursor.line, begin, cursor.pos - begin);
            }
            const auto found = indexOf.find(recordId);
            cursor.skipRestOfLine();
            if (found == indexOf.end()) continue;
            record = found->second;
        } else {
            cursor.skipRestOfLine();
        }
        const std::int32_t length = static_cast<std::int32_t>(records[static_cast<std::size_t>(record)].length);
        if (!keepGene(a, b, length)) continue;
        GeneRecord gene;
        gene.left = std::min(a, b);
        gene.right = std::max(a, b);
        gene.forward = strand == "+";
        gene.record = record;
        genes.push_back(gene);
    }
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Gene list file " + path + " " + problem);
    return std::nullopt;
}

StageResult readGeneList(const std::string& path, std::int32_t genomeSize, std::vector<GeneRecord>& genes) {
    return readGeneList(path, {FastaRecord{{}, 0, static_cast<std::size_t>(std::max(genomeSize, 0))}}, genes);
}

}  // namespace velmora
