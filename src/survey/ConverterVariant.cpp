/*
 * Picks captions and file prefixes from constant tables by variant, mode and component. The views
 * returned point at string literals, so they stay valid for the whole run.
 */
#include "survey/ConverterVariant.h"

namespace zelvane {

namespace {
constexpr std::array<std::string_view, 3> kThreeCaptions{"Hx,nT", "Hy,nT", "Hz,nT"};
constexpr std::array<std::string_view, 2> kGradCaptions{"H,nT", "grad(H),nT/m"};
constexpr std::array<std::string_view, 3> kThreeGps{"GPS_HX_", "GPS_HY_", "GPS_HZ_"};
constexpr std::array<std::string_view, 3> kThreeEnc{"ENC_HX_", "ENC_HY_", "ENC_HZ_"};
// Order matters: the same component indexes captions and prefixes, so 1 pairs "grad(H),nT/m" with
// "GPS_DIFF_" or "ENC_DIFF_".
constexpr std::array<std::string_view, 2> kGradGps{"GPS_ABS_", "GPS_DIFF_"};
constexpr std::array<std::string_view, 2> kGradEnc{"ENC_ABS_", "ENC_DIFF_"};
}  // namespace

// at() throws std::out_of_range for a component the variant lacks, such as 2 for the gradiometer.
std::string_view QuantityCaption(ConverterVariant v, int component) {
  return v == ConverterVariant::ThreeComponent ? kThreeCaptions.at(component)
                                               : kGradCaptions.at(component);
}

std::string_view FilePrefix(ConverterVariant v, ArrangeMode mode, int component) {
  if (v == ConverterVariant::ThreeComponent)
    return mode == ArrangeMode::Gps ? kThreeGps.at(component) : kThreeEnc.at(component);
  return mode == ArrangeMode::Gps ? kGradGps.at(component) : kGradEnc.at(component);
}

std::string_view StartCaption(ConverterVariant v) {
  return v == ConverterVariant::ThreeComponent ? "Zelvane 3-COMPONENT" : "Zelvane GRADIOMETER";
}

}  // namespace zelvane
