/*
 * Turns the option texts for despiking, level, level scope and lag into settings, or refuses them.
 * The parsers that take an error string fill it only when they refuse, and those that write into
 * ProcessingOptions leave it untouched then. ParseLevelScope reports a refusal by nullopt alone,
 * so its caller has to word the message.
 */
#include "processing/ProcessingOptions.h"

#include <cmath>

#include "survey/NumberParsing.h"

namespace zelvane {

std::optional<DespikeSettings> ParseDespikeSettings(const std::string& text, std::string& error) {
  DespikeSettings settings;
  // An empty text asks for the defaults, a window of 7 and a threshold of 4.
  if (text.empty()) return settings;
  const std::size_t comma = text.find(',');
  // Without a comma the position is npos and substr takes the whole text, so "9" sets the window
  // and keeps the default threshold.
  const auto window = TryParseInteger(text.substr(0, comma));
  if (!window || *window < 3 || *window % 2 == 0) {
    error = "--despike: the window must be an odd number of samples, 3 or more (got '" +
            text.substr(0, comma) + "')";
    return std::nullopt;
  }
  settings.window = *window;
  if (comma != std::string::npos) {
    const auto threshold = TryParseNumber(text.substr(comma + 1));
    // The negated comparison refuses NaN as well as zero and negative numbers.
    if (!threshold || !(*threshold > 0)) {
      error = "--despike: the threshold must be a positive number of MADs (got '" +
              text.substr(comma + 1) + "')";
      return std::nullopt;
    }
    settings.threshold = *threshold;
  }
  return settings;
}

bool ParseLevelMethod(const std::string& text, ProcessingOptions& options, std::string& error) {
  if (text == "mean") {
    options.level = LevelMethod::Mean;
    return true;
  }
  if (text == "median") {
    options.level = LevelMethod::Median;
    return true;
  }
  const std::string prefix = "trimmed:";
  if (text.rfind(prefix, 0) == 0) {
    const auto percent = TryParseNumber(text.substr(prefix.size()));
    if (!percent || !(*percent >= 0 && *percent <= 50)) {
      error = "--level trimmed:P: P is the percentage cut from each end, from 0 to 50 (got '" +
              text.substr(prefix.size()) + "')";
      return false;
    }
    options.level = LevelMethod::Trimmed;
    // The text gives a percentage and the option holds a fraction: "trimmed:10" stores 0.1 cut
    // from each end.
    options.trimmedFraction = *percent / 100;
    return true;
  }
  error = "unknown level '" + text + "' (use mean, median or trimmed:P)";
  return false;
}

std::optional<LevelScope> ParseLevelScope(const std::string& text) {
  if (text == "log") return LevelScope::Log;
  if (text == "profile") return LevelScope::Profile;
  if (text == "survey") return LevelScope::Survey;
  return std::nullopt;
}

bool ParseLag(const std::string& text, ProcessingOptions& options, std::string& error) {
  if (text == "auto") {
    options.lagAuto = true;
    // A number and "auto" exclude each other: each branch clears the other's setting, so the last
    // text parsed wins.
    options.lag.reset();
    return true;
  }
  const auto lag = TryParseNumber(text);
  if (!lag || !std::isfinite(*lag)) {
    error = "--lag takes a number of samples or 'auto' (got '" + text + "')";
    return false;
  }
  options.lag = *lag;
  options.lagAuto = false;
  return true;
}

}  // namespace zelvane
