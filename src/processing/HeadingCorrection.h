#pragma once
// A log's readings reduced to the records the heading fit reads, and the fitted heading terms
// taken off its readings. A reading belongs to the place and heading its lag puts it at.

#include <optional>
#include <vector>

#include "processing/HeadingFit.h"
#include "processing/LogReadings.h"
#include "processing/TravelHeadings.h"

namespace zelvane {

// Successive readings of a sensor reduced to one record: at most this many, on one heading
// sector, within a quarter of a cell.
inline constexpr int kRecordSamples = 8;

// Appends the records of a log's series readings (left-out and unrepaired ones take no part).
void AddHeadingRecords(const LogReadings& readings, const LogTravel& travel, double cellM,
                       std::optional<double> lag, std::vector<HeadingRecord>& records);

// Takes b cos h + c sin h off every series reading with a known heading; the level a stays.
// The readings are whole nT: what rounding leaves of the term is carried to the sensor's next
// reading, so that a pass keeps the term's fraction on average instead of a bias of up to half
// a nT. The readings the term was taken off, per sensor.
std::array<std::size_t, kSensorCount> RemoveHeadingTerms(LogReadings& readings,
                                                         const LogTravel& travel,
                                                         const HeadingFit& fit,
                                                         std::optional<double> lag);

}  // namespace zelvane
