#pragma once
// The converter's --preview pictures: the survey grids of a run drawn as PNG maps, one per
// point table, named like the point file with ".png" ("GPS_HZ_run01.png", "ENC_ABS_survey.png").
// Built only with the coordinate and picture layers.

#include <iosfwd>
#include <string>
#include <string_view>

#include "geo/SurveyGridRun.h"
#include "mapping/CoverageMap.h"
#include "mapping/DerivedGrids.h"
#include "render/MapStyle.h"
#include "render/OffscreenGui.h"

namespace zelvane {

struct PreviewSettings {
  std::string folder;         // where the pictures go (already created)
  SurveyGridRunOptions grid;  // cell, blanking, CRS
  bool diverging = false;     // levelled readings: blue-white-red around 0
  bool quiet = false;         // no warnings
  bool metreTrue = true;      // GPS maps from metre-true positions (else the specified ones)
  GridDeriver derive;         // grids drawn beside each field's (--enhance); none when empty
};

class PreviewMaps {
 public:
  PreviewMaps(ConverterVariant variant, PreviewSettings settings);

  SurveyGridRun& Grids() { return grids_; }

  // The gaps of a mode's coverage check, hatched on the pictures drawn after (metres of the
  // grids' frame: the coverage's frame is theirs).
  void SetCoverageGaps(ArrangeMode mode, const CoverageResult& coverage);
  // The dig list's targets of a mode, numbered on the pictures drawn after (metres of the
  // grids' frame).
  void SetTargets(ArrangeMode mode, std::vector<MapStyle::Target> targets) {
    targets_[mode == ArrangeMode::Gps ? 0 : 1] = std::move(targets);
  }

  // Draws and writes the pictures of both modes from what the grids hold, for the point-file
  // name `currentLogName` (a log's name, or a folder run's combined name) under `title`.
  // Notes and refusals go to `err`. Returns kExitOk, or kExitWriteFailed when a picture was
  // refused (a grid over the memory budget with the user's cell, no projection for the GPS
  // maps); throws RenderError when a picture cannot be written.
  int WritePictures(std::string_view currentLogName, const std::string& title, std::ostream& err);

 private:
  MapStyle Style(ArrangeMode mode, int table, const std::string& title,
                 const QString& crsName) const;

  ConverterVariant variant_;
  PreviewSettings settings_;
  OffscreenGuiScope gui_;  // fonts and the raster engine, while pictures are drawn
  SurveyGridRun grids_;
  bool projectionErrorShown_ = false;
  std::vector<std::vector<QPolygonF>> coverageGaps_[2];  // GPS, encoder
  std::vector<MapStyle::Target> targets_[2];
};

}  // namespace zelvane
