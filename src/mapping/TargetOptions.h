#pragma once
// The dig list's options as the converter reads them: which enhancement grids, the main
// field's direction, the gradiometer's probe separation and the picking threshold. Plain
// numbers, read where the dig-list layer itself may not be built (to refuse its options there).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvane {

class TargetOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --enhance as,vd,tilt: any of the three, each once, in any order.
struct EnhancementChoice {
  bool analyticSignal = false;
  bool verticalDerivative = false;
  bool tilt = false;
  bool Any() const { return analyticSignal || verticalDerivative || tilt; }
};
EnhancementChoice ParseEnhancements(std::string_view text);

// --field-direction INC,DEC: inclination -90..90 and declination -180..360 degrees.
struct FieldDirectionDegrees {
  double inclination = 0;
  double declination = 0;
};
FieldDirectionDegrees ParseFieldDirection(std::string_view text);

// --gradient-baseline M: more than 0, at most 10 metres.
double ParseGradientBaseline(std::string_view text);
inline constexpr double kDefaultGradientBaselineM = 0.5;

// --pick-threshold V: a positive analytic signal, nT/m.
double ParsePickThreshold(std::string_view text);

}  // namespace zelvane
