#pragma once
// The dig list of a run, shared by the converter's --targets and the map window's Targets: the
// placed readings of every log kept per mode (GPS readings projected to the CRS fixed on the
// first log, encoder readings in their log's frame), then the targets of both modes picked and
// fitted over the whole run, as the rows the CSV file and the report list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geo/ProjectedTransform.h"
#include "mapping/ZeroReadings.h"
#include "processing/RepairReport.h"
#include "targets/DigList.h"
#include "targets/TargetReadings.h"

namespace zelvane {

struct TargetRunSettings {
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  std::string crs = "utm";                    // as --crs takes it
  std::optional<targets::FieldAngles> field;  // none: measured, else the axial dipole's
  double gradientBaselineM = 0.5;
  std::optional<double> pickThreshold;  // none: from the noise
};

// The picking grid's cell for a run whose first log has `header`: half the sensors' spacing,
// within what a dipole's anomaly needs.
double TargetPickCell(const LogHeader& header);

class TargetRun {
 public:
  explicit TargetRun(TargetRunSettings settings);

  // Before each log is arranged; the table must stay while it is. The first fixes the CRS
  // and the picking grid's cell.
  void LogLoaded(const SurveyTable& table, const LogHeader& header);
  // The store of one mode for the log last loaded; null before the first log.
  PlacementConsumer* Consumer(ArrangeMode mode);

  // Picks and fits the targets of both modes, side by side. The encoder frame is turned to
  // north by `encoderAzimuthDeg` when given, else by the GPS track.
  void Finish(std::optional<double> encoderAzimuthDeg = std::nullopt);

  // A mode's list; none before Finish, nor for GPS readings without a projection.
  const std::optional<targets::DigList>& List(ArrangeMode mode) const {
    return mode == ArrangeMode::Gps ? gpsList_ : encList_;
  }
  // The targets of a mode as the CSV lists them (numbered from 1); none before Finish.
  std::vector<TargetRow> RowsOf(ArrangeMode mode) const;
  // The EPSG code of the GPS targets' metres; none without a projection.
  std::optional<int> GpsEpsg() const;
  // "EPSG:32637" or "encoder frame"; empty for GPS without a projection.
  std::string FrameName(ArrangeMode mode) const;
  // Why the GPS readings could not be projected; empty when they were.
  const std::string& ProjectionError() const { return projectionError_; }

 private:
  TargetRunSettings settings_;
  std::unique_ptr<ProjectedTransform> transform_;
  std::string projectionError_;
  double cellM_ = 0.15;
  std::unique_ptr<targets::TargetReadings> gps_, enc_;
  const SurveyTable* table_ = nullptr;
  std::optional<ZeroReadings> zeros_;
  std::optional<targets::DigList> gpsList_, encList_;
};

}  // namespace zelvane
