/*
 * Paints one map and lets the mouse zoom, pan and ask for readings. Restyle builds a renderer from
 * the data and the display switches, and a missing renderer means that only a message is shown.
 * Changes of view go through SetView, which merely asks for a repaint; paintEvent then compares
 * the drawn cells with the view and starts a drawing on a worker thread when they differ.
 * CellsFinished stores the result together with the view it was drawn for and repaints. The worker
 * gets its own copies, so the members are touched on the window's thread alone.
 */
#include "shell/window/map/MapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include "render/CellRaster.h"

namespace zelvane {
namespace {

// One notch of a mouse wheel (120 eighths of a degree) zooms by a fifth.
double WheelFactor(int angleDelta) { return std::pow(1.2, angleDelta / 120.0); }

QString Metres(double value) { return QString::number(value, 'f', 2); }

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MapView"));
  // Without tracking, move events arrive only while a button is held, and the hover text would not
  // follow the mouse.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kMinPictureWidth, kMinPictureHeight);
  connect(&cellWatcher_, &QFutureWatcher<QImage>::finished, this, &MapView::CellsFinished);
}

// Blocks until a running drawing has ended.
MapView::~MapView() { cellWatcher_.waitForFinished(); }

void MapView::SetData(std::shared_ptr<const MapData> data, MapPalette palette, bool showTracks) {
  cellWatcher_.waitForFinished();
  data_ = std::move(data);
  palette_ = palette;
  showTracks_ = showTracks;
  message_.clear();
  // Restyle comes before the fit, because the fitted view is computed by the new renderer.
  Restyle();
  FitToGrid();
}

void MapView::SetMessage(const QString& message) {
  cellWatcher_.waitForFinished();
  // Dropping the renderer is what makes paintEvent draw the message instead of a map.
  renderer_.reset();
  data_.reset();
  drawn_.reset();
  message_ = message;
  update();
}

void MapView::SetPalette(MapPalette palette) {
  if (palette == palette_) return;
  palette_ = palette;
  cellWatcher_.waitForFinished();
  Restyle();
  // The raster holds colours of the old palette, so it cannot be reused. With no cells left, the
  // next paint draws them at once instead of showing the old ones in the meantime.
  drawn_.reset();
  update();
}

void MapView::SetTracksShown(bool shown) {
  if (shown == showTracks_) return;
  showTracks_ = shown;
  cellWatcher_.waitForFinished();
  // Tracks belong to the renderer's style and not to the cell raster, so the drawn cells are kept
  // and only the renderer is rebuilt.
  Restyle();
  update();
}

void MapView::SetUnrepairedShown(bool shown) {
  if (shown == showUnrepaired_) return;
  showUnrepaired_ = shown;
  cellWatcher_.waitForFinished();
  Restyle();
  update();
}

void MapView::SetGapsShown(bool shown) {
  if (shown == showGaps_) return;
  showGaps_ = shown;
  cellWatcher_.waitForFinished();
  Restyle();
  update();
}

void MapView::SetTargets(std::vector<MapStyle::Target> targets) {
  cellWatcher_.waitForFinished();
  // Stored even when there is no data; the Restyle of the next SetData puts the targets on the
  // map.
  targets_ = std::move(targets);
  Restyle();
  update();
}

void MapView::ShowAround(QPointF centreM, double spanM) {
  // Written as a negated comparison so that a NaN span is refused along with zero and negative
  // ones.
  if (!renderer_ || !(spanM > 0)) return;
  LayOut();
  const QRectF frame = layout_.frame;
  const double side = std::min(frame.width(), frame.height());
  if (!(side > 0)) return;
  moved_ = true;
  // The scale is pixels per metre: a shorter side of 600 pixels and a span of 50 m give 12.
  SetView(ViewTransform(frame, centreM, side / spanM));
}

// Rebuilds the renderer from the data and every switch at once. A switch changed while no data is
// shown therefore takes effect with the next data. The layout is taken anew, since it comes from
// the renderer.
void MapView::Restyle() {
  renderer_.reset();
  if (!data_) return;
  const MapReadings& readings = data_->readings;
  MapStyle style;
  style.title = readings.title;
  style.quantity = readings.quantity;
  style.units = readings.units;
  style.frameName = readings.frameName;
  style.placement = readings.placement;
  style.frame = readings.frame;
  style.palette = palette_;
  if (showTracks_) style.tracks = data_->tracks;
  if (showUnrepaired_) style.unrepaired = data_->unrepaired;
  if (showGaps_) style.coverageGaps = data_->coverageGaps;
  style.targets = targets_;
  renderer_ = std::make_unique<MapRenderer>(data_->grid, std::move(style));
  LayOut();
}

void MapView::LayOut() {
  if (!renderer_) return;
  layout_ = renderer_->ViewLayout(size());
}

void MapView::FitToGrid() {
  if (!renderer_) {
    update();
    return;
  }
  LayOut();
  // Without drawn cells the next paint draws the fitted view directly, not a stretched copy of the
  // last one.
  drawn_.reset();
  // From here on a resize fits the whole grid again, until the user next moves the view.
  moved_ = false;
  SetView(renderer_->FittedView(layout_));
}

void MapView::SetView(const ViewTransform& view) {
  view_ = view;
  update();
}

bool MapView::CellsCurrent() const {
  // The pixel frame is compared as well as the view, because the image covers exactly the frame it
  // was drawn for.
  return drawn_ && drawn_->view == view_ && drawn_->frame == layout_.frame.toAlignedRect();
}

QImage MapView::MovedCells(const QRect& frame) const {
  QImage moved(frame.size(), QImage::Format_ARGB32_Premultiplied);
  moved.fill(Qt::transparent);
  if (!drawn_ || drawn_->image.isNull()) return moved;
  // Where the old image's corner lands in the new view, and how much larger it becomes.
  const QPointF corner = view_.ToPixel(drawn_->view.ToMetres(QPointF(drawn_->frame.topLeft()))) -
                         QPointF(frame.topLeft());
  // Going from 2 to 4 pixels per metre gives a scale of 2, so an 800 by 600 image is drawn 1600 by
  // 1200. Parts of the frame that the old image does not reach stay transparent.
  const double scale = view_.PixelsPerMetre() / drawn_->view.PixelsPerMetre();
  QPainter painter(&moved);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(corner, QSizeF(drawn_->image.size()) * scale), drawn_->image);
  return moved;
}

void MapView::RequestCells() {
  if (!renderer_ || data_->grid.Empty()) return;
  const QRect frame = layout_.frame.toAlignedRect();
  if (frame.isEmpty()) return;
  // Further requests during a drawing only set the flag, so a long drag queues one more drawing
  // and not one for each mouse move.
  if (cellWatcher_.isRunning()) {
    redrawAfterPending_ = true;
    return;
  }
  // The future returns just an image. The view and frame it belongs to are kept here, because
  // view_ may have moved on by the time it ends.
  pendingView_ = view_;
  pendingFrame_ = frame;
  redrawAfterPending_ = false;
  // The drawing keeps the data alive: a new table may replace it meanwhile.
  cellWatcher_.setFuture(QtConcurrent::run([data = data_, scale = renderer_->Scale(), view = view_,
                                            frame, noData = QColor(0xDA, 0xDA, 0xDA).rgba()] {
    return RasterizeCells(data->grid, scale, view, frame, noData);
  }));
}

void MapView::CellsFinished() {
  // The finished signal can arrive after SetMessage has dropped the renderer and the data.
  if (!renderer_) return;
  drawn_ = DrawnCells{cellWatcher_.result(), pendingView_, pendingFrame_};
  // The result may already be out of date. It is kept all the same, as a closer starting point for
  // MovedCells than the image before it, while the current view is drawn.
  if (redrawAfterPending_ || !CellsCurrent()) {
    redrawAfterPending_ = false;
    RequestCells();
  }
  update();
  emit cellsDrawn();
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!renderer_) {
    painter.setPen(QColor(0x55, 0x55, 0x55));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }
  const QRect frame = layout_.frame.toAlignedRect();
  // Runs on the window's thread, and again after each step that drops the drawn cells, such as a
  // fit or a change of palette.
  if (!drawn_ && !data_->grid.Empty() && !frame.isEmpty()) {
    // The first view is drawn at once, so the map appears complete.
    drawn_ = DrawnCells{RasterizeCells(data_->grid, renderer_->Scale(), view_, frame,
                                       QColor(0xDA, 0xDA, 0xDA).rgba()),
                        view_, frame};
  }
  if (CellsCurrent()) {
    renderer_->Paint(painter, layout_, view_, drawn_->image);
  } else {
    renderer_->Paint(painter, layout_, view_, MovedCells(frame));
    RequestCells();
  }
}

void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!renderer_) return;
  LayOut();
  if (!moved_) {
    SetView(renderer_->FittedView(layout_));
  } else {
    SetView(view_.WithViewport(layout_.frame));
  }
}

void MapView::wheelEvent(QWheelEvent* event) {
  if (!renderer_) return;
  const int delta = event->angleDelta().y();
  // A purely sideways scroll has no vertical part and must not count as moving the view.
  if (delta == 0) return;
  moved_ = true;
  // One notch of 120 gives a factor of 1.2; two notches back give 1 / 1.44, about 0.69.
  SetView(view_.Zoomed(WheelFactor(delta), event->position()));
  event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  // The button state is tested as well, so a start point left over from a missed release does not
  // drag the map.
  if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
    moved_ = true;
    SetView(view_.Panned(event->position() - *dragFrom_));
    // The start point moves along with the mouse, so each event pans only by the distance since
    // the last one.
    dragFrom_ = event->position();
  }
  emit hoverTextChanged(HoverText(event->position()));
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_.reset();
}

void MapView::leaveEvent(QEvent*) { emit hoverTextChanged(QString()); }

// With a reading in reach, the text gives that reading's own position and value. Otherwise it
// gives the mouse position and the mean of the grid cell, where NaN stands for a cell without
// data. Outside the frame or the grid it is empty.
QString MapView::HoverText(QPointF pixel) const {
  if (!renderer_ || data_->grid.Empty() || !layout_.frame.contains(pixel)) return {};
  const QPointF metres = view_.ToMetres(pixel);
  const Grid& grid = data_->grid;
  const std::optional<CellIndex> cell = CellAt(grid, metres.x(), metres.y());
  if (!cell) return {};
  const MapReadings& readings = data_->readings;
  const QString units = readings.units.isEmpty() ? QString() : QStringLiteral(" ") + readings.units;
  const QString quantity =
      readings.quantity.isEmpty() ? QStringLiteral("value") : readings.quantity;
  const std::optional<std::size_t> nearest =
      data_->index.Nearest(grid, readings, metres.x(), metres.y());
  if (!nearest) {
    const float mean = grid.MeanAt(cell->column, cell->row);
    return QStringLiteral("X %1  Y %2  %3 %4  (no reading in reach)")
        .arg(Metres(metres.x()), Metres(metres.y()), quantity,
             std::isnan(mean) ? QStringLiteral("no data") : QString::number(mean, 'f', 1) + units);
  }
  const std::size_t i = *nearest;
  QString text = QStringLiteral("X %1  Y %2  %3 %4%5")
                     .arg(Metres(readings.XM(i)), Metres(readings.YM(i)), quantity)
                     .arg(readings.value[i])
                     .arg(units);
  // Sensors are named as the log's captions name them: Hx1 to Hz12.
  if (readings.sensor[i] < kSensorCount)
    text += QStringLiteral("  sensor %1").arg(readings.sensor[i] + 1);
  if (readings.FromPointFiles()) {
    text += QStringLiteral("  %1 line %2").arg(readings.FileOf(i)).arg(readings.row[i]);
  } else if (readings.row[i] >= 0) {
    text += QStringLiteral("  log row %1").arg(readings.row[i]);
  }
  return text;
}

}  // namespace zelvane
