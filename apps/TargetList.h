#pragma once
// The converter's dig list (--targets): the readings of every log of the run (a folder run's
// combined tables, or the logs given) kept per mode beside the other outputs, and at the end
// the targets picked and fitted over the whole run, into the CSV file, the report and the
// status line. Built with the coordinate and dig-list layers.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "ConverterOptions.h"
#include "processing/RepairReport.h"
#include "shell/TargetRun.h"

namespace zelvane {

class TargetList {
 public:
  explicit TargetList(const ConverterArguments& args);

  // Before each log is arranged; the table must stay while it is. The first fixes the CRS
  // and the picking grid's cell.
  void LogLoaded(const SurveyTable& table, const LogHeader& header);
  // The store of one mode for the log last loaded; null before the first log.
  PlacementConsumer* Consumer(ArrangeMode mode);

  // Picks and fits the targets of both modes.
  void Finish();
  // The CSV file: written beside and put in place (FileWriteError).
  void Write() const;
  void AddTo(RunReport& report) const;
  // "targets: GPS 12, encoder 11 (run.csv)".
  std::string SummaryText() const;
  // The EPSG code of the GPS targets' metres; none without a projection.
  std::optional<int> GpsEpsg() const;
  // The targets of a mode as the CSV lists them (numbered from 1); none before Finish.
  std::vector<TargetRow> RowsOf(ArrangeMode mode) const;

 private:
  const ConverterArguments& args_;
  TargetRun run_;
};

// The run's dig list; null without --targets.
std::unique_ptr<TargetList> MakeTargetList(const ConverterArguments& args);

}  // namespace zelvane
