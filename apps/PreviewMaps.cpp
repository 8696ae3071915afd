#include "PreviewMaps.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "ConverterExitStatus.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridError.h"
#include "output/PointFileFormat.h"
#include "platform/Platform.h"
#include "render/MapRenderer.h"
#include "render/ParallelJobs.h"
#include "render/RenderError.h"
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
// The longest side of an interpolated grid drawn only as a picture, cells: the frame's pixels
// at most (kMaxPictureHeightPx less the decoration).
constexpr std::int64_t kPictureGridSideCells = kMaxPictureHeightPx - kDecorationHeightPx;

// A picture shaped after the grid, so that a long survey is not drawn as a thin strip.
QSize PictureSize(const Grid& grid) {
  if (grid.Empty()) return QSize(kPictureWidthPx, kMinPictureHeightPx);
  const double aspect = static_cast<double>(grid.rows) / static_cast<double>(grid.columns);
  const double height =
      (kPictureWidthPx - kDecorationWidthPx) * aspect + static_cast<double>(kDecorationHeightPx);
  return QSize(kPictureWidthPx, static_cast<int>(std::clamp<double>(height, kMinPictureHeightPx,
                                                                    kMaxPictureHeightPx)));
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

  // The grids of each mode are finished together, and the pictures drawn side by side; what
  // each has to say is kept and written in the order of the pictures, so that the messages
  // read the same on any number of cores.
  struct ModeGrids {
    const std::vector<SurveyGrid>* tables = nullptr;
    const CellCentroids* centroids = nullptr;
    std::vector<Grid> finished;
    std::string refusal;  // why none of the mode's pictures is drawn
    std::exception_ptr failure;
    bool done = false;  // finished or refused: its pictures may start
  };
  struct Picture {
    std::string preface;  // the mode's messages, before the picture's own
    ModeGrids* grids = nullptr;
    int table = 0;
    std::string name;
    MapStyle style;  // made here: the CRS's name comes from PROJ, which is not for threads
    std::exception_ptr failure;
  };
  std::vector<ModeGrids> modes;
  modes.reserve(2);
  std::vector<Picture> pictures;
  std::string preface;
  const QString crsName = QString::fromStdString(grids_.CrsName());
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    if (mode == ArrangeMode::Gps && !grids_.ProjectionError().empty()) {
      if (!projectionErrorShown_)
        preface += "zelvane-convert: no GPS maps: " + grids_.ProjectionError() + "\n";
      projectionErrorShown_ = true;
      status = kExitWriteFailed;
      continue;
    }
    const SurveyGridConsumer& consumer = grids_.Grids(mode);
    if (!settings_.quiet && consumer.CellM() != grids_.Settings().cellM) {
      std::ostringstream note;
      note << "zelvane-convert: " << (mode == ArrangeMode::Gps ? "GPS" : "encoder")
           << " maps: cell grown to " << consumer.CellM() << " m while gridding, ";
      if (consumer.GrownForRun())
        note << "since " << consumer.ExpectedLogs()
             << " logs covering as much ground as the first would pass the memory budget\n";
      else
        note << "to stay within the memory budget\n";
      preface += note.str();
    }
    ModeGrids& grids = modes.emplace_back();
    grids.tables = &consumer.Grids();
    grids.centroids = consumer.Centroids();
    for (int t = 0; t < static_cast<int>(grids.tables->size()); ++t) {
      Picture& picture = pictures.emplace_back();
      picture.preface = std::exchange(preface, std::string());
      picture.grids = &grids;
      picture.table = t;
      picture.name = PictureName(variant_, mode, t, currentLogName);
      picture.style = Style(mode, t, title, crsName);
    }
  }

  // One list of jobs: each mode's finishing, then the pictures. A picture job draws the first
  // picture not yet taken whose mode is finished, so the pictures of the mode finished first
  // are drawn while the other is still being finished, whichever it is. Jobs start in order,
  // so every mode is under way or done when a picture job waits.
  // The folder is made once the first pictures are about to be drawn: a run that fails
  // before leaves no empty folder behind.
  if (!pictures.empty() && !platform::IsFolder(settings_.folder)) {
    std::string message;
    if (!platform::CreateFolders(settings_.folder, message))
      throw RenderError("cannot write " + settings_.folder + ": " + message);
  }
  std::mutex finishing;
  std::condition_variable finished;
  std::vector<bool> taken(pictures.size(), false);
  RunJobs(modes.size() + pictures.size(), JobThreads(), [&](std::size_t job) {
    if (job < modes.size()) {
      ModeGrids& grids = modes[job];
      try {
        grids.finished =
            FinishGrids(*grids.tables, kGridCellBudget, grids.centroids, kPictureGridSideCells);
        // The pictures draw the means; the counts would only hold memory meanwhile.
        std::vector<std::uint32_t>().swap(grids.finished[0].count);
      } catch (const GridTooLarge& e) {
        grids.refusal = e.what();
      } catch (...) {
        grids.failure = std::current_exception();
      }
      const std::lock_guard lock(finishing);
      grids.done = true;
      finished.notify_all();
      return;
    }
    std::size_t next = pictures.size();
    {
      std::unique_lock lock(finishing);
      finished.wait(lock, [&] {
        for (next = 0; next < pictures.size(); ++next)
          if (!taken[next] && pictures[next].grids->done) return true;
        return false;
      });
      taken[next] = true;
    }
    Picture& picture = pictures[next];
    if (!picture.grids->refusal.empty() || picture.grids->failure) return;
    try {
      Grid& grid = picture.grids->finished[static_cast<std::size_t>(picture.table)];
      SavePng(RenderSurveyMap(grid, picture.style, PictureSize(grid)),
              JoinPath(settings_.folder, picture.name));
      if (settings_.derive) {
        const std::string caption(QuantityCaption(variant_, picture.table));
        for (DerivedGrid& derived : settings_.derive(grid, caption)) {
          MapStyle style = picture.style;
          SplitCaption(derived.caption, style);
          style.palette = derived.signedValues ? MapPalette::Diverging : MapPalette::Sequential;
          std::string name = picture.name;
          name.insert(name.size() - 4, derived.suffix);  // before ".png"
          SavePng(RenderSurveyMap(derived.grid, style, PictureSize(derived.grid)),
                  JoinPath(settings_.folder, name));
        }
      }
      // Drawn: its memory goes back before the last pictures are done.
      std::vector<float>().swap(grid.mean);
    } catch (...) {
      picture.failure = std::current_exception();
    }
  });
  for (Picture& picture : pictures) {
    err << picture.preface;
    const ModeGrids& grids = *picture.grids;
    if (grids.failure) std::rethrow_exception(grids.failure);
    if (!grids.refusal.empty()) {
      err << "zelvane-convert: " << picture.name << " not drawn: " << grids.refusal << "\n";
      status = kExitWriteFailed;
      continue;
    }
    if (!settings_.quiet)
      for (const std::string& note : grids.finished[static_cast<std::size_t>(picture.table)].notes)
        err << "zelvane-convert: " << picture.name << ": " << note << "\n";
    if (picture.failure) std::rethrow_exception(picture.failure);
  }
  err << preface;
  return status;
}

MapStyle PreviewMaps::Style(ArrangeMode mode, int table, const std::string& title,
                            const QString& crsName) const {
  MapStyle style;
  style.title = QString::fromUtf8(title);
  SplitCaption(QuantityCaption(variant_, table), style);
  style.frame = mode == ArrangeMode::Gps ? MapFrame::GpsProjected : MapFrame::Encoder;
  style.frameName = mode == ArrangeMode::Gps ? crsName : QStringLiteral("encoder frame");
  if (mode == ArrangeMode::Gps)
    style.placement = settings_.metreTrue ? QStringLiteral("true positions")
                                          : QStringLiteral("specified positions");
  style.palette = settings_.diverging ? MapPalette::Diverging : MapPalette::Sequential;
  for (const MetricPoint& at : grids_.Grids(mode).Unrepaired())
    style.unrepaired.emplace_back(at.xM, at.yM);
  style.coverageGaps = coverageGaps_[mode == ArrangeMode::Gps ? 0 : 1];
  style.targets = targets_[mode == ArrangeMode::Gps ? 0 : 1];
  return style;
}

void PreviewMaps::SetCoverageGaps(ArrangeMode mode, const CoverageResult& coverage) {
  std::vector<std::vector<QPolygonF>>& gaps = coverageGaps_[mode == ArrangeMode::Gps ? 0 : 1];
  gaps.clear();
  for (const CoverageGap& gap : coverage.gaps) {
    std::vector<QPolygonF> rings;
    for (const CoverageRing& ring : gap.rings) {
      QPolygonF polygon;
      polygon.reserve(static_cast<qsizetype>(ring.size()));
      for (const MetricPoint& point : ring) polygon << QPointF(point.xM, point.yM);
      rings.push_back(std::move(polygon));
    }
    gaps.push_back(std::move(rings));
  }
}

}  // namespace zelvane
