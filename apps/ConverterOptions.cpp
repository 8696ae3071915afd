/*
 * Turns the command line, plus the settings file that --config names, into a CommandLine that
 * holds either checked ConverterArguments or just an exit status. ParseCommandLine first scans the
 * raw argv for two cases CLI11 would mishandle, then lets CLI11 fill the OptionValues inside
 * ConverterParser. It then converts that text into typed arguments and runs the checks that span
 * several options. The check helpers return a message or nothing, and the first message ends the
 * run through UsageError with kExitUsage. Some helpers also write into the arguments, so the order
 * in which they are called matters.
 */
#include "ConverterOptions.h"

#include <CLI/CLI.hpp>

#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ConverterExitStatus.h"
#include "SettingsFileFormat.h"
#include "mapping/CoverageMap.h"
#include "mapping/GridError.h"
#include "mapping/GridOptions.h"
#if ZELVANE_HAVE_GEO
#include "geo/CrsChoice.h"
#include "geo/CrsError.h"
#endif
#if ZELVANE_HAVE_EXPORT
#include "export/EncoderFrameCrs.h"
#include "export/ExportError.h"
#endif
#include "platform/Platform.h"
#include "shell/FolderRun.h"
#include "shell/ProcessingArguments.h"
#include "survey/LoadSurveyLog.h"
#include "survey/NumberParsing.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

const char kProgram[] = "zelvane-convert";

// A heading smoothed over more than a kilometre of travel no longer follows the track.
constexpr double kLongestHeadingWindowM = 1000;

// The negated flags, whose values CLI11 negates as numbers (see NegatedFlagValueOverflows).
const char* const kNegatedFlags[] = {"no-avg-heading", "no-level-signals"};

// UsageFormatter prints this in place of the usage line CLI11 would build. Nothing ties it to the
// options registered in ConverterParser, so an option added, renamed or removed there has to be
// changed here by hand.
const char kSynopsis[] =
    "Usage:\n"
    "  zelvane-convert --variant 3c|gradiometer [--avg-heading] [--level-signals]\n"
    "                  [--output-dir DIR] LOG...\n"
    "      Converts each LOG into its GPS and encoder point files, written into DIR\n"
    "      (default: the folder of LOG).\n"
    "  zelvane-convert --variant 3c|gradiometer [--avg-heading] [--level-signals]\n"
    "                  --folder SRC_DIR --combined NAME [--output-dir DIR]\n"
    "      Converts every *.csv log of SRC_DIR into the combined files named from NAME,\n"
    "      written into DIR (default: the current directory).\n"
    "  Both forms also take [--config FILE] [--quiet] [--verbose] [--sync] [--in-place],\n"
    "  the processing options, the map options [--preview DIR] [--gridder surface|mean]\n"
    "  [--cell M] [--blank M] [--crs utm|EPSG:N] [--coverage-tol M], the GIS options\n"
    "  [--grid DIR] [--gpkg FILE.gpkg] [--utm] [--enc-origin E,N,AZ] and the dig list\n"
    "  [--targets FILE.csv] [--enhance as,vd,tilt] with its options.\n";

// The status numbers written out here repeat the constants of ConverterExitStatus.h as plain text,
// so a change to one needs the same change to the other.
const char kFooter[] =
    "Settings file: --config FILE reads the same options, one per line without the leading\n"
    "dashes (TOML or INI), for example\n"
    "    variant = \"gradiometer\"\n"
    "    level-signals = true\n"
    "    output-dir = \"/data/converted\"\n"
    "Options given on the command line override the file.\n"
    "\n"
    "Exit status: 0 all converted; 1 bad usage; 2 a log was empty or malformed;\n"
    "3 an output file could not be written (also a map refused: a grid over the memory\n"
    "budget with the --cell given, or no projection for the GPS maps); 4 converted, but a\n"
    "placement stopped early (the files hold the readings placed before it); 5 an internal\n"
    "failure.";

// Headings of the usage text. An option joins a group by naming one of these strings, and the
// groups appear in the order in which ConverterParser first uses them.
const char kConversion[] = "Conversion";
const char kOutput[] = "Output";
const char kProcessing[] = "Processing";
const char kMaps[] = "Maps";
const char kGis[] = "GIS";
const char kTargets[] = "Targets";
const char kInformation[] = "Information";

// The usage text: our own synopsis above the grouped options, each option with only the
// placeholder of its value (no type names, no REQUIRED marks), one blank line between groups.
class UsageFormatter : public CLI::Formatter {
 public:
  // Option names take the first 30 columns and the descriptions start after them.
  UsageFormatter() { column_width(30); }
  // Both parameters are ignored: the synopsis is fixed text and does not depend on the app or on
  // the name the program was started by.
  std::string make_usage(const CLI::App*, std::string) const override {
    return std::string(kSynopsis) + "\n";
  }
  std::string make_group(std::string group, bool positional,
                         std::vector<const CLI::Option*> options) const override {
    std::string text = group + ":\n";
    for (const CLI::Option* option : options) text += make_option(option, positional);
    return text;
  }
  // "-h, --help"; a flag with its negation as "--[no-]avg-heading".
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    if (positional) return option->get_name(true, false);
    const std::vector<std::string>& longNames = option->get_lnames();
    // Recognises a flag registered as "--avg-heading,!--no-avg-heading": its long names are
    // "avg-heading" and "no-avg-heading", and the second equals "no-" plus the first. The positive
    // name therefore has to be registered first, or the two would be listed as separate names.
    if (longNames.size() == 2 && longNames[1] == "no-" + longNames[0])
      return "--[no-]" + longNames[0];
    // Short names come first, and the separator depends on whether anything has been written yet:
    // for the help flag, "h" gives "-h" and then "help" gives ", --help".
    std::string names;
    for (const std::string& name : option->get_snames())
      names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : longNames) names += (names.empty() ? "--" : ", --") + name;
    return names;
  }
  // Shows only what option_text() set. Flags set none, so nothing follows their name, and the
  // leading space is added only when there is a placeholder.
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string& text = option->get_option_text();
    return text.empty() ? std::string() : " " + text;
  }
};

// The option values as the parser fills them, before they are checked and taken over.
struct OptionValues {
  std::string variant;
  bool averageHeading = false;
  bool levelSignals = false;
  std::string geolocation;
  std::string headingWindow;
  std::string outputDir;
  std::string folder;
  std::string combined;
  std::vector<std::string> logs;
  bool quiet = false;
  bool verbose = false;
  bool sync = false;
  bool inPlace = false;
  // May stay empty even when --despike was given, because its value is optional. Whether despiking
  // is wanted is decided by the option's count(), not by this text.
  std::string despike;
  // This default and the one of levelPer go through the same parsing as a typed value, even when
  // the option is absent, so both must be words that ParseLevelMethod and ParseLevelScope accept.
  std::string level = "mean";
  std::string levelPer = "log";
  bool detrend = false;
  std::string lag;
  bool skipUnrepaired = false;
  bool headingCorrection = false;
  std::string report;
  std::string previewDir;
  std::string cell;  // read as text: decimal numbers only (ParseGridCell)
  std::string blank;
  std::string gridder;
  // Copied into the arguments whether or not --crs was given, but checked by CheckMapOptions only
  // when it was.
  std::string crs = "utm";
  std::string coverageTol;  // read as text: decimal numbers only (ParseCoverageTolerance)
  std::string gridDir;
  std::string gpkgPath;
  bool utm = false;
  std::string encoderOrigin;
  std::string targets;
  std::string enhance;
  std::string fieldDirection;
  std::string gradientBaseline;
  std::string pickThreshold;
};

// Keeps the CLI11 app together with the variables it writes to. Each add_option or add_flag call
// binds a reference to a member of `values`, so both must live side by side until parsing is done,
// and the values mean nothing before app.parse. The Option pointers are owned by `app`. They are
// kept to ask with count() whether an option was given, which an empty or default text cannot
// tell; a setting read from the settings file counts as given too.
struct ConverterParser {
  CLI::App app{"", kProgram};
  OptionValues values;
  CLI::Option* variant = nullptr;
  CLI::Option* geolocation = nullptr;
  CLI::Option* headingWindow = nullptr;
  CLI::Option* outputDir = nullptr;
  CLI::Option* folder = nullptr;
  CLI::Option* combined = nullptr;
  CLI::Option* config = nullptr;
  CLI::Option* despike = nullptr;
  CLI::Option* level = nullptr;
  CLI::Option* levelPer = nullptr;
  CLI::Option* lag = nullptr;
  CLI::Option* report = nullptr;
  CLI::Option* preview = nullptr;
  CLI::Option* cell = nullptr;
  CLI::Option* blank = nullptr;
  CLI::Option* gridder = nullptr;
  CLI::Option* crs = nullptr;
  CLI::Option* coverageTol = nullptr;
  CLI::Option* grid = nullptr;
  CLI::Option* gpkg = nullptr;
  CLI::Option* utm = nullptr;
  CLI::Option* encoderOrigin = nullptr;
  CLI::Option* targets = nullptr;
  CLI::Option* enhance = nullptr;
  CLI::Option* fieldDirection = nullptr;
  CLI::Option* gradientBaseline = nullptr;
  CLI::Option* pickThreshold = nullptr;

  ConverterParser() {
    app.formatter(std::make_shared<UsageFormatter>());
    // Hands the settings file reader the names of the negated flags, without their dashes, as
    // NegatedFlagOverflow only looks at argv and does not see values that come from the file.
    app.config_formatter(std::make_shared<SettingsFileFormat>(
        std::vector<std::string>(std::begin(kNegatedFlags), std::end(kNegatedFlags))));
    app.footer(kFooter);
    // A word that begins with '/' is a path on every system (CLI11 would read /data/run.csv
    // as an option on Windows).
    app.allow_windows_style_options(false);
    // As the converter always did: a repeated option takes its last value, and an unknown
    // option is reported in our own words.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Words CLI11 cannot place are collected in app.remaining() instead of raising an error, and
    // FirstUnknownOption must look at them after the parse. Without that later look a mistyped
    // option would pass unnoticed.
    app.allow_extras();
    // Settings files are stricter: an unknown key raises a ConfigError during the parse, which
    // SettingsFileMessage puts into words.
    app.allow_config_extras(CLI::config_extras_mode::error);

    // CLI11 copies the option defaults into an option at the moment it is added, so the take-last
    // policy above applies only to what is registered from here on. Registration order is also the
    // order in the usage text.
    variant =
        app.add_option("--variant", values.variant, "the cart: three-component or gradiometer")
            ->option_text("3c|gradiometer")
            ->group(kConversion);
    // Both spellings write the same bool, the "!" form storing the opposite value. With the
    // take-last policy the later one wins, and --no-avg-heading on the command line can switch off
    // what the settings file switched on.
    app.add_flag("--avg-heading,!--no-avg-heading", values.averageHeading,
                 "one heading for the whole log (AVERAGE THE HEADING)")
        ->group(kConversion);
    app.add_flag("--level-signals,!--no-level-signals", values.levelSignals,
                 "subtract each sensor's mean (ARRANGE SIGNAL LEVELS)")
        ->group(kConversion);
    geolocation = app.add_option("--geolocation", values.geolocation,
                                 "GPS placement: legacy = the specified one everywhere, true = "
                                 "metre-true everywhere (default: point files legacy, maps and "
                                 "GIS files true)")
                      ->option_text("legacy|true")
                      ->group(kConversion);
    headingWindow = app.add_option("--heading-window", values.headingWindow,
                                   "travelled distance over which the metre-true heading is "
                                   "smoothed (default 1.5; 0 = to the next row)")
                        ->option_text("M")
                        ->group(kConversion);
    folder =
        app.add_option("--folder", values.folder, "convert every *.csv log of SRC_DIR in one run")
            ->option_text("SRC_DIR")
            ->group(kConversion);
    combined =
        app.add_option("--combined", values.combined, "name of the combined files (made .txt)")
            ->option_text("NAME")
            ->group(kConversion);
    config = app.set_config("--config", "", "read these options from a settings file")
                 ->option_text("FILE")
                 ->group(kConversion);

    outputDir = app.add_option("--output-dir", values.outputDir,
                               "where the files go (created when missing)")
                    ->option_text("DIR")
                    ->group(kOutput);
    app.add_flag("--quiet", values.quiet, "no progress, no warnings (errors still)")
        ->group(kOutput);
    app.add_flag("--verbose", values.verbose, "say how many files were written and where")
        ->group(kOutput);
    app.add_flag(
           "--sync", values.sync,
           "each file reaches the disk before it replaces the old one (survives a power loss)")
        ->group(kOutput);
    app.add_flag("--in-place", values.inPlace,
                 "where a folder takes no new files, rewrite its existing files in place "
                 "(a failure midway leaves them cut short)")
        ->group(kOutput);

    // expected(0, 1) allows a bare --despike, which selects the defaults named in the help text.
    // The placeholder shows the "=" form because a plain word after the option would be taken as
    // its value, even if it was meant as a LOG.
    despike = app.add_option("--despike", values.despike,
                             "replace spikes: window W samples (7), threshold T MADs (4)")
                  ->option_text("[=W,T]")
                  ->expected(0, 1)
                  ->group(kProcessing);
    level = app.add_option("--level", values.level,
                           "with --level-signals: the level removed (mean is the standard one)")
                ->option_text("mean|median|trimmed:P")
                ->group(kProcessing);
    levelPer = app.add_option("--level-per", values.levelPer,
                              "with --level-signals: one level per log, per pass of a log (split "
                              "at the turns) or per survey; with --detrend: a line per pass")
                   ->option_text("log|profile|survey")
                   ->group(kProcessing);
    app.add_flag("--detrend", values.detrend,
                 "remove a drift line per sensor and log, fitted robustly (per pass with "
                 "--level-per profile)")
        ->group(kProcessing);
    lag = app.add_option("--lag", values.lag,
                         "a reading belongs to the position N samples earlier, or estimated")
              ->option_text("N|auto")
              ->group(kProcessing);
    app.add_flag("--skip-unrepaired", values.skipUnrepaired,
                 "leave out readings the repair could not mend (all \"0\")")
        ->group(kProcessing);
    app.add_flag("--heading-correction", values.headingCorrection, kHeadingCorrectionHelp)
        ->group(kProcessing);
    report = app.add_option("--report", values.report,
                            "what was repaired, estimated, removed and stopped, as JSON")
                 ->option_text("FILE.json")
                 ->group(kProcessing);

    preview = app.add_option("--preview", values.previewDir,
                             "a PNG map per table (and per combined table) into DIR")
                  ->option_text("DIR")
                  ->group(kMaps);
    gridder = app.add_option("--gridder", values.gridder,
                             "surface: interpolated through the readings (default); mean: the "
                             "mean of each cell")
                  ->option_text("surface|mean")
                  ->group(kMaps);
    cell = app.add_option("--cell", values.cell,
                          "grid cell in metres (default: from the along-track and the sensor "
                          "spacing; mean: a quarter of the sensor spacing)")
               ->option_text("M")
               ->group(kMaps);
    blank = app.add_option("--blank", values.blank,
                           "blanking distance in metres (default: the sensor spacing; mean: "
                           "two cells)")
                ->option_text("M")
                ->group(kMaps);
    crs = app.add_option("--crs", values.crs,
                         "projected CRS of the maps (default utm: the first log's zone)")
              ->option_text("utm|EPSG:N")
              ->group(kMaps);
    coverageTol = app.add_option("--coverage-tol", values.coverageTol,
                                 "coverage check: ground within M of a reading is covered "
                                 "(default: the sensor spacing)")
                      ->option_text("M")
                      ->group(kMaps);

    grid = app.add_option("--grid", values.gridDir,
                          "a GeoTIFF grid per table (and per combined table) into DIR")
               ->option_text("DIR")
               ->group(kGis);
    gpkg = app.add_option("--gpkg", values.gpkgPath,
                          "a GeoPackage of the placed readings, one layer per mode")
               ->option_text("FILE.gpkg")
               ->group(kGis);
    utm = app.add_flag("--utm", values.utm,
                       "also the GPS tables projected: UTM_ (EPSG<N>_) + the usual names; "
                       "GPS only")
              ->group(kGis);
    encoderOrigin =
        app.add_option("--enc-origin", values.encoderOrigin,
                       "--gpkg, --grid: encoder X=0,Y=0 at E,N (m), +Y at azimuth AZ (deg)")
            ->option_text("E,N,AZ")
            ->group(kGis);

    targets = app.add_option("--targets", values.targets,
                             "the dig list: targets picked and fitted as dipoles, both modes")
                  ->option_text("FILE.csv")
                  ->group(kTargets);
    enhance = app.add_option("--enhance", values.enhance,
                             "--grid, --preview: also the analytic signal (_AS), vertical "
                             "derivative (_VD) and tilt (_TILT) of each field grid")
                  ->option_text("as,vd,tilt")
                  ->group(kTargets);
    fieldDirection = app.add_option("--field-direction", values.fieldDirection,
                                    "main field inclination and declination in degrees "
                                    "(default: measured (3c), else the axial dipole's)")
                         ->option_text("INC,DEC")
                         ->group(kTargets);
    gradientBaseline = app.add_option("--gradient-baseline", values.gradientBaseline,
                                      "gradiometer sensor separation in metres (default 0.5)")
                           ->option_text("M")
                           ->group(kTargets);
    pickThreshold = app.add_option("--pick-threshold", values.pickThreshold,
                                   "analytic signal in nT/m a candidate passes (default: from "
                                   "the run's noise)")
                        ->option_text("V")
                        ->group(kTargets);

    // The LOGs are explained by the synopsis; an empty group keeps them out of the list.
    app.add_option("LOG", values.logs)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->configurable(false)
        ->group("");

    // Added last so that their group closes the usage text.
    app.set_help_flag("-h,--help", "this text")->group(kInformation);
    app.set_version_flag("--version", std::string(kProgram) + " " + ZELVANE_VERSION, "the version")
        ->group(kInformation);
  }

  // Name used in front of settings file errors: the last --config value, which is the one CLI11
  // reads, or a general phrase when no value was recorded.
  std::string ConfigFile() const {
    return config->results().empty() ? std::string("settings file") : config->results().back();
  }
};

// A result without arguments: the caller has nothing to convert and ends with this status, which
// is kExitOk after the help or version text.
CommandLine Exit(int status) { return CommandLine{std::nullopt, status}; }

// Writes the message and then the whole usage text to `err`. It returns the result instead of
// ending the process, so a check in ParseCommandLine can report and leave in a single return
// statement.
CommandLine UsageError(const CLI::App& app, std::ostream& err, const std::string& message) {
  err << kProgram << ": " << message << "\n\n" << app.help();
  return Exit(kExitUsage);
}

// CLI11 words a missing value as "--variant: 1 required TEXT missing"; the converter says
// "--variant needs a value".
std::string MissingValueMessage(const std::string& what) {
  const std::size_t colon = what.find(": ");
  // Only a text that starts with an option name and has a ": " is reworded; anything else passes
  // unchanged. In "--variant: 1 required TEXT missing" the colon is at position 9, so the first 9
  // characters, "--variant", are kept. rfind(prefix, 0) == 0 is the test for "starts with" used
  // throughout.
  if (colon == std::string::npos || what.rfind("--", 0) != 0) return what;
  return what.substr(0, colon) + " needs a value";
}

// The first word the parser did not take: an unknown option ("--" only ends the options).
std::optional<std::string> FirstUnknownOption(const CLI::App& app) {
  // Plain words were already taken by the LOG positional, so a word left over here is normally one
  // that looks like an option.
  for (const std::string& word : app.remaining())
    if (word != "--") return "unknown option '" + word + "'";
  return std::nullopt;
}

// A settings file error, named after the file; CLI11 words an unknown key as
// "INI was not able to parse KEY".
std::string SettingsFileMessage(const std::string& what, const std::string& file) {
  const std::string unknownKey = "INI was not able to parse ";
  const std::string sectionStart = ".++";  // how CLI11 names the opening of [section]
  if (what.rfind(unknownKey, 0) == 0) {
    const std::string key = what.substr(unknownKey.size());
    // For a key of "maps.++" the last three characters match, so the message names the section
    // [maps]. The strict size comparison makes sure that a name remains in front of the suffix and
    // that the unsigned subtraction below cannot wrap around. A key such as "vairant" falls
    // through and is reported as an unknown setting.
    if (key.size() > sectionStart.size() &&
        key.compare(key.size() - sectionStart.size(), sectionStart.size(), sectionStart) == 0)
      return file + ": unknown section [" + key.substr(0, key.size() - sectionStart.size()) + "]";
    return file + ": unknown setting '" + key + "'";
  }
  // Other errors keep CLI11's wording and only gain the file name in front.
  return file + ": " + what;
}

// A second settings file: CLI11 would read only the last one given, the others unread.
std::optional<std::string> SecondSettingsFile(int argc, const char* const* argv) {
  // Works on the raw argv because after the parse the take-last policy has already dropped the
  // earlier name. For "--config a.toml --config=b.toml" it collects both names and returns the
  // message as soon as the second is found.
  const std::string option = "--config";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Words after "--" are LOG names, even if one of them reads "--config".
    if (word == "--") break;
    if (word == option) {
      // A next word that starts with '-' is taken for another option, so this --config counts with
      // an empty name and the parser can report the missing value itself. When a value does
      // follow, ++i steps over it so that it is not examined as an option.
      const bool valueFollows = i + 1 < argc && argv[i + 1][0] != '-';
      files.push_back(valueFollows ? argv[++i] : "");
    } else if (word.rfind(option + "=", 0) == 0) {
      // The extra 1 skips the '='. Because the test above includes the '=', a longer option name
      // that merely begins with "--config" is not mistaken for it.
      files.push_back(word.substr(option.size() + 1));
    }
    if (files.size() == 2)
      return option + " given twice ('" + files[0] + "', then '" + files[1] +
             "'): one settings file per run";
  }
  return std::nullopt;
}

// "--no-avg-heading=V" with a V that CLI11 cannot negate.
std::optional<std::string> NegatedFlagOverflow(int argc, const char* const* argv) {
  // Has to run before app.parse, since the negation it guards against happens during the parse.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    for (const std::string flag : kNegatedFlags) {
      // Only the form with a value is of interest: "--no-avg-heading" alone does not match the
      // prefix, as the '=' is part of it.
      const std::string prefix = "--" + flag + "=";
      if (word.rfind(prefix, 0) != 0) continue;
      const std::string value = word.substr(prefix.size());
      if (NegatedFlagValueOverflows(value))
        return "--" + flag + ": '" + value + "' is not true or false";
    }
  }
  return std::nullopt;
}

// The names must match exactly, including case: "3C" gives nullopt, which ParseCommandLine reports
// as an unknown variant.
std::optional<ConverterVariant> VariantNamed(const std::string& name) {
  if (name == "3c") return ConverterVariant::ThreeComponent;
  if (name == "gradiometer") return ConverterVariant::Gradiometer;
  return std::nullopt;
}

// The map options: available in this build, and values the grid and the CRS layer accept.
// Takes the cell and the blanking distance into `args`.
std::optional<std::string> CheckMapOptions(ConverterArguments& args,
                                           const ConverterParser& parser) {
#if !(ZELVANE_HAVE_GEO && ZELVANE_HAVE_RENDER)
  // Options a build cannot serve stay registered and are refused here by name, so the user reads
  // why instead of "unknown option".
  if (args.havePreview) return std::string("--preview is not available in this build");
#endif
#if !ZELVANE_HAVE_GEO
  if (parser.crs->count() > 0) return std::string("--crs is not available in this build");
#endif
  if (args.havePreview && args.previewDir.empty()) return std::string("--preview is empty");
  try {
    // Parsed only when given, so that otherwise args.cellM keeps its initial state and the default
    // size can be worked out later. The same holds for the blanking distance, the gridder and the
    // coverage tolerance below. Each has its own try block so that the message can name its
    // option.
    if (parser.cell->count() > 0) args.cellM = ParseGridCell(parser.values.cell);
  } catch (const GridOptionError& e) {
    return "--cell: " + std::string(e.what());
  }
  try {
    if (parser.blank->count() > 0) args.blankM = ParseBlankingDistance(parser.values.blank);
  } catch (const GridOptionError& e) {
    return "--blank: " + std::string(e.what());
  }
  try {
    if (parser.gridder->count() > 0) args.gridder = ParseGridder(parser.values.gridder);
  } catch (const GridOptionError& e) {
    return "--gridder: " + std::string(e.what());
  }
#if !ZELVANE_HAVE_SURFACE
  if (args.gridder == Gridder::Surface)
    return std::string("--gridder surface is not available in this build");
#endif
#if !ZELVANE_HAVE_GEO
  if (parser.coverageTol->count() > 0)
    return std::string("--coverage-tol is not available in this build");
#endif
  try {
    if (parser.coverageTol->count() > 0)
      args.coverageTolM = ParseCoverageTolerance(parser.values.coverageTol);
  } catch (const GridOptionError& e) {
    return "--coverage-tol: " + std::string(e.what());
  }
#if ZELVANE_HAVE_GEO
  if (parser.crs->count() > 0) {
    try {
      // The result is dropped on purpose: the call only serves to have a malformed value refused
      // now, while args.crs carries the text onward. ParseCommandLine must have filled args.crs
      // before this point.
      ParseCrsChoice(args.crs);
    } catch (const CrsError& e) {
      return "--crs: " + std::string(e.what());
    }
  }
#endif
  return std::nullopt;
}

// The GIS options: available in this build, and values the GIS layer accepts.
std::optional<std::string> CheckGisOptions(const ConverterArguments& args) {
#if !ZELVANE_HAVE_EXPORT
  // Pairs each "was it given" bit with its option name, so the first unavailable option in this
  // order is the one reported.
  for (const auto& [given, name] :
       {std::pair{args.haveGrid, "--grid"}, std::pair{args.haveGpkg, "--gpkg"},
        std::pair{args.utm, "--utm"}, std::pair{args.haveEncoderOrigin, "--enc-origin"}})
    if (given) return std::string(name) + " is not available in this build";
#endif
  if (args.haveGrid && args.gridDir.empty()) return std::string("--grid is empty");
  if (args.haveGpkg && BareFileName(args.gpkgPath).empty())
    return std::string("--gpkg needs a file name");
  // The encoder origin only places encoder coordinates in the GeoPackage and the grids, so on its
  // own it would have no effect and is refused.
  if (args.haveEncoderOrigin && !args.haveGrid && !args.haveGpkg)
    return std::string("--enc-origin goes with --gpkg or --grid");
#if ZELVANE_HAVE_EXPORT
  if (args.haveEncoderOrigin) {
    try {
      // Checks the text only; the parsed origin is not kept and args.encoderOrigin stays as typed.
      ParseEncoderOrigin(args.encoderOrigin);
    } catch (const ExportError& e) {
      return e.what();  // the message names the option
    }
  }
#endif
  return std::nullopt;
}

// The dig list's options: available in this build, with what they go with, and their values.
std::optional<std::string> CheckTargetOptions(ConverterArguments& args,
                                              const ConverterParser& parser) {
  const OptionValues& values = parser.values;
#if !(ZELVANE_HAVE_TARGETS && ZELVANE_HAVE_GEO)
  // A build without the dig list refuses all five options before any of their values is looked at.
  for (const CLI::Option* option : {parser.targets, parser.enhance, parser.fieldDirection,
                                    parser.gradientBaseline, parser.pickThreshold})
    if (option->count() > 0) return option->get_name() + " is not available in this build";
#endif
  // The dig list's fields are filled here and not in ParseCommandLine with the others.
  // CheckOutputsAreNotLogs reads both, so it has to be called after this function.
  args.haveTargets = parser.targets->count() > 0;
  args.targetsPath = values.targets;
  if (args.haveTargets && BareFileName(args.targetsPath).empty())
    return std::string("--targets needs a file name");
  // These three only steer the picking and fitting of targets, so they need --targets. --enhance
  // is left out of the list because it adds grids and maps; it has its own condition below.
  if (!args.haveTargets)
    for (const CLI::Option* option :
         {parser.fieldDirection, parser.gradientBaseline, parser.pickThreshold})
      if (option->count() > 0) return option->get_name() + " goes with --targets";
  if (parser.enhance->count() > 0 && !args.haveGrid && !args.havePreview)
    return std::string("--enhance goes with --grid or --preview");
  // One catch block serves four parsers. Each condition stores its option here before testing
  // count(), so when a parser throws, this points at the option it was reading: a bad INC,DEC text
  // is reported as "--field-direction: ..." and not under the name of another option.
  const CLI::Option* reading = nullptr;  // the option whose value is being read
  try {
    if ((reading = parser.enhance)->count() > 0) args.enhance = ParseEnhancements(values.enhance);
    if ((reading = parser.fieldDirection)->count() > 0)
      args.fieldDirection = ParseFieldDirection(values.fieldDirection);
    if ((reading = parser.gradientBaseline)->count() > 0)
      args.gradientBaselineM = ParseGradientBaseline(values.gradientBaseline);
    if ((reading = parser.pickThreshold)->count() > 0)
      args.pickThreshold = ParsePickThreshold(values.pickThreshold);
  } catch (const TargetOptionError& e) {
    return reading->get_name() + ": " + e.what();
  }
  return std::nullopt;
}

// An output file that is an input log, by another name or a link included, would replace
// the log it is made from: refused before any log is read. A folder run's logs are those
// the run would read.
std::optional<std::string> CheckOutputsAreNotLogs(const ConverterArguments& args) {
  // Holds only outputs whose full path the user types: the report, the GeoPackage and the dig
  // list. Files named after a log or placed in an output folder are not compared here.
  std::vector<std::pair<const char*, std::string>> outputs;
  if (!args.processing.reportPath.empty())
    outputs.emplace_back("--report", args.processing.reportPath);
  if (args.haveGpkg) outputs.emplace_back("--gpkg", args.gpkgPath);
  if (args.haveTargets) outputs.emplace_back("--targets", args.targetsPath);
  // Leaves before the folder is listed, so a run without such outputs does no file system work
  // here.
  if (outputs.empty()) return std::nullopt;
  // Needs args.folder or args.logs already set, and in a folder run also known to be a folder,
  // which ParseCommandLine has checked by then.
  const std::vector<std::string> logs = args.haveFolder ? ListSurveyLogs(args.folder) : args.logs;
  // Compares every pair by file identity, not by spelling, which is how another name or a link to
  // the same log is noticed. The first match is reported with both names.
  for (const auto& [option, path] : outputs)
    for (const std::string& log : logs)
      if (platform::SameFile(path, log))
        return std::string(option) + ": '" + path + "' would overwrite the log '" + log + "'";
  return std::nullopt;
}

}  // namespace

// Returns the filled arguments with kExitOk, or no arguments with the status to end with. Help and
// version go to `out`, errors to `err`. Values are converted first, then the combinations are
// checked, so of several mistakes only the first in that order is reported: an unknown --level-per
// is named before a missing --variant.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err) {
  ConverterParser parser;
  CLI::App& app = parser.app;
  if (auto overflow = NegatedFlagOverflow(argc, argv)) return UsageError(app, err, *overflow);
  if (auto second = SecondSettingsFile(argc, argv)) return UsageError(app, err, *second);
  try {
    // CLI11 reports help, version and errors alike by throwing types derived from ParseError. C++
    // takes the first handler that fits, so the special cases must stay above the general
    // ParseError handler, which would otherwise swallow them and turn a request for help into a
    // usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return Exit(kExitOk);
  } catch (const CLI::CallForVersion& e) {
    // The exception's text is the version line registered with set_version_flag.
    out << e.what() << "\n";
    return Exit(kExitOk);
  } catch (const CLI::ArgumentMismatch& e) {
    return UsageError(app, err, MissingValueMessage(e.what()));
  } catch (const CLI::FileError& e) {
    // The settings file could not be opened or read; CLI11's own text follows the option name.
    return UsageError(app, err, std::string("--config: ") + e.what());
  } catch (const CLI::ConfigError& e) {
    return UsageError(app, err, SettingsFileMessage(e.what(), parser.ConfigFile()));
  } catch (const CLI::ParseError& e) {
    return UsageError(app, err, e.what());
  }

  // Comes before any value is used, since a mistyped option name would otherwise be hidden behind
  // some later complaint about its effects.
  if (auto unknown = FirstUnknownOption(app)) return UsageError(app, err, *unknown);
  const OptionValues& values = parser.values;

  ConverterArguments args;
  // A missing variant is only noted here and reported further down, after the values have been
  // converted.
  args.haveVariant = parser.variant->count() > 0;
  if (args.haveVariant) {
    const auto variant = VariantNamed(values.variant);
    if (!variant)
      return UsageError(app, err,
                        "unknown variant '" + values.variant + "' (use 3c or gradiometer)");
    args.variant = *variant;
  }
  args.options.averageHeading = values.averageHeading;
  args.options.levelSignals = values.levelSignals;
  // When the option is absent the choice is left untouched, which is how "legacy for point files,
  // true for maps" stays distinct from either explicit word.
  if (parser.geolocation->count() > 0) {
    if (values.geolocation == "legacy")
      args.options.geolocation.choice = GeolocationChoice::Legacy;
    else if (values.geolocation == "true")
      args.options.geolocation.choice = GeolocationChoice::True;
    else
      return UsageError(app, err,
                        "unknown --geolocation '" + values.geolocation + "' (use legacy or true)");
  }
  if (parser.headingWindow->count() > 0) {
    // Both ends are allowed: "0" and "1000" pass, while "1000.5" and text that is not a number are
    // refused. The upper end is written out in the message and must follow kLongestHeadingWindowM.
    const auto window = TryParseNumber(values.headingWindow);
    if (!window || *window < 0 || *window > kLongestHeadingWindowM)
      return UsageError(app, err,
                        "--heading-window: '" + values.headingWindow +
                            "' is not a distance from 0 to 1000 metres");
    args.options.geolocation.headingWindow = *window;
  }
  args.haveOutputDir = parser.outputDir->count() > 0;
  args.outputDir = values.outputDir;
  args.haveFolder = parser.folder->count() > 0;
  args.folder = values.folder;
  args.haveCombined = parser.combined->count() > 0;
  args.combined = values.combined;
  args.logs = values.logs;
  args.quiet = values.quiet;
  // --quiet wins over --verbose when both are given, in either order.
  args.verbose = values.verbose && !values.quiet;
  args.sync = values.sync;
  args.inPlace = values.inPlace;
  // Keeps the words as typed, without the program name. Settings taken from the file are not among
  // them, only the --config that named it.
  for (int i = 1; i < argc; ++i) args.given.emplace_back(argv[i]);

  ProcessingOptions& processing = args.processing;
  // Filled by the parsing helpers below when they fail, and passed on to UsageError unchanged.
  std::string problem;
  if (parser.despike->count() > 0) {
    processing.despike = ParseDespikeSettings(values.despike, problem);
    if (!processing.despike) return UsageError(app, err, problem);
  }
  // Runs even without --level, so that the default text sets the method by the same path as a
  // typed one. The same goes for the scope below.
  if (!ParseLevelMethod(values.level, processing, problem)) return UsageError(app, err, problem);
  const auto scope = ParseLevelScope(values.levelPer);
  if (!scope)
    return UsageError(app, err,
                      "unknown --level-per '" + values.levelPer + "' (use log, profile or survey)");
  processing.levelScope = *scope;
  // Without levels removed, --level-per still splits the detrending at the turns.
  if (parser.level->count() > 0 && !values.levelSignals)
    return UsageError(app, err, "--level goes with --level-signals");
  // With --detrend but no --level-signals, "--level-per profile" is accepted because it gives one
  // drift line per pass, while "--level-per survey" is refused because a survey-wide scope only
  // concerns levels. The scope must be stored before this test, which reads it.
  if (parser.levelPer->count() > 0 && !values.levelSignals &&
      !(values.detrend && processing.levelScope != LevelScope::Survey))
    return UsageError(app, err,
                      values.detrend ? "--level-per survey goes with --level-signals"
                                     : "--level-per goes with --level-signals, or with --detrend "
                                       "to remove a line per pass");
  processing.detrend = values.detrend;
  // The count() test comes first, so ParseLag is not called for an absent option and the lag
  // settings stay at their initial state.
  if (parser.lag->count() > 0 && !ParseLag(values.lag, processing, problem))
    return UsageError(app, err, problem);
  processing.skipUnrepaired = values.skipUnrepaired;
  processing.headingCorrection = values.headingCorrection;
  // The heading correction shares the window of the metre-true placement. It is copied after
  // --heading-window has been read; any earlier and it would hold the default.
  processing.headingWindowM = args.options.geolocation.headingWindow;
  if (parser.report->count() > 0) {
    if (values.report.empty()) return UsageError(app, err, "--report needs a file name");
    processing.reportPath = values.report;
  }

  // From here the values are copied as text, each with a flag saying whether it was given. The
  // Check functions below rely on these fields, so they must be set before those calls.
  args.havePreview = parser.preview->count() > 0;
  args.previewDir = values.previewDir;
  args.crs = values.crs;
  args.haveGrid = parser.grid->count() > 0;
  args.gridDir = values.gridDir;
  args.haveGpkg = parser.gpkg->count() > 0;
  args.gpkgPath = values.gpkgPath;
  args.utm = values.utm;
  args.haveEncoderOrigin = parser.encoderOrigin->count() > 0;
  args.encoderOrigin = values.encoderOrigin;

  if (!args.haveVariant) return UsageError(app, err, "--variant is required");
  if (args.haveOutputDir && args.outputDir.empty())
    return UsageError(app, err, "--output-dir is empty");
  // The two flags differ exactly when one option is given without the other.
  if (args.haveFolder != args.haveCombined)
    return UsageError(app, err, "--folder and --combined go together");
  // Together with the next check this leaves one source of logs: either a list of LOG files or one
  // folder.
  if (args.haveFolder && !args.logs.empty())
    return UsageError(app, err, "give either LOG files or --folder, not both");
  if (!args.haveFolder && args.logs.empty()) return UsageError(app, err, "no LOG given");
  if (args.haveCombined && BareFileName(args.combined).empty())
    return UsageError(app, err, "--combined needs a file name");
  // The first check here that asks the file system about an input; the checks above it need only
  // the words given.
  if (args.haveFolder && !platform::IsFolder(args.folder))
    return UsageError(app, err, "'" + args.folder + "' is not a folder");
  // The order counts: the dig list check stores the --targets path, and the overwrite check after
  // it compares that path with the logs.
  if (auto mapsProblem = CheckMapOptions(args, parser)) return UsageError(app, err, *mapsProblem);
  if (auto gisProblem = CheckGisOptions(args)) return UsageError(app, err, *gisProblem);
  if (auto targetsProblem = CheckTargetOptions(args, parser))
    return UsageError(app, err, *targetsProblem);
  // Last, because it may list the folder and compare files on disk, which is only worthwhile once
  // everything else is accepted.
  if (auto overwrite = CheckOutputsAreNotLogs(args)) return UsageError(app, err, *overwrite);
  return CommandLine{std::move(args), kExitOk};
}

}  // namespace zelvane
