#include "model/parallel_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Every block runs once, on a worker index below the count asked for, and
// no two running blocks share a worker index (their scratch is by worker).
void expectEachBlockOnce(std::size_t workers, std::size_t items, std::size_t blockSize) {
    std::vector<std::atomic<int>> runs(blockCount(items, blockSize));
    std::vector<std::atomic<int>> busy(workers);
    std::atomic<bool> shared{false}, outOfRange{false};
    forEachBlock(
        workers, items,
        [&](std::size_t worker, std::size_t block, std::size_t begin, std::size_t end) {
            if (worker >= workers || begin != block * blockSize || end > items) {
                outOfRange = true;
                return;
            }
            if (busy[worker]++ != 0) shared = true;
            ++runs[block];
            std::this_thread::yield();
            --busy[worker];
        },
        blockSize);
    EXPECT_FALSE(outOfRange);
    EXPECT_FALSE(shared);
    for (const auto& count : runs) EXPECT_EQ(count, 1);
}

TEST(ForEachBlock, RunsEveryBlockOnceOnItsOwnWorkerSlot) {
    struct Case {
        std::size_t workers, items, blockSize;
    };
    for (const Case& c : {Case{1, 1000, 64}, Case{2, 1000, 64}, Case{7, 1000, 1}, Case{16, 5, 1}, Case{8, 0, 64},
                          Case{8, 64, 64}, Case{3, 65, 64}})
        expectEachBlockOnce(c.workers, c.items, c.blockSize);
}

// Loops started many times in a row, from several threads at once and from
// inside other loops' blocks all end, as the extended choice's do.
TEST(ForEachBlock, NestedAndConcurrentLoopsAllEnd) {
    std::atomic<std::size_t> total{0};
    auto outer = [&] {
        for (int round = 0; round < 50; ++round)
            forEachBlock(4, 8, [&](std::size_t, std::size_t, std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i)
                    forEachBlock(3, 6, [&](std::size_t, std::size_t, std::size_t b, std::size_t e) { total += e - b; }, 1);
            }, 1);
    };
    std::thread other(outer);
    outer();
    other.join();
    EXPECT_EQ(total, 2u * 50 * 8 * 6);
}

TEST(ForEachBlock, RethrowsABlocksFailureOnceEveryBlockHasEnded) {
    for (std::size_t workers : {1, 4}) {
        std::atomic<int> running{0};
        std::atomic<bool> endedEarly{false};
        EXPECT_THROW(forEachBlock(workers, 200,
                                  [&](std::size_t, std::size_t block, std::size_t, std::size_t) {
                                      ++running;
                                      if (block == 3) {
                                          --running;
                                          throw std::runtime_error("block 3");
                                      }
                                      std::this_thread::yield();
                                      --running;
                                  },
                                  1),
                     std::runtime_error);
        // Nothing of the loop still runs once it has thrown.
        if (running != 0) endedEarly = true;
        EXPECT_FALSE(endedEarly) << workers << " workers";
    }
}

}  // namespace
}  // namespace velmora
