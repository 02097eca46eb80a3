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
#include <functional>
#include <memory>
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

// Runs task(worker) for worker 1 .. count - 1 on threads kept for the run's
// loops, and returns at once: starting threads for every loop cost more than
// many a short loop. A task waits while every kept thread is busy and more
// cannot be started; callers never wait for a task that has not begun.
void startTasks(std::size_t count, std::function<void(std::size_t)> task);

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
    // Shared with the tasks, which may begin after this call has returned:
    // such a task finds no block left and touches nothing else.
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::size_t ended = 0;  // blocks taken and ended, under lock
        std::mutex lock;
        std::condition_variable allEnded;
        std::exception_ptr error;
    };
    const auto shared = std::make_shared<Shared>();
    // After a failure the rest of the blocks are taken and skipped, so every block ends.
    auto loop = [shared, blocks, &runBlock](std::size_t worker) {
        for (std::size_t block = shared->next++; block < blocks; block = shared->next++) {
            if (!shared->failed) {
                try {
                    runBlock(worker, block);
                } catch (...) {
                    const std::lock_guard<std::mutex> guard(shared->lock);
                    if (!shared->error) shared->error = std::current_exception();
                    shared->failed = true;
                }
            }
            const std::lock_guard<std::mutex> guard(shared->lock);
            if (++shared->ended == blocks) shared->allEnded.notify_all();
        }
    };
    startTasks(std::min(workers, blocks), loop);
    loop(0);
    std::unique_lock<std::mutex> guard(shared->lock);
    shared->allEnded.wait(guard, [&] { return shared->ended == blocks; });
    if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace velmora
