// Splitting a log into passes at the turns of the cart, and levelling each pass on its own.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "LogText.h"
#include "RecordingConsumer.h"
#include "TestFiles.h"
#include "processing/FieldProcessing.h"
#include "processing/TravelPasses.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr auto k3C = ConverterVariant::ThreeComponent;

// A track built leg by leg: each leg walks `steps` samples of `stepM` metres towards a compass
// direction from where the last one ended.
class TrackBuilder {
 public:
  TrackBuilder& Leg(double eastPerStepM, double northPerStepM, int steps) {
    for (int s = 0; s < steps; ++s) {
      at_.eastM += eastPerStepM;
      at_.northM += northPerStepM;
      track_.push_back(at_);
    }
    return *this;
  }
  // The cart stands: `samples` samples at the same point.
  TrackBuilder& Stand(int samples) {
    for (int s = 0; s < samples; ++s) track_.push_back(at_);
    return *this;
  }
  std::vector<TrackPoint> Track() const { return track_; }

 private:
  TrackPoint at_;
  std::vector<TrackPoint> track_{TrackPoint{}};
};

// Every point moved by a fixed pattern of offsets up to `amplitudeM`, different in east and
// north: GPS noise that is the same on every run.
std::vector<TrackPoint> Jittered(std::vector<TrackPoint> track, double amplitudeM) {
  static const double kPattern[] = {0.8, -0.5, 0.1, -1.0, 0.6, -0.2, 0.9, -0.7, 0.3, -0.4, 1.0};
  constexpr std::size_t n = sizeof kPattern / sizeof kPattern[0];
  for (std::size_t i = 0; i < track.size(); ++i) {
    track[i].eastM += amplitudeM * kPattern[i % n];
    track[i].northM += amplitudeM * kPattern[(i * 7 + 3) % n];
  }
  return track;
}

// Each fix held for `samples` samples, as a logger sampling faster than its GPS writes it.
std::vector<TrackPoint> HeldFixes(const std::vector<TrackPoint>& fixes, int samples) {
  std::vector<TrackPoint> track;
  for (const TrackPoint& fix : fixes)
    for (int s = 0; s < samples; ++s) track.push_back(fix);
  return track;
}

// Up a line of 50 m in 0.5 m steps (samples 0..100), 3 m sideways to the next line (101..106),
// and back down it (107..206).
std::vector<TrackPoint> UTurn() {
  return TrackBuilder().Leg(0, 0.5, 100).Leg(0.5, 0, 6).Leg(0, -0.5, 100).Track();
}

TEST(TravelPasses, TurnsOfTheTrack) {
  const struct Case {
    const char* name;
    std::vector<TrackPoint> track;
    std::vector<int> starts;  // first sample of every pass after the first
    int tolerance;            // samples a start may lie off
  } cases[] = {
      {"one straight pass", TrackBuilder().Leg(0.3, 0.4, 150).Track(), {}, 0},
      {"a U-turn: the sideways move ends the first pass", UTurn(), {107}, 0},
      {"two U-turns",
       TrackBuilder()
           .Leg(0, 0.5, 80)
           .Leg(0.5, 0, 4)
           .Leg(0, -0.5, 80)
           .Leg(0.5, 0, 4)
           .Leg(0, 0.5, 80)
           .Track(),
       {85, 169},
       0},
      {"a hairpin without a sideways move",
       TrackBuilder().Leg(0.5, 0, 60).Leg(-0.5, 0, 60).Track(),
       {61},
       0},
      {"a stop in the middle is no turn",
       TrackBuilder().Leg(0, 0.5, 50).Stand(40).Leg(0, 0.5, 50).Track(),
       {},
       0},
      {"a stop with a wandering fix is no turn",
       [] {
         std::vector<TrackPoint> t =
             TrackBuilder().Leg(0, 0.5, 50).Stand(60).Leg(0, 0.5, 50).Track();
         const std::vector<TrackPoint> wander = Jittered(std::vector<TrackPoint>(60), 2.0);
         for (std::size_t i = 0; i < wander.size(); ++i) {
           t[51 + i].eastM += wander[i].eastM;
           t[51 + i].northM += wander[i].northM;
         }
         return t;
       }(),
       {},
       0},
      {"a straight pass with a metre of jitter",
       Jittered(TrackBuilder().Leg(0, 0.5, 200).Track(), 1.0),
       {},
       0},
      // Jitter as large as the sideways move: the turn may end anywhere on it (samples 101..107).
      {"a U-turn with a metre of jitter", Jittered(UTurn(), 1.0), {104}, 3},
      {"a single wild fix 30 m off is no turn",
       [] {
         std::vector<TrackPoint> t = TrackBuilder().Leg(0.5, 0, 120).Track();
         t[60].eastM += 30;
         return t;
       }(),
       {},
       0},
      {"a right-angled corner is no turn",
       TrackBuilder().Leg(0.5, 0, 80).Leg(0, 0.5, 80).Track(),
       {},
       0},
      {"a corner of 110 degrees is no turn",
       TrackBuilder().Leg(0.5, 0, 200).Leg(-0.171, 0.470, 200).Track(),
       {},
       0},
      {"a return shorter than the turn distance is no turn",
       TrackBuilder().Leg(0.5, 0, 60).Leg(-0.5, 0, 8).Track(),
       {},
       0},
      {"fixes held ten samples each: the turn at the first sample of the next fix",
       HeldFixes(TrackBuilder().Leg(0, 2, 20).Leg(0, -2, 20).Track(), 10),
       {210},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SampleRange> passes = PassesOfTrack(c.track);
    ASSERT_EQ(passes.size(), c.starts.size() + 1);
    EXPECT_EQ(passes.front().first, 0);
    EXPECT_EQ(passes.back().end, static_cast<int>(c.track.size()));
    for (std::size_t p = 0; p < c.starts.size(); ++p) {
      EXPECT_EQ(passes[p].end, passes[p + 1].first);
      EXPECT_LE(std::abs(passes[p + 1].first - c.starts[p]), c.tolerance)
          << "pass " << p + 1 << " starts at " << passes[p + 1].first;
    }
  }
}

TEST(TravelPasses, RunsOfTheEncoderCount) {
  auto counts = [](std::vector<int> values) {
    std::vector<std::optional<std::int32_t>> c;
    for (const int v : values) c.push_back(v < 0 ? std::nullopt : std::optional<std::int32_t>(v));
    return c;
  };
  auto ramp = [](int from, int to) {
    std::vector<int> values;
    for (int v = from; v != to; v += from < to ? 1 : -1) values.push_back(v);
    values.push_back(to);
    return values;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct Case {
    const char* name;
    std::vector<std::optional<std::int32_t>> counts;
    double metresPerCount;
    std::vector<SampleRange> passes;
  } cases[] = {
      {"a rising count", counts(ramp(0, 200)), 0.1, {{0, 201}}},
      {"up and back: the turn after the highest count",
       counts(join(ramp(0, 200), ramp(199, 0))),
       0.1,
       {{0, 201}, {201, 401}}},
      {"a falling count, then rising",
       counts(join(ramp(300, 100), ramp(101, 300))),
       0.1,
       {{0, 201}, {201, 401}}},
      {"a standing cart shaking the encoder by two counts",
       counts(join(join(ramp(0, 100), {98, 100, 98, 100, 99}), ramp(101, 200))),
       0.1,
       {{0, 206}}},
      {"a count that does not parse stays in its pass",
       counts(join(join(ramp(0, 100), {-1}), ramp(99, 0))),
       0.1,
       {{0, 102}, {102, 202}}},
      {"coarse counts need fewer steps back",
       counts(join(ramp(0, 20), ramp(19, 0))),
       1.0,
       {{0, 21}, {21, 41}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PassesOfCount(c.counts, c.metresPerCount), c.passes);
  }
}

// Minutes of arc with seven decimals, as a log writes ddmm.mmmm.
std::string Ddmm(double degreesWhole, double minutes) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, degreesWhole * 100 + minutes,
                                 std::chars_format::fixed, 7);
  return std::string(text, end.ptr);
}

// Metres per minute of latitude, and of longitude at 55.5 degrees north.
constexpr double kNorthMPerMinute = 1852.0;
constexpr double kEastMPerMinute = 1852.0 * 0.5664;

// A log driven up a line of 30 m, 2 m sideways and back; the readings of every sensor and
// component read `up` on the way up and `back` on the way back. Samples 0..32 go up (the last
// two sideways), 33..62 come back. Encoder counts rise throughout.
std::string TwoPassLog(const std::string& up, const std::string& back) {
  std::vector<std::string> lines;
  double north = 0, east = 0;
  int sample = 0;
  auto add = [&](const std::string& reading) {
    lines.push_back(DataLine(k3C, Ddmm(55, 30 + north / kNorthMPerMinute),
                             Ddmm(37, 12 + east / kEastMPerMinute), std::to_string(1000 + sample),
                             reading));
    ++sample;
  };
  for (int i = 0; i <= 30; ++i, north += 1) add(up);
  north -= 1;
  for (int i = 0; i < 2; ++i) add((east += 1, up));
  for (int i = 0; i < 30; ++i) add((north -= 1, back));
  lines.push_back(DataLine(k3C, Ddmm(55, 30), Ddmm(37, 12), "9999", back));  // uncounted
  return LogText(k3C, RunValuesLine("4", "10", "0"), lines);
}

TEST(TravelPasses, PassesOfALoadedLog) {
  SurveyTable table(CellsPerLine(k3C));
  LogHeader header;
  ASSERT_EQ(LoadSurveyBytes(TwoPassLog("7", "7"), k3C, table, header), LoadOutcome::Loaded);
  const LogPasses passes = PassesOfLog(table, header);
  EXPECT_EQ(passes.source, PassSource::GpsTrack);
  EXPECT_EQ(passes.passes, (std::vector<SampleRange>{{0, 33}, {33, 63}}));

  // Without a fix the count decides; it rises throughout here: one pass.
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back(DataLine(k3C, "0", "0", std::to_string(i * 100), "7"));
  lines.push_back(DataLine(k3C, "0", "0", "0", "7"));
  ASSERT_EQ(LoadSurveyBytes(LogText(k3C, RunValuesLine("4", "10", "0"), lines), k3C, table, header),
            LoadOutcome::Loaded);
  EXPECT_EQ(PassesOfLog(table, header).source, PassSource::EncoderCount);
  EXPECT_EQ(PassesOfLog(table, header).passes, (std::vector<SampleRange>{{0, 40}}));
}

TEST(TravelPasses, LevelsPerPassRemoveTheOffsetOfEachPass) {
  const struct Case {
    const char* name;
    LevelScope scope;
    bool detrend;
    std::int32_t gpsUp, gpsBack, encUp, encBack;  // levels removed on the two legs
  } cases[] = {
      // 33 samples at 48,100 nT and 30 at 47,700 nT: one mean over the log, 47,909.52.
      {"one level for the log", LevelScope::Log, false, 47910, 47910, 47909, 47909},
      {"a level per pass", LevelScope::Profile, false, 48100, 47700, 48100, 47700},
      {"a level and a line per pass", LevelScope::Profile, true, 48100, 47700, 48100, 47700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyTable table(CellsPerLine(k3C));
    LogHeader header;
    ASSERT_EQ(LoadSurveyBytes(TwoPassLog("48100", "47700"), k3C, table, header),
              LoadOutcome::Loaded);
    ProcessingOptions options;
    options.levelScope = c.scope;
    options.detrend = c.detrend;
    options.reportPath = "report.json";  // the pipeline runs for the report alone
    FieldProcessing processing(options, k3C, nullptr);
    processing.Prepare(table, header, "two.csv", LoadCounters{});
    ArrangeOptions arrange;
    arrange.levelSignals = true;
    arrange.processing = &processing;
    RecordingConsumer gps, enc;
    processing.ArrangeToGps(table, header, k3C, arrange, gps);
    processing.ArrangeToEnc(table, header, k3C, arrange, enc);
    ASSERT_EQ(gps.readings.size(), 63u * 12);
    ASSERT_EQ(enc.readings.size(), 63u * 12);
    for (const RecordingConsumer* placed : {&gps, &enc})
      for (const PlacedReading& r : placed->readings) {
        const bool up = r.row - 3 < 33;
        const bool isGps = r.mode == ArrangeMode::Gps;
        const std::int32_t expected =
            up ? 48100 - (isGps ? c.gpsUp : c.encUp) : 47700 - (isGps ? c.gpsBack : c.encBack);
        ASSERT_EQ(r.values, (std::array<std::int32_t, 3>{expected, expected, expected}))
            << "row " << r.row << " sensor " << r.sensor;
      }
    const LogReport& log = processing.Report().logs.back();
    if (c.scope == LevelScope::Profile) {
      ASSERT_EQ(log.passes.size(), 2u);
      EXPECT_EQ(log.passSource, PassSource::GpsTrack);
      EXPECT_EQ(log.passes[0].samples, (SampleRange{0, 33}));
      EXPECT_EQ(log.passes[1].samples, (SampleRange{33, 63}));
      EXPECT_EQ(log.passes[0].levelGps[11][2], 48100);
      EXPECT_EQ(log.passes[1].levelEnc[11][2], 47700);
    } else {
      ASSERT_EQ(log.passes.size(), 1u);
      EXPECT_EQ(log.passes[0].levelGps[0][0], 47910);
    }
  }
}

TEST(TravelPasses, ALogOfOnePassIsLevelledAsAWhole) {
  // The same readings on a straight line: levels per pass are the log's own, byte for byte.
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back(DataLine(k3C, Ddmm(55, 30 + i / kNorthMPerMinute), Ddmm(37, 12),
                             std::to_string(1000 + i), std::to_string(48000 + (i * 37) % 101)));
  lines.push_back(DataLine(k3C, Ddmm(55, 30), Ddmm(37, 12), "9999", "7"));
  TempDir dir;
  const fs::path log = dir.Path() / "line.csv";
  WriteFile(log, LogText(k3C, RunValuesLine("4", "10", "0"), lines));
  const struct Case {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"the standard mean", {"--level-signals", "--level-per", "profile"}},
      {"a median", {"--level-signals", "--level", "median", "--level-per", "profile"}},
      {"with the line removed", {"--level-signals", "--level-per", "profile", "--detrend"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> perLog{"--variant", "3c", "--output-dir", dir / "log"};
    for (const std::string& option : c.options)
      if (option != "--level-per" && option != "profile") perLog.push_back(option);
    perLog.push_back(log.string());
    std::vector<std::string> perPass{"--variant", "3c", "--output-dir", dir / "pass"};
    perPass.insert(perPass.end(), c.options.begin(), c.options.end());
    perPass.push_back(log.string());
    ASSERT_EQ(RunConverter(perLog, dir.Path()).status, 0);
    ASSERT_EQ(RunConverter(perPass, dir.Path()).status, 0);
    const std::vector<std::string> names = ListNames(dir.Path() / "log");
    ASSERT_EQ(names.size(), 6u);
    for (const std::string& name : names)
      EXPECT_EQ(ReadFile(dir.Path() / "pass" / name), ReadFile(dir.Path() / "log" / name)) << name;
    fs::remove_all(dir.Path() / "log");
    fs::remove_all(dir.Path() / "pass");
  }
}

}  // namespace
}  // namespace zelvane
