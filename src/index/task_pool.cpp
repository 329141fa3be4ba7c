// The worker threads of the writer.
#include "task_pool.h"

TaskPool::TaskPool(int workers) {
    for (int i = 0; i < (workers > 0 ? workers : 1); i++)
        threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    // Waiting comes before `ending_` is set, so tasks queued by running tasks are finished too.
    wait();
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void TaskPool::add(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void TaskPool::wait() {
    std::unique_lock<std::mutex> hold(lock_);
    // An empty queue alone is not the end, as a running task may still add more.
    changed_.wait(hold, [this] { return queue_.empty() && running_ == 0; });
}

void TaskPool::work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock as the removal, so wait() cannot miss a task just taken.
        running_++;
        // Released so that other workers go on and the task itself can call add().
        hold.unlock();
        task();
        hold.lock();
        running_--;
        changed_.notify_all();
    }
}
