#pragma once
// A GIS file is written under a temporary name beside its target and renamed over it only when
// complete, so a failure never leaves a half-written file where an earlier good one stood.
//
// The temporary name is hidden (a leading '.') and keeps the target's extension, which some
// GDAL drivers go by. Whatever a driver leaves beside it while writing (SQLite journals, an
// .aux.xml or .ovr sidecar, scratch files) is removed with it, also by a signal that ends the
// process: every such name is recorded before the driver can create it.
//
// As for every output: a target that is a link is written through (the link's final target is
// replaced, the temporary file lies beside it), an existing target that is not a regular file
// is refused before anything is written, the earlier file's permissions are kept, and
// leftovers of a killed run are removed.

#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace zelvane {

class StagedFile {
 public:
  // Reserves a temporary name in the target's folder; throws ExportError when the folder
  // takes no new file or the target is a folder, a device, a FIFO or a socket.
  // `driverSidecars`: suffixes of further files the writer's driver may create beside the
  // temporary file, besides the usual ones.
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

  std::string target_;                   // as given
  std::string final_;                    // target_ with its links followed: the file replaced
  std::optional<unsigned> permissions_;  // the earlier file's
  std::string temporary_;
  std::vector<std::string> sidecars_;  // full paths beside temporary_
  // temporary_ and every sidecar, removed by a signal that ends the process
  std::vector<platform::TemporaryFileRecord> records_;
  bool committed_ = false;
};

}  // namespace zelvane
