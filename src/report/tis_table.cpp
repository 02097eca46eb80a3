#include "report/tis_table.h"

#include <algorithm>
#include <cstdio>

#include "report/output_file.h"
#include "report/table_layout.h"

namespace velmora {

bool precedesInTable(const GeneRecord& a, const GeneRecord& b) {
    if (a.right != b.right) return a.right > b.right;
    return a.left < b.left;
}

void sortForTable(std::vector<GeneRecord>& records) { std::stable_sort(records.begin(), records.end(), precedesInTable); }

void appendTableLine(std::string& out, const GeneRecord& record) {
    appendIntegerField(out, record.left, tableEndWidth);
    appendIntegerField(out, record.right, tableEndWidth);
    out += record.forward ? " +" : " -";
    appendIntegerField(out, static_cast<std::int32_t>((std::int64_t{record.right} - record.left - 2) / 3),
                       tableNumberWidth);
    appendRealField(out, record.upstreamPosterior, tableNumberWidth);
    appendRealField(out, record.truePosterior, tableNumberWidth);
    appendRealField(out, record.downstreamPosterior, tableNumberWidth);
    out += '\n';
}

std::string formatTisTable(std::vector<const GeneRecord*> records, const std::vector<FastaRecord>& genomeRecords) {
    std::stable_sort(records.begin(), records.end(),
                     [](const GeneRecord* a, const GeneRecord* b) { return precedesInTable(*a, *b); });
    std::string text;
    text.reserve(records.size() * tableLineReserve);
    if (genomeRecords.size() <= 1) {
        for (const GeneRecord* record : records) appendTableLine(text, *record);
        return text;
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const GeneRecord* a, const GeneRecord* b) { return a->record < b->record; });
    std::size_t next = 0;
    for (std::size_t r = 0; r < genomeRecords.size(); ++r) {
        text += '>' + genomeRecords[r].id + '\n';
        for (; next < records.size() && records[next]->record == static_cast<std::int32_t>(r); ++next)
            appendTableLine(text, *records[next]);
    }
    return text;
}

std::string formatTisTable(std::vector<GeneRecord>& records, const std::vector<FastaRecord>& genomeRecords) {
    sortForTable(records);
    std::vector<const GeneRecord*> sorted;
    sorted.reserve(records.size());
    for (const GeneRecord& record : records) sorted.push_back(&record);
    return formatTisTable(std::move(sorted), genomeRecords);
}

StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path,
                          const std::vector<FastaRecord>& genomeRecords) {
    return writeTextFile(path, formatTisTable(records, genomeRecords));
}

StageResult writeTisTable(std::vector<const GeneRecord*> records, const std::string& path,
                          const std::vector<FastaRecord>& genomeRecords) {
    return writeTextFile(path, formatTisTable(std::move(records), genomeRecords));
}

StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path) {
    return writeTextFile(path, formatTisTable(records, {}));
}

}  // namespace velmora
