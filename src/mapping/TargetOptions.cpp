/*
 * Turns the text of four command-line options into checked numbers and flags. The two list options
 * are first cut at their commas by Split, while the two single numbers go straight to
 * TryParseNumber. Text that does not parse or is out of range ends in a TargetOptionError quoting
 * it, so a returned value is within its limits.
 */
#include "mapping/TargetOptions.h"

#include <cmath>
#include <vector>

#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

// Empty text gives one empty part and a trailing comma adds one, so "as," is refused as an unknown
// name. The parts view the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

EnhancementChoice ParseEnhancements(std::string_view text) {
  EnhancementChoice choice;
  for (std::string_view name : Split(text)) {
    bool* flag = name == "as"     ? &choice.analyticSignal
                 : name == "vd"   ? &choice.verticalDerivative
                 : name == "tilt" ? &choice.tilt
                                  : nullptr;
    if (flag == nullptr)
      throw TargetOptionError("expected a list of as, vd and tilt, not '" + std::string(text) +
                              "'");
    // The flag doubles as the record of names already seen.
    if (*flag) throw TargetOptionError("'" + std::string(name) + "' is given twice");
    *flag = true;
  }
  return choice;
}

FieldDirectionDegrees ParseFieldDirection(std::string_view text) {
  const std::vector<std::string_view> parts = Split(text);
  const std::optional<double> inclination =
      parts.size() == 2 ? TryParseNumber(parts[0]) : std::nullopt;
  const std::optional<double> declination =
      parts.size() == 2 ? TryParseNumber(parts[1]) : std::nullopt;
  // The ranges are tested as negated comparisons because a NaN fails every comparison and so is
  // refused too.
  if (!inclination || !declination || !(std::fabs(*inclination) <= 90) ||
      !(*declination >= -180 && *declination <= 360))
    throw TargetOptionError(
        "expected INC,DEC in degrees (inclination -90 to 90, declination -180 to 360), not '" +
        std::string(text) + "'");
  return {*inclination, *declination};
}

double ParseGradientBaseline(std::string_view text) {
  const std::optional<double> metres = TryParseNumber(text);
  if (!metres || !(*metres > 0 && *metres <= 10))
    throw TargetOptionError(
        "expected the probes' separation in metres (more than 0, at most 10), "
        "not '" +
        std::string(text) + "'");
  return *metres;
}

double ParsePickThreshold(std::string_view text) {
  const std::optional<double> value = TryParseNumber(text);
  // Infinity passes the test against 0 and there is no upper limit here, hence the separate
  // finiteness check.
  if (!value || !(*value > 0) || !std::isfinite(*value))
    throw TargetOptionError("expected a positive analytic signal in nT/m, not '" +
                            std::string(text) + "'");
  return *value;
}

}  // namespace zelvane
