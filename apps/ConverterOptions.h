#pragma once
// The command line of zelvane-convert: its options (also read from a settings file given by
// --config, which the command line overrides), the usage text, and the checks that make a
// usage error.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "mapping/GridOptions.h"
#include "mapping/TargetOptions.h"
#include "positioning/Arrange.h"
#include "processing/ProcessingOptions.h"
#include "survey/ConverterVariant.h"

namespace zelvane {

// What one conversion run was asked to do.
struct ConverterArguments {
  bool haveVariant = false;
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  ArrangeOptions options;
  std::string outputDir;
  bool haveOutputDir = false;
  std::string folder;
  bool haveFolder = false;
  std::string combined;
  bool haveCombined = false;
  std::vector<std::string> logs;
  bool quiet = false;              // no progress, no warnings; errors are still reported
  bool verbose = false;            // a summary line per run: how many files went where
  bool sync = false;               // written files reach the disk before they replace the old ones
  bool inPlace = false;            // existing files of a folder that takes no new ones: rewritten
  ProcessingOptions processing;    // field processing; all off by default
  std::vector<std::string> given;  // the command line as given, for the report

  // Maps: a PNG per table into previewDir; the grid's cell and blanking distance (metres,
  // checked; unset: from the sensor spacing) and the projected CRS ("utm" or "EPSG:<code>",
  // checked where the coordinate layer is built).
  std::string previewDir;
  bool havePreview = false;
  std::optional<double> cellM;
  std::optional<double> blankM;
  std::optional<Gridder> gridder;  // unset: surface where this build has it, else mean
  std::string crs = "utm";
  // The coverage check's tolerance (metres, checked; unset: the median lateral sensor
  // spacing) and whether it was asked for by --coverage-tol; the check also runs with
  // --preview, --gpkg and --report where the coordinate layer is built.
  std::optional<double> coverageTolM;

  // GIS files: GeoTIFF grids into gridDir, the GeoPackage gpkgPath, the GPS tables projected
  // (utm), and where the encoder frame lies in the projected CRS ("E,N,AZ", checked where the
  // GIS layer is built).
  std::string gridDir;
  bool haveGrid = false;
  std::string gpkgPath;
  bool haveGpkg = false;
  bool utm = false;
  std::string encoderOrigin;
  bool haveEncoderOrigin = false;

  // The dig list: targets into targetsPath (CSV), with the main field's direction (unset:
  // measured by the three-component cart, else the axial dipole's at the survey's latitude),
  // the gradiometer's probe separation and the picking threshold (unset: from the run's
  // noise); the enhancement grids beside the field grids of --grid and --preview.
  std::string targetsPath;
  bool haveTargets = false;
  EnhancementChoice enhance;
  std::optional<FieldDirectionDegrees> fieldDirection;
  double gradientBaselineM = kDefaultGradientBaselineM;
  std::optional<double> pickThreshold;
};

// The outcome of reading the command line: a run with `arguments`, or, without them, an
// immediate end with `exitStatus` (help or version printed on `out`, or a usage error
// printed on `err`).
struct CommandLine {
  std::optional<ConverterArguments> arguments;
  int exitStatus = 0;
};

CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err);

}  // namespace zelvane
