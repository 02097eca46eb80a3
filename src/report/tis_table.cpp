#include "report/tis_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/parallel_blocks.h"

#include "report/output_file.h"
#include "report/output_set.h"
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

namespace {

// An order-keeping unsigned image of a signed end or record index.
std::uint64_t ordered(std::int32_t value) { return static_cast<std::uint32_t>(value) ^ 0x80000000u; }

// Table order (by record first when grouped), ties in the given order: one
// sort of flat keys instead of stable sorts that chase the pointers.
void sortIntoTable(std::vector<const GeneRecord*>& records, bool grouped, std::int32_t threads) {
    if (records.size() > 0xFFFFFFFFu) {
        std::stable_sort(records.begin(), records.end(),
                         [](const GeneRecord* a, const GeneRecord* b) { return precedesInTable(*a, *b); });
        if (grouped)
            std::stable_sort(records.begin(), records.end(),
                             [](const GeneRecord* a, const GeneRecord* b) { return a->record < b->record; });
        return;
    }
    struct Key {
        std::uint64_t major;  // record, then right end descending
        std::uint64_t minor;  // left end ascending, then the given position
    };
    std::vector<Key> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GeneRecord& record = *records[i];
        keys[i] = {(grouped ? ordered(record.record) << 32 : 0) | (0xFFFFFFFFu - ordered(record.right)),
                   ordered(record.left) << 32 | i};
    }
    // Keys are unique (the position breaks every tie), so pieces sorted by
    // the workers and merged give the one order a single sort gives.
    auto before = [](const Key& a, const Key& b) { return a.major != b.major ? a.major < b.major : a.minor < b.minor; };
    constexpr std::size_t pieceKeys = std::size_t{1} << 16;
    const std::size_t pieces = std::max<std::size_t>(1, std::min(workerCount(threads, keys.size(), pieceKeys),
                                                                 blockCount(keys.size(), pieceKeys)));
    const std::size_t pieceSize = (keys.size() + pieces - 1) / std::max<std::size_t>(pieces, 1);
    forEachBlock(pieces, keys.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(begin), keys.begin() + static_cast<std::ptrdiff_t>(end),
                  before);
    }, std::max<std::size_t>(pieceSize, 1));
    for (std::size_t width = pieceSize; width > 0 && width < keys.size(); width *= 2)
        for (std::size_t begin = 0; begin + width < keys.size(); begin += 2 * width)
            std::inplace_merge(keys.begin() + static_cast<std::ptrdiff_t>(begin),
                               keys.begin() + static_cast<std::ptrdiff_t>(begin + width),
                               keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), begin + 2 * width)),
                               before);
    // records[i] becomes the record at the i-th key's position, cycle by
    // cycle in place (no second list at the run's peak); a placed key points at itself.
    auto from = [&](std::size_t i) { return static_cast<std::size_t>(keys[i].minor & 0xFFFFFFFFu); };
    auto place = [&](std::size_t i) { keys[i].minor = (keys[i].minor & ~std::uint64_t{0xFFFFFFFFu}) | i; };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (from(i) == i) continue;
        const GeneRecord* const first = records[i];
        std::size_t j = i;
        while (from(j) != i) {
            const std::size_t k = from(j);
            records[j] = records[k];
            place(j);
            j = k;
        }
        records[j] = first;
        place(j);
    }
}

// What the table writes: for each genome record (one group when not
// grouped) its header and its rows, a range of the sorted records.
struct TableGroup {
    std::string header;  // ">id\n"; empty when not grouped
    std::size_t begin = 0;
    std::size_t end = 0;
};

void appendGroups(std::string& text, const std::vector<const GeneRecord*>& records,
                  const std::vector<TableGroup>& groups) {
    for (const TableGroup& group : groups) {
        text += group.header;
        for (std::size_t i = group.begin; i < group.end; ++i) appendTableLine(text, *records[i]);
    }
}

// The rows of groups (consecutive ranges from the first group's begin)
// formatted by workers straight into their places: every row is one line of
// the fixed width unless a number outgrows its field, and then false is
// returned and text is to be written row after row instead.
bool formatRowsInPlace(std::string& text, const std::vector<const GeneRecord*>& records,
                       const std::vector<TableGroup>& groups, std::int32_t threads) {
    constexpr std::size_t line = tableLineLength + 1;
    std::size_t size = 0;
    std::vector<std::size_t> firstRowOffsets;  // per group: where its first row goes
    std::vector<std::size_t> groupEnds;
    for (const TableGroup& group : groups) {
        size += group.header.size();
        firstRowOffsets.push_back(size);
        groupEnds.push_back(group.end);
        size += (group.end - group.begin) * line;
    }
    auto rowOffset = [&](std::size_t i) {
        const std::size_t k = static_cast<std::size_t>(
            std::upper_bound(groupEnds.begin(), groupEnds.end(), i) - groupEnds.begin());
        return firstRowOffsets[k] + (i - groups[k].begin) * line;
    };
    text.assign(size, ' ');
    std::size_t offset = 0;
    for (const TableGroup& group : groups) {
        text.replace(offset, group.header.size(), group.header);
        offset += group.header.size() + (group.end - group.begin) * line;
    }
    const std::size_t first = groups.empty() ? 0 : groups.front().begin;
    const std::size_t rows = groups.empty() ? 0 : groups.back().end - first;
    std::atomic<bool> regular{true};
    const std::size_t workers = workerCount(threads, rows);
    forEachBlock(workers, rows, [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        std::string row;
        row.reserve(tableLineReserve);
        for (std::size_t i = first + begin; i < first + end; ++i) {
            if (records[i] == nullptr) continue;
            row.clear();
            appendTableLine(row, *records[i]);
            if (row.size() != line) {
                regular = false;
                return;
            }
            std::memcpy(text.data() + rowOffset(i), row.data(), line);
        }
    });
    return regular;
}

// The text of groups, as the workers or row after row give it alike.
void formatGroups(std::string& text, const std::vector<const GeneRecord*>& records,
                  const std::vector<TableGroup>& groups, std::int32_t threads) {
    if (threads != 1 && formatRowsInPlace(text, records, groups, threads)) return;
    text.clear();
    std::size_t rows = 0;
    for (const TableGroup& group : groups) rows += group.end - group.begin;
    text.reserve(rows * tableLineReserve);
    appendGroups(text, records, groups);
}

// The table's records in table order and its groups.
struct TablePlan {
    std::vector<const GeneRecord*> records;
    std::vector<TableGroup> groups;
};

TablePlan planTable(std::vector<const GeneRecord*> records, const std::vector<FastaRecord>& genomeRecords,
                    std::int32_t threads) {
    TablePlan plan;
    const bool grouped = genomeRecords.size() > 1;
    sortIntoTable(records, grouped, threads);
    if (!grouped) {
        plan.groups.push_back({std::string(), 0, records.size()});
    } else {
        // Rows of a record the genome lacks end the table, as they always have.
        std::size_t next = 0;
        for (std::size_t r = 0; r < genomeRecords.size(); ++r) {
            TableGroup group{'>' + genomeRecords[r].id + '\n', next, next};
            for (; next < records.size() && records[next]->record == static_cast<std::int32_t>(r); ++next) {
            }
            group.end = next;
            plan.groups.push_back(std::move(group));
        }
    }
    // Rows outside every group are not written; the workers skip them.
    for (std::size_t i = plan.groups.empty() ? 0 : plan.groups.back().end; i < records.size(); ++i)
        records[i] = nullptr;
    plan.records = std::move(records);
    return plan;
}

// The groups' parts holding rows [begin, end) of the table, each header in
// the piece its group's first row falls in (the last piece takes the
// headers of the empty groups at the table's end).
std::vector<TableGroup> piece(const TablePlan& plan, std::size_t begin, std::size_t end) {
    const std::size_t rows = plan.groups.empty() ? 0 : plan.groups.back().end;
    std::vector<TableGroup> groups;
    for (const TableGroup& group : plan.groups) {
        const bool header = group.begin >= begin && (group.begin < end || end == rows);
        const std::size_t from = std::max(begin, group.begin);
        const std::size_t to = std::min(end, group.end);
        if (!header && from >= to) continue;
        groups.push_back({header ? group.header : std::string(), std::max(from, begin), std::max(to, from)});
    }
    return groups;
}

}  // namespace

std::string formatTisTable(std::vector<const GeneRecord*> records, const std::vector<FastaRecord>& genomeRecords,
                           std::int32_t threads) {
    const TablePlan plan = planTable(std::move(records), genomeRecords, threads);
    std::string text;
    formatGroups(text, plan.records, plan.groups, threads);
    return text;
}

StageResult stageTisTable(OutputSet& set, const std::string& path, std::vector<const GeneRecord*> records,
                          const std::vector<FastaRecord>& genomeRecords, std::int32_t threads) {
    const TablePlan plan = planTable(std::move(records), genomeRecords, threads);
    StagedStream stream;
    if (StageResult failure = beginStagedOutput(path, stream)) return failure;
    // Pieces of some 5 MB: enough rows for every worker, never the whole table in memory.
    constexpr std::size_t pieceRows = std::size_t{1} << 16;
    const std::size_t rows = plan.groups.empty() ? 0 : plan.groups.back().end;
    std::string text;
    std::size_t begin = 0;
    do {
        const std::size_t end = std::min(rows, begin + pieceRows);
        formatGroups(text, plan.records, piece(plan, begin, end), threads);
        if (StageResult failure = appendStagedOutput(stream, text)) return failure;
        begin = end;
    } while (begin < rows);
    return finishStagedOutput(set, stream);
}

StageResult stageTisTable(OutputSet& set, const std::string& path, std::vector<GeneRecord>& records,
                          const std::vector<FastaRecord>& genomeRecords, std::int32_t threads) {
    sortForTable(records);
    std::vector<const GeneRecord*> sorted;
    sorted.reserve(records.size());
    for (const GeneRecord& record : records) sorted.push_back(&record);
    return stageTisTable(set, path, std::move(sorted), genomeRecords, threads);
}

std::string formatTisTable(std::vector<GeneRecord>& records, const std::vector<FastaRecord>& genomeRecords,
                           std::int32_t threads) {
    sortForTable(records);
    std::vector<const GeneRecord*> sorted;
    sorted.reserve(records.size());
    for (const GeneRecord& record : records) sorted.push_back(&record);
    return formatTisTable(std::move(sorted), genomeRecords, threads);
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
