#pragma once
// A consumer fed on a thread of its own: the readings are gathered in batches and handed to a
// worker that passes them on to the consumer behind, so that binning them into grids (and
// projecting GPS positions on the way) overlaps the arrangement and the writing of the point
// files. The consumer behind sees every call in the order it was made.
//
// Begin and Finish run on the calling thread once the worker has passed on everything before
// them; between arrangements the consumer behind may be read after Drain.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "positioning/PlacementConsumer.h"

namespace zelvane {

class BackgroundPlacement : public PlacementConsumer {
 public:
  // `inner` (not owned) must outlive this; from now on only this calls it.
  explicit BackgroundPlacement(PlacementConsumer& inner);
  // Waits for the readings under way; a failure among them is dropped.
  ~BackgroundPlacement() override;
  BackgroundPlacement(const BackgroundPlacement&) = delete;
  BackgroundPlacement& operator=(const BackgroundPlacement&) = delete;

  void Begin(const PlacementStart& start) override;
  // Rethrows a failure of the consumer behind on a reading handed over earlier.
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome& outcome) override;

  // Waits until every reading handed over has reached the consumer behind. Rethrows the first
  // failure there (once: the readings after it were dropped, later ones are passed on again).
  void Drain();

  // Readings per batch: large enough that handing over costs little per reading, small
  // enough that a few batches under way hold little memory.
  static constexpr std::size_t kBatchReadings = 8192;
  static constexpr std::size_t kBatchesQueued = 4;

 private:
  void Run();
  void HandOver();  // the batch being filled, to the worker
  void RethrowFailure(std::unique_lock<std::mutex>& lock);

  PlacementConsumer& inner_;
  std::vector<PlacedReading> filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<PlacedReading>> queued_;  // oldest first
  std::vector<std::vector<PlacedReading>> spare_;   // emptied batches, for reuse
  bool placing_ = false;                            // the worker holds a batch
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace zelvane
