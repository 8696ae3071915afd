// RunJobs: every job once, on more than one thread when asked, and the first failure reported
// only after every job has run.

#include "render/ParallelJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane {
namespace {

TEST(RunJobs, CallsEveryIndexOnce) {
  struct Case {
    std::size_t count;
    unsigned threads;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{1, 4}, Case{6, 1}, Case{6, 2}, Case{7, 0},
                        Case{100, 3}, Case{3, 16}}) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", threads " + std::to_string(c.threads));
    std::vector<int> calls(c.count, 0);
    std::mutex guard;
    RunJobs(c.count, c.threads, [&](std::size_t i) {
      std::lock_guard lock(guard);
      ++calls.at(i);
    });
    EXPECT_EQ(calls, std::vector<int>(c.count, 1));
  }
}

// Two jobs that each wait for the other finish only when they run at the same time.
TEST(RunJobs, RunsJobsSideBySide) {
  std::mutex guard;
  std::condition_variable changed;
  int arrived = 0;
  bool metTheOther[2] = {false, false};
  RunJobs(2, 2, [&](std::size_t i) {
    std::unique_lock lock(guard);
    ++arrived;
    changed.notify_all();
    metTheOther[i] = changed.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == 2; });
  });
  EXPECT_TRUE(metTheOther[0]);
  EXPECT_TRUE(metTheOther[1]);
}

TEST(RunJobs, RethrowsTheFailureOfTheLowestIndexAfterAllJobsRan) {
  for (unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::vector<int> calls(8, 0);
    std::mutex guard;
    try {
      RunJobs(8, threads, [&](std::size_t i) {
        {
          std::lock_guard lock(guard);
          ++calls[i];
        }
        if (i == 5 || i == 2 || i == 7) throw std::runtime_error("job " + std::to_string(i));
      });
      ADD_FAILURE() << "no failure reported";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "job 2");
    }
    EXPECT_EQ(calls, std::vector<int>(8, 1));
  }
}

}  // namespace
}  // namespace zelvane
