#include "report/tis_table.h"

#include <algorithm>
#include <cstdio>

#include "report/output_file.h"

namespace velmora {

void sortForTable(std::vector<GeneRecord>& records) {
    std::stable_sort(records.begin(), records.end(), [](const GeneRecord& a, const GeneRecord& b) {
        if (a.right != b.right) return a.right > b.right;
        return a.left < b.left;
    });
}

void appendTableLine(std::string& out, const GeneRecord& record) {
    appendIntegerField(out, record.left, 10);
    appendIntegerField(out, record.right, 10);
    out += record.forward ? " +" : " -";
    appendIntegerField(out, static_cast<std::int32_t>((std::int64_t{record.right} - record.left - 2) / 3), 15);
    appendRealField(out, record.upstreamPosterior, 15);
    appendRealField(out, record.truePosterior, 15);
    appendRealField(out, record.downstreamPosterior, 15);
    out += '\n';
}

std::string formatTisTable(std::vector<GeneRecord>& records, const std::vector<FastaRecord>& genomeRecords) {
    sortForTable(records);
    std::string text;
    if (genomeRecords.size() <= 1) {
        text.reserve(records.size() * 84);
        for (const GeneRecord& record : records) appendTableLine(text, record);
        return text;
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const GeneRecord& a, const GeneRecord& b) { return a.record < b.record; });
    text.reserve(records.size() * 84);
    std::size_t next = 0;
    for (std::size_t r = 0; r < genomeRecords.size(); ++r) {
        text += '>' + genomeRecords[r].id + '\n';
        for (; next < records.size() && records[next].record == static_cast<std::int32_t>(r); ++next)
            appendTableLine(text, records[next]);
    }
    return text;
}

StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path,
                          const std::vector<FastaRecord>& genomeRecords) {
    return writeTextFile(path, formatTisTable(records, genomeRecords));
}

StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path) {
    return writeTextFile(path, formatTisTable(records, {}));
}

}  // namespace velmora
