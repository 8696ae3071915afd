// The surface gridder on one table of a million readings against gdal_grid's inverse distance on
// the same points, over the same cells, timed in turns in one run: a cart of twelve sensors 0.3 m
// apart driven in adjacent passes, a sample every 0.1 m along them.
//
//   zelvane_surface_gridder_bench [READINGS] [RUNS] [WORK_DIR] [surface-only]
//
// Prints the median wall time of each and their ratio. gdal_grid (gdal-bin) must be on the PATH.
// Its inverse distance searches every point for every cell: a million readings take it hours,
// so "surface-only" times the surface gridder alone.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpolation/GmtSurface.h"
#include "mapping/CellCentroids.h"
#include "mapping/FinishGrid.h"
#include "mapping/SurveyGrid.h"

namespace {

using zelvane::CellCentroids;
using zelvane::Grid;
using zelvane::GridSettings;
using zelvane::SurveyGrid;

constexpr int kSensors = 12;
constexpr double kLateralM = 0.3;
constexpr double kAlongM = 0.1;

struct Reading {
  double x, y;
  int value;
};

// Square-ish: as many passes as samples per pass cover metres.
std::vector<Reading> Survey(long readings) {
  const double swath = kSensors * kLateralM;
  const long samplesTotal = readings / kSensors;
  // passes * swath ~ samplesPerPass * kAlongM
  const long passes = std::max(1L, std::lround(std::sqrt(samplesTotal * kAlongM / swath)));
  const long samples = samplesTotal / passes;
  std::vector<Reading> survey;
  survey.reserve(static_cast<std::size_t>(passes * samples * kSensors));
  for (long p = 0; p < passes; ++p)
    for (long i = 0; i < samples; ++i) {
      const double y = static_cast<double>(i) * kAlongM;
      for (int s = 0; s < kSensors; ++s) {
        const double x = static_cast<double>(p) * swath + (s + 0.5) * kLateralM +
                         0.04 * std::sin(y * 0.7 + static_cast<double>(p));
        const double field = 48800 + 300 * std::sin(x * 0.21) * std::cos(y * 0.17) +
                             900 / (1 + (x - 20) * (x - 20) + (y - 30) * (y - 30));
        survey.push_back({x, y, static_cast<int>(std::lround(field))});
      }
    }
  return survey;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const long readings = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::filesystem::path work = argc > 3 ? argv[3] : std::filesystem::temp_directory_path();
  const bool withGdal = !(argc > 4 && std::string(argv[4]) == "surface-only");
  zelvane::RegisterGmtSurface();
  const std::vector<Reading> survey = Survey(readings);

  GridSettings settings;
  settings.cellM = kLateralM / 4;
  settings.cellFromUser = true;
  settings.blankM = kLateralM;
  settings.gridder = zelvane::Gridder::Surface;

  // The same points for gdal_grid.
  std::filesystem::create_directories(work);
  const auto csv = work / "surface_bench_points.csv";
  const auto vrt = work / "surface_bench_points.vrt";
  const auto tif = work / "surface_bench_gdal.tif";
  {
    std::ofstream out(csv);
    out << "x,y,z\n";
    out.precision(12);
    for (const Reading& r : survey) out << r.x << ',' << r.y << ',' << r.value << '\n';
    std::ofstream(vrt) << "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>"
                       << csv.string()
                       << "</SrcDataSource><SrcLayer>surface_bench_points</SrcLayer>"
                          "<GeometryType>wkbPoint</GeometryType>"
                          "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                          "</OGRVRTLayer></OGRVRTDataSource>\n";
  }

  std::vector<double> surfaceSeconds, gdalSeconds;
  Grid grid;
  for (int run = 0; run < runs; ++run) {
    // Binning and block means included: what the converter does after placing.
    auto start = std::chrono::steady_clock::now();
    SurveyGrid accumulated(settings);
    CellCentroids centroids(settings.cellM);
    for (const Reading& r : survey) {
      const auto cell = accumulated.CellOf(r.x, r.y);
      accumulated.AddToCell(*cell, r.value);
      centroids.Add(*cell, r.x, r.y);
    }
    grid = std::move(zelvane::FinishGrids(std::span<const SurveyGrid>(&accumulated, 1),
                                          zelvane::kGridCellBudget, &centroids)[0]);
    surfaceSeconds.push_back(Seconds(start));
    if (!withGdal) continue;

    char command[1024];
    std::snprintf(command, sizeof command,
                  "gdal_grid -q -ot Float32 -a invdist:power=2:radius1=%g:radius2=%g "
                  "-txe %.10g %.10g -tye %.10g %.10g -outsize %zu %zu -l points '%s' '%s'",
                  kLateralM, kLateralM, grid.westM,
                  grid.westM + static_cast<double>(grid.columns) * grid.cellM, grid.NorthM(),
                  grid.southM, grid.columns, grid.rows, vrt.c_str(), tif.c_str());
    start = std::chrono::steady_clock::now();
    if (std::system(command) != 0) {
      std::fprintf(stderr, "gdal_grid failed: %s\n", command);
      return 1;
    }
    gdalSeconds.push_back(Seconds(start));
  }
  std::filesystem::remove(csv);
  std::filesystem::remove(vrt);
  std::filesystem::remove(tif);
  const double surface = Median(surfaceSeconds);
  const double gdal = withGdal ? Median(gdalSeconds) : NAN;
  std::printf("%zu readings, grid %zu x %zu cells of %g m (%s)\n", survey.size(), grid.columns,
              grid.rows, grid.cellM, zelvane::GridderName(grid.gridder));
  std::printf("surface gridder      %8.2f s (median of %d)\n", surface, runs);
  if (withGdal) {
    std::printf("gdal_grid invdist    %8.2f s (median of %d)\n", gdal, runs);
    std::printf("ratio surface/gdal   %8.2f\n", surface / gdal);
  }
  return 0;
}
