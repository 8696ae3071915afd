/*
 * Turns each GPS reading into one text line per component table, with its longitude and latitude
 * projected to easting and northing. Lines gather in one buffer per table and go to that table's
 * file once the buffer is full; Commit writes the rest. Paths, writers and buffers share the table
 * index.
 */
#include "ProjectedPointFiles.h"

#include <stdexcept>

#include "output/PointFileFormat.h"
#include "survey/PathNames.h"

namespace zelvane {

// 32633 gives "UTM_", while 32661, one past the last northern zone, gives "EPSG32661_".
std::string ProjectedFilePrefix(int epsg) {
  const bool utmNorth = epsg >= 32601 && epsg <= 32660;
  const bool utmSouth = epsg >= 32701 && epsg <= 32760;
  if (utmNorth || utmSouth) return "UTM_";
  return "EPSG" + std::to_string(epsg) + "_";
}

ProjectedPointFiles::ProjectedPointFiles(ConverterVariant variant, int epsg,
                                         const std::string& folder, std::string_view currentLogName)
    : variant_(variant), projection_(epsg), tables_(ComponentCount(variant)) {
  const std::string prefix = ProjectedFilePrefix(epsg);
  buffers_.resize(static_cast<std::size_t>(tables_));
  for (int t = 0; t < tables_; ++t) {
    paths_.push_back(
        JoinPath(folder, prefix + PointFileName(variant, ArrangeMode::Gps, t, currentLogName)));
    files_.push_back(std::make_unique<ReplacingFileWriter>(paths_.back()));
    // The caption waits in the buffer like any line, so a run without readings still commits a
    // file with its heading.
    AppendCaptionLine(buffers_[static_cast<std::size_t>(t)], "Easting,m", "Northing,m",
                      QuantityCaption(variant, t));
  }
}

void ProjectedPointFiles::Begin(const PlacementStart& start) {
  if (start.mode != ArrangeMode::Gps || start.variant != variant_)
    throw std::logic_error("projected point files take the GPS readings of their variant");
}

void ProjectedPointFiles::Place(const PlacedReading& reading) {
  const EastNorth position = projection_.Forward(LonLat{reading.mapLongitude, reading.mapLatitude});
  // The position is the same for every component, so its text is made once per reading.
  xy_.clear();
  AppendMetres(xy_, position.east);
  xy_ += ';';
  AppendMetres(xy_, position.north);
  xy_ += ';';
  for (int t = 0; t < reading.componentCount && t < tables_; ++t) {
    std::string& buffer = buffers_[static_cast<std::size_t>(t)];
    buffer += xy_;
    AppendValueAndLineEnd(buffer, reading.values[static_cast<std::size_t>(t)]);
    if (buffer.size() >= kFlushThresholdBytes) Flush(t);
  }
}

void ProjectedPointFiles::Flush(int table) {
  std::string& buffer = buffers_[static_cast<std::size_t>(table)];
  files_[static_cast<std::size_t>(table)]->Write(buffer);
  buffer.clear();
}

void ProjectedPointFiles::Commit(PendingFiles* pending) {
  // Every table is written out before the first Commit, so a failed write throws before any file
  // is committed.
  for (int t = 0; t < tables_; ++t) Flush(t);
  if (pending != nullptr) {
    for (auto& file : files_) pending->Add(std::move(file));
    files_.clear();
    return;
  }
  for (auto& file : files_) file->Commit();
}

}  // namespace zelvane
