#pragma once
// The converter's coverage check: the readings of every log of the run (a folder run's
// combined tables, or the logs given) marked on a coverage raster per mode beside the other
// outputs, and at the end the covered share of the survey's outline and its gaps, for the
// report, the status line, the GeoPackage and the maps. Built with the coordinate layer.
//
// It runs when --coverage-tol is given and, with the default tolerance, with --preview or
// --report: the outputs a surveyor reads on the site (as the window's folder run gives its
// coverage). The GeoPackage takes the gaps only with --coverage-tol, so that it stays the file
// the window's export writes unless the check is asked for. The point files never change.

#include <memory>
#include <optional>
#include <string>

#include "ConverterOptions.h"
#include "geo/CoverageRun.h"
#include "processing/RepairReport.h"

namespace zelvane {

class CoverageCheck {
 public:
  explicit CoverageCheck(const ConverterArguments& args);

  // Before each log is arranged; the table must stay while it is.
  void LogLoaded(const SurveyTable& table, const LogHeader& header) {
    run_.LogLoaded(table, header);
  }
  // The consumer of one mode for the log last loaded; null before the first log.
  PlacementConsumer* Consumer(ArrangeMode mode);

  // Works out both modes' coverage from what was placed (the two at once).
  void Finish();
  // After Finish: the coverage of a mode; none without readings or (GPS) without a projection.
  const std::optional<CoverageResult>& Result(ArrangeMode mode) const {
    return mode == ArrangeMode::Gps ? gps_ : enc_;
  }
  // The frame of a mode's metres: "EPSG:32637", "encoder frame".
  std::string FrameName(ArrangeMode mode) const;
  std::optional<int> GpsEpsg() const { return run_.Epsg(); }
  // The status line ("coverage: GPS 97.4 % (...)"); empty when no mode has a coverage.
  std::string SummaryText() const;
  void AddTo(RunReport& report) const;
  // Whether the user asked for it (--coverage-tol): the status line is then always shown.
  bool Asked() const { return asked_; }

 private:
  CoverageRun run_;
  bool asked_;
  std::optional<CoverageResult> gps_;
  std::optional<CoverageResult> enc_;
};

// The run's coverage check; null when nothing asks for it.
std::unique_ptr<CoverageCheck> MakeCoverageCheck(const ConverterArguments& args);

}  // namespace zelvane
