#include "model/parallel_blocks.h"

#include <algorithm>
#include <system_error>

namespace velmora {

namespace {

// A job's place for one kept thread, as worker.
struct Task {
    BlockJob* job = nullptr;
    std::size_t worker = 0;
};

// The kept threads and the tasks waiting for one. Made once and never
// destroyed: a kept thread may still wait on it while the process ends.
struct TaskQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::vector<Task> tasks;  // first come, first taken; grown only by the callers
    std::size_t idle = 0;     // kept threads waiting for a task
    std::size_t threads = 0;  // kept threads started
    std::size_t wanted = 0;   // the most tasks one call has asked for
};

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
        const Task task = queue.tasks.front();
        queue.tasks.erase(queue.tasks.begin());
        ++task.job->running;
        guard.unlock();
        takeBlocks(*task.job, task.worker);
        guard.lock();
        // The caller may return as soon as the lock is let go: the job is not touched again.
        if (--task.job->running == 0) task.job->left.notify_all();
    }
}

}  // namespace

void startTasks(BlockJob& job, std::size_t count) {
    if (count <= 1) return;
    TaskQueue& queue = taskQueue();
    std::size_t missing = 0;
    {
        const std::lock_guard<std::mutex> guard(queue.lock);
        for (std::size_t worker = 1; worker < count; ++worker) queue.tasks.push_back({&job, worker});
        // Tasks beyond the idle threads would wait for busy ones: start threads
        // for them, but never more than one call has asked for (two loops at
        // once share them).
        queue.wanted = std::max(queue.wanted, count - 1);
        const std::size_t waiting = queue.tasks.size();
        missing = waiting > queue.idle && queue.threads < queue.wanted
                      ? std::min(waiting - queue.idle, queue.wanted - queue.threads)
                      : 0;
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

void takeBlocks(BlockJob& job, std::size_t worker) {
    for (std::size_t block = job.next++; block < job.blocks; block = job.next++) {
        if (job.failed) continue;
        try {
            job.runBlock(job.loop, worker, block);
        } catch (...) {
            const std::lock_guard<std::mutex> guard(job.errorLock);
            if (!job.error) job.error = std::current_exception();
            job.failed = true;
        }
    }
}

void endTasks(BlockJob& job) {
    TaskQueue& queue = taskQueue();
    std::unique_lock<std::mutex> guard(queue.lock);
    std::erase_if(queue.tasks, [&](const Task& task) { return task.job == &job; });
    job.left.wait(guard, [&] { return job.running == 0; });
}

}  // namespace velmora
