/*
 * Checks how the sensors are split between two calls of a callback, 0 to 5 and 6 to 11, and how
 * exceptions come back from them. The callbacks record what they saw in shared locals under a
 * mutex, as the halves may overlap in time. The tests read those locals without the lock after the
 * call returns, when both halves are done.
 */
#include "processing/SensorHalves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvane {
namespace {

TEST(ForEachSensorHalf, EverySensorOnceInTwoHalvesTheSecondOnTheCaller) {
  std::mutex mutex;
  std::vector<std::pair<int, int>> halves;
  std::vector<int> visits(kSensorCount, 0);
  std::thread::id secondHalfThread;
  ForEachSensorHalf([&](int first, int end) {
    std::lock_guard lock(mutex);
    halves.emplace_back(first, end);
    for (int k = first; k < end; ++k) ++visits[k];
    if (first == 6) secondHalfThread = std::this_thread::get_id();
  });
  // The halves may take the lock in either order, so sorting makes the comparison independent of
  // it.
  std::sort(halves.begin(), halves.end());
  EXPECT_EQ(halves, (std::vector<std::pair<int, int>>{{0, 6}, {6, 12}}));
  EXPECT_EQ(visits, std::vector<int>(kSensorCount, 1));
  EXPECT_EQ(secondHalfThread, std::this_thread::get_id());
}

TEST(ForEachSensorHalf, AFailureInEitherHalfReachesTheCallerAfterBoth) {
  struct Case {
    const char* name;
    bool firstFails;
    bool secondFails;
    const char* expected;  // the message thrown to the caller
  };
  const Case cases[] = {
      {"first half", true, false, "sensors 0-6"},
      {"second half", false, true, "sensors 6-12"},
      {"both: the first half's", true, true, "sensors 0-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    int finished = 0;
    try {
      ForEachSensorHalf([&](int first, int end) {
        {
          // Counted before the throw, so a failing half counts too and the total is 2 in all three
          // cases.
          std::lock_guard lock(mutex);
          ++finished;
        }
        if ((first == 0 && c.firstFails) || (first == 6 && c.secondFails))
          throw std::runtime_error("sensors " + std::to_string(first) + "-" + std::to_string(end));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), c.expected);
    }
    // The other half was not abandoned: both ran before the call returned.
    EXPECT_EQ(finished, 2);
  }
}

}  // namespace
}  // namespace zelvane
