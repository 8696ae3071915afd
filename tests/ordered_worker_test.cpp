// The binning thread's job queue: jobs run in the order handed over, a full queue holds the
// producer back without losing a job, and a failing job stops those after it until the
// failure is collected.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mapping/OrderedWorker.h"

namespace zelvane {
namespace {

TEST(OrderedWorkerTest, RunsEveryJobInTheOrderHandedOver) {
  struct Case {
    const char* name;
    int jobs;
    bool slowFirstJob;  // the queue fills up behind it, so the producer must wait
  };
  const Case cases[] = {
      {"one job", 1, false},
      {"as many as the queue holds", static_cast<int>(OrderedWorker::kMaxQueued), false},
      {"far more than the queue holds", 200, false},
      {"a slow first job behind which the queue fills", 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> ran;  // only the worker writes it until Wait returns
    OrderedWorker worker;
    for (int i = 0; i < c.jobs; ++i) {
      worker.HandOver([&ran, i, slow = c.slowFirstJob && i == 0] {
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ran.push_back(i);
      });
    }
    worker.Wait();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(c.jobs));
    for (int i = 0; i < c.jobs; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
  }
}

TEST(OrderedWorkerTest, AFailureDropsTheLaterJobsAndIsRethrownOnce) {
  std::vector<int> ran;
  OrderedWorker worker;
  worker.HandOver([&] { ran.push_back(1); });
  worker.HandOver([] { throw std::runtime_error("no memory for a tile"); });
  worker.HandOver([&] { ran.push_back(3); });
  try {
    worker.Wait();
    FAIL() << "the failure of the second job was not rethrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "no memory for a tile");
  }
  EXPECT_EQ(ran, (std::vector<int>{1}));
  // Collected once: jobs handed over afterwards run again.
  worker.HandOver([&] { ran.push_back(4); });
  EXPECT_NO_THROW(worker.Wait());
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}

TEST(OrderedWorkerTest, EndingFinishesTheJobsHandedOver) {
  std::atomic<int> ran{0};
  {
    OrderedWorker worker;
    for (int i = 0; i < 10; ++i) {
      worker.HandOver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 10);
}

TEST(OrderedWorkerTest, WaitWithoutJobsReturnsAtOnce) {
  OrderedWorker worker;
  EXPECT_NO_THROW(worker.Wait());
}

}  // namespace
}  // namespace zelvane
