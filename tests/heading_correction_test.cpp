// The heading correction: each sensor's heading terms fitted over a run, on records of known
// terms, and on whole reversive surveys whose stripes and broad anomaly are known.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RecordingConsumer.h"
#include "SyntheticSurvey.h"
#include "processing/FieldProcessing.h"
#include "processing/HeadingFit.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr double kPi = std::numbers::pi;

// A sensor's term in a case: b cos h + c sin h.
double CaseB(int sensor) { return 8.0 - 1.5 * sensor; }
double CaseC(int sensor) { return sensor % 3 - 1.0; }

struct LineSet {
  double azimuthDeg;  // of the lines; every other line is driven the opposite way
  int lines;
};

// Records of a survey of straight lines 3.6 m apart, each sensor 0.3 m further right of
// travel, a record every metre along 60 m lines; the value is the sensor's level and term, an
// anomaly of `anomalyNt` over the lines x < coverage * width, and +-0.2 nT of alternating noise.
std::vector<HeadingRecord> LineRecords(const std::vector<LineSet>& sets, double anomalyNt,
                                       double coverage, bool bothWays) {
  std::vector<HeadingRecord> records;
  int alternate = 0;
  for (const LineSet& set : sets) {
    const double az = set.azimuthDeg * kPi / 180;
    const double width = set.lines * 3.6;
    for (int line = 0; line < set.lines; ++line) {
      const bool back = bothWays && line % 2 == 1;
      const double heading = back ? az + kPi : az;
      for (int k = 0; k < kSensorCount; ++k)
        for (int m = 0; m < 60; ++m) {
          // Across and along the lines, then turned to the survey's frame.
          const double across = line * 3.6 + (back ? 3.6 - 0.3 * (k + 1) : 0.3 * (k + 1));
          const double along = m + 0.5;
          HeadingRecord r;
          r.xM = static_cast<float>(across * std::cos(az) + along * std::sin(az));
          r.yM = static_cast<float>(-across * std::sin(az) + along * std::cos(az));
          r.heading = static_cast<float>(heading);
          r.sensor = static_cast<std::uint8_t>(k);
          const double anomaly = across < coverage * width ? anomalyNt : 0;
          const double noise = (++alternate % 2 ? 0.2 : -0.2);
          const double term = CaseB(k) * std::cos(heading) + CaseC(k) * std::sin(heading);
          r.value[0] = static_cast<float>(100 + 3 * k + term + anomaly + noise);
          records.push_back(r);
        }
    }
  }
  return records;
}

TEST(HeadingFit, TermsOfKnownRecords) {
  const struct Case {
    const char* name;
    std::vector<LineSet> sets;
    double anomalyNt, coverage;
    bool oneAxis;
  } cases[] = {
      // Lines north and south: only the cosine term shows; the sine term is fitted as 0.
      {"north-south lines", {{0, 20}}, 0, 0, true},
      {"north-south lines, anomaly over 70 %", {{0, 20}}, 5, 0.7, true},
      {"north-south lines, anomaly over 30 %", {{0, 21}}, 5, 0.3, true},
      // Crossing lines show both terms.
      {"crossing lines", {{0, 20}, {90, 20}}, 0, 0, false},
      {"crossing lines, anomaly over 70 %", {{0, 20}, {90, 20}}, 5, 0.7, false},
      {"lines at 30 and 120 degrees, anomaly", {{30, 20}, {120, 20}}, 5, 0.7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadingFit fit =
        FitHeadingTerms(LineRecords(c.sets, c.anomalyNt, c.coverage, true), 1, 7.2);
    ASSERT_TRUE(fit.fitted) << fit.note;
    EXPECT_EQ(fit.oneAxis, c.oneAxis);
    for (int k = 0; k < kSensorCount; ++k) {
      SCOPED_TRACE("sensor " + std::to_string(k + 1));
      const HeadingTerms& t = fit.sensors[k].components[0];
      EXPECT_NEAR(t.b, CaseB(k), 0.1);
      EXPECT_NEAR(t.c, c.oneAxis ? 0.0 : CaseC(k), 0.1);
      EXPECT_NEAR(t.Amplitude(), std::hypot(t.b, t.c), 1e-12);
    }
  }
}

TEST(HeadingFit, NothingFittedWithoutOppositeHeadings) {
  const struct Case {
    const char* name;
    std::vector<HeadingRecord> records;
    const char* note;
  } cases[] = {
      {"no records", {}, "no readings"},
      {"every line driven north", LineRecords({{0, 20}}, 0, 0, false),
       "no place was passed in opposite directions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadingFit fit = FitHeadingTerms(c.records, 1, 7.2);
    EXPECT_FALSE(fit.fitted);
    EXPECT_EQ(fit.note, c.note);
  }
}

// What the survey's placed readings show against what was put in.
struct SurveyFigures {
  double stripesRms = 0;   // nT: per profile and sensor, the mean error of its readings
  double anomalyKept = 0;  // the plateau less the ground beside it, over its height
};

// Every profile of the survey placed on the encoder, its readings checked against the field.
SurveyFigures PlacedFigures(const SurveyLayout& layout, FieldProcessing& processing) {
  const int components = ComponentCount(layout.variant);
  const double base[3] = {layout.variant == ConverterVariant::ThreeComponent ? 10.0 : 50000.0,
                          layout.variant == ConverterVariant::ThreeComponent ? -5.0 : 0.0, 48600};
  const int vertical = layout.variant == ConverterVariant::ThreeComponent ? 2 : 0;
  double stripeSquares = 0, inside = 0, outside = 0;
  int stripes = 0, inCount = 0, outCount = 0;
  for (int p = 0; p < layout.profiles; ++p) {
    SurveyTable table(CellsPerLine(layout.variant));
    LogHeader header;
    EXPECT_EQ(LoadSurveyBytes(SurveyLog(layout, p), layout.variant, table, header),
              LoadOutcome::Loaded);
    processing.Prepare(table, header, "profile" + std::to_string(p) + ".csv", LoadCounters{});
    ArrangeOptions arrange;
    arrange.processing = &processing;
    RecordingConsumer enc;
    processing.ArrangeToEnc(table, header, layout.variant, arrange, enc);
    const auto frame = EncoderFrameOfLog(header);
    double error[kSensorCount][3] = {};
    int count[kSensorCount] = {};
    for (const PlacedReading& r : enc.readings) {
      if (r.row - 3 >= layout.samples) continue;  // the uncounted last line
      const double x = static_cast<double>(frame->x[r.sensor]);
      const double y = static_cast<double>(frame->Y(r.EncoderPosition(), r.sensor));
      const double broad = BroadField(layout, x, y);
      ++count[r.sensor];
      for (int c = 0; c < components; ++c) {
        const double level = base[c] + RunLevel(layout, r.sensor, c);
        error[r.sensor][c] += r.values[c] - level - (c == vertical ? broad : 0);
        if (c != vertical) continue;
        if (broad > 0.99 * layout.broadNt) {
          inside += r.values[c] - level;
          ++inCount;
        } else if (broad < 0.01 * layout.broadNt) {
          outside += r.values[c] - level;
          ++outCount;
        }
      }
    }
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < components; ++c) {
        const double mean = error[k][c] / count[k];
        stripeSquares += mean * mean;
        ++stripes;
      }
  }
  return {std::sqrt(stripeSquares / stripes),
          (inside / inCount - outside / outCount) / layout.broadNt};
}

std::unique_ptr<FieldProcessing> Surveyed(const SurveyLayout& layout, bool correct) {
  ProcessingOptions options;
  options.headingCorrection = correct;
  options.reportPath = "report.json";  // the pipeline even without the correction
  auto processing = std::make_unique<FieldProcessing>(options, layout.variant, nullptr);
  for (int p = 0; p < layout.profiles; ++p) {
    SurveyTable table(CellsPerLine(layout.variant));
    LogHeader header;
    EXPECT_EQ(LoadSurveyBytes(SurveyLog(layout, p), layout.variant, table, header),
              LoadOutcome::Loaded);
    if (correct) processing->AddToSurvey(table, header);
  }
  if (correct) processing->FinishSurvey();
  return processing;
}

TEST(HeadingCorrectionSurvey, StripesGoBroadAnomalyStays) {
  const struct Case {
    ConverterVariant variant;
    int profiles;
    double broadFraction;
    std::uint64_t seed;
  } cases[] = {
      {ConverterVariant::ThreeComponent, 20, 0.7, 1},
      {ConverterVariant::ThreeComponent, 10, 0.7, 2},  // 4 passes up and 3 back over it
      {ConverterVariant::ThreeComponent, 21, 0.3, 3},
      {ConverterVariant::Gradiometer, 20, 0.7, 4},
      {ConverterVariant::Gradiometer, 11, 0.7, 5},
  };
  for (const Case& c : cases) {
    SurveyLayout layout;
    layout.variant = c.variant;
    layout.profiles = c.profiles;
    layout.sourceNt = 0;
    layout.noiseNt = 1;
    layout.headingErrorNt = 10;
    layout.broadNt = 5;
    layout.broadFraction = c.broadFraction;
    layout.levelsPerRun = true;
    layout.seed = c.seed;
    SCOPED_TRACE(::testing::Message()
                 << (c.variant == ConverterVariant::Gradiometer ? "gradiometer" : "3c") << ", "
                 << c.profiles << " profiles, anomaly over " << c.broadFraction * 100 << " %");
    const SurveyFigures before = PlacedFigures(layout, *Surveyed(layout, false));
    const std::unique_ptr<FieldProcessing> processing = Surveyed(layout, true);
    const SurveyFigures after = PlacedFigures(layout, *processing);
    std::cout << "stripes " << before.stripesRms << " -> " << after.stripesRms
              << " nT RMS, anomaly kept " << before.anomalyKept * 100 << " -> "
              << after.anomalyKept * 100 << " %\n";
    EXPECT_GT(before.stripesRms, 3.0);
    EXPECT_LT(after.stripesRms, 0.3);
    EXPECT_NEAR(after.anomalyKept, 1.0, 0.05);

    // The report: the terms put in, driving up along the count, and every reading of each
    // profile corrected.
    const RunReport& report = processing->Report();
    ASSERT_EQ(report.headings.size(), 1u);
    const HeadingFit& fit = report.headings[0].fit;
    EXPECT_EQ(report.headings[0].frame, HeadingFrame::Count);
    EXPECT_TRUE(fit.oneAxis);
    for (int k = 0; k < kSensorCount; ++k)
      for (int comp = 0; comp < ComponentCount(c.variant); ++comp) {
        SCOPED_TRACE(::testing::Message() << "sensor " << k + 1 << ", component " << comp);
        EXPECT_NEAR(fit.sensors[k].components[comp].b, InjectedHeadingTerm(layout, k, comp), 0.3);
        EXPECT_NEAR(fit.sensors[k].components[comp].c, 0.0, 1e-5);
      }
    ASSERT_EQ(report.logs.size(), static_cast<std::size_t>(c.profiles));
    for (const LogReport& log : report.logs) {
      EXPECT_EQ(log.headingFrame, "encoder count");
      for (int k = 0; k < kSensorCount; ++k)
        EXPECT_EQ(log.headingCorrected[k], static_cast<std::size_t>(layout.samples));
    }
    const nlohmann::json json = ReportJson(report, ComponentCount(c.variant));
    EXPECT_EQ(json["options"]["heading_correction"], true);
    EXPECT_EQ(json["heading_correction"][0]["headings"], "encoder count");
    EXPECT_EQ(json["heading_correction"][0]["sensors"].size(), 12u);
    EXPECT_EQ(json["heading_correction"][0]["sensors"][0]["terms"].size(),
              static_cast<std::size_t>(ComponentCount(c.variant)));
  }
}

}  // namespace
}  // namespace zelvane
