#pragma once
// A GIS file is written under a temporary name beside its target and renamed over it only when
// complete, so a failure never leaves a half-written file where an earlier good one stood.
//
// The temporary name is hidden (a leading '.') and keeps the target's extension, which some
// GDAL drivers go by. Whatever a driver leaves beside it while writing (SQLite journals, an
// .aux.xml or .ovr sidecar, scratch files) is removed with it, also by a signal that ends the
// process: every such name is recorded before the driver can create it.

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace zelvane {

class StagedFile {
 public:
  // Reserves a temporary name in the target's folder; throws ExportError when the folder
  // takes no new file or the target is a folder. `driverSidecars`: suffixes of further files
  // the writer's driver may create beside the temporary file, besides the usual ones.
  explicit StagedFile(std::string target, const std::vector<std::string>& driverSidecars = {});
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
  void RemoveSidecars();  // and forgets every recorded name

  std::string target_;
  std::string temporary_;
  std::vector<std::string> sidecars_;  // full paths beside temporary_
  // temporary_ and every sidecar, removed by a signal that ends the process
  std::vector<platform::TemporaryFileRecord> records_;
  bool committed_ = false;
};

}  // namespace zelvane
