// A second thread for the export: jobs handed over run there one after
// another, in the order they came, while the caller goes on with the next
// page. At most `depth` jobs wait at a time; handing over one more waits
// for room. The first job that fails stops the worker: the jobs after it
// are dropped, Failed() answers true, and Finish() raises that failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TZqPageWorker {
public:
  explicit TZqPageWorker(size_t depth);
  TZqPageWorker(const TZqPageWorker&) = delete;
  TZqPageWorker& operator=(const TZqPageWorker&) = delete;
  // Waits for the jobs handed over; a failure is not raised here.
  ~TZqPageWorker();

  // Hands a job over (dropped once a job has failed).
  void Add(std::function<void()> job);
  // True once a job has failed.
  bool Failed();
  // Waits until every job handed over has run and ends the thread; raises
  // the failure of the first job that failed. Jobs cannot be added after.
  void Finish();

private:
  void Run();

  const size_t FDepth;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FJobs;
  std::exception_ptr FFailure;
  bool FClosing = false;
  std::thread FThread;
};
