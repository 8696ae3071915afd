#include "positioning/ArrangeBothWays.h"

#include "positioning/ReadingColumns.h"

#include <exception>
#include <optional>
#include <thread>

namespace zelvane {

namespace {

// Joins a thread however the scope is left.
class JoiningThread {
 public:
  template <typename F>
  explicit JoiningThread(F&& f) : thread_(std::forward<F>(f)) {}
  ~JoiningThread() { Join(); }
  JoiningThread(const JoiningThread&) = delete;
  JoiningThread& operator=(const JoiningThread&) = delete;
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

bool CanArrangeConcurrently(const SurveyTable& table) { return !table.HasWrittenCells(2, 3); }

BothOutcomes ArrangeBothWays(SurveyTable& table, const LogHeader& header, ConverterVariant variant,
                             const ArrangeOptions& givenOptions, PlacementConsumer& gps,
                             PlacementConsumer& enc, const std::function<void()>& afterGps) {
  BothOutcomes outcomes;
  // The readings are parsed once for both arrangements (and their levels). The GPS
  // arrangement rewrites only the coordinate cells, so they stay valid for the encoder
  // running beside it.
  ArrangeOptions options = givenOptions;
  std::optional<ReadingColumns> readings;
  if (!options.processing && !options.readings) {
    readings = ReadingColumns::Parse(table, variant);
    if (readings) options.readings = &*readings;
  }
  if (!CanArrangeConcurrently(table)) {
    outcomes.gps = ArrangeToGps(table, header, variant, options, gps);
    if (afterGps) afterGps();
    // The table may have changed in between: the encoder reads its cells afresh.
    outcomes.enc = ArrangeToEnc(table, header, variant, givenOptions, enc);
    return outcomes;
  }
  std::exception_ptr encFailure;
  {
    JoiningThread encoder([&] {
      try {
        outcomes.enc = ArrangeToEnc(table, header, variant, options, enc);
      } catch (...) {
        encFailure = std::current_exception();
      }
    });
    outcomes.gps = ArrangeToGps(table, header, variant, options, gps);
    if (afterGps) afterGps();
    encoder.Join();
  }
  if (encFailure) std::rethrow_exception(encFailure);
  return outcomes;
}

}  // namespace zelvane
