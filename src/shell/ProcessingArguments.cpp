/*
 * Translates the options in force into separate argument strings, in a fixed order that begins
 * with the variant. An option that is off adds nothing, and fractional values go through
 * OptionNumberText so that they carry no padding.
 */
#include "shell/ProcessingArguments.h"

#include "survey/NumberFormat.h"

namespace zelvane {

std::string OptionNumberText(double value) {
  std::string text;
  AppendGeneral(text, value);
  return text;
}

std::vector<std::string> EquivalentArguments(ConverterVariant variant,
                                             const ArrangeOptions& arrange,
                                             const ProcessingOptions& processing) {
  std::vector<std::string> args{"--variant",
                                variant == ConverterVariant::ThreeComponent ? "3c" : "gradiometer"};
  if (arrange.averageHeading) args.emplace_back("--avg-heading");
  // Only Legacy and True are spelled out; with another choice the list holds no --geolocation at
  // all.
  if (arrange.geolocation.choice == GeolocationChoice::Legacy)
    args.insert(args.end(), {"--geolocation", "legacy"});
  if (arrange.geolocation.choice == GeolocationChoice::True)
    args.insert(args.end(), {"--geolocation", "true"});
  // The level method counts only while levelSignals is on. A method other than Median or Trimmed,
  // or a scope other than Profile or Survey, adds no argument.
  if (arrange.levelSignals) {
    args.emplace_back("--level-signals");
    if (processing.level == LevelMethod::Median) {
      args.insert(args.end(), {"--level", "median"});
    } else if (processing.level == LevelMethod::Trimmed) {
      // The fraction is held as a part of one and written as per cent: 0.1 gives "trimmed:10".
      args.insert(args.end(),
                  {"--level", "trimmed:" + OptionNumberText(processing.trimmedFraction * 100)});
    }
    if (processing.levelScope == LevelScope::Profile)
      args.insert(args.end(), {"--level-per", "profile"});
    if (processing.levelScope == LevelScope::Survey)
      args.insert(args.end(), {"--level-per", "survey"});
  } else if (processing.detrend && processing.levelScope == LevelScope::Profile) {
    // Without levels, a line per pass is all a scope per profile asks for.
    args.insert(args.end(), {"--level-per", "profile"});
  }
  // Unlike the options whose value is the next argument, this one is a single string: window 5 and
  // threshold 3.5 give "--despike=5,3.5".
  if (processing.despike)
    args.push_back("--despike=" + std::to_string(processing.despike->window) + "," +
                   OptionNumberText(processing.despike->threshold));
  if (processing.detrend) args.emplace_back("--detrend");
  if (processing.lagAuto) args.insert(args.end(), {"--lag", "auto"});
  if (processing.lag) args.insert(args.end(), {"--lag", OptionNumberText(*processing.lag)});
  if (processing.skipUnrepaired) args.emplace_back("--skip-unrepaired");
  if (processing.headingCorrection) args.emplace_back("--heading-correction");
  return args;
}

}  // namespace zelvane
