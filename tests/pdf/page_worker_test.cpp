// The export's second thread: jobs run in the order handed over, no more
// than the depth wait, and the first failure drops the rest and is raised
// by Finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pdf/ZqPageWorker.h"

namespace page_worker_test {

TEST(PageWorker, JobsRunInOrderAndNoMoreThanTheDepthWait) {
  std::vector<int> done;
  std::atomic<int> waiting{0}, most{0};
  {
    TZqPageWorker worker(2);
    for (int i = 0; i < 50; ++i) {
      const int now = ++waiting;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      worker.Add([&, i] {
        std::this_thread::sleep_for(std::chrono::microseconds(i % 3 == 0 ? 200 : 0));
        done.push_back(i);
        --waiting;
      });
    }
    worker.Finish();
  }
  ASSERT_EQ(done.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(done[static_cast<size_t>(i)], i);
  // One running and one waiting, plus the one being handed over.
  EXPECT_LE(most.load(), 3);
}

TEST(PageWorker, TheFirstFailureDropsTheRestAndIsRaisedByFinish) {
  std::vector<int> done;
  TZqPageWorker worker(2);
  for (int i = 0; i < 20; ++i) {
    worker.Add([&done, i] {
      if (i == 3) throw std::runtime_error("page 3 failed");
      if (i == 7) throw std::runtime_error("page 7 failed");
      done.push_back(i);
    });
  }
  // However busy the machine, the second thread gets to the failure.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!worker.Failed() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_TRUE(worker.Failed());
  try {
    worker.Finish();
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "page 3 failed");
  }
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
  // Finished: a second Finish (as the destructor does) raises nothing.
  EXPECT_NO_THROW(worker.Finish());
}

}  // namespace page_worker_test
