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

// Candidates [next, end) of the result, in table order, as the order keeps
// them: one run per gene or more, so their heads are found again as needed.
struct RunSpan {
    std::size_t next = 0;
    std::size_t end = 0;
};

// The result's candidates in table order: the runs sorted by their first
// candidate, merged through a heap that holds only the runs under way, which
// are the few genes that overlap at any point.
struct TableOrder {
    const CorrectionResult* result = nullptr;
    bool grouped = false;
    std::vector<RunSpan> runs;
};

// A merge of runs [waiting, end) of an order (begun by mergeOf).
struct Merge {
    std::size_t waiting = 0;  // runs[waiting..end) have not joined the heap
    std::size_t end = 0;
    TableKey waitingHead;  // the first key of runs[waiting] once the merge has begun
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

// Candidates per block of the order's passes over them, and runs per block
// of its sort and of the stretch pass: enough work to pay for taking one.
constexpr std::size_t orderBlock = std::size_t{1} << 14;
constexpr std::size_t runBlock = std::size_t{1} << 12;

bool isListed(const CorrectionResult& result, bool grouped, std::size_t records, std::size_t k) {
    const std::int32_t gene = result.candidates[k].gene;
    if (gene < 0 || static_cast<std::size_t>(gene) >= result.genes.size()) return false;
    if (!grouped) return true;
    const std::int32_t record = geneOf(result, k).record;
    return record >= 0 && static_cast<std::size_t>(record) < records;
}

// A block's runs, and how far the run under way before the block reaches
// into it (begin when it does not).
struct BlockRuns {
    std::vector<Run> runs;
    std::size_t continued = 0;
};

// Sorts runs by head: blocks sorted side by side, then merged pairwise, the
// pairs of a round side by side. The heads are unique, so the order does not
// depend on how the work is cut.
void sortRuns(std::vector<Run>& runs, std::int32_t threads) {
    auto byHead = [](const Run& a, const Run& b) { return a.head < b.head; };
    const std::size_t n = runs.size();
    std::size_t workers = workerCount(threads, n, runBlock);
    if (workers <= 1) {
        std::sort(runs.begin(), runs.end(), byHead);
        return;
    }
    const std::size_t width = (n + workers - 1) / workers;
    forEachBlock(
        workers, n,
        [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
            std::sort(runs.begin() + static_cast<std::ptrdiff_t>(begin), runs.begin() + static_cast<std::ptrdiff_t>(end),
                      byHead);
        },
        width);
    std::vector<Run> merged(n);
    for (std::size_t sorted = width; sorted < n; sorted *= 2) {
        const std::size_t pairs = (n + 2 * sorted - 1) / (2 * sorted);
        forEachBlock(
            std::min(workers, pairs), pairs,
            [&](std::size_t, std::size_t pair, std::size_t, std::size_t) {
                const auto at = [&](std::size_t i) { return static_cast<std::ptrdiff_t>(std::min(i, n)); };
                const std::size_t begin = pair * 2 * sorted;
                std::merge(runs.begin() + at(begin), runs.begin() + at(begin + sorted), runs.begin() + at(begin + sorted),
                           runs.begin() + at(begin + 2 * sorted), merged.begin() + at(begin), byHead);
            },
            1);
        runs.swap(merged);
    }
}

// Runs are the longest stretches of a gene's candidates in table order,
// mostly all of them. Blocks of candidates are cut into runs side by side:
// whether a candidate opens a run depends only on the candidate before it.
TableOrder tableOrder(const CorrectionResult& result, bool grouped, std::size_t records, std::int32_t threads) {
    TableOrder order;
    order.result = &result;
    order.grouped = grouped;
    const std::size_t candidates = result.candidates.size();
    std::vector<BlockRuns> blocks(blockCount(candidates, orderBlock));
    forEachBlock(
        workerCount(threads, candidates, orderBlock), candidates,
        [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
            BlockRuns& out = blocks[block];
            out.continued = begin;
            bool open = begin > 0 && isListed(result, grouped, records, begin - 1);
            TableKey last = open ? keyOf(order, begin - 1) : TableKey{};
            for (std::size_t k = begin; k < end; ++k) {
                if (!isListed(result, grouped, records, k)) {
                    open = false;
                    continue;
                }
                const TableKey key = keyOf(order, k);
                // A run ends with its gene, though the next gene's rows may follow in
                // order: a run that reaches over genes would keep the table from being
                // cut into stretches.
                if (!open || key < last || result.candidates[k].gene != result.candidates[k - 1].gene)
                    out.runs.push_back({key, k, k});
                if (out.runs.empty())
                    out.continued = k + 1;
                else
                    out.runs.back().end = k + 1;
                last = key;
                open = true;
            }
        },
        orderBlock);
    std::vector<Run> runs;
    std::size_t total = 0;
    for (const BlockRuns& block : blocks) total += block.runs.size();
    runs.reserve(total);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t begin = b * orderBlock;
        if (blocks[b].continued > begin) runs.back().end = blocks[b].continued;
        runs.insert(runs.end(), blocks[b].runs.begin(), blocks[b].runs.end());
        std::vector<Run>().swap(blocks[b].runs);
    }
    sortRuns(runs, threads);
    order.runs.reserve(runs.size());
    for (const Run& run : runs) order.runs.push_back({run.next, run.end});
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

Merge mergeOf(const TableOrder& order, std::size_t first, std::size_t last) {
    Merge merge;
    merge.waiting = first;
    merge.end = last;
    if (first < last) merge.waitingHead = keyOf(order, order.runs[first].next);
    return merge;
}

// The merge's next candidate index; false when every one was handed out. The
// heap holds the earliest head first (the keys are unique, so the order handed
// out does not depend on the heap's layout).
bool nextInTable(const TableOrder& order, Merge& merge, std::size_t& index) {
    auto later = [](const Run& a, const Run& b) { return b.head < a.head; };
    while (merge.waiting < merge.end && (merge.heap.empty() || merge.waitingHead < merge.heap.front().head)) {
        const RunSpan& span = order.runs[merge.waiting++];
        merge.heap.push_back({merge.waitingHead, span.next, span.end});
        std::push_heap(merge.heap.begin(), merge.heap.end(), later);
        if (merge.waiting < merge.end) merge.waitingHead = keyOf(order, order.runs[merge.waiting].next);
    }
    if (merge.heap.empty()) return false;
    Run& run = merge.heap.front();
    index = run.next++;
    if (run.next == run.end) {
        std::pop_heap(merge.heap.begin(), merge.heap.end(), later);
        merge.heap.pop_back();
    } else {
        run.head = keyOf(order, run.next);
        siftFirstDown(merge.heap);
    }
    return true;
}

// Runs [first, last) that no other run reaches into: their rows come together
// in the table, after those of every stretch before, so each stretch is merged
// on its own. previousRecord: the record of the table's row before the
// stretch (-1 for none).
struct Stretch {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t rows = 0;
    std::int32_t previousRecord = -1;
};

// The order's runs cut into stretches of at least minimumRows rows where the
// runs allow (a cut lies before a run that starts after every earlier run has
// ended); lastRecord receives the record of the table's last row. Where the
// cuts lie is found side by side: the largest last key of each block of runs,
// then within each block from the largest of the blocks before.
std::vector<Stretch> stretchesOf(const TableOrder& order, std::size_t minimumRows, std::int32_t& lastRecord,
                                 std::int32_t threads) {
    const std::size_t runs = order.runs.size();
    lastRecord = -1;
    if (runs == 0) return {};
    const std::size_t blocks = blockCount(runs, runBlock);
    const std::size_t workers = workerCount(threads, runs, runBlock);
    std::vector<TableKey> blockLatest(blocks);
    forEachBlock(
        workers, runs,
        [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
            TableKey latest = keyOf(order, order.runs[begin].end - 1);
            for (std::size_t r = begin + 1; r < end; ++r) latest = std::max(latest, keyOf(order, order.runs[r].end - 1));
            blockLatest[block] = latest;
        },
        runBlock);
    // Per run: no cut before it (-2), or the record of the latest row before it (-1 for none).
    constexpr std::int32_t noCut = -2;
    std::vector<std::int32_t> cutAfterRecord(runs, noCut);
    forEachBlock(
        workers, runs,
        [&](std::size_t, std::size_t block, std::size_t begin, std::size_t end) {
            bool any = block > 0;
            TableKey latest = any ? blockLatest[0] : TableKey{};
            for (std::size_t b = 1; b < block; ++b) latest = std::max(latest, blockLatest[b]);
            for (std::size_t r = begin; r < end; ++r) {
                const RunSpan& run = order.runs[r];
                if (!any || latest < keyOf(order, run.next))
                    cutAfterRecord[r] = any ? geneOf(*order.result, latest.index).record : -1;
                const TableKey runLast = keyOf(order, run.end - 1);
                if (!any || latest < runLast) latest = runLast;
                any = true;
            }
        },
        runBlock);
    std::vector<Stretch> stretches;
    for (std::size_t r = 0; r < runs; ++r) {
        const RunSpan& run = order.runs[r];
        if (cutAfterRecord[r] != noCut && (stretches.empty() || stretches.back().rows >= minimumRows))
            stretches.push_back({r, r, 0, cutAfterRecord[r]});
        stretches.back().last = r + 1;
        stretches.back().rows += run.end - run.next;
    }
    TableKey latest = blockLatest[0];
    for (std::size_t b = 1; b < blocks; ++b) latest = std::max(latest, blockLatest[b]);
    lastRecord = geneOf(*order.result, latest.index).record;
    return stretches;
}

// A block's text, a cache line of its own: the workers grow theirs side by side.
struct alignas(64) BlockText {
    std::string text;
};

// Rows per piece: some 2.5 MB of text, enough for every worker; two pieces
// are held at a time, at the run's peak.
constexpr std::size_t pieceRows = std::size_t{1} << 15;
// Rows of a stretch one worker merges and writes out.
constexpr std::size_t stretchRows = std::size_t{1} << 12;

// Gives write the table's text piece by piece, in order, each piece as the
// texts of its blocks; write returns false to stop, and then so does this.
// A piece's texts stay as they are in buffers until the call after next, so
// write may still be writing one while the next is formatted; the caller keeps
// buffers until the last write is done.
struct PieceBuffers {
    std::vector<BlockText> texts[2];
    std::vector<std::string_view> parts[2];
};

// Appends to text the rows of merge's candidates while the row count stays
// under limit (none: every one), each record's header before its first row,
// the headers of records without rows included; nextHeader is the next
// record whose header is due. False once the merge is done.
bool appendMergedRows(const TableOrder& order, Merge& merge, const std::vector<FastaRecord>& genomeRecords,
                      std::size_t& nextHeader, std::string& text, std::size_t limit) {
    const CorrectionResult& result = *order.result;
    std::size_t index = 0;
    for (std::size_t rows = 0; rows < limit; ++rows) {
        if (!nextInTable(order, merge, index)) return false;
        if (order.grouped) {
            const std::size_t record = static_cast<std::size_t>(geneOf(result, index).record);
            for (; nextHeader <= record; ++nextHeader) {
                text += '>';
                text += genomeRecords[nextHeader].id;
                text += '\n';
            }
        }
        const CandidateResult& candidate = result.candidates[index];
        appendTableLine(text, candidateSite(result.genes[static_cast<std::size_t>(candidate.gene)], candidate));
    }
    return true;
}

template <class Write>
bool writeCandidateTable(const CorrectionResult& result, const std::vector<FastaRecord>& genomeRecords,
                         std::int32_t threads, PieceBuffers& buffers, Write&& write) {
    const bool grouped = genomeRecords.size() > 1;
    const TableOrder order = tableOrder(result, grouped, genomeRecords.size(), threads);
    std::int32_t lastRecord = -1;
    const std::vector<Stretch> stretches = stretchesOf(order, stretchRows, lastRecord, threads);
    std::size_t piece = 0;
    std::size_t next = 0;  // the first stretch not yet written
    // A piece is either some stretches, one per worker, or a part of one
    // stretch too long for a piece (runs that overlap without a break),
    // merged here a piece at a time and written out block by block.
    Merge longMerge;
    std::size_t longHeader = 0;
    bool longOpen = false;
    while (next < stretches.size() || piece == 0) {
        std::vector<BlockText>& texts = buffers.texts[piece % 2];
        std::vector<std::string_view>& parts = buffers.parts[piece++ % 2];
        parts.clear();
        std::size_t blocks = 0;
        if (next < stretches.size() && (longOpen || stretches[next].rows > pieceRows)) {
            if (!longOpen) {
                longMerge = mergeOf(order, stretches[next].first, stretches[next].last);
                longHeader = static_cast<std::size_t>(stretches[next].previousRecord + 1);
                longOpen = true;
            }
            // The merge stays serial; the blocks of rows are written one by one.
            texts.resize(std::max<std::size_t>(texts.size(), 1));
            texts[0].text.clear();
            longOpen = appendMergedRows(order, longMerge, genomeRecords, longHeader, texts[0].text, pieceRows);
            blocks = 1;
            if (!longOpen) ++next;
        } else if (next < stretches.size()) {
            std::size_t end = next;
            std::size_t rows = 0;
            while (end < stretches.size() && stretches[end].rows <= pieceRows &&
                   (end == next || rows + stretches[end].rows <= pieceRows))
                rows += stretches[end++].rows;
            blocks = end - next;
            texts.resize(std::max(texts.size(), blocks));
            const std::size_t first = next;
            forEachBlock(
                workerCount(threads, blocks, 1), blocks,
                [&](std::size_t, std::size_t block, std::size_t, std::size_t) {
                    const Stretch& stretch = stretches[first + block];
                    Merge merge = mergeOf(order, stretch.first, stretch.last);
                    std::size_t nextHeader = static_cast<std::size_t>(stretch.previousRecord + 1);
                    std::string& text = texts[block].text;
                    text.clear();
                    appendMergedRows(order, merge, genomeRecords, nextHeader, text, stretch.rows + 1);
                },
                1);
            next = end;
        }
        // The groups without a row after the last row close the table.
        if (next == stretches.size() && grouped) {
            texts.resize(std::max(texts.size(), blocks + 1));
            std::string& text = texts[blocks].text;
            text.clear();
            for (std::size_t record = static_cast<std::size_t>(lastRecord + 1); record < genomeRecords.size();
                 ++record) {
                text += '>';
                text += genomeRecords[record].id;
                text += '\n';
            }
            ++blocks;
        }
        for (std::size_t block = 0; block < blocks; ++block) parts.push_back(texts[block].text);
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
