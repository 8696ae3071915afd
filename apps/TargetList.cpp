/*
 * Feeds the run's logs and readings to a TargetRun and turns the targets it finds into a CSV file,
 * report entries and a status line. Each log goes through LogLoaded before its consumers are
 * fetched; Finish comes after the last log and before the outputs, which read its results. The GPS
 * and encoder lists stay apart throughout.
 */
#include "TargetList.h"

#if ZELVANE_HAVE_EXPORT
#include "export/EncoderFrameCrs.h"
#endif
#include "output/FileWriter.h"
#include "shell/TargetCsv.h"

namespace zelvane {
namespace {

TargetRunSettings SettingsOf(const ConverterArguments& args) {
  TargetRunSettings settings;
  settings.variant = args.variant;
  settings.crs = args.crs;
  // Without a given direction the field stays unset.
  if (args.fieldDirection)
    settings.field =
        targets::FieldAngles{args.fieldDirection->inclination, args.fieldDirection->declination};
  settings.gradientBaselineM = args.gradientBaselineM;
  settings.pickThreshold = args.pickThreshold;
  return settings;
}

}  // namespace

// The arguments are kept by reference and read again by Finish, Write and SummaryText, so they
// must outlive this object.
TargetList::TargetList(const ConverterArguments& args) : args_(args), run_(SettingsOf(args)) {}

void TargetList::LogLoaded(const SurveyTable& table, const LogHeader& header) {
  run_.LogLoaded(table, header);
}

PlacementConsumer* TargetList::Consumer(ArrangeMode mode) { return run_.Consumer(mode); }

void TargetList::Finish() {
  // The encoder frame turned to north by the user's origin, else by the GPS track.
  std::optional<double> azimuth;
#if ZELVANE_HAVE_EXPORT
  // Left empty when no origin was given or the export layer is not built.
  if (args_.haveEncoderOrigin) azimuth = ParseEncoderOrigin(args_.encoderOrigin).azimuthDeg;
#endif
  run_.Finish(azimuth);
}

std::optional<int> TargetList::GpsEpsg() const { return run_.GpsEpsg(); }

std::vector<TargetRow> TargetList::RowsOf(ArrangeMode mode) const { return run_.RowsOf(mode); }

void TargetList::Write() const {
  ReplacingFileWriter file(args_.targetsPath);
  file.Write(TargetCsvText({{ArrangeMode::Gps, RowsOf(ArrangeMode::Gps)},
                            {ArrangeMode::Enc, RowsOf(ArrangeMode::Enc)}}));
  file.Commit();
}

void TargetList::AddTo(RunReport& report) const {
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const std::optional<targets::DigList>& list = run_.List(mode);
    // A mode without a list gets no entry; a list with no targets still reports its candidates,
    // threshold and noise.
    if (!list) continue;
    TargetsReport entry;
    entry.mode = mode == ArrangeMode::Gps ? "gps" : "enc";
    entry.frame = run_.FrameName(mode);
    entry.candidates = list->candidates;
    entry.threshold = list->threshold;
    entry.noise = list->noise;
    entry.thresholdGiven = list->thresholdFromUser;
    entry.field = list->fieldSource;
    entry.targets = RowsOf(mode);
    report.targets.push_back(std::move(entry));
  }
}

std::string TargetList::SummaryText() const {
  const std::optional<targets::DigList>& gps = run_.List(ArrangeMode::Gps);
  const std::optional<targets::DigList>& enc = run_.List(ArrangeMode::Enc);
  std::string text = "targets:";
  if (gps) text += " GPS " + std::to_string(gps->targets.size());
  if (gps && enc) text += ",";
  if (enc) text += " encoder " + std::to_string(enc->targets.size());
  // The projection error explains a missing GPS list: with 11 encoder targets the text reads
  // "targets: encoder 11 (GPS: ...) (run.csv)", the dots standing for the error.
  if (!gps && !run_.ProjectionError().empty()) text += " (GPS: " + run_.ProjectionError() + ")";
  return text + " (" + args_.targetsPath + ")";
}

std::unique_ptr<TargetList> MakeTargetList(const ConverterArguments& args) {
  if (!args.haveTargets) return nullptr;
  return std::make_unique<TargetList>(args);
}

}  // namespace zelvane
