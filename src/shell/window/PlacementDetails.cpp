/*
 * Records what a placement run tells about each reading beyond the point tables, and later plays
 * the run back to another consumer. Begin, Place per reading and Finish fill the lists; Replay
 * joins them by index with the tables' values, so reading i here must be reading i there. Lists
 * for rarely needed details stay empty until a reading needs them. Before Finish, Replay throws
 * and MapPositions changes nothing.
 */
#include "shell/window/PlacementDetails.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zelvane {

namespace {

template <typename T>
void Release(std::vector<T>& v) {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<T>().swap(v);
}

constexpr std::size_t kReadingsPerProgress = 65536;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void PlacementDetails::Clear() {
  arranged_ = false;
  outcome_ = ArrangeOutcome{};
  capacity_ = 0;
  Release(sensors_);
  Release(rows_);
  Release(quality_);
  Release(interpolated_);
  Release(mapPositions_);
}

void PlacementDetails::Begin(const PlacementStart& start) {
  Clear();
  variant_ = start.variant;
  mode_ = start.mode;
  capacity_ = start.capacity;
  // Clear leaves `pendingOptions_` alone, so options set before the run are still there to be
  // taken over.
  options_ = pendingOptions_;
  options_.processing = nullptr;
  options_.readings = nullptr;
  sensors_.reserve(start.capacity);
}

void PlacementDetails::Place(const PlacedReading& reading) {
  const std::size_t index = sensors_.size();
  sensors_.push_back(static_cast<std::uint8_t>(reading.sensor));
  // Rows are stored as runs: readings of rows 7, 7, 7, 9 become {0, 7} and {3, 9}.
  if (rows_.empty() || rows_.back().row != reading.row) rows_.push_back({index, reading.row});
  // Each list starts at its first reading that needs it, with the readings before it filled in
  // (the list may start at the very first reading, when it is still empty).
  if (reading.quality != 0 || !quality_.empty()) {
    // If reading 5 is the first with a quality, five zeros go in before it. From then on each
    // reading adds an entry, and the resize changes nothing.
    quality_.resize(index, 0);
    quality_.push_back(reading.quality);
  }
  if (reading.interpolatedCount || !interpolated_.empty()) {
    interpolated_.resize(index, std::nullopt);
    interpolated_.push_back(reading.interpolatedCount);
  }
  if (reading.mode == ArrangeMode::Gps) {
    const bool moved =
        reading.mapLongitude != reading.longitude || reading.mapLatitude != reading.latitude;
    // Readings before the first moved one sit at their table positions: NaN, filled on replay.
    if (moved || !mapPositions_.empty()) {
      mapPositions_.resize(index, {kNan, kNan});
      mapPositions_.push_back({reading.mapLongitude, reading.mapLatitude});
    }
  }
}

void PlacementDetails::Finish(const ArrangeOutcome& outcome) {
  outcome_ = outcome;
  arranged_ = true;
}

void PlacementDetails::Replay(const PointTableSet& tables, PlacementConsumer& consumer,
                              const std::function<void(std::size_t done)>& progress) const {
  // The equal count also keeps the index `i` below within the tables' columns.
  if (!arranged_ || tables.Mode() != mode_ || tables.Variant() != variant_ ||
      tables.PlacedCount() != sensors_.size())
    throw std::logic_error("placement details of other point tables");
  const std::string xCaption(tables.Caption(0, 0));
  const std::string yCaption(tables.Caption(0, 1));
  PlacementStart start;
  start.variant = variant_;
  start.mode = mode_;
  start.xCaption = xCaption;
  start.yCaption = yCaption;
  start.capacity = capacity_;
  // `start` points to this local copy, so the consumer must not use the pointer after Replay
  // returns.
  const EncoderFrame frame = tables.Frame();
  if (mode_ == ArrangeMode::Enc) start.encoderFrame = &frame;
  consumer.Begin(start);

  // One object is refilled for each reading; a consumer that wants to keep a reading has to copy
  // it.
  PlacedReading reading;
  reading.mode = mode_;
  reading.componentCount = tables.TableCount();
  const bool gps = mode_ == ArrangeMode::Gps;
  // Index of the run holding reading `i`. It only moves forward, so finding the rows takes one
  // pass: with {0, 7} and {3, 9}, reading 2 gets row 7 and reading 3 row 9.
  std::size_t run = 0;
  for (std::size_t i = 0; i < sensors_.size(); ++i) {
    while (run + 1 < rows_.size() && rows_[run + 1].first <= i) ++run;
    reading.row = rows_[run].row;
    reading.sensor = sensors_[i];
    if (gps) {
      reading.longitude = tables.Longitudes()[i];
      reading.latitude = tables.Latitudes()[i];
      reading.mapLongitude = reading.longitude;
      reading.mapLatitude = reading.latitude;
      if (!mapPositions_.empty() && !std::isnan(mapPositions_[i][0])) {
        reading.mapLongitude = mapPositions_[i][0];
        reading.mapLatitude = mapPositions_[i][1];
      }
    } else {
      reading.encoderCount = tables.EncoderCounts()[i];
      reading.interpolatedCount = interpolated_.empty() ? std::nullopt : interpolated_[i];
    }
    for (int t = 0; t < reading.componentCount; ++t)
      reading.values[static_cast<std::size_t>(t)] = tables.Values(t)[i];
    reading.quality = quality_.empty() ? 0 : quality_[i];
    consumer.Place(reading);
    // 200000 readings report 65536, 131072 and 196608; the remainder is not reported.
    if (progress && (i + 1) % kReadingsPerProgress == 0) progress(i + 1);
  }
  consumer.Finish(outcome_);
}

void PlacementDetails::MapPositions(std::vector<double>& longitudes,
                                    std::vector<double>& latitudes) const {
  // Only for the tables these details were kept beside.
  if (mode_ != ArrangeMode::Gps || !arranged_ || sensors_.size() != longitudes.size()) return;
  // With no moved reading the list is empty, `n` is 0 and the caller's positions stay. The minimum
  // also covers `latitudes`, whose size is not compared above.
  const std::size_t n = std::min({mapPositions_.size(), longitudes.size(), latitudes.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(mapPositions_[i][0])) {
      longitudes[i] = mapPositions_[i][0];
      latitudes[i] = mapPositions_[i][1];
    }
}

}  // namespace zelvane
