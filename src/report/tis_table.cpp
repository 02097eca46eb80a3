#include "report/tis_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "model/parallel_blocks.h"

#include "report/output_file.h"
#include "report/number_text.h"
#include "report/output_set.h"
#include "report/table_layout.h"

namespace velmora {

bool precedesInTable(const GeneRecord& a, const GeneRecord& b) {
    if (a.right != b.right) return a.right > b.right;
    return a.left < b.left;
}

void sortForTable(std::vector<GeneRecord>& records) { std::stable_sort(records.begin(), records.end(), precedesInTable); }

char* writeTableLine(char* out, const GeneRecord& record) {
    out = writeIntegerField<tableEndWidth>(out, record.left);
    out = writeIntegerField<tableEndWidth>(out, record.right);
    out[0] = ' ';
    out[1] = record.forward ? '+' : '-';
    out = writeIntegerField<tableNumberWidth>(out + 2, (std::int64_t{record.right} - record.left - 2) / 3);
    out = writeRealField<tableNumberWidth>(out, record.upstreamPosterior);
    out = writeRealField<tableNumberWidth>(out, record.truePosterior);
    out = writeRealField<tableNumberWidth>(out, record.downstreamPosterior);
    *out = '\n';
    return out + 1;
}

void appendTableLine(std::string& out, const GeneRecord& record) {
    char line[tableLineCapacity + maxFieldRoom];
    out.append(line, writeTableLine(line, record));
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
    constexpr std::size_t pieceKeys = std::size_t{1} << 16;
    const std::size_t workers = workerCount(threads, keys.size(), pieceKeys);
    forEachBlock(workers, keys.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const GeneRecord& record = *records[i];
            keys[i] = {(grouped ? ordered(record.record) << 32 : 0) | (0xFFFFFFFFu - ordered(record.right)),
                       ordered(record.left) << 32 | i};
        }
    }, pieceKeys);
    // Keys are unique (the position breaks every tie), so pieces sorted by
    // the workers and merged give the one order a single sort gives.
    auto before = [](const Key& a, const Key& b) { return a.major != b.major ? a.major < b.major : a.minor < b.minor; };
    const std::size_t pieces = std::max<std::size_t>(1, std::min(workers, blockCount(keys.size(), pieceKeys)));
    const std::size_t pieceSize = std::max<std::size_t>(1, (keys.size() + pieces - 1) / pieces);
    auto at = [&](std::size_t i) { return keys.begin() + static_cast<std::ptrdiff_t>(std::min(i, keys.size())); };
    forEachBlock(pieces, keys.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        std::sort(at(begin), at(end), before);
    }, pieceSize);
    for (std::size_t width = pieceSize; width < keys.size(); width *= 2)
        for (std::size_t begin = 0; begin + width < keys.size(); begin += 2 * width)
            std::inplace_merge(at(begin), at(begin + width), at(begin + 2 * width), before);
    // records[i] becomes the record at the i-th key's position, by way of the
    // keys' spent major halves (no second list at the run's peak): reads that
    // depend on nothing, shared out to the workers.
    forEachBlock(workers, keys.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keys[i].major = reinterpret_cast<std::uintptr_t>(records[keys[i].minor & 0xFFFFFFFFu]);
    }, pieceKeys);
    forEachBlock(workers, keys.size(), [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) records[i] = reinterpret_cast<const GeneRecord*>(keys[i].major);
    }, pieceKeys);
}

// What the table writes: for each genome record (one group when not
// grouped) its header and its rows, a range of the sorted records.
struct TableGroup {
    std::string header;  // ">id\n"; empty when not grouped
    std::size_t begin = 0;
    std::size_t end = 0;
};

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

std::size_t tableRows(const TablePlan& plan) { return plan.groups.empty() ? 0 : plan.groups.back().end; }

// Rows a worker formats at a time: enough to make taking them cost nothing.
constexpr std::size_t chunkRows = 2048;

// The first group with a row, or its header, among the rows from begin on.
std::size_t firstGroupFrom(const TablePlan& plan, std::size_t begin) {
    return static_cast<std::size_t>(
        std::partition_point(plan.groups.begin(), plan.groups.end(),
                             [&](const TableGroup& group) { return group.end <= begin && group.begin < begin; }) -
        plan.groups.begin());
}

// The text of rows [begin, end) holds their rows and the headers of the
// groups whose first row is among them (the table's last rows also those of
// the empty groups after them), each header before its group's rows. Its
// bytes at most, with the room the field writers store past their end:
std::size_t rowsCapacity(const TablePlan& plan, std::size_t begin, std::size_t end) {
    const bool last = end == tableRows(plan);
    std::size_t bytes = (end - begin) * tableLineCapacity + maxFieldRoom;
    for (std::size_t k = firstGroupFrom(plan, begin); k < plan.groups.size() && (last || plan.groups[k].begin < end);
         ++k)
        if (plan.groups[k].begin >= begin) bytes += plan.groups[k].header.size();
    return bytes;
}

// Writes that text at out and returns its end.
char* writeRows(char* out, const TablePlan& plan, std::size_t begin, std::size_t end) {
    const bool last = end == tableRows(plan);
    for (std::size_t k = firstGroupFrom(plan, begin); k < plan.groups.size() && (last || plan.groups[k].begin < end);
         ++k) {
        const TableGroup& group = plan.groups[k];
        if (group.begin >= begin) {
            std::memcpy(out, group.header.data(), group.header.size());
            out += group.header.size();
        }
        const std::size_t to = std::min(end, group.end);
        for (std::size_t i = std::max(begin, group.begin); i < to; ++i) out = writeTableLine(out, *plan.records[i]);
    }
    return out;
}

// Rows of the table formatted in chunks, each in its own part of one buffer
// (one chunk with one thread): the text is the parts in order.
struct FormattedRows {
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::vector<std::string_view> parts;
};

void formatRows(FormattedRows& formatted, const TablePlan& plan, std::size_t begin, std::size_t end,
                std::int32_t threads) {
    const std::size_t rows = end - begin;
    const std::size_t chunks = threads == 1 ? 1 : std::max<std::size_t>(1, blockCount(rows, chunkRows));
    const std::size_t rowsPerChunk = chunks == 1 ? std::max<std::size_t>(rows, 1) : chunkRows;
    std::vector<std::size_t> offsets(chunks + 1, 0);
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t from = begin + c * rowsPerChunk;
        offsets[c + 1] = offsets[c] + rowsCapacity(plan, from, std::min(end, from + rowsPerChunk));
    }
    if (formatted.capacity < offsets[chunks]) {
        formatted.buffer.reset();
        formatted.buffer.reset(new char[offsets[chunks]]);
        formatted.capacity = offsets[chunks];
    }
    formatted.parts.assign(chunks, std::string_view());
    char* const buffer = formatted.buffer.get();
    forEachBlock(workerCount(threads, chunks, 1), chunks, [&](std::size_t, std::size_t c, std::size_t, std::size_t) {
        const std::size_t from = begin + c * rowsPerChunk;
        char* const start = buffer + offsets[c];
        const char* const finish = writeRows(start, plan, from, std::min(end, from + rowsPerChunk));
        formatted.parts[c] = std::string_view(start, static_cast<std::size_t>(finish - start));
    }, 1);
}
}  // namespace

std::string formatTisTable(std::vector<const GeneRecord*> records, const std::vector<FastaRecord>& genomeRecords,
                           std::int32_t threads) {
    const TablePlan plan = planTable(std::move(records), genomeRecords, threads);
    FormattedRows formatted;
    formatRows(formatted, plan, 0, tableRows(plan), threads);
    std::string text;
    std::size_t size = 0;
    for (const std::string_view part : formatted.parts) size += part.size();
    text.reserve(size);
    for (const std::string_view part : formatted.parts) text.append(part);
    return text;
}

StageResult stageTisTable(OutputSet& set, const std::string& path, std::vector<const GeneRecord*> records,
                          const std::vector<FastaRecord>& genomeRecords, std::int32_t threads) {
    const TablePlan plan = planTable(std::move(records), genomeRecords, threads);
    // Declared before the stream, which awaits a piece under way before they go.
    FormattedRows formatted[2];
    StagedStream stream;
    if (StageResult failure = beginStagedOutput(path, stream)) return failure;
    // Pieces of some 5 MB: enough rows for every worker, never the whole table in memory.
    constexpr std::size_t pieceRows = std::size_t{1} << 16;
    const std::size_t rows = tableRows(plan);
    // With workers, a piece goes to the file while they format the next one
    // into the other buffer.
    std::size_t begin = 0;
    std::size_t next = 0;
    do {
        const std::size_t end = std::min(rows, begin + pieceRows);
        formatRows(formatted[next], plan, begin, end, threads);
        if (StageResult failure = appendStagedOutputBeside(stream, formatted[next].parts, threads != 1))
            return failure;
        // One thread writes here and now: one buffer serves every piece.
        if (threads != 1) next = 1 - next;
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
