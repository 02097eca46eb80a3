#include "model/parallel_blocks.h"

#include <deque>
#include <system_error>

namespace velmora {

namespace {

// The kept threads and the tasks waiting for one. Made once and never
// destroyed: a kept thread may still wait on it while the process ends.
struct TaskQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    std::size_t idle = 0;     // kept threads waiting for a task
    std::size_t threads = 0;  // kept threads started
};

// As many as workerCount ever asks for.
constexpr std::size_t maxKeptThreads = 1024;

TaskQueue& taskQueue() {
    static TaskQueue* const queue = new TaskQueue;
    return *queue;
}

void keptThread(TaskQueue& queue) {
    std::unique_lock<std::mutex> guard(queue.lock);
    for (;;) {
        ++queue.idle;
        queue.ready.wait(guard, [&] { return !queue.tasks.empty(); });
        --queue.idle;
        std::function<void()> task = std::move(queue.tasks.front());
        queue.tasks.pop_front();
        guard.unlock();
        task();
        task = nullptr;  // what it holds is let go before the thread waits again
        guard.lock();
    }
}

}  // namespace

void startTasks(std::size_t count, std::function<void(std::size_t)> task) {
    if (count <= 1) return;
    TaskQueue& queue = taskQueue();
    std::size_t missing = 0;
    {
        const std::lock_guard<std::mutex> guard(queue.lock);
        for (std::size_t worker = 1; worker < count; ++worker) queue.tasks.push_back([task, worker] { task(worker); });
        // Tasks beyond the idle threads would wait for busy ones: start threads for them.
        const std::size_t waiting = queue.tasks.size();
        missing = waiting > queue.idle ? std::min(waiting - queue.idle, maxKeptThreads - queue.threads) : 0;
        queue.threads += missing;
        queue.ready.notify_all();
    }
    for (std::size_t k = 0; k < missing; ++k) {
        try {
            std::thread(keptThread, std::ref(queue)).detach();
        } catch (const std::system_error&) {
            // The callers take the blocks no thread comes for.
            const std::lock_guard<std::mutex> guard(queue.lock);
            queue.threads -= missing - k;
            break;
        }
    }
}

}  // namespace velmora
