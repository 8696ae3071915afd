#include "PreviewMaps.h"

#include <algorithm>
#include <ostream>

#include "ConverterExitStatus.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridError.h"
#include "output/PointFileFormat.h"
#include "render/MapRenderer.h"
#include "render/SavePng.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

constexpr int kPictureWidthPx = 1200;
constexpr int kMinPictureHeightPx = 700;
constexpr int kMaxPictureHeightPx = 1600;
// Room of the title, colour bar and scale around the frame, pixels (near enough to choose
// the picture's height; the renderer centres the grid in what it gets).
constexpr int kDecorationWidthPx = 260;
constexpr int kDecorationHeightPx = 200;

// A picture shaped after the grid, so that a long survey is not drawn as a thin strip.
QSize PictureSize(const Grid& grid) {
  if (grid.Empty()) return QSize(kPictureWidthPx, kMinPictureHeightPx);
  const double aspect = static_cast<double>(grid.rows) / static_cast<double>(grid.columns);
  const double height =
      (kPictureWidthPx - kDecorationWidthPx) * aspect + static_cast<double>(kDecorationHeightPx);
  return QSize(kPictureWidthPx, static_cast<int>(std::clamp<double>(
                                    height, kMinPictureHeightPx, kMaxPictureHeightPx)));
}

std::string PictureName(ConverterVariant variant, ArrangeMode mode, int table,
                        std::string_view currentLogName) {
  std::string name = PointFileName(variant, mode, table, currentLogName);
  name.replace(name.size() - 4, 4, ".png");  // the point file's ".txt"
  return name;
}

// "Hz,nT" -> "Hz" and "nT".
void SplitCaption(std::string_view caption, MapStyle& style) {
  const std::size_t comma = caption.find(',');
  style.quantity = QString::fromUtf8(caption.substr(0, comma));
  if (comma != std::string_view::npos) style.units = QString::fromUtf8(caption.substr(comma + 1));
}

}  // namespace

PreviewMaps::PreviewMaps(ConverterVariant variant, PreviewSettings settings)
    : variant_(variant), settings_(std::move(settings)), grids_(variant, settings_.grid) {}

int PreviewMaps::WritePictures(std::string_view currentLogName, const std::string& title,
                               std::ostream& err) {
  if (!grids_.Started()) return kExitOk;  // no log was loaded: nothing to draw
  int status = kExitOk;
  if (!settings_.quiet)
    for (const std::string& note : grids_.TakeNotes()) err << "zelvane-convert: " << note << "\n";

  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    if (mode == ArrangeMode::Gps && !grids_.ProjectionError().empty()) {
      if (!projectionErrorShown_)
        err << "zelvane-convert: no GPS maps: " << grids_.ProjectionError() << "\n";
      projectionErrorShown_ = true;
      status = kExitWriteFailed;
      continue;
    }
    const std::vector<SurveyGrid>& tables = grids_.Grids(mode).Grids();
    if (!settings_.quiet && grids_.Grids(mode).CellM() != grids_.Settings().cellM)
      err << "zelvane-convert: " << (mode == ArrangeMode::Gps ? "GPS" : "encoder")
          << " maps: cell grown to " << grids_.Grids(mode).CellM()
          << " m while gridding, to stay within the memory budget\n";
    for (int t = 0; t < static_cast<int>(tables.size()); ++t) {
      const std::string name = PictureName(variant_, mode, t, currentLogName);
      Grid grid;
      try {
        grid = FinishGrid(tables[t]);
      } catch (const GridTooLarge& e) {
        err << "zelvane-convert: " << name << " not drawn: " << e.what() << "\n";
        status = kExitWriteFailed;
        continue;
      }
      if (!settings_.quiet)
        for (const std::string& note : grid.notes)
          err << "zelvane-convert: " << name << ": " << note << "\n";

      MapStyle style;
      style.title = QString::fromUtf8(title);
      SplitCaption(QuantityCaption(variant_, t), style);
      style.frame = mode == ArrangeMode::Gps ? MapFrame::GpsProjected : MapFrame::Encoder;
      style.frameName = mode == ArrangeMode::Gps ? QString::fromStdString(grids_.CrsName())
                                                 : QStringLiteral("encoder frame");
      style.palette = settings_.diverging ? MapPalette::Diverging : MapPalette::Sequential;
      SavePng(RenderSurveyMap(grid, style, PictureSize(grid)),
              JoinPath(settings_.folder, name));
    }
  }
  return status;
}

}  // namespace zelvane
