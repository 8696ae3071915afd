#pragma once
// Round numbers for the map's scale bar, axis ticks and colour bar ticks, and their texts.
// Texts are independent of the locale: '.' before decimals, a typographic minus sign.

#include <QString>
#include <vector>

namespace zelvane {

// The largest 1, 2 or 5 x 10^n that is at most `limit`; 0 for a limit that is not a positive
// finite number.
double RoundLengthAtMost(double limit);

// The smallest step of 1, 2 or 5 x 10^n that cuts `span` into at most `maxSteps` steps
// (maxSteps >= 1); 0 for a span that is not a positive finite number.
double TickStep(double span, double maxSteps);

// The multiples of `step` from low to high, both ends included when they are multiples
// (within a millionth of a step). Empty for a step that is not a positive finite number or
// for more than kMaxTicks values.
constexpr int kMaxTicks = 1000;
std::vector<double> TickValues(double low, double high, double step);

// Decimals that show every multiple of a 1, 2 or 5 x 10^n step exactly: 0 for steps of 1 and
// more, 1 for 0.5 .. 0.1, 2 for 0.05 .. 0.01.
int DecimalsForStep(double step);

// value with `decimals` digits after the point: "−12.50", "0" (never "−0").
QString NumberText(double value, int decimals);

// A scale bar's length: "0.05 m", "20 m", below a kilometre in metres, above in km: "1 km",
// "20 km".
QString LengthText(double metres);

// A count in groups of three digits: "12 345 678" (thin spaces between the groups).
QString GroupedCount(unsigned long long count);

}  // namespace zelvane
