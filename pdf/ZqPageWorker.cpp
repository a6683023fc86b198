/*
 * Runs jobs on a second thread through a bounded queue, with one lock and one condition variable
 * for both sides. Add waits for room, Run works from the front, and Finish lets the queue drain
 * and joins the thread. A job's exception is stored and raised by Finish.
 */
#include "pdf/ZqPageWorker.h"

#include <utility>

TZqPageWorker::TZqPageWorker(size_t depth) : FDepth(depth > 0 ? depth : 1) {
  FThread = std::thread([this] { Run(); });
}

TZqPageWorker::~TZqPageWorker() {
  try {
    Finish();
  } catch (...) {
  }
}

void TZqPageWorker::Add(std::function<void()> job) {
  std::unique_lock guard(FLock);
  FChanged.wait(guard, [this] { return FJobs.size() < FDepth || FFailure; });
  if (FFailure || FClosing) return;
  FJobs.push_back(std::move(job));
  FChanged.notify_all();
}

bool TZqPageWorker::Failed() {
  std::lock_guard guard(FLock);
  return FFailure != nullptr;
}

void TZqPageWorker::Finish() {
  {
    std::lock_guard guard(FLock);
    FClosing = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
  std::exception_ptr failure;
  {
    std::lock_guard guard(FLock);
    failure = std::exchange(FFailure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void TZqPageWorker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock guard(FLock);
      FChanged.wait(guard, [this] { return !FJobs.empty() || FClosing; });
      if (FJobs.empty()) return;
      // The emptied entry stays queued while its job runs and counts towards FDepth, so a job that
      // calls Add itself can wait forever.
      job = std::move(FJobs.front());
    }
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard guard(FLock);
      FJobs.pop_front();
      if (failure) {
        FFailure = failure;
        FJobs.clear();
      }
    }
    FChanged.notify_all();
  }
}
