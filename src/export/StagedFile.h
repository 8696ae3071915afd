#pragma once
// A GIS file is written under a temporary name beside its target and renamed over it only when
// complete, so a failure never leaves a half-written file where an earlier good one stood.
//
// The temporary name is hidden (a leading '.') and keeps the target's extension, which some
// GDAL drivers go by. Whatever a driver leaves beside it while writing (SQLite journals, an
// .aux.xml or .ovr sidecar) is removed with it.

#include <string>

#include "platform/Platform.h"

namespace zelvane {

class StagedFile {
 public:
  // Reserves a temporary name in the target's folder; throws ExportError when the folder
  // takes no new file or the target is a folder.
  explicit StagedFile(std::string target);
  ~StagedFile();  // removes the temporary file and its sidecars unless committed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Where the driver writes: the name does not exist yet (GeoPackage creation refuses an
  // existing file).
  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& Target() const { return target_; }

  // Renames the temporary file over the target (ExportError on failure, the temporary
  // file then removed).
  void Commit();
  // Removes the temporary file and its sidecars now.
  void Discard();

 private:
  std::string target_;
  std::string temporary_;
  platform::TemporaryFileRecord record_;  // removed by a signal that ends the process
  bool committed_ = false;
};

}  // namespace zelvane
