/*
 * Turns the user's cell size, blanking distance and gridder into the settings a grid is built
 * with, and refuses values it cannot use by throwing GridOptionError. Texts are parsed first and
 * then pass the same check as options already held as numbers, so both routes share one set of
 * limits. ResolveGridSettings runs that check again before it fills unset values. The defaults
 * rest on the median gap between distinct lateral offsets, with fixed fallbacks where no spacing
 * is known. No state is kept between calls.
 */
#include "mapping/GridOptions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mapping/GridError.h"
#include "mapping/MetresText.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

const char kCellMustBe[] = "grid cell must be a positive number of metres, not ";
const char kBlankMustBe[] = "blanking distance must be zero or a positive number of metres, not ";

// Unset values pass. Zero is refused for a cell but accepted for the blanking distance, where it
// leaves empty cells blank.
void CheckCellAndBlank(const GridOptions& options) {
  if (options.cellM && !(std::isfinite(*options.cellM) && *options.cellM > 0))
    throw GridOptionError(kCellMustBe + MetresText(*options.cellM));
  if (options.blankM && !(std::isfinite(*options.blankM) && *options.blankM >= 0))
    throw GridOptionError(kBlankMustBe + MetresText(*options.blankM));
}

}  // namespace

void CheckGridOptions(const GridOptions& options) {
  CheckCellAndBlank(options);
  if (options.cellM && *options.cellM < kSmallestCellM)
    throw GridOptionError("grid cell must be at least " + MetresText(kSmallestCellM) +
                          " metres (1 mm), not " + MetresText(*options.cellM));
}

double ParseGridCell(std::string_view text) {
  const std::optional<double> cellM = TryParseNumber(text);
  if (!cellM) throw GridOptionError(kCellMustBe + std::string(text));
  CheckGridOptions(GridOptions{cellM, std::nullopt, std::nullopt});
  return *cellM;
}

double ParseBlankingDistance(std::string_view text) {
  const std::optional<double> blankM = TryParseNumber(text);
  if (!blankM) throw GridOptionError(kBlankMustBe + std::string(text));
  CheckGridOptions(GridOptions{std::nullopt, blankM, std::nullopt});
  return *blankM;
}

void CheckGridSettings(const GridSettings& settings) {
  CheckCellAndBlank(GridOptions{settings.cellM, settings.blankM, std::nullopt});
}

const char* GridderName(Gridder gridder) {
  return gridder == Gridder::Surface ? "surface" : "mean";
}

Gridder ParseGridder(std::string_view text) {
  if (text == "surface") return Gridder::Surface;
  if (text == "mean") return Gridder::Mean;
  throw GridOptionError("gridder must be surface or mean, not " + std::string(text));
}

std::optional<double> MedianLateralSpacing(std::span<const double> lateralOffsetsM) {
  std::vector<double> offsets;
  offsets.reserve(lateralOffsetsM.size());
  for (double x : lateralOffsetsM)
    if (std::isfinite(x)) offsets.push_back(x);
  std::sort(offsets.begin(), offsets.end());
  // std::unique drops only adjacent equals, hence the sort before it. Equality is exact, so
  // offsets that differ by a rounding error still count as two.
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  if (offsets.size() < 2) return std::nullopt;

  std::vector<double> gaps;
  gaps.reserve(offsets.size() - 1);
  for (std::size_t i = 1; i < offsets.size(); ++i) gaps.push_back(offsets[i] - offsets[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  const std::size_t mid = gaps.size() / 2;
  // Offsets 0, 0.5, 0.5, 1 and 2 leave the gaps 0.5, 0.5 and 1: the median is 0.5 and the default
  // cell 0.125.
  const double median = gaps.size() % 2 == 1 ? gaps[mid] : (gaps[mid - 1] + gaps[mid]) / 2;
  // Offsets far beyond any cart (1e308 m) give no usable spacing.
  if (!(std::isfinite(median / 4) && median / 4 > 0)) return std::nullopt;
  return median;
}

double DefaultCellSize(std::span<const double> lateralOffsetsM) {
  const std::optional<double> spacing = MedianLateralSpacing(lateralOffsetsM);
  return spacing ? *spacing / 4 : kFallbackCellM;
}

double SurfaceCellSize(std::span<const double> lateralOffsetsM, std::optional<double> alongTrackM) {
  const std::optional<double> lateral = MedianLateralSpacing(lateralOffsetsM);
  const bool along = alongTrackM && std::isfinite(*alongTrackM) && *alongTrackM > 0;
  // With no lateral spacing there is no upper bound, only the floor of kSmallestCellM.
  if (!lateral) return along ? std::max(*alongTrackM, kSmallestCellM) : kFallbackCellM;
  if (!along) return *lateral / 4;
  // A lateral spacing of 0.5 allows cells from 0.0625 to 0.125: an along-track spacing of 0.1 is
  // kept, while 0.02 is raised to 0.0625.
  return std::clamp(*alongTrackM, *lateral / 8, *lateral / 4);
}

GridSettings ResolveGridSettings(const GridOptions& options,
                                 std::span<const double> lateralOffsetsM,
                                 std::optional<double> alongTrackM, bool surfaceAvailable) {
  CheckGridOptions(options);
  GridSettings settings;
  settings.gridder = options.gridder.value_or(surfaceAvailable ? Gridder::Surface : Gridder::Mean);
  settings.cellFromUser = options.cellM.has_value();
  settings.blankM = options.blankM;
  // An unset blanking distance stays unset for the mean gridder, so it can follow the final cell
  // size; the surface gridder's is fixed in metres below.
  if (settings.gridder == Gridder::Mean) {
    settings.cellM = options.cellM ? *options.cellM : DefaultCellSize(lateralOffsetsM);
    return settings;
  }
  settings.cellM = options.cellM ? *options.cellM : SurfaceCellSize(lateralOffsetsM, alongTrackM);
  if (!settings.blankM) {
    const std::optional<double> lateral = MedianLateralSpacing(lateralOffsetsM);
    // With neither a lateral spacing nor a chosen cell, an along-track spacing of 0.1 gives a 0.1
    // cell and a blanking distance of 0.2.
    settings.blankM = lateral ? *lateral : kDefaultBlankCells * settings.cellM;
  }
  return settings;
}

}  // namespace zelvane
