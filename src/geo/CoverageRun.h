#pragma once
// The coverage check of one conversion run, both arrangement modes: where the readings of all
// its logs cover the ground and the gaps inside the survey's outline.
//
// The first log fixes the settings: the tolerance (the user's, or the median lateral sensor
// spacing), the outline radius (kOutlineSwathWidths swath widths of the cart) and, for the GPS
// readings, the projected CRS chosen as the survey grids choose it (the chosen EPSG code, or
// the UTM zone of the first log's track centre). Its two consumers then take the readings of
// every log arranged.

#include <memory>
#include <optional>
#include <string>

#include "geo/CrsChoice.h"
#include "geo/ProjectedTransform.h"
#include "mapping/CoverageConsumer.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

struct CoverageRunOptions {
  std::optional<double> toleranceM;  // --coverage-tol
  CrsChoice crs;                     // --crs
};

class CoverageRun {
 public:
  CoverageRun(ConverterVariant variant, CoverageRunOptions options);

  // Before the log is arranged; the table must stay while it is (its unrepaired readings
  // cover nothing).
  void LogLoaded(const SurveyTable& table, const LogHeader& header);
  bool Started() const { return enc_ != nullptr; }

  // The consumer of one mode for the log last loaded. Valid after the first LogLoaded.
  PlacementConsumer& Consumer(ArrangeMode mode);

  // The coverage of one mode's readings so far, metres of its frame: the projected CRS for GPS
  // readings, the encoder frame for encoder readings. Nothing before the first log, nor for
  // GPS readings without a projection.
  std::optional<CoverageResult> Compute(ArrangeMode mode) const;

  const CoverageSettings& Settings() const { return settings_; }
  // The projection of the GPS coverage, EPSG code; none when it has none.
  std::optional<int> Epsg() const;
  const std::string& ProjectionError() const { return projectionError_; }

 private:
  void Start(const SurveyTable& table, const LogHeader& header);

  ConverterVariant variant_;
  CoverageRunOptions options_;
  CoverageSettings settings_;
  std::unique_ptr<ProjectedTransform> transform_;
  std::unique_ptr<CoverageConsumer> gps_;
  std::unique_ptr<CoverageConsumer> enc_;
  const SurveyTable* table_ = nullptr;
  std::optional<ZeroReadings> zeros_;
  std::string projectionError_;
};

// The default tolerance of a cart: the median lateral spacing of its sensors, or
// kFallbackCoverageToleranceM when they give none.
constexpr double kFallbackCoverageToleranceM = 0.5;
double DefaultCoverageTolerance(const LogHeader& header);

}  // namespace zelvane
