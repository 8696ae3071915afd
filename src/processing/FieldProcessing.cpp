/*
 * Takes logs through despiking, detrending, lag and heading correction, then hands their levelled
 * readings to the GPS and encoder consumers. The survey pass gathers levels, pass signals and
 * heading records over the logs and turns them into one lag and one set of heading fits for the
 * run. Prepare then processes a log again into readings_, logPasses_, passLevels_ and lag_, and
 * both arrangements place from that shared state rather than from the table alone. They write
 * their results into the last entry of report_.logs, so Prepare has to run for a log before either
 * arrangement does.
 */
#include "processing/FieldProcessing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <ostream>

#include "positioning/DensifyGpsTrack.h"
#include "positioning/EncoderFrame.h"
#include "positioning/GpsPositions.h"
#include "positioning/LevelledReading.h"
#include "positioning/LoadedReadingQuality.h"
#include "positioning/SensorGeolocation.h"
#include "processing/BesideTask.h"
#include "processing/Despike.h"
#include "processing/HeadingCorrection.h"
#include "processing/LagShift.h"
#include "processing/SensorHalves.h"
#include "survey/CellNumbers.h"
#include "survey/CheckedArithmetic.h"
#include "survey/NumberFormat.h"

namespace zelvane {

namespace {

std::string SamplesText(double samples) {
  std::string text;
  AppendGeneral(text, samples);
  return text;
}

// Encoder distance per sample in metres: median and mean of the count steps times the scale.
void CartSpeed(const SurveyTable& table, const LogHeader& header, LogReport& log) {
  // Data rows start at row 3. A count that does not parse is passed over and the next step spans
  // the gap: 100, unreadable, 104 gives one step of 4, not two of 2.
  std::vector<double> steps;
  std::optional<std::int32_t> previous;
  for (int r = 3; r < table.RowCount(); ++r) {
    const auto count = TryParseInteger(table.Cell(2, r));
    if (count && previous)
      steps.push_back(std::fabs(static_cast<double>(*count) - *previous) * header.EncoderScale /
                      1000);
    if (count) previous = count;
  }
  // With fewer than two readable counts there is no step to average, and the report keeps its
  // initial speeds.
  if (steps.empty()) return;
  double sum = 0;
  for (const double s : steps) sum += s;
  log.speedMean = sum / static_cast<double>(steps.size());
  // A partial sort is enough for one rank. For an even number of steps this takes the upper of the
  // two middle ones: 1, 2, 3, 4 gives index 2, so 3.
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                   steps.end());
  log.speedMedian = steps[steps.size() / 2];
}

// Judges by the first and last readable counts alone: 1 when rising, -1 when falling, 0 when no
// count is readable or both are equal. A log that goes out and returns to its starting count
// therefore gives 0.
int CountDirection(const SurveyTable& table) {
  std::optional<std::int32_t> first, last;
  for (int r = 3; r < table.RowCount(); ++r)
    if (const auto count = TryParseInteger(table.Cell(2, r))) {
      if (!first) first = count;
      last = count;
    }
  if (!first || *last == *first) return 0;
  return *last > *first ? 1 : -1;
}

// The flags are independent and add up: a repaired reading that was later despiked carries both.
QualityFlags QualityOf(std::uint8_t state) {
  QualityFlags quality = 0;
  if (state & LogReadings::kUnrepaired) quality |= kReadingUnrepaired;
  if (state & LogReadings::kRepaired) quality |= kReadingRepaired;
  if (state & LogReadings::kSpike) quality |= kSpikeReplaced;
  return quality;
}

// An unrepaired reading the run leaves out: not placed, but its place still goes to the maps.
bool LeftOutUnrepaired(std::uint8_t state) {
  constexpr std::uint8_t kAll =
      LogReadings::kComplete | LogReadings::kLeftOut | LogReadings::kUnrepaired;
  // All three bits must be set. An unrepaired reading that the run keeps lacks kLeftOut and is
  // placed as usual; one left out for another reason lacks kUnrepaired and is dropped silently.
  return (state & kAll) == kAll;
}

}  // namespace

FieldProcessing::FieldProcessing(const ProcessingOptions& options, ConverterVariant variant,
                                 std::ostream* warnings)
    : options_(options),
      variant_(variant),
      warnings_(warnings),
      runLag_(options.lag),
      surveyLevels_(MakeLevelAccumulators(options.level, options.trimmedFraction)) {
  report_.options = options;
}

// A null log makes the message one of the run: it goes to the stream without a name and is not
// stored in the report.
void FieldProcessing::Warn(LogReport* log, const std::string& message) {
  if (log) log->warnings.push_back(message);
  if (warnings_) *warnings_ << (log ? log->log + ": " : std::string()) << message << "\n";
}

// Outside profile scope the log is one pass with an exclusive end: a table of 10 rows has 7
// samples and gives {0, 7}. Three rows or fewer give the empty pass {0, 0} instead of a negative
// end.
LogPasses FieldProcessing::PassesFor(const SurveyTable& table, const LogHeader& header) const {
  if (options_.levelScope == LevelScope::Profile) return PassesOfLog(table, header);
  LogPasses whole;
  whole.passes = {{0, table.RowCount() > 3 ? table.RowCount() - 3 : 0}};
  return whole;
}

// The order of the steps matters: unrepaired readings are left out before despiking, and slopes
// are taken from despiked readings. The survey pass calls this with a null `log`, so that the same
// steps run without counting anything twice. With a `log`, its `passes` must already hold one
// entry per pass.
LogReadings FieldProcessing::ProcessedReadings(const SurveyTable& table, const LogPasses& passes,
                                               LogReport* log) {
  LogReadings readings(table, variant_);
  if (log) {
    // Taken before the later steps alter the readings, so the health describes the log as it was
    // loaded.
    log->sensors = SensorHealthOf(readings);
    // The readings the repair mended come from its own count (a copy of "0" onto "0" mends
    // nothing); those it left missing are the ones still "0".
    ForEachSensorHalf([&](int firstSensor, int endSensor) {
      // Each half writes only the report slots of its own sensors and merely reads the shared
      // readings, so the halves do not disturb each other.
      for (int k = firstSensor; k < endSensor; ++k) {
        std::size_t unrepaired = 0;
        for (int i = 0; i < readings.Samples(); ++i)
          if (readings.State(i, k) & LogReadings::kUnrepaired) ++unrepaired;
        log->repaired[k] = log->load.repairedBySensor[static_cast<std::size_t>(k)];
        log->unrepaired[k] += unrepaired;
      }
    });
  }
  if (options_.skipUnrepaired) {
    const std::vector<std::size_t> leftOut = readings.LeaveOutUnrepaired();
    if (log) std::copy(leftOut.begin(), leftOut.end(), log->leftOutUnrepaired.begin());
  }
  if (options_.despike) {
    // The filter would leave such a series alone anyway; testing here lets the user know that the
    // step did nothing.
    if (options_.despike->window > readings.Samples()) {
      Warn(log, "despiking skipped: the window of " + std::to_string(options_.despike->window) +
                    " samples is longer than the log (" + std::to_string(readings.Samples()) +
                    " samples)");
    } else {
      const std::vector<std::size_t> spikes =
          DespikeReadings(readings, *options_.despike, log ? &log->despikeNoise : nullptr);
      if (log) std::copy(spikes.begin(), spikes.end(), log->spikes.begin());
    }
  }
  if (options_.detrend)
    for (std::size_t p = 0; p < passes.passes.size(); ++p) {
      // Each pass gets slopes of its own. The log-wide slope in the report is that of the first
      // pass.
      const ComponentSlopes slopes = Detrend(readings, passes.passes[p]);
      if (log) log->passes[p].slope = slopes;
      if (log && p == 0) log->slope = slopes;
    }
  return readings;
}

// Feeds just the gatherers the options ask for. Heading terms are not known yet, so survey levels
// are formed from readings that still contain them.
void FieldProcessing::AddToSurvey(const SurveyTable& table, const LogHeader& header) {
  const LogReadings readings = ProcessedReadings(table, PassesFor(table, header), nullptr);
  if (options_.levelScope == LevelScope::Survey) AccumulateLevels(readings, surveyLevels_);
  if (options_.lagAuto) passes_.push_back(PassSignalOf(table, readings, header));
  if (options_.headingCorrection) AddHeadingRecords(table, header, readings);
}

void FieldProcessing::AddHeadingRecords(const SurveyTable& table, const LogHeader& header,
                                        const LogReadings& readings) {
  // Counted before the test for movement: FinishSurvey then still calls FitHeadings when no log
  // moves, and the run gets its warning.
  ++headingLogs_;
  const LogTravel travel = TravelOfLog(table, header, options_.headingWindowM, trackOrigin_);
  if (!travel.frame) return;
  // The first moving log sets the cell size and later logs keep it, so that all records are
  // thinned and fitted with one size. Zero means not chosen yet.
  if (headingCellM_ == 0) headingCellM_ = HeadingCellOf(header);
  // The lag is not known yet when it is estimated: a few samples move a record far less than
  // a cell.
  zelvane::AddHeadingRecords(readings, travel, headingCellM_, options_.lag,
                             headingRecords_[static_cast<std::size_t>(*travel.frame)]);
}

void FieldProcessing::FitHeadings() {
  // Set even when no fit succeeds, so that Prepare does not gather and fit again for every log.
  headingsFitted_ = true;
  report_.headings.clear();
  for (int f = 0; f < kHeadingFrames; ++f) {
    std::vector<HeadingRecord>& records = headingRecords_[static_cast<std::size_t>(f)];
    // A frame without records gets neither a report entry nor a warning, while one whose fit fails
    // gets both.
    if (records.empty()) continue;
    HeadingFitReport fit{static_cast<HeadingFrame>(f),
                         FitHeadingTerms(records, ComponentCount(variant_), headingCellM_)};
    records = {};
    if (!fit.fit.fitted)
      Warn(nullptr, "no heading correction along the " + HeadingFrameName(fit.frame) + " (" +
                        fit.fit.note + ")");
    report_.headings.push_back(std::move(fit));
  }
  if (report_.headings.empty()) Warn(nullptr, "no heading correction (no log moves)");
}

void FieldProcessing::CorrectHeadings(const SurveyTable& table, const LogHeader& header,
                                      LogReport& log) {
  // A copy is passed on, so that correcting a log cannot shift the origin the gathered records
  // refer to.
  TrackOrigin origin = trackOrigin_;
  const LogTravel travel = TravelOfLog(table, header, options_.headingWindowM, origin);
  if (!travel.frame) return;
  log.headingFrame = HeadingFrameName(*travel.frame);
  // FitHeadings makes at most one entry per frame, so the terms are taken off once. An entry
  // without a successful fit changes nothing, as RemoveHeadingTerms returns early. The log's own
  // lag_ is used, which Prepare must have settled by now.
  for (const HeadingFitReport& fit : report_.headings)
    if (fit.frame == *travel.frame)
      log.headingCorrected = RemoveHeadingTerms(readings_, travel, fit.fit, lag_);
}

void FieldProcessing::FinishSurvey() {
  SettleLevels(surveyLevels_);
  if (options_.headingCorrection && headingLogs_ > 0) FitHeadings();
  if (!options_.lagAuto) return;
  const LagEstimate estimate = EstimateLag(std::move(passes_));
  // A moved-from vector may hold anything; clearing it makes sure that passes_ is empty.
  passes_.clear();
  // Reported whether or not a lag was found. Prepare also reads the lag and the note to tell
  // whether an estimate has been attempted.
  report_.lagEstimated = estimate.lag;
  report_.lagPeak = estimate.peak;
  report_.lagSharpness = estimate.sharpness;
  report_.lagPairs = estimate.pairs;
  report_.lagPairList = estimate.pairList;
  report_.lagNote = estimate.reason;
  if (estimate.lag) {
    runLag_ = *estimate.lag;
    if (warnings_) {
      *warnings_ << "lag estimated: " << SamplesText(*estimate.lag) << " samples from "
                 << estimate.pairs << " of " << estimate.pairList.size()
                 << " pair(s) of opposite passes (correlation " << CorrelationText(estimate.peak)
                 << ", sharpness " << SamplesText(estimate.sharpness) << ")\n";
      for (const LagPair& pair : estimate.pairList) *warnings_ << "  " << LagPairText(pair) << "\n";
    }
  } else {
    // A failed estimate does not fall back on a lag given in the options: the run goes on without
    // one.
    runLag_.reset();
    Warn(nullptr, "no lag estimate (" + estimate.reason + "): the logs are placed unshifted");
  }
}

void FieldProcessing::Prepare(const SurveyTable& table, const LogHeader& header,
                              const std::string& logName, const LoadCounters& counters) {
  // A log given alone with an estimated lag: one pass gives no estimate.
  if (options_.lagAuto && report_.logs.empty() && !report_.lagEstimated && report_.lagNote.empty())
    FinishSurvey();
  // The reference, also held by the task below, stays valid because no further entry is added to
  // report_.logs before the task is joined.
  report_.logs.emplace_back();
  LogReport& log = report_.logs.back();
  log.log = logName;
  log.profile = header.ProfileNumber;
  log.load = counters;
  // The direction and the speed read the count column alone: they are found beside the steps.
  BesideTask counts([&] {
    // The task writes the direction and the two speeds and nothing else in `log`; the steps
    // running beside it must leave those fields alone until Join.
    log.direction = CountDirection(table);
    CartSpeed(table, header, log);
  });
  logPasses_ = PassesFor(table, header);
  log.passSource = logPasses_.source;
  // One report entry per pass must exist before the readings are processed, since the slopes, and
  // later the levels, are stored by pass index.
  for (const SampleRange& pass : logPasses_.passes) log.passes.push_back(PassReport{pass});
  readings_ = ProcessedReadings(table, logPasses_, &log);
  // A copy for this log: dropping a lag that is too long here leaves runLag_ as it is for the next
  // log.
  lag_ = runLag_;
  if (lag_ && LagLongerThanLog(*lag_, readings_.Samples())) {
    Warn(&log, "the lag of " + SamplesText(*lag_) + " samples is longer than the log (" +
                   std::to_string(readings_.Samples()) + " samples): placed unshifted");
    lag_.reset();
  }
  // Stored after the length check, so the report names the lag really applied, or none.
  log.lag = lag_;
  if (options_.headingCorrection) {
    // A log placed without a survey pass is its own run.
    if (!headingsFitted_) {
      AddHeadingRecords(table, header, readings_);
      FitHeadings();
    }
    // Before the levels: they are formed from the corrected readings.
    CorrectHeadings(table, header, log);
  }
  // Cleared for every log. With survey scope it stays empty and Levels reads surveyLevels_
  // instead.
  passLevels_.clear();
  if (options_.levelScope != LevelScope::Survey)
    for (const SampleRange& pass : logPasses_.passes) {
      passLevels_.push_back(MakeLevelAccumulators(options_.level, options_.trimmedFraction));
      AccumulateLevels(readings_, passLevels_.back(), pass);
      SettleLevels(passLevels_.back());
    }
  // The task works on `table`, `header` and the report entry, so it must end before this call
  // returns.
  counts.Join();
}

// Returns one entry per pass in the order of logPasses_, whichever branch is taken, because the
// arrangements index the result by pass.
std::vector<SignalLevels> FieldProcessing::Levels(const SurveyTable& table,
                                                  ConverterVariant variant,
                                                  const ArrangeOptions& options,
                                                  LevelForm form) const {
  const std::size_t passes = logPasses_.passes.size();
  if (!options.levelSignals) return std::vector<SignalLevels>(passes, SignalLevels{});
  // Readings that nothing has changed get exactly the levels of the plain arrangement. A run that
  // just applies a lag comes through here, as a lag moves places and not values.
  if (ReadingsUnchanged() && passes == 1) return {ComputeSignalLevels(table, variant, true, form)};
  if (options_.levelScope == LevelScope::Survey)
    return std::vector<SignalLevels>(passes,
                                     LevelsOf(surveyLevels_, ComponentCount(variant), form));
  std::vector<SignalLevels> levels;
  for (const LevelAccumulators& pass : passLevels_)
    levels.push_back(LevelsOf(pass, ComponentCount(variant), form));
  return levels;
}

// Sample 0 is table row 3. The caller has already checked that the reading is complete and not
// left out.
void FieldProcessing::Values(const SurveyTable& table, ConverterVariant variant, int sample,
                             int sensor, const SignalLevels& levels, PlacedReading& reading) const {
  const int row = sample + 3;
  if (!(readings_.State(sample, sensor) & LogReadings::kReadable)) {
    // Not every cell is an integer: the standard reading throws where it fails.
    ReadLevelledValues(table, variant, sensor, row, levels, reading.values.data());
    return;
  }
  for (int c = 0; c < ComponentCount(variant); ++c) {
    const int column = ReadingColumn(variant, sensor, c);
    // The value is the processed reading, which may differ from the table cell after despiking,
    // detrending or heading correction; the cell text is passed along as the table has it.
    reading.values[c] = CheckedSub(readings_.Value(sample, sensor, c), levels[sensor][c], row,
                                   column, table.Cell(column, row));
  }
}

ArrangeOutcome FieldProcessing::ArrangeToGps(SurveyTable& table, const LogHeader& header,
                                             ConverterVariant variant,
                                             const ArrangeOptions& options,
                                             PlacementConsumer& gps) {
  report_.geolocation = options.geolocation;
  LogReport& log = report_.logs.back();
  const int last = table.RowCount() - 1;
  // Equals the row count less 3, so a table without data can make it negative; the capacity below
  // is held at 0 for that case.
  const int dataRows = last - 2;
  const int samples = readings_.Samples();
  ArrangeOutcome outcome;
  PlacedReading reading;
  reading.mode = ArrangeMode::Gps;
  reading.componentCount = ComponentCount(variant);
  // A PlacementFailure anywhere inside becomes outcome.stop, and Finish still runs with the
  // readings placed so far. Other exceptions pass through to the caller.
  try {
    PlacementStart start;
    start.variant = variant;
    start.mode = ArrangeMode::Gps;
    start.xCaption = table.Cell(1, 2);
    start.yCaption = table.Cell(0, 2);
    start.capacity = static_cast<std::size_t>(kSensorCount) * (dataRows > 0 ? dataRows : 0);
    gps.Begin(start);
    // A sample with its predecessor's coordinate texts has no fix of its own: it was filled on
    // loading or is about to be densified.
    const std::vector<bool> ownFix = SamplesWithOwnFix(table);
    for (const bool own : ownFix)
      if (!own) ++log.densifiedFixes;
    // Must come after SamplesWithOwnFix: once filled, a repeated coordinate no longer equals its
    // predecessor and would pass for a fix of its own.
    DensifyGpsTrack(table);
    GpsPositions positions(header, options.geolocation);
    const double headingAll = positions.SpecifiedHeadingOfLog(table);
    // Rounded levels are used here and truncated ones in ArrangeToEnc, so the same reading can
    // have different values in the two outputs.
    const std::vector<SignalLevels> levels = Levels(table, variant, options, LevelForm::Rounded);
    for (std::size_t p = 0; p < levels.size(); ++p)
      for (int k = 0; k < kSensorCount; ++k)
        for (int c = 0; c < ComponentCount(variant); ++c) {
          log.passes[p].levelGps[k][c] = levels[p][k][c];
          if (p == 0) log.levelGps[k][c] = levels[p][k][c];
        }

    // The track and the heading of travel at every sample, as the plain arrangement forms them.
    // A coordinate that does not parse stops the placement where the plain arrangement would
    // first read it, with the readings before it placed.
    std::vector<double> lat(samples), lon(samples), heading(samples);
    // The number of leading samples whose coordinates parse: a bad cell at sample 5 gives 5, and
    // samples 0 to 4 are usable. The failure is kept and rethrown only when a reading needs the
    // missing part.
    int readableTrack = samples;
    std::exception_ptr trackFailure;
    for (int i = 0; i < samples && !trackFailure; ++i) {
      try {
        lat[i] = NumberCell(table, 0, i + 3);
        lon[i] = NumberCell(table, 1, i + 3);
      } catch (const PlacementFailure&) {
        readableTrack = i;
        trackFailure = std::current_exception();
      }
    }
    if (positions.NeedsSpecified()) {
      double h = headingAll;
      for (int i = 0; i < readableTrack; ++i) {
        // Each sample heads for the next one. The last readable sample has no successor and
        // repeats the heading before it; with an averaged heading, h stays that of the whole log.
        if (!options.averageHeading && i + 1 < readableTrack)
          h = HeadingOfTravel(header.LatitudeSign, lat[i], lon[i], lat[i + 1], lon[i + 1], i + 3);
        heading[i] = h;
      }
    }
    const std::vector<double> trueHeading =
        positions.TrueHeadings(lat, lon, readableTrack, options.averageHeading);

    // Moves forward only, together with the sample index. This relies on passes that are in order
    // and whose last end reaches the number of samples.
    std::size_t pass = 0;
    for (int i = 0; i < samples; ++i) {
      const int p = i + 3;
      while (i >= logPasses_.passes[pass].end) ++pass;
      // Without a lag both neighbours are the sample itself, and the interpolation below returns
      // its own coordinates.
      LaggedSample at{i, i, 0};
      if (lag_) {
        const auto lagged = LaggedSampleOf(i, *lag_, samples);
        if (!lagged) {
          // The shifted place lies outside the log. Only readings that would have been placed are
          // counted, not those left out already.
          for (int k = 0; k < kSensorCount; ++k)
            if ((readings_.State(i, k) & (LogReadings::kComplete | LogReadings::kLeftOut)) ==
                LogReadings::kComplete)
              ++log.gps.leftOutByLag;
          continue;
        }
        at = *lagged;
      }
      // The heading at a sample also needs the next coordinate, even where the position does not.
      // With 5 readable samples and no lag, sample 4 looks at 5 and stops the placement there;
      // with an averaged heading it is still placed.
      const int headingTo =
          positions.NeedsSpecified() && !options.averageHeading && at.before + 1 < samples
              ? at.before + 1
              : at.before;
      if (std::max(at.after, headingTo) >= readableTrack) std::rethrow_exception(trackFailure);
      // Position is interpolated between the two neighbours, the heading is taken from the earlier
      // one. Values and state remain those of sample i: a lag shifts the place alone.
      positions.SetSample(p, Interpolate(lat[at.before], lat[at.after], at.fraction),
                          Interpolate(lon[at.before], lon[at.after], at.fraction),
                          heading[at.before], trueHeading.empty() ? 0.0 : trueHeading[at.before]);
      for (int k = 0; k < kSensorCount; ++k) {
        // Done before the state is looked at, because a left-out reading is handed over with its
        // position too.
        positions.Place(k, reading);
        const std::uint8_t state = readings_.State(i, k);
        if (LeftOutUnrepaired(state)) {
          // A copy, since `reading` is reused from one sensor to the next.
          PlacedReading left = reading;
          left.row = p;
          left.sensor = k;
          left.values = {};
          left.quality = kReadingUnrepaired;
          gps.LeftOut(left);
          continue;
        }
        if (!(state & LogReadings::kComplete) || (state & LogReadings::kLeftOut)) continue;
        Values(table, variant, i, k, levels[pass], reading);
        reading.row = p;
        reading.sensor = k;
        reading.quality = QualityOf(state);
        // Added after QualityOf, which overwrites the flags. A place between two samples counts as
        // interpolated even if both have fixes.
        if (!ownFix[at.before] || at.fraction != 0) reading.quality |= kFixInterpolated;
        gps.Place(reading);
        ++outcome.placed;
      }
    }
  } catch (const PlacementFailure& failure) {
    outcome.stop = StopOf(failure);
  }
  log.gps.placed = outcome.placed;
  log.gps.stop = outcome.stop;
  gps.Finish(outcome);
  return outcome;
}

void FieldProcessing::MarkLeftOut(const SurveyTable& table, int sample, int sensor, bool hasFrame,
                                  PlacementConsumer& enc) const {
  // Without an encoder frame there is no place to report; a placeable reading stops the placement
  // in that case, a left-out one does not.
  if (!hasFrame) return;
  LaggedSample at{sample, sample, 0};
  if (lag_) {
    const auto lagged = LaggedSampleOf(sample, *lag_, readings_.Samples());
    if (!lagged) return;
    at = *lagged;
  }
  // Its count is read leniently: a reading that is not placed must not stop the placement.
  const auto before = TryParseInteger(table.Cell(2, at.before + 3));
  const auto after = TryParseInteger(table.Cell(2, at.after + 3));
  if (!before || !after) return;
  PlacedReading left;
  left.mode = ArrangeMode::Enc;
  left.row = sample + 3;
  left.sensor = sensor;
  left.encoderCount = *before;
  // encoderCount keeps the earlier sample's count; the interpolated one is set only for a place
  // between two samples.
  if (at.fraction != 0) left.interpolatedCount = InterpolateCount(*before, *after, at.fraction);
  left.componentCount = readings_.Components();
  left.quality = kReadingUnrepaired;
  enc.LeftOut(left);
}

ArrangeOutcome FieldProcessing::ArrangeToEnc(const SurveyTable& table, const LogHeader& header,
                                             ConverterVariant variant,
                                             const ArrangeOptions& options,
                                             PlacementConsumer& enc) {
  LogReport& log = report_.logs.back();
  const int last = table.RowCount() - 1;
  const int dataRows = last - 2;
  const int samples = readings_.Samples();
  const std::optional<EncoderFrame> frame = EncoderFrameOfLog(header);
  PlacementStart start;
  start.variant = variant;
  start.mode = ArrangeMode::Enc;
  start.xCaption = "X,m";
  start.yCaption = "Y,m";
  start.capacity = static_cast<std::size_t>(kSensorCount) * (dataRows > 0 ? dataRows : 0);
  // Points to the local `frame`, so it is valid for the consumer until this method returns.
  start.encoderFrame = frame ? &*frame : nullptr;
  enc.Begin(start);
  const std::vector<SignalLevels> levels = Levels(table, variant, options, LevelForm::Truncated);
  for (std::size_t p = 0; p < levels.size(); ++p)
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < ComponentCount(variant); ++c) {
        log.passes[p].levelEnc[k][c] = levels[p][k][c];
        if (p == 0) log.levelEnc[k][c] = levels[p][k][c];
      }

  ArrangeOutcome outcome;
  PlacedReading reading;
  reading.mode = ArrangeMode::Enc;
  reading.componentCount = ComponentCount(variant);
  try {
    std::size_t pass = 0;
    for (int i = 0; i < samples; ++i) {
      const int r = i + 3;
      while (i >= logPasses_.passes[pass].end) ++pass;
      // Found once per sample, as all its sensors share the lag. Empty when the shifted place is
      // outside the log.
      std::optional<LaggedSample> at;
      if (lag_) at = LaggedSampleOf(i, *lag_, samples);
      // The sample's count, read at its first placed reading (where a bad cell stops the
      // placement) and kept for the others.
      bool counted = false;
      for (int k = 0; k < kSensorCount; ++k) {
        const std::uint8_t state = readings_.State(i, k);
        if (LeftOutUnrepaired(state)) {
          MarkLeftOut(table, i, k, frame.has_value(), enc);
          continue;
        }
        if (!(state & LogReadings::kComplete) || (state & LogReadings::kLeftOut)) continue;
        if (lag_) {
          if (!at) {
            ++log.enc.leftOutByLag;
            continue;
          }
          if (!counted) {
            // Both counts are read even if the place falls on a sample, so a bad cell in either
            // one stops the placement.
            const std::int32_t before = IntegerCell(table, 2, at->before + 3);
            const std::int32_t after = IntegerCell(table, 2, at->after + 3);
            reading.encoderCount = before;
            // `reading` is reused, so a count interpolated for an earlier sample has to be
            // cleared.
            reading.interpolatedCount.reset();
            if (at->fraction != 0)
              reading.interpolatedCount = InterpolateCount(before, after, at->fraction);
          }
        } else if (!counted) {
          reading.encoderCount = IntegerCell(table, 2, r);
        }
        counted = true;
        // Tested after the count is read, so an unreadable count is reported first. A log with no
        // placeable reading never gets here and finishes without a stop.
        if (!frame) throw OverflowError(r);
        Values(table, variant, i, k, levels[pass], reading);
        reading.row = r;
        reading.sensor = k;
        reading.quality = QualityOf(state);
        enc.Place(reading);
        ++outcome.placed;
      }
    }
  } catch (const PlacementFailure& failure) {
    outcome.stop = StopOf(failure);
  }
  log.enc.placed = outcome.placed;
  log.enc.stop = outcome.stop;
  enc.Finish(outcome);
  return outcome;
}

}  // namespace zelvane
