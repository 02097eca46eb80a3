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
    char buffer[160];
    const int proteinLength = static_cast<int>((std::int64_t{record.right} - record.left - 2) / 3);
    const int n = std::snprintf(buffer, sizeof buffer, "%10d%10d %c%15d%15g%15g%15g\n", record.left, record.right,
                                record.forward ? '+' : '-', proteinLength, record.upstreamPosterior,
                                record.truePosterior, record.downstreamPosterior);
    out.append(buffer, static_cast<std::size_t>(n));
}

StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path) {
    sortForTable(records);
    std::string text;
    text.reserve(records.size() * 84);
    for (const GeneRecord& record : records) appendTableLine(text, record);
    return writeTextFile(path, text);
}

}  // namespace velmora
