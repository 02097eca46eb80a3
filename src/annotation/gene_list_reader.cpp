/*
 * Parses gene lines into file-frame GeneRecords and drops those that checkGene rejects. The
 * overloads narrow down to the one taking ReaderOptions, which holds the parsing loop; the others
 * supply an opened source, a throwaway tally or default options. For a line with two numbers and a
 * strand, that loop finds the record, applies the rules, and then either stores the gene or raises
 * one tally counter. Lines that do not start with two numbers are passed over uncounted.
 */
#include "annotation/gene_list_reader.h"

#include <algorithm>
#include <unordered_map>

#include "annotation/token_cursor.h"
#include "input/text_source.h"

namespace velmora {

GeneRule checkGene(std::int32_t a, std::int32_t b, std::int32_t genomeSize) {
    return checkGene(a, b, genomeSize, genomeSize);
}

GeneRule checkGene(std::int32_t a, std::int32_t b, std::int32_t recordLength, std::int64_t halfOf) {
    // Held in 64 bits so that the span of two extreme 32-bit ends cannot overflow.
    const std::int64_t low = std::min(a, b);
    const std::int64_t high = std::max(a, b);
    const std::int64_t span = high - low;
    if (low < 1 || high >= recordLength) return GeneRule::EndOfRecord;
    // The span is one less than the number of bases. Halving as a double keeps the fraction: for a
    // length of 1001 the limit is 500.5, so a span of 500 passes this rule.
    if (static_cast<double>(span) >= 0.5 * static_cast<double>(halfOf)) return GeneRule::Length;
    // Ends 101 and 400 have span 299, which leaves 2 modulo 3: 300 bases, or 100 whole codons.
    if (span % 3 != 2) return GeneRule::WholeCodons;
    return GeneRule::Kept;
}

bool keepGene(std::int32_t a, std::int32_t b, std::int32_t genomeSize) {
    return checkGene(a, b, genomeSize) == GeneRule::Kept;
}

StageResult readGeneList(const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes) {
    GeneListTally tally;
    return readGeneList(path, records, genes, tally);
}

StageResult readGeneList(const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes, GeneListTally& tally) {
    genes.clear();
    tally = GeneListTally{};
    TextSource source;
    if (!source.open(path)) return fail("Open " + path + " errors");
    return readGeneList(source, path, records, genes, tally);
}

StageResult readGeneList(TextSource& source, const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes) {
    GeneListTally tally;
    return readGeneList(source, path, records, genes, tally);
}

StageResult readGeneList(TextSource& source, const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes, GeneListTally& tally) {
    return readGeneList(source, path, records, genes, tally, ReaderOptions{});
}

StageResult readGeneList(TextSource& source, const std::string& path, const std::vector<FastaRecord>& records,
                         std::vector<GeneRecord>& genes, GeneListTally& tally, const ReaderOptions& options) {
    genes.clear();
    std::int64_t genomeLength = 0;
    for (const FastaRecord& record : records) genomeLength += static_cast<std::int64_t>(record.length);
    tally = GeneListTally{};
    const bool named = records.size() > 1;
    std::unordered_map<std::string, std::int32_t> indexOf;
    // With duplicate ids, emplace keeps the first record, so lines naming that id go to the lowest
    // index.
    if (named)
        for (std::size_t r = 0; r < records.size(); ++r) indexOf.emplace(records[r].id, static_cast<std::int32_t>(r));
    TokenCursor cursor(source);
    std::string strand, recordId, lastId;
    bool lastKnown = false;
    std::int32_t lastRecord = -1;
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
            // With no line loaded the id stays empty, and the lookup below then treats it like any
            // other id.
            if (cursor.lineLoaded) {
                while (cursor.pos < cursor.line.size() && isItemSpace(cursor.line[cursor.pos])) ++cursor.pos;
                const std::size_t begin = cursor.pos;
                while (cursor.pos < cursor.line.size() && !isItemSpace(cursor.line[cursor.pos])) ++cursor.pos;
                recordId.assign(cursor.line, begin, cursor.pos - begin);
            }
            // Lines come grouped by record: the last line's id is looked up once.
            if (!lastKnown || recordId != lastId) {
                const auto found = indexOf.find(recordId);
                lastId = recordId;
                lastKnown = true;
                // A failed lookup is remembered as -1 too, so a run of lines with the same unknown
                // id costs one search while each line is still counted.
                lastRecord = found == indexOf.end() ? -1 : found->second;
            }
            cursor.skipRestOfLine();
            if (lastRecord < 0) {
                ++tally.unknownRecord;
                continue;
            }
            record = lastRecord;
        } else {
            cursor.skipRestOfLine();
        }
        const std::int32_t length = static_cast<std::int32_t>(records[static_cast<std::size_t>(record)].length);
        // With records of 1000 and 9000 bases, a gene of span 599 on the shorter one breaks the
        // half rule (limit 500), but passes with the pipeline option (limit 5000).
        switch (checkGene(a, b, length, options.pipeline ? genomeLength : length)) {
            // This break leaves only the switch and goes on to store the gene; the continue
            // statements below move on to the next line.
            case GeneRule::Kept: break;
            case GeneRule::EndOfRecord: ++tally.endOfRecord; continue;
            case GeneRule::Length: ++tally.length; continue;
            case GeneRule::WholeCodons: ++tally.wholeCodons; continue;
        }
        GeneRecord gene;
        gene.left = std::min(a, b);
        gene.right = std::max(a, b);
        gene.forward = strand == "+";
        gene.record = record;
        genes.push_back(gene);
    }
    // The loop also ends when the source fails midway, so the problem is asked for only here.
    // Genes read up to then stay in the vector, and callers must heed the result.
    if (std::string problem = source.streamProblem(); !problem.empty())
        return fail("Gene list file " + path + " " + problem);
    return std::nullopt;
}

StageResult readGeneList(const std::string& path, std::int32_t genomeSize, std::vector<GeneRecord>& genes) {
    // A negative size becomes 0 rather than wrapping to a huge unsigned length; with length 0 no
    // gene passes the filter.
    return readGeneList(path, {FastaRecord{{}, 0, static_cast<std::size_t>(std::max(genomeSize, 0))}}, genes);
}

}  // namespace velmora
