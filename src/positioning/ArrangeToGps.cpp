#include <cmath>
#include <cstring>

#include "positioning/Arrange.h"
#include "positioning/DensifyGpsTrack.h"
#include "positioning/SignalLevels.h"
#include "survey/CheckedArithmetic.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6372795;

// atan2 with both zeros giving 0 whatever their signs.
double Atan2(double a, double b) { return (a == 0 && b == 0) ? 0.0 : std::atan2(a, b); }

double Finite(double v) {
  if (!std::isfinite(v)) throw InvalidOperation();
  return v;
}

// Heading of travel from one position to another (radians); the longitude sign plays no part.
double Heading(int latitudeSign, double lat0, double lon0, double lat1, double lon1) {
  return -latitudeSign * Atan2(Finite(lat1 - lat0), Finite(lon1 - lon0));
}

}  // namespace

bool ArrangeToGps(SurveyTable& table, const LogHeader& header, const ArrangeOptions& options,
                  PointSink& gps) {
  const ConverterVariant variant = gps.Variant();
  const int components = ComponentCount(variant);
  const int last = table.RowCount() - 1;
  const int dataRows = last - 2;
  bool completed = false;
  try {
    gps.Begin({std::string(table.Cell(1, 2)), std::string(table.Cell(0, 2)), std::string()},
              static_cast<std::size_t>(kSensorCount) * (dataRows > 0 ? dataRows : 0));
    DensifyGpsTrack(table);
    const double headingAll = Heading(header.LatitudeSign, ParseNumber(table.Cell(0, 3)),
                                      ParseNumber(table.Cell(1, 3)),
                                      ParseNumber(table.Cell(0, last)),
                                      ParseNumber(table.Cell(1, last)));
    const SignalLevels levels =
        ComputeSignalLevels(table, variant, options.levelSignals, LevelForm::Rounded);

    // Per sensor: the (negative) radius and the angle of the offset from the y axis.
    double radius[kSensorCount], angle[kSensorCount];
    for (int k = 0; k < kSensorCount; ++k) {
      const double x = header.Offsets[k].x, y = header.Offsets[k].y;
      radius[k] = -std::sqrt(x * x + y * y);
      angle[k] = Atan2(x, y);
    }

    double heading = headingAll;
    double shiftsHeading = 0;
    bool shiftsValid = false;
    double dLatOf[kSensorCount], eastArc[kSensorCount];
    double nextLat = 0, nextLon = 0;
    bool haveNext = false;
    std::int32_t values[3];
    for (int p = 3; p <= last; ++p) {
      double lat, lon;
      if (haveNext) {
        lat = nextLat;
        lon = nextLon;
      } else {
        lat = ParseNumber(table.Cell(0, p));
        lon = ParseNumber(table.Cell(1, p));
      }
      haveNext = false;
      if (!options.averageHeading && p < last) {
        nextLat = ParseNumber(table.Cell(0, p + 1));
        nextLon = ParseNumber(table.Cell(1, p + 1));
        haveNext = true;
        heading = Heading(header.LatitudeSign, lat, lon, nextLat, nextLon);
      }
      // Half the latitude in radians: its arccosine scales the east shift.
      const double lonFactor = std::acos(kPi * lat / 360);
      // The shifts of each sensor depend only on the heading; rows with the same heading
      // (every row when the heading is averaged) reuse them.
      if (!shiftsValid || std::memcmp(&heading, &shiftsHeading, sizeof heading) != 0) {
        for (int k = 0; k < kSensorCount; ++k) {
          const double e = radius[k] * std::cos(angle[k] + heading);
          const double n = radius[k] * std::sin(angle[k] + heading);
          dLatOf[k] = std::asin(kPi * n / kEarthRadiusM) * 180 / kPi / 2;
          eastArc[k] = std::asin(kPi * e / kEarthRadiusM);
        }
        shiftsHeading = heading;
        shiftsValid = true;
      }
      for (int k = 0; k < kSensorCount; ++k) {
        const double dLat = Finite(dLatOf[k]);
        const double dLon = Finite(Finite(lonFactor) * eastArc[k] * 180 / kPi);
        const double x = Finite((lon + dLon) * header.LongitudeSign);
        const double y = Finite((lat + dLat) * header.LatitudeSign);

        bool complete = true;
        for (int c = 0; c < components; ++c)
          if (table.Cell(ReadingColumn(variant, k, c), p).empty()) complete = false;
        if (!complete) continue;
        for (int c = 0; c < components; ++c)
          values[c] = CheckedSub(ParseInteger(table.Cell(ReadingColumn(variant, k, c), p)),
                                 levels[k][c]);
        gps.PlaceGps(x, y, values);
      }
    }
    completed = true;
  } catch (const FileWriteError&) {
    throw;  // an output that cannot be written is not a placement failure
  } catch (const std::exception&) {
    // The guard discards every failure; the tables keep the readings placed before it.
  }
  gps.Finish();
  return completed;
}

}  // namespace zelvane
