#include "positioning/ArrangeBothWays.h"

#include "positioning/ReadingBlocks.h"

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
  const bool parse = !givenOptions.processing && !givenOptions.readings;
  if (!CanArrangeConcurrently(table)) {
    // One after the other, each with readings parsed for it alone: the table may change in
    // between, and the encoder then reads its cells afresh.
    const auto alone = [&](auto arrange, PlacementConsumer& consumer) {
      std::optional<ReadingBlocks> blocks;
      return arrange(WithReadingBlocks(givenOptions, blocks, table, variant), consumer);
    };
    outcomes.gps =
        alone([&](const ArrangeOptions& o,
                  PlacementConsumer& c) { return ArrangeToGps(table, header, variant, o, c); },
              gps);
    if (afterGps) afterGps();
    outcomes.enc =
        alone([&](const ArrangeOptions& o,
                  PlacementConsumer& c) { return ArrangeToEnc(table, header, variant, o, c); },
              enc);
    return outcomes;
  }
  // The readings are parsed once for both arrangements (and their levels), a block of rows at
  // a time. The GPS arrangement rewrites only the coordinate cells, so the reading cells stay
  // valid for the encoder running beside it.
  std::optional<ReadingBlocks> blocks;
  ArrangeOptions gpsOptions = givenOptions, encOptions = givenOptions;
  if (parse) {
    blocks.emplace(table, variant, 2);
    gpsOptions.readings = encOptions.readings = &*blocks;
    gpsOptions.reader = 0;
    encOptions.reader = 1;
  }
  // An arrangement that ends before it reads a reading must not hold the other one back.
  const auto leave = [&](int reader) {
    if (blocks) blocks->Leave(reader);
  };
  std::exception_ptr encFailure;
  {
    JoiningThread encoder([&] {
      try {
        outcomes.enc = ArrangeToEnc(table, header, variant, encOptions, enc);
      } catch (...) {
        encFailure = std::current_exception();
      }
      leave(1);
    });
    try {
      outcomes.gps = ArrangeToGps(table, header, variant, gpsOptions, gps);
    } catch (...) {
      leave(0);
      throw;
    }
    leave(0);
    if (afterGps) afterGps();
    encoder.Join();
  }
  if (encFailure) std::rethrow_exception(encFailure);
  return outcomes;
}

}  // namespace zelvane
