#include "render/RoundNumbers.h"

#include <cmath>

namespace zelvane {
namespace {

constexpr QChar kMinus(0x2212);
constexpr QChar kThinSpace(0x2009);
// 0.01 * 5 need not be the double nearest 0.05: round lengths compare with this slack.
constexpr double kRoundingSlack = 1e-12;

// 10^n for the decade that holds x > 0: 10^n <= x < 10^(n + 1). log10 can be one ulp off at
// exact powers of ten, so the decade is checked and corrected.
double DecadeOf(double x) {
  double decade = std::pow(10.0, std::floor(std::log10(x)));
  if (decade > x * (1 + kRoundingSlack)) decade /= 10;
  if (decade * 10 <= x * (1 + kRoundingSlack)) decade *= 10;
  return decade;
}

}  // namespace

double RoundLengthAtMost(double limit) {
  if (!(limit > 0 && std::isfinite(limit))) return 0;
  const double decade = DecadeOf(limit);
  for (double mantissa : {5.0, 2.0}) {
    if (mantissa * decade <= limit * (1 + kRoundingSlack)) return mantissa * decade;
  }
  return decade;
}

double TickStep(double span, double maxSteps) {
  if (!(span > 0 && std::isfinite(span))) return 0;
  if (!(maxSteps >= 1)) maxSteps = 1;
  const double least = span / maxSteps;  // no step may be smaller
  const double decade = DecadeOf(least);
  for (double mantissa : {1.0, 2.0, 5.0}) {
    if (mantissa * decade >= least * (1 - kRoundingSlack)) return mantissa * decade;
  }
  return 10 * decade;
}

std::vector<double> TickValues(double low, double high, double step) {
  std::vector<double> ticks;
  if (!(step > 0 && std::isfinite(step) && std::isfinite(low) && std::isfinite(high))) return ticks;
  const double first = std::ceil(low / step - 1e-6);
  const double last = std::floor(high / step + 1e-6);
  if (!(last - first < kMaxTicks)) return ticks;
  for (double k = first; k <= last; ++k) ticks.push_back(k * step);
  return ticks;
}

int DecimalsForStep(double step) {
  if (!(step > 0 && std::isfinite(step)) || step >= 1) return 0;
  // The 1e-9 keeps 0.1 (a hair above a tenth in binary) at one decimal.
  return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

QString NumberText(double value, int decimals) {
  QString text = QString::number(std::fabs(value), 'f', decimals);
  // A value that shows as zero carries no sign.
  const bool showsZero = text.count(QChar('0')) + text.count(QChar('.')) == text.size();
  if (value < 0 && !showsZero) text.prepend(kMinus);
  return text;
}

QString LengthText(double metres) {
  if (metres >= 1000) {
    const double km = metres / 1000;
    return NumberText(km, DecimalsForStep(km)) + " km";
  }
  return NumberText(metres, DecimalsForStep(metres)) + " m";
}

QString GroupedCount(unsigned long long count) {
  QString digits = QString::number(count);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, kThinSpace);
  return digits;
}

}  // namespace zelvane
