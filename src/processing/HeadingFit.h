#pragma once
// A sensor's heading error: the offset it reads that depends on the direction the cart is driven,
// b cos h + c sin h for a heading h, on top of its own level a. Fitted over a whole run so that a
// real anomaly is not taken for it.
//
// The ground is cut into square cells a few passes wide, so that most cells hold passes driven
// both ways. In each cell the field common to every sensor is the mean over opposite heading
// sectors of the sector medians: a heading term flips its sign between opposite headings and
// drops out of that mean, while an anomaly under both passes stays in it. Each sensor's readings
// less its cell's field are then fitted to a + b cos h + c sin h by iteratively reweighted least
// squares (Tukey's biweight), which lets the edges of an anomaly, where a cell's field differs
// from place to place, weigh little. The fitted terms are taken off the readings before the
// cells' fields are formed again, until the terms settle: a cell's sectors may hold different
// sensors, whose own terms do not cancel.
//
// Headings along one axis only (a reversive survey, or lines all driven one way and back) fix
// the terms along that axis alone; the term across it is fitted as 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "survey/ConverterVariant.h"

namespace zelvane {

// A few successive readings of one sensor, reduced to one: where they lay, the heading they were
// taken on and their median per component.
struct HeadingRecord {
  float xM = 0, yM = 0;  // metres in the run's frame
  float heading = 0;     // radians, clockwise from the frame's +Y
  std::uint8_t sensor = 0;
  std::array<float, 3> value{};  // nT
};

struct HeadingTerms {
  double a = 0;  // the sensor's level: stays in its readings
  double b = 0;  // nT times the cosine of the heading
  double c = 0;  // nT times the sine of the heading
  double Amplitude() const;
  // The heading-dependent part at heading h (radians): what the correction removes.
  double At(double heading) const;
};

struct SensorHeadingFit {
  std::array<HeadingTerms, 3> components{};
  std::size_t records = 0;  // records in cells that hold opposite headings
};

struct HeadingFit {
  bool fitted = false;
  std::string note;  // why nothing was fitted
  std::array<SensorHeadingFit, kSensorCount> sensors{};
  std::size_t records = 0;        // every record of the run
  std::size_t cells = 0;          // cells holding records
  std::size_t cellsCompared = 0;  // of them, cells holding opposite headings
  double cellM = 0;
  int iterations = 0;
  bool oneAxis = false;  // headings along one axis only
  double axis = 0;       // that axis, radians
};

// Headings within this many degrees of one another share a sector (sectors centred on 0, 45, ...).
inline constexpr double kHeadingSectorDeg = 45;
// A sector of a cell is compared with its opposite when both hold at least this many records.
inline constexpr std::size_t kLeastSectorRecords = 3;
// The outer iterations stop when no term moves more than this (nT), or after kHeadingIterations.
inline constexpr double kHeadingSettledNt = 0.001;
inline constexpr int kHeadingIterations = 30;

// The terms of every sensor and component (the first `components`), from the records of a run
// in cells of `cellM` metres.
HeadingFit FitHeadingTerms(const std::vector<HeadingRecord>& records, int components, double cellM);

}  // namespace zelvane
