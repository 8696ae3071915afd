#pragma once
// The survey grids of one conversion run, both arrangement modes, wired to their projection:
// what the converter's map pictures and grid files are drawn from.
//
// The run fixes its settings on the first log it is shown, after loading and before arranging:
// the cell from that log's sensor spacing (unless the user set one) and the projected CRS, one
// for the whole run: the chosen EPSG code, or the UTM zone of the first log's track centre.
// Its two consumers then take the readings of every log arranged (a folder run's combined
// tables), or, cleared between logs, of one log at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geo/CrsChoice.h"
#include "geo/ProjectedTransform.h"
#include "mapping/GridOptions.h"
#include "mapping/SurveyGridConsumer.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

struct SurveyGridRunOptions {
  GridOptions grid;  // --cell, --blank
  CrsChoice crs;     // --crs
};

class SurveyGridRun {
 public:
  // Refuses grid options out of range (GridOptionError) at once.
  SurveyGridRun(ConverterVariant variant, SurveyGridRunOptions options);

  // Before the log is arranged. The first call fixes the grid settings and the CRS; a first
  // track that no UTM zone covers leaves the GPS grids without a projection (their readings
  // are ignored and ProjectionError says why). Every call shows the grids the log's table, to
  // mark its unrepaired readings: it must stay while the log is arranged.
  void LogLoaded(const SurveyTable& table, const LogHeader& header);

  // The consumer of one mode, for the log last loaded: asked for again for each log. Valid
  // after the first LogLoaded.
  PlacementConsumer& Consumer(ArrangeMode mode);
  const SurveyGridConsumer& Grids(ArrangeMode mode) const;
  bool Started() const { return enc_ != nullptr; }
  // The number of logs a run whose grids gather them all will arrange (a folder run), told
  // before the first is loaded: see SurveyGridConsumer::ExpectLogs.
  void ExpectLogs(std::size_t logs);
  // Empties the grids of both modes for the next log; the settings and the CRS stay.
  void ClearGrids();

  const GridSettings& Settings() const { return settings_; }
  // The projection of the GPS grids: EPSG code and name ("WGS 84 / UTM zone 37N").
  std::optional<int> Epsg() const;
  std::string CrsName() const;
  // Why the GPS grids have no projection; empty when they have one.
  const std::string& ProjectionError() const { return projectionError_; }
  // Things the user should know (a survey over two UTM zones), each handed out once.
  std::vector<std::string> TakeNotes();

 private:
  void Start(const SurveyTable& table, const LogHeader& header);

  ConverterVariant variant_;
  SurveyGridRunOptions options_;
  GridSettings settings_;
  std::unique_ptr<ProjectedTransform> transform_;
  std::unique_ptr<SurveyGridConsumer> gps_;
  std::unique_ptr<SurveyGridConsumer> enc_;
  const SurveyTable* table_ = nullptr;  // the log being arranged
  // Its readings that read "0" in every cell, for both modes' grids; found when the grids
  // are first fed the log (a run may load logs into grids it never feeds: a GeoPackage alone).
  std::optional<ZeroReadings> zeros_;
  std::size_t expectedLogs_ = 1;
  std::string projectionError_;
  std::vector<std::string> notes_;
};

}  // namespace zelvane
