#pragma once
// The grid's cell size and blanking distance: what the user may set, the defaults drawn from
// the sensor spacing, and the settings a SurveyGrid is built with.

#include <optional>
#include <span>
#include <string_view>

namespace zelvane {

// Cell side in metres when the sensors give no spacing to go by (all offsets equal).
constexpr double kFallbackCellM = 0.25;
// Blanking distance in cells when the user sets none; also the reach of the gap fill.
constexpr double kDefaultBlankCells = 2.0;
// The finest cell the user may set, metres: finer than any cart resolves, and coarse enough
// that a projected coordinate (up to 10^8 m) still has a cell index.
constexpr double kSmallestCellM = 0.001;

// How a grid's cells get their values:
// - Surface: minimum curvature with tension through the block means of the readings (the
//   field's reference interpolation), blanked by distance to the nearest reading;
// - Mean: the mean of the readings in each cell, small gaps filled by inverse distance.
enum class Gridder { Surface, Mean };

// "surface" or "mean": the option's words, also recorded in the maps and the grid files.
const char* GridderName(Gridder gridder);
// The word of --gridder; GridOptionError for any other.
Gridder ParseGridder(std::string_view text);

// What the user asked for (--cell M, --blank M, --gridder); unset values take the defaults.
struct GridOptions {
  std::optional<double> cellM;   // side of a square cell, metres
  std::optional<double> blankM;  // blanking distance, metres
  std::optional<Gridder> gridder;
};

// What a SurveyGrid is built with.
struct GridSettings {
  double cellM = kFallbackCellM;  // side of a square cell, metres
  // A cell the user chose is never changed: a grid that would pass the memory budget is
  // refused instead of coarsened.
  bool cellFromUser = false;
  // Blanking distance in metres; unset: kDefaultBlankCells cells of the final cell size.
  std::optional<double> blankM;
  Gridder gridder = Gridder::Mean;
};

// Refuses a cell that is zero, negative, not finite or finer than kSmallestCellM and a
// blanking distance that is negative or not finite, with a message that names the option and
// the value (GridOptionError).
void CheckGridOptions(const GridOptions& options);

// The texts of --cell and --blank: a decimal number (as survey/NumberParsing reads one: no
// hexadecimal, no inf or nan) that CheckGridOptions accepts; GridOptionError otherwise, with
// the text as given when it is no such number.
double ParseGridCell(std::string_view text);
double ParseBlankingDistance(std::string_view text);

// Refuses settings no grid can be built with: a cell that is zero, negative or not finite, a
// blanking distance that is negative or not finite (GridOptionError). A cell drawn from the
// sensor spacing may be finer than kSmallestCellM.
void CheckGridSettings(const GridSettings& settings);

// A quarter of the median gap between neighbouring distinct lateral offsets (metres, in any
// order); kFallbackCellM when fewer than two distinct offsets exist. Offsets shared by
// several sensors (a stacked pair) count once: their zero gap says nothing of the spacing
// across the track.
double DefaultCellSize(std::span<const double> lateralOffsetsM);

// The median gap between neighbouring distinct lateral offsets, metres; nullopt when fewer
// than two distinct offsets exist. The spacing of the sensors' tracks across the travel.
std::optional<double> MedianLateralSpacing(std::span<const double> lateralOffsetsM);

// The interpolating gridder's cell: the along-track sample spacing, held between an eighth and
// a quarter of the lateral spacing. A quarter or finer lets the surface bend between the
// sensors' tracks (on a field of shallow sources a cell of half the spacing doubles the error
// between them); finer than an eighth only spends time, as the tracks do not resolve it.
// Without an along-track spacing a quarter of the lateral spacing; without a lateral spacing
// the along-track spacing, else kFallbackCellM.
double SurfaceCellSize(std::span<const double> lateralOffsetsM, std::optional<double> alongTrackM);

// Checks the options and fills in the defaults. The gridder: the user's, else Surface when
// `surfaceAvailable`, else Mean. The mean gridder's cell comes from the lateral offsets
// (DefaultCellSize); the surface gridder's from both spacings (SurfaceCellSize) and its
// blanking distance, unless set, is the median lateral spacing (a place within it of a reading
// is covered), or two cells without one.
GridSettings ResolveGridSettings(const GridOptions& options,
                                 std::span<const double> lateralOffsetsM,
                                 std::optional<double> alongTrackM = std::nullopt,
                                 bool surfaceAvailable = false);

}  // namespace zelvane
