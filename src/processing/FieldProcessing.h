#pragma once
// The field-processing pipeline of a run: load and repair -> despike -> lag -> place -> level ->
// consumers. It stands in for the plain arrangements (ArrangeOptions::processing) and keeps
// what it did for the repair report.
//
// Per log: Prepare after loading, then both arrangements. Levels over the whole survey and an
// estimated lag need every log first: AddToSurvey for each log, then FinishSurvey, before the
// logs are prepared and placed.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "positioning/Arrange.h"
#include "processing/HeadingFit.h"
#include "processing/LagEstimate.h"
#include "processing/LogReadings.h"
#include "processing/ProcessingOptions.h"
#include "processing/RepairReport.h"
#include "processing/RobustLevels.h"
#include "processing/TravelHeadings.h"
#include "processing/TravelPasses.h"

namespace zelvane {

class FieldProcessing : public ProcessedArrangement {
 public:
  // Warnings (a step skipped for a log, no lag estimate) go to `warnings` unless it is null.
  FieldProcessing(const ProcessingOptions& options, ConverterVariant variant,
                  std::ostream* warnings);

  const ProcessingOptions& Options() const { return options_; }
  // Whether the logs must be seen once before any is placed.
  bool NeedsSurveyPass() const {
    return options_.levelScope == LevelScope::Survey || options_.lagAuto ||
           options_.headingCorrection;
  }
  void AddToSurvey(const SurveyTable& table, const LogHeader& header);
  void FinishSurvey();

  void Prepare(const SurveyTable& table, const LogHeader& header, const std::string& logName,
               const LoadCounters& counters);

  ArrangeOutcome ArrangeToGps(SurveyTable& table, const LogHeader& header, ConverterVariant variant,
                              const ArrangeOptions& options, PlacementConsumer& gps) override;
  ArrangeOutcome ArrangeToEnc(const SurveyTable& table, const LogHeader& header,
                              ConverterVariant variant, const ArrangeOptions& options,
                              PlacementConsumer& enc) override;

  RunReport& Report() { return report_; }
  const RunReport& Report() const { return report_; }
  // The lag applied to every log: given, or estimated by FinishSurvey.
  std::optional<double> RunLag() const { return runLag_; }

 private:
  // The passes levelled one by one: those of the track with --level-per profile, else the
  // whole log.
  LogPasses PassesFor(const SurveyTable& table, const LogHeader& header) const;
  // The readings of a log after despiking, leaving out and detrending (pass by pass); counts
  // into `log` when given.
  LogReadings ProcessedReadings(const SurveyTable& table, const LogPasses& passes, LogReport* log);
  // The levels of each pass of the log being placed.
  std::vector<SignalLevels> Levels(const SurveyTable& table, ConverterVariant variant,
                                   const ArrangeOptions& options, LevelForm form) const;
  // Whether the readings reach the levels unchanged, so that the standard levels hold.
  bool ReadingsUnchanged() const {
    return !options_.despike && !options_.detrend && !options_.skipUnrepaired &&
           !options_.headingCorrection && options_.level == LevelMethod::Mean &&
           options_.levelScope != LevelScope::Survey;
  }
  void Warn(LogReport* log, const std::string& message);
  // Gathers a log's records for the heading fit, and fits the records gathered.
  void AddHeadingRecords(const SurveyTable& table, const LogHeader& header,
                         const LogReadings& readings);
  void FitHeadings();
  // Takes the fitted heading terms off the readings of the log being placed.
  void CorrectHeadings(const SurveyTable& table, const LogHeader& header, LogReport& log);
  // Hands an unrepaired reading the run leaves out to the encoder consumers' LeftOut, at its
  // (lagged) count.
  void MarkLeftOut(const SurveyTable& table, int sample, int sensor, bool hasFrame,
                   PlacementConsumer& enc) const;
  // The levelled values of a placeable reading; a cell that is not an integer throws located.
  void Values(const SurveyTable& table, ConverterVariant variant, int sample, int sensor,
              const SignalLevels& levels, PlacedReading& reading) const;

  ProcessingOptions options_;
  ConverterVariant variant_;
  std::ostream* warnings_;
  std::optional<double> runLag_;
  LevelAccumulators surveyLevels_;
  std::vector<PassSignal> passes_;
  TrackOrigin trackOrigin_;
  double headingCellM_ = 0;
  std::array<std::vector<HeadingRecord>, kHeadingFrames> headingRecords_;
  int headingLogs_ = 0;  // logs the survey pass gathered records of
  bool headingsFitted_ = false;

  // The log being placed.
  LogReadings readings_;
  LogPasses logPasses_;
  std::vector<LevelAccumulators> passLevels_;  // one per pass
  std::optional<double> lag_;
  RunReport report_;
};

}  // namespace zelvane
