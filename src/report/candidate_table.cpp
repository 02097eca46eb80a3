#include "report/candidate_table.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "model/parallel_blocks.h"
#include "report/output_set.h"
#include "report/tis_table.h"

namespace velmora {

namespace {

// An order-keeping unsigned image of a signed end or record index.
std::uint64_t ordered(std::int32_t value) { return static_cast<std::uint32_t>(value) ^ 0x80000000u; }

// A candidate's place in the table: its record when grouped, its right end
// descending, its left end ascending and last its index, so no two are equal.
struct TableKey {
    std::uint64_t major = 0;
    std::uint64_t left = 0;
    std::size_t index = 0;
    bool operator<(const TableKey& other) const {
        if (major != other.major) return major < other.major;
        if (left != other.left) return left < other.left;
        return index < other.index;
    }
};

// Candidates [next, end) of the result, in table order; head is next's key.
struct Run {
    TableKey head;
    std::size_t next = 0;
    std::size_t end = 0;
};

// The result's candidates in table order: the runs sorted by their first
// candidate and merged through a heap that holds only the runs under way,
// which are the few genes that overlap at any point.
struct TableOrder {
    const CorrectionResult* result = nullptr;
    bool grouped = false;
    std::vector<Run> runs;
    std::size_t waiting = 0;  // runs[waiting..] have not joined the heap
    std::vector<Run> heap;
};

const GeneRecord& geneOf(const CorrectionResult& result, std::size_t index) {
    return result.genes[static_cast<std::size_t>(result.candidates[index].gene)].corrected;
}

TableKey keyOf(const TableOrder& order, std::size_t index) {
    const std::int32_t start = order.result->candidates[index].start;
    const GeneRecord& gene = geneOf(*order.result, index);
    const std::int32_t left = gene.forward ? start : gene.left;
    const std::int32_t right = gene.forward ? gene.right : start;
    return {(order.grouped ? ordered(gene.record) << 32 : 0) | (0xFFFFFFFFu - ordered(right)), ordered(left), index};
}

// Runs are the longest stretches of the result's candidates in table order;
// each gene's candidates are one.
TableOrder tableOrder(const CorrectionResult& result, bool grouped, std::size_t records) {
    TableOrder order;
    order.result = &result;
    order.grouped = grouped;
    bool open = false;
    TableKey last;
    for (std::size_t k = 0; k < result.candidates.size(); ++k) {
        const std::int32_t gene = result.candidates[k].gene;
        bool listed = gene >= 0 && static_cast<std::size_t>(gene) < result.genes.size();
        if (listed && grouped) {
            const std::int32_t record = geneOf(result, k).record;
            listed = record >= 0 && static_cast<std::size_t>(record) < records;
        }
        if (!listed) {
            open = false;
            continue;
        }
        const TableKey key = keyOf(order, k);
        if (!open || key < last) order.runs.push_back({key, k, k});
        order.runs.back().end = k + 1;
        last = key;
        open = true;
    }
    std::sort(order.runs.begin(), order.runs.end(), [](const Run& a, const Run& b) { return a.head < b.head; });
    return order;
}

// Moves the heap's first run down to its place once its head grew: one pass
// where a pop and a push take two, and none while it stays first, as it does
// through most of a gene.
void siftFirstDown(std::vector<Run>& heap) {
    const std::size_t n = heap.size();
    std::size_t i = 0;
    for (std::size_t child = 1; child < n; child = 2 * i + 1) {
        if (child + 1 < n && heap[child + 1].head < heap[child].head) ++child;
        if (!(heap[child].head < heap[i].head)) break;
        std::swap(heap[i], heap[child]);
        i = child;
    }
}

// The next candidate's index; false when every one was handed out. The heap
// holds the earliest head first (the keys are unique, so the order handed out
// does not depend on the heap's layout).
bool nextInTable(TableOrder& order, std::size_t& index) {
    auto later = [](const Run& a, const Run& b) { return b.head < a.head; };
    while (order.waiting < order.runs.size() &&
           (order.heap.empty() || order.runs[order.waiting].head < order.heap.front().head)) {
        order.heap.push_back(order.runs[order.waiting++]);
        std::push_heap(order.heap.begin(), order.heap.end(), later);
    }
    if (order.heap.empty()) return false;
    Run& run = order.heap.front();
    index = run.next++;
    if (run.next == run.end) {
        std::pop_heap(order.heap.begin(), order.heap.end(), later);
        order.heap.pop_back();
    } else {
        run.head = keyOf(order, run.next);
        siftFirstDown(order.heap);
    }
    return true;
}

// One line of the table: a group's header (record >= 0) or a candidate's row.
struct TableItem {
    std::size_t candidate = 0;
    std::int32_t header = -1;
};

// A block's text, a cache line of its own: the workers grow theirs side by side.
struct alignas(64) BlockText {
    std::string text;
};

// Rows per piece: some 5 MB of text, enough for every worker.
constexpr std::size_t pieceRows = std::size_t{1} << 16;
// Lines per worker's block.
constexpr std::size_t blockItems = std::size_t{1} << 12;

// Gives write the table's text piece by piece, in order, each piece as the
// texts of its blocks; write returns false to stop, and then so does this.
// A piece's texts stay as they are in buffers until the call after next, so
// write may still be writing one while the next is formatted; the caller keeps
// buffers until the last write is done.
struct PieceBuffers {
    std::vector<BlockText> texts[2];
    std::vector<std::string_view> parts[2];
};

template <class Write>
bool writeCandidateTable(const CorrectionResult& result, const std::vector<FastaRecord>& genomeRecords,
                         std::int32_t threads, PieceBuffers& buffers, Write&& write) {
    const bool grouped = genomeRecords.size() > 1;
    TableOrder order = tableOrder(result, grouped, genomeRecords.size());
    std::vector<TableItem> items;
    items.reserve(pieceRows + 64);
    std::size_t piece = 0;
    std::size_t nextHeader = 0;  // the group whose header comes next
    bool more = true;
    while (more) {
        items.clear();
        std::size_t rows = 0;
        std::size_t index = 0;
        while (rows < pieceRows && (more = nextInTable(order, index))) {
            if (grouped) {
                const std::size_t record = static_cast<std::size_t>(geneOf(result, index).record);
                for (; nextHeader <= record; ++nextHeader)
                    items.push_back({0, static_cast<std::int32_t>(nextHeader)});
            }
            items.push_back({index, -1});
            ++rows;
        }
        // The groups without a row after the last row close the table.
        if (!more && grouped)
            for (; nextHeader < genomeRecords.size(); ++nextHeader)
                items.push_back({0, static_cast<std::int32_t>(nextHeader)});
        std::vector<BlockText>& texts = buffers.texts[piece % 2];
        std::vector<std::string_view>& parts = buffers.parts[piece++ % 2];
        texts.resize(std::max(texts.size(), blockCount(items.size(), blockItems)));
        forEachBlock(
            workerCount(threads, items.size(), blockItems), items.size(),
            [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
                std::string& text = texts[block].text;
                text.clear();
                for (std::size_t i = begin; i < end; ++i) {
                    const TableItem& item = items[i];
                    if (item.header >= 0) {
                        text += '>';
                        text += genomeRecords[static_cast<std::size_t>(item.header)].id;
                        text += '\n';
                        continue;
                    }
                    const CandidateResult& candidate = result.candidates[item.candidate];
                    appendTableLine(text, candidateSite(result.genes[static_cast<std::size_t>(candidate.gene)],
                                                        candidate));
                }
            },
            blockItems);
        parts.clear();
        for (std::size_t block = 0; block < blockCount(items.size(), blockItems); ++block)
            parts.push_back(texts[block].text);
        if (!write(parts)) return false;
    }
    return true;
}

}  // namespace

std::string formatCandidateTisTable(const CorrectionResult& result, const std::vector<FastaRecord>& genomeRecords,
                                    std::int32_t threads) {
    std::string text;
    PieceBuffers buffers;
    writeCandidateTable(result, genomeRecords, threads, buffers, [&text](const std::vector<std::string_view>& parts) {
        for (const std::string_view part : parts) text += part;
        return true;
    });
    return text;
}

StageResult stageCandidateTisTable(OutputSet& set, const std::string& path, const CorrectionResult& result,
                                   const std::vector<FastaRecord>& genomeRecords, std::int32_t threads) {
    PieceBuffers buffers;  // outlives the stream, which awaits its last write
    StagedStream stream;
    if (StageResult failure = beginStagedOutput(path, stream)) return failure;
    StageResult failure;
    // With workers, a piece goes to the file while the next is formatted.
    writeCandidateTable(result, genomeRecords, threads, buffers, [&](const std::vector<std::string_view>& parts) {
        failure = appendStagedOutputBeside(stream, parts, threads != 1);
        return !failure;
    });
    if (failure) return failure;
    return finishStagedOutput(set, stream);
}

}  // namespace velmora
