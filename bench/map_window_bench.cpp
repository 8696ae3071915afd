// The map window on a large log, offscreen: the time from the MAP command to the first
// complete picture, and the medians of a redraw after a wheel notch or a drag and of the exact
// cells that follow it.
//
//   map_window_bench LOG [gps|enc] [SHOT.png]   (with SHOT: the window's picture, no timing)

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "shell/window/Zelvane_3C_Unit.h"
#include "shell/window/map/MapView.h"
#include "shell/window/map/MapWindow.h"

using namespace zelvane;

namespace {

// Drives the form through its own button handlers with no one at the screen. The scripted dialogs
// answer the open prompt with the path from the command line, so main can load the log, arrange it
// and then ask for the map, in that order. The map is built after the command returns, so main
// keeps running the event loop until data is there. After that it either saves a screenshot and
// ends, or sends mouse events straight to the view and times the repaints.
class LogDialogs : public WindowDialogs {
 public:
  explicit LogDialogs(QString log) : log_(std::move(log)) {}
  QString openLogFile() override { return log_; }
  QString saveCombinedFile(const QString&) override { return {}; }
  // Messages go to stderr so that stdout holds only the measurements.
  void showMessage(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  void showError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  void showAbout(const QString&) override {}
  QStringList openPointFiles() override { return {}; }

 private:
  QString log_;
};

// Takes a copy because it sorts. An even count gives the upper of the two middle values: for 40
// samples, index 20, the 21st smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_window_bench LOG [gps|enc]\n");
    return 1;
  }
  // Only an exact "enc" selects the encoder; a missing or different word means GPS. A screenshot
  // path is the third argument, so it needs a mode before it.
  const bool gps = argc < 3 || QString(argv[2]) != "enc";
  ThreeComponentForm form(std::make_unique<LogDialogs>(QString::fromLocal8Bit(argv[1])));
  form.Button1Click();
  if (gps) {
    form.Button2Click();
  } else {
    form.Button3Click();
  }
  std::printf("placed readings: %zu\n",
              form.Session().Tables(gps ? ArrangeMode::Gps : ArrangeMode::Enc).PlacedCount());

  QElapsedTimer clock;
  clock.start();
  // CPU time of all threads as well: on a machine busy with other work the wall time says
  // more about the others than about the map.
  const std::clock_t cpuStart = std::clock();
  form.MapClick();
  MapWindow* map = form.Map();
  const double snapshotMs = clock.nsecsElapsed() / 1e6;
  while (map->Building() || map->Map()->Data() == nullptr) QTest::qWait(1);
  MapView* view = map->Map();
  view->repaint();
  // The clock has run since before MapClick, so this time includes snapshotMs.
  const double firstMs = clock.nsecsElapsed() / 1e6;
  const double firstCpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::printf(
      "MAP command returned after %.1f ms; first complete picture after %.1f ms (CPU of all "
      "threads %.1f ms)\n",
      snapshotMs, firstMs, firstCpuMs);
  std::printf("grid %zu x %zu cells of %.3f m\n", map->Map()->Data()->grid.columns,
              map->Map()->Data()->grid.rows, map->Map()->Data()->grid.cellM);

  if (argc > 3) {
    map->resize(1100, 720);
    map->show();
    while (map->Building() || !view->CellsCurrent()) QTest::qWait(10);
    // Runs the event loop a little longer, so that pending paints and layout changes are handled
    // before the grab.
    QTest::qWait(200);
    return map->grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
  }

  std::vector<double> redraw, exact;
  const QPointF centre = view->Layout().frame.center();
  for (int i = 0; i < 40; ++i) {
    clock.restart();
    if (i % 2 == 0) {
      // Notches run +1, +1, -1, -1 (i = 0, 2, 4, 6), so the 20 wheel steps cancel out and the zoom
      // does not run away.
      const int notches = (i / 2) % 4 < 2 ? 1 : -1;
      QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &wheel);
    } else {
      const QPointF from = centre, to = centre + QPointF(25, -10);
      QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      // sendEvent returns after the view has handled the event, so events on the stack are fine
      // and the handling falls inside the timing.
      QApplication::sendEvent(view, &press);
      QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(view, &move);
      QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view, &release);
    }
    view->repaint();
    redraw.push_back(clock.nsecsElapsed() / 1e6);
    while (!view->CellsCurrent()) QTest::qWait(1);
    view->repaint();
    // Counted from the same restart as the redraw, so it includes the redraw and the 1 ms polling.
    exact.push_back(clock.nsecsElapsed() / 1e6);
  }
  // max_element is dereferenced, which needs non-empty vectors; the loop has put 40 values in
  // each.
  std::printf(
      "redraw after a wheel notch or drag: median %.1f ms (max %.1f); exact cells: median %.1f ms "
      "(max %.1f)\n",
      Median(redraw), *std::max_element(redraw.begin(), redraw.end()), Median(exact),
      *std::max_element(exact.begin(), exact.end()));
  return 0;
}
