#pragma once
// Work over genes split into fixed blocks that worker threads take in turn.
// Each block's results go to its own slots, so what a run computes does not
// depend on how many workers share it or which worker takes which block;
// whatever is summed over blocks is summed afterwards in block order.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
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

// Runs work(worker, block, begin, end) for every block of blockSize items of
// [0, items) on workers threads (the calling thread is worker 0). An
// exception of any block is rethrown here once every worker has stopped.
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
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto loop = [&](std::size_t worker) {
        try {
            for (std::size_t block = next++; block < blocks; block = next++) runBlock(worker, block);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(errorLock);
            if (!error) error = std::current_exception();
            next = blocks;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    // A thread the system refuses leaves its share to the others.
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            threads.emplace_back(loop, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    loop(0);
    for (std::thread& thread : threads) thread.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace velmora
