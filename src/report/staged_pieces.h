#pragma once
// A large output staged piece by piece from a list of items (genes, in the
// order of the output): each piece's items are cut into chunks that workers
// format side by side into texts of their own, and a piece goes to the file
// while the next one is formatted. The file is the chunks' texts in order,
// so it does not depend on the number of workers; no more than two pieces
// are held at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"
#include "model/parallel_blocks.h"
#include "report/output_set.h"

namespace velmora {

// Items per piece and per chunk; with one thread a piece is one chunk.
struct PieceSizes {
    std::size_t pieceItems = std::size_t{1} << 12;
    std::size_t chunkItems = 128;
};

// Writes head, then for every piece the texts appendItems(text, begin, end)
// appends for the items [begin, end) of [0, items), into a begun stream.
template <class AppendItems>
StageResult appendPieces(StagedStream& stream, std::string_view head, std::size_t items, std::int32_t threads,
                         const AppendItems& appendItems, PieceSizes sizes = {}) {
    std::vector<std::string> texts[2];
    std::vector<std::string_view> parts[2];
    // The piece under way is awaited before the texts go.
    struct Await {
        StagedStream& stream;
        ~Await() {
            if (stream.writing.valid()) stream.writing.wait();
        }
    } await{stream};
    if (StageResult failure = appendStagedOutput(stream, head)) return failure;
    std::size_t next = 0;
    for (std::size_t begin = 0; begin < items; begin += sizes.pieceItems) {
        const std::size_t end = std::min(items, begin + sizes.pieceItems);
        const std::size_t chunkItems = threads == 1 ? end - begin : sizes.chunkItems;
        const std::size_t chunks = blockCount(end - begin, chunkItems);
        texts[next].resize(chunks);
        parts[next].resize(chunks);
        forEachBlock(workerCount(threads, chunks, 1), chunks, [&](std::size_t, std::size_t c, std::size_t, std::size_t) {
            std::string& text = texts[next][c];
            text.clear();
            const std::size_t from = begin + c * chunkItems;
            appendItems(text, from, std::min(end, from + chunkItems));
            parts[next][c] = text;
        }, 1);
        if (StageResult failure = appendStagedOutputBeside(stream, parts[next], threads != 1)) return failure;
        // One thread writes here and now: one set of texts serves every piece.
        if (threads != 1) next = 1 - next;
    }
    if (stream.writing.valid())
        if (StageResult failure = stream.writing.get()) return failure;
    return std::nullopt;
}

// The whole output at path, staged into set.
template <class AppendItems>
StageResult stagePieces(OutputSet& set, const std::string& path, std::string_view head, std::size_t items,
                        std::int32_t threads, const AppendItems& appendItems, PieceSizes sizes = {}) {
    StagedStream stream;
    if (StageResult failure = beginStagedOutput(path, stream)) return failure;
    if (StageResult failure = appendPieces(stream, head, items, threads, appendItems, sizes)) return failure;
    return finishStagedOutput(set, stream);
}

}  // namespace velmora
