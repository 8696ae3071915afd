/*
 * Draws each sensor's profile as a line of means over bars from lowest to highest value, with a
 * row of check boxes below. The view holds the data and the boxes; the inner plot keeps only a
 * reference to the view and asks it for both on every paint. No drawing state is cached, so new
 * data or a toggled box needs just an update of the plot. The axes fit the shown sensors alone, so
 * hiding one can rescale the others.
 */
#include "shell/window/map/ProfileView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/RoundNumbers.h"

namespace zelvane {

QColor SensorColour(int sensor) {
  static const std::array<QColor, kSensorCount> kColours = {
      QColor(0x1f, 0x78, 0xb4), QColor(0xe3, 0x1a, 0x1c), QColor(0x33, 0xa0, 0x2c),
      QColor(0xff, 0x7f, 0x00), QColor(0x6a, 0x3d, 0x9a), QColor(0xb1, 0x59, 0x28),
      QColor(0xa6, 0xce, 0xe3), QColor(0xfb, 0x9a, 0x99), QColor(0xb2, 0xdf, 0x8a),
      QColor(0xfd, 0xbf, 0x6f), QColor(0xca, 0xb2, 0xd6), QColor(0x80, 0x80, 0x00)};
  // The remainder keeps the index inside the table, so numbers past the last sensor start again at
  // the first colour.
  return kColours[static_cast<std::size_t>(sensor) % kColours.size()];
}

// The drawing area: axes with round ticks, and each shown sensor's means as a line over the
// band of its lowest and highest values.
class ProfilePlot : public QWidget {
 public:
  explicit ProfilePlot(const ProfileView& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("ProfilePlot"));
    setMinimumSize(300, 150);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const SensorProfiles* profiles = owner_.Profiles();
    // No data yet leaves the plot blank; data without any sensor readings gets the explanation
    // instead.
    if (profiles == nullptr || profiles->Empty()) {
      painter.setPen(QColor(0x55, 0x55, 0x55));
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                       profiles == nullptr
                           ? QString()
                           : QStringLiteral("No sensor profiles: point files do not say which "
                                            "sensor a reading comes from."));
      return;
    }
    // The limits start inside out and stay infinite when no shown sensor has points, which the
    // check after the loop uses to stop with an empty white plot.
    double alongLow = std::numeric_limits<double>::infinity(), alongHigh = -alongLow;
    double valueLow = alongLow, valueHigh = -alongLow;
    for (int k = 0; k < kSensorCount; ++k) {
      if (!owner_.SensorShown(k)) continue;
      for (const ProfilePoint& p : profiles->series[k].points) {
        alongLow = std::min(alongLow, p.along);
        alongHigh = std::max(alongHigh, p.along);
        // The limits come from the lowest and highest values, not the means, so that the bars fit
        // as well.
        valueLow = std::min(valueLow, p.low);
        valueHigh = std::max(valueHigh, p.high);
      }
    }
    if (!std::isfinite(alongLow)) return;
    // Equal limits would divide by zero in toPixel. If every value is 50000, the axis runs from
    // 49999 to 50001 and the line lies in the middle.
    if (alongHigh == alongLow) alongHigh = alongLow + 1;
    if (valueHigh == valueLow) {
      valueLow -= 1;
      valueHigh += 1;
    }
    const QFontMetrics metrics(font());
    // The left margin has room for a wide tick label, the top for the value label, and the bottom
    // for tick labels and the axis caption. With a text height of 15 and a widget height of 400,
    // the area runs from 25 to 349, leaving 51 pixels below.
    const QRectF area(metrics.horizontalAdvance(QStringLiteral("-000000.0")) + 12,
                      metrics.height() + 10,
                      width() - metrics.horizontalAdvance(QStringLiteral("-000000.0")) - 24,
                      height() - 4 * metrics.height() - 16);
    if (area.width() < 10 || area.height() < 10) return;
    // Pixel rows grow downwards, so values are measured up from the bottom edge. With distances
    // from 0 to 200 over 400 pixels, 50 lands 100 pixels from the left.
    const auto toPixel = [&](double along, double value) {
      return QPointF(area.left() + (along - alongLow) / (alongHigh - alongLow) * area.width(),
                     area.bottom() - (value - valueLow) / (valueHigh - valueLow) * area.height());
    };

    painter.setPen(QColor(0x22, 0x22, 0x22));
    painter.drawRect(area);
    // The values' quantity and units above their axis.
    painter.drawText(QRectF(0, 4, area.right(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     profiles->valueLabel);
    // The step also sets the decimals, so the labels of one axis all get the same number of them.
    const double valueStep = TickStep(valueHigh - valueLow, 6);
    for (double tick : TickValues(valueLow, valueHigh, valueStep)) {
      const QPointF at = toPixel(alongLow, tick);
      painter.drawLine(at, at - QPointF(4, 0));
      painter.drawText(
          QRectF(0, at.y() - metrics.height() / 2.0, area.left() - 6, metrics.height()),
          Qt::AlignRight | Qt::AlignVCenter, NumberText(tick, DecimalsForStep(valueStep)));
    }
    const double alongStep = TickStep(alongHigh - alongLow, 8);
    for (double tick : TickValues(alongLow, alongHigh, alongStep)) {
      const QPointF at = toPixel(tick, valueLow);
      painter.drawLine(at, at + QPointF(0, 4));
      painter.drawText(QRectF(at.x() - 50, at.y() + 5, 100, metrics.height()), Qt::AlignCenter,
                       NumberText(tick, DecimalsForStep(alongStep)));
    }
    painter.drawText(
        QRectF(area.left(), area.bottom() + 6 + metrics.height(), area.width(), metrics.height()),
        Qt::AlignCenter,
        profiles->alongDistance ? QStringLiteral("distance travelled, m")
                                : QStringLiteral("Y along the profile, m"));

    // Set only after the axes are drawn, because the ticks and labels lie outside the area and
    // would be cut off.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Sensors are painted in order, so a later one covers an earlier one where they cross.
    for (int k = 0; k < kSensorCount; ++k) {
      if (!owner_.SensorShown(k)) continue;
      const std::vector<ProfilePoint>& points = profiles->series[k].points;
      if (points.empty()) continue;
      QColor band = SensorColour(k);
      // Mostly transparent, so that overlapping bands and the lines beneath stay visible.
      band.setAlpha(60);
      painter.setPen(QPen(band, 1));
      // A point of one reading, or of equal ones, has no spread and gets no bar; the line of means
      // still runs through it.
      for (const ProfilePoint& p : points)
        if (p.high > p.low) painter.drawLine(toPixel(p.along, p.low), toPixel(p.along, p.high));
      QPolygonF line;
      line.reserve(static_cast<qsizetype>(points.size()));
      for (const ProfilePoint& p : points) line << toPixel(p.along, p.mean);
      painter.setPen(QPen(SensorColour(k), 1.2));
      painter.drawPolyline(line);
    }
  }

 private:
  const ProfileView& owner_;
};

ProfileView::ProfileView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProfileView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  // The plot must exist before the check boxes, whose signals are connected to it.
  plot_ = new ProfilePlot(*this, this);
  layout->addWidget(plot_, 1);
  auto* legend = new QHBoxLayout();
  // Names and labels count sensors from 1, while the array and the data count from 0.
  for (int k = 0; k < kSensorCount; ++k) {
    auto* check = new QCheckBox(QStringLiteral("sensor %1").arg(k + 1), this);
    check->setObjectName(QStringLiteral("SensorCheckBox%1").arg(k + 1));
    check->setChecked(true);
    const QColor colour = SensorColour(k);
    check->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; font-weight: bold; }").arg(colour.name()));
    // QWidget::update has several overloads; the one without arguments is picked, and the signal's
    // bool is dropped.
    connect(check, &QCheckBox::toggled, plot_, qOverload<>(&QWidget::update));
    legend->addWidget(check);
    checks_[k] = check;
  }
  legend->addStretch(1);
  layout->addLayout(legend);
}

// Shares ownership of the data, so it stays alive while shown. A null pointer clears the plot. The
// repaint is only scheduled here and happens later in the event loop.
void ProfileView::SetData(std::shared_ptr<const MapData> data) {
  data_ = std::move(data);
  plot_->update();
}

// Points into the held data, so the result must not be kept past the next SetData.
const SensorProfiles* ProfileView::Profiles() const { return data_ ? &data_->profiles : nullptr; }

bool ProfileView::SensorShown(int sensor) const { return checks_[sensor]->isChecked(); }

QWidget* ProfileView::Plot() const { return plot_; }

}  // namespace zelvane
