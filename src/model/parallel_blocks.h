#pragma once
// Work over genes split into fixed blocks that worker threads take in turn.
// Each block's results go to its own slots, so what a run computes does not
// depend on how many workers share it or which worker takes which block;
// whatever is summed over blocks is summed afterwards in block order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

// Genes per block: large enough that taking a block costs nothing, small
// enough that the last blocks share out evenly.
inline constexpr std::size_t blockGenes = 64;

inline std::size_t blockCount(std::size_t items, std::size_t blockSize = blockGenes) {
    return (items + blockSize - 1) / blockSize;
}

// The workers a run with threads (0: every core) uses for items.
inline std::size_t workerCount(std::int32_t threads, std::size_t items, std::size_t blockSize = blockGenes) {
    std::size_t workers = threads > 0 ? static_cast<std::size_t>(threads) : std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(std::min(workers, blockCount(items, blockSize)), 1, 1024);
}

// One loop's share-out, on its caller's stack: the blocks its workers take
// in turn. Kept threads run it as workers 1, 2, ...; the caller is worker 0.
struct BlockJob {
    void (*runBlock)(void* loop, std::size_t worker, std::size_t block) = nullptr;
    void* loop = nullptr;
    std::size_t blocks = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;  // the first block's failure, under errorLock
    std::mutex errorLock;
    std::size_t running = 0;   // kept threads in the job, under the task queue's lock
    std::condition_variable left;
};

// Queues the job for count - 1 kept threads (started when too few are idle)
// and returns at once: starting threads for every loop cost more than many
// a short loop.
void startTasks(BlockJob& job, std::size_t count);
// Takes and runs the job's blocks as worker until none is left; after a
// failure, the rest are taken and skipped.
void takeBlocks(BlockJob& job, std::size_t worker);
// Withdraws the job's tasks no thread has begun and waits for those begun:
// a caller waits for no thread that has yet to come, and none touches the
// job afterwards. No memory passes between threads, whose caches of freed
// blocks would otherwise keep the heap from shrinking.
void endTasks(BlockJob& job);

// Runs work(worker, block, begin, end) for every block of blockSize items of
// [0, items) on workers threads (the calling thread is worker 0). An
// exception of any block is rethrown here once every block taken has ended.
template <class Work>
void forEachBlock(std::size_t workers, std::size_t items, Work&& work, std::size_t blockSize = blockGenes) {
    const std::size_t blocks = blockCount(items, blockSize);
    auto runBlock = [&](std::size_t worker, std::size_t block) {
        const std::size_t begin = block * blockSize;
        work(worker, block, begin, std::min(items, begin + blockSize));
    };
    if (workers <= 1 || blocks <= 1) {
        for (std::size_t block = 0; block < blocks; ++block) runBlock(0, block);
        return;
    }
    BlockJob job;
    job.loop = &runBlock;
    job.runBlock = [](void* loop, std::size_t worker, std::size_t block) {
        (*static_cast<decltype(runBlock)*>(loop))(worker, block);
    };
    job.blocks = blocks;
    startTasks(job, std::min(workers, blocks));
    takeBlocks(job, 0);
    endTasks(job);
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace velmora
