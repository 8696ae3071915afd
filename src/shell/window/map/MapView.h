#pragma once
// The map of one table in a window: the converter's picture of the grid, with the view moved by
// the mouse (wheel zooms about the cursor, dragging pans) and the reading under the mouse
// described. While the view moves, the cells of the last finished view are shown moved and
// scaled with it; the exact cells of the new view are drawn off the window's thread and replace
// them when ready.

#include <QFutureWatcher>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "render/MapRenderer.h"
#include "shell/window/map/MapData.h"

namespace zelvane {

class MapView : public QWidget {
  Q_OBJECT

 public:
  explicit MapView(QWidget* parent = nullptr);
  ~MapView() override;

  // Shows `data` fitted to the view; null shows `message` instead.
  void SetData(std::shared_ptr<const MapData> data, MapPalette palette, bool showTracks);
  void SetMessage(const QString& message);
  void SetPalette(MapPalette palette);
  void SetTracksShown(bool shown);
  // The black crosses where unrepaired readings lie (shown at first).
  void SetUnrepairedShown(bool shown);
  bool UnrepairedShown() const { return showUnrepaired_; }
  void SetGapsShown(bool shown);
  bool GapsShown() const { return showGaps_; }
  void FitToGrid();
  // The dig list's targets, numbered over the map (metres of the grid's frame); kept when new
  // data is shown, until replaced.
  void SetTargets(std::vector<MapStyle::Target> targets);
  const std::vector<MapStyle::Target>& Targets() const { return targets_; }
  // Centres the view on `centreM` with `spanM` metres across the shorter side of the frame.
  void ShowAround(QPointF centreM, double spanM);

  const ViewTransform& View() const { return view_; }
  const MapLayout& Layout() const { return layout_; }
  const MapData* Data() const { return data_.get(); }
  MapPalette Palette() const { return palette_; }
  // What the status bar says for the mouse at `pixel`: position, value, sensor and log row of
  // the nearest reading; empty off the map.
  QString HoverText(QPointF pixel) const;
  // Whether the cells shown are those of the current view (no redraw pending).
  bool CellsCurrent() const;

 signals:
  void hoverTextChanged(const QString& text);
  // Emitted when the exact cells of a view have been drawn.
  void cellsDrawn();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct DrawnCells {
    QImage image;
    ViewTransform view;
    QRect frame;
  };

  void Restyle();
  void LayOut();
  void SetView(const ViewTransform& view);
  // The cells of the last finished view moved and scaled into the current one.
  QImage MovedCells(const QRect& frame) const;
  void RequestCells();
  void CellsFinished();

  std::shared_ptr<const MapData> data_;
  std::unique_ptr<MapRenderer> renderer_;
  MapPalette palette_ = MapPalette::Sequential;
  bool showTracks_ = true;
  bool showUnrepaired_ = true;
  bool showGaps_ = true;
  std::vector<MapStyle::Target> targets_;
  QString message_;
  MapLayout layout_;
  ViewTransform view_;
  std::optional<DrawnCells> drawn_;
  // One drawing at a time; a view that changes meanwhile is drawn when it ends.
  QFutureWatcher<QImage> cellWatcher_;
  ViewTransform pendingView_;
  QRect pendingFrame_;
  bool redrawAfterPending_ = false;
  std::optional<QPointF> dragFrom_;
  // The user has zoomed or panned: a resize keeps the view's centre and scale instead of
  // fitting the whole grid again.
  bool moved_ = false;
};

}  // namespace zelvane
