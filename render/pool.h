// The renderer's worker threads: a fixed set that waits between frames and
// runs the tasks of one phase at a time, the calling thread taking part.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

class Pool {
 public:
  // threads: how many run tasks, the caller of Run included (at least 1).
  explicit Pool(int threads);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls task(i) once for every i in [0, count), on any of the threads, in
  // any order and at once; returns when all have returned. A task that
  // throws (std::bad_alloc) has its exception thrown here, once the others
  // are done; the rest of its tasks may not have run.
  template <class Task>
  void Run(int count, Task& task) {
    RunTasks(
        count, [](void* context, int i) { (*static_cast<Task*>(context))(i); }, &task);
  }

 private:
  using TaskFunction = void (*)(void* context, int i);
  void RunTasks(int count, TaskFunction function, void* context);
  void TakeTasks();
  void WorkerLoop();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  int busyWorkers_ = 0;
  // The phase being run; set under the mutex before the workers wake.
  TaskFunction function_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  std::exception_ptr failure_;  // the first task's exception, under the mutex
};

}  // namespace render
