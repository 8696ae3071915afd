#pragma once
// The converter's options that ask for the processing a window applies: the window records them
// in its reports as the run's arguments, so that a report says how to repeat the run with
// zelvane-convert.

#include <string>
#include <vector>

#include "positioning/Arrange.h"
#include "processing/ProcessingOptions.h"

namespace zelvane {

// The words of --heading-correction, in the converter's help and on the window's check box.
inline constexpr const char* kHeadingCorrectionHelp =
    "remove each sensor's heading-dependent offset, fitted over the run";

// "--variant 3c", then the check boxes and every processing option that is on, as separate
// arguments: {"--variant", "3c", "--level-signals", "--despike=7,4", "--lag", "2.5"}.
std::vector<std::string> EquivalentArguments(ConverterVariant variant,
                                             const ArrangeOptions& arrange,
                                             const ProcessingOptions& processing);

// A number of samples, MADs or per cent as the options take it: 15 significant digits, no
// trailing zeros ("3", "2.75", "-0.5").
std::string OptionNumberText(double value);

}  // namespace zelvane
