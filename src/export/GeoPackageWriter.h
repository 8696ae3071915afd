#pragma once
// The placed readings as a GeoPackage: one point layer per arrangement mode, one feature per
// reading, written while the arrangements run (nothing holds the readings).
//
//   gps_readings  WGS 84 longitude/latitude (EPSG:4326), or the projected CRS when asked
//   enc_readings  the encoder frame: a local engineering CRS named after the survey, or the
//                 projected CRS when an encoder origin is given
//
// Fields: sensor (1-12), log_row (table row), profile, log (file name), the reading's
// components (hx, hy, hz or h, grad_h; readings minus their signal levels, nT or nT/m) and
// quality (flag bits). A folder run feeds all its logs into the same layers (SetLog before
// each log).
//
// The file is written beside the target and renamed on Commit; an error or a writer
// destroyed without Commit leaves no file (and an earlier file of that name untouched).
// Features go in large transactions; the spatial index of a layer is packed as its features
// go in and completed at Commit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "export/EncoderFrameCrs.h"
#include "export/ExportMetadata.h"
#include "mapping/CoverageMap.h"
#include "positioning/PlacementConsumer.h"
#include "processing/RepairReport.h"

namespace zelvane {

inline constexpr const char* kGpsLayerName = "gps_readings";
inline constexpr const char* kEncLayerName = "enc_readings";
inline constexpr const char* kCoverageGapsLayerName = "coverage_gaps";
inline constexpr const char* kEncCoverageGapsLayerName = "enc_coverage_gaps";
inline constexpr const char* kTargetsLayerName = "targets";
inline constexpr const char* kEncTargetsLayerName = "enc_targets";

struct GeoPackageSettings {
  // Names the encoder frame's engineering CRS: the log, or the combined name of a folder run.
  std::string surveyName;
  // The run's projected CRS (metres), for the layers placed in it.
  std::optional<int> projectedEpsg;
  // Encoder layer placed in projectedEpsg (which must then be set) instead of its own frame.
  std::optional<EncoderOrigin> encoderOrigin;
  // Options of the run, stored in the file beside the version and the CRSs.
  ExportMetadata metadata;
  std::size_t featuresPerTransaction = 100000;
  // GPS layer in projectedEpsg (which must then be set) instead of EPSG:4326.
  bool projectGpsLayer = false;
};

class GeoPackageWriter : public PlacementConsumer {
 public:
  // Opens the temporary file; ExportError when it cannot be created, CrsError for an
  // unusable projectedEpsg.
  GeoPackageWriter(std::string path, GeoPackageSettings settings);
  ~GeoPackageWriter() override;
  GeoPackageWriter(const GeoPackageWriter&) = delete;
  GeoPackageWriter& operator=(const GeoPackageWriter&) = delete;

  // The log whose readings follow: its file name and profile number.
  void SetLog(std::string logName, std::int32_t profileNumber);

  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome& outcome) override;

  // The gaps of a mode's coverage check as polygons (fields mode "gps" or "enc", gap (1, 2, ...
  // widest first), area_m2, width_m, tolerance_m), before Commit. GPS gaps lie in the metres
  // of `gpsEpsg`, the run's projected CRS: they go into the coverage_gaps layer in it. Encoder
  // gaps lie in the encoder frame: placed by an encoder origin into the projected CRS they join
  // them there; otherwise they go into enc_coverage_gaps in the encoder frame's CRS. A layer is
  // made even for no gap: the check ran and found none.
  void AddCoverageGaps(ArrangeMode mode, const CoverageResult& coverage,
                       std::optional<int> gpsEpsg);

  // The dig list of a mode as points (fields id, mode, depth_m, moment_am2, fit, amplitude_nt,
  // sigma_x_m, sigma_y_m, sigma_depth_m, and lon, lat for GPS targets), before Commit, where
  // the coverage gaps go: GPS targets into the targets layer in the metres of `gpsEpsg`,
  // encoder targets placed there by an encoder origin, or else into enc_targets in the encoder
  // frame's CRS. A layer is made even for no target: the run looked and found none.
  void AddTargets(ArrangeMode mode, const std::vector<TargetRow>& targets,
                  std::optional<int> gpsEpsg);

  // Commits the last transaction, builds the spatial indexes, closes the file and renames it
  // over the target. ExportError on failure (nothing left behind then).
  void Commit();

  std::uint64_t Features(ArrangeMode mode) const;

 private:
  struct State;
  struct EndLayerPlace;
  std::unique_ptr<State> state_;
};

}  // namespace zelvane
