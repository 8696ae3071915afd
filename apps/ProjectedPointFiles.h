#pragma once
// The GPS point tables once more, projected: X;Y;value lines with easting and northing in
// metres of the run's projected CRS, one file per table, named with a prefix before the
// usual name ("UTM_GPS_HZ_run01.txt", or "EPSG3857_GPS_HZ_run01.txt" for a CRS that is not a
// UTM zone). Written beside the point files, under a temporary name renamed by Commit.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/MillimetreText.h"
#include "geo/Projection.h"
#include "output/FileWriter.h"
#include "positioning/PlacementConsumer.h"

namespace zelvane {

// "UTM_" for the WGS 84 UTM zones (EPSG 32601-32660, 32701-32760), else "EPSG<N>_".
std::string ProjectedFilePrefix(int epsg);

class ProjectedPointFiles : public PlacementConsumer {
 public:
  // Creates the temporary files; FileWriteError when one cannot be created, CrsError for an
  // unusable EPSG code.
  ProjectedPointFiles(ConverterVariant variant, int epsg, const std::string& folder,
                      std::string_view currentLogName);

  // Encoder readings are a logic error: only the GPS tables are projected.
  void Begin(const PlacementStart& start) override;
  // A position PROJ cannot transform is an error of the run (CrsError).
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome&) override {}

  // Writes what is left and renames every file over its target, in table order; with
  // `pending`, hands the finished files over to be renamed with it.
  void Commit(PendingFiles* pending = nullptr);

  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  void Flush(int table);

  ConverterVariant variant_;
  Projection projection_;
  int tables_;
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<ReplacingFileWriter>> files_;
  std::vector<std::string> buffers_;
  std::string xy_;
};

}  // namespace zelvane
