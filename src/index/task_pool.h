// A fixed number of worker threads running queued tasks; a task may queue further tasks.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TaskPool {
  public:
    // Starts `workers` threads (at least one).
    explicit TaskPool(int workers);
    // Waits for every task, then ends the threads.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void add(std::function<void()> task);
    // Returns once the queue is empty and no task runs.
    void wait();

  private:
    void work();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
