// Whole-window benchmark on the offscreen platform: builds the real window of a variant, runs
// OPEN FILE, ARRANGE TO GPS and ARRANGE TO ENC through its own handlers with scripted dialogs,
// waits after each command until every shown view has painted, then scrolls the views to the
// middle and to the end. Prints the wall time of each step, the resident memory after it and
// the peak resident memory of the process.
//
// The reference mode does the same work on the core alone (OpenLog and both arrangements
// into the point tables of a session), without Qt, for the ratio of the two.
//
//   window_bench [--reference] [--variant 3c|gradiometer] [--no-options] LOG

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "positioning/Arrange.h"
#include "positioning/ReadingBlocks.h"
#include "shell/SurveySession.h"

#ifdef ZELVANE_WINDOW_BENCH_QT
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

#include "shell/window/CellText.h"
#include "shell/window/Zelvane_3C_Unit.h"
#include "shell/window/Zelvane_Gradiometer_Unit.h"
#endif

namespace {

using namespace zelvane;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentKb() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Step(const char* name, double seconds) {
  std::printf("step %-14s %9.3f s  rss %8.1f MB\n", name, seconds, CurrentKb() / 1024.0);
  std::fflush(stdout);
}

void Summary(double work, double total) {
  std::printf("work %.3f\n", work);
  std::printf("total %.3f\n", total);
  std::printf("peak_kb %ld\n", PeakKb());
}

int Reference(ConverterVariant variant, const ArrangeOptions& options, const std::string& log) {
  const auto start = Clock::now();
  SurveySession session(variant);
  auto t = Clock::now();
  const LoadResult result = OpenLog(session, log);
  if (result.outcome != LoadOutcome::Loaded) {
    std::fprintf(stderr, "the log does not load: %s\n", log.c_str());
    return 1;
  }
  const double open = Seconds(t);
  Step("open", open);
  t = Clock::now();
  // Each arrangement with the readings parsed a block at a time, as the window arranges.
  std::optional<ReadingBlocks> gpsBlocks, encBlocks;
  ArrangeToGps(session.table, session.header, session.variant,
               WithReadingBlocks(options, gpsBlocks, session.table, session.variant), session.gps);
  const double gps = Seconds(t);
  Step("gps", gps);
  t = Clock::now();
  ArrangeToEnc(session.table, session.header, session.variant,
               WithReadingBlocks(options, encBlocks, session.table, session.variant), session.enc);
  const double enc = Seconds(t);
  Step("enc", enc);
  std::printf("rows log %d gps %zu enc %zu\n", session.table.RowCount(), session.gps.RowCount(),
              session.enc.RowCount());
  Summary(open + gps + enc, Seconds(start));
  return 0;
}

#ifdef ZELVANE_WINDOW_BENCH_QT

class BenchDialogs : public WindowDialogs {
 public:
  explicit BenchDialogs(QString log) : log_(std::move(log)) {}
  QString openLogFile() override { return log_; }
  QString saveCombinedFile(const QString&) override { return QString(); }
  void showMessage(const QString& text) override { messages << text; }
  void showError(const QString& text) override { messages << text; }
  void showAbout(const QString& text) override { messages << text; }
  QStringList openPointFiles() override { return {}; }

  QStringList messages;

 private:
  QString log_;
};

// Watches the paint events of the viewports of the views.
class PaintWatch : public QObject {
 public:
  // Starts a step after which the viewports of `views` must paint.
  void Expect(const std::vector<QTableView*>& views) {
    painted_.clear();
    expected_.clear();
    for (QTableView* view : views) {
      view->viewport()->installEventFilter(this);
      expected_.emplace_back(view);
    }
  }

  // Processes events until every expected view that is shown and has rows has painted.
  bool WaitUntilPainted(int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (AllPainted()) return true;
    }
    for (const QPointer<QTableView>& view : expected_) {
      if (view && Waiting(*view)) {
        std::printf("not painted: %s\n", qPrintable(view->objectName()));
      }
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_.push_back(watched);
    return false;
  }

 private:
  bool Waiting(const QTableView& view) const {
    if (!view.isVisible() || view.model()->rowCount() == 0) return false;
    for (const QObject* o : painted_) {
      if (o == view.viewport()) return false;
    }
    return true;
  }

  bool AllPainted() const {
    for (const QPointer<QTableView>& view : expected_) {
      if (view && Waiting(*view)) return false;
    }
    return true;
  }

  std::vector<QPointer<QTableView>> expected_;
  std::vector<QObject*> painted_;
};

std::vector<QTableView*> Views(const std::vector<StringGridView*>& grids, bool fixedToo) {
  std::vector<QTableView*> views;
  for (StringGridView* grid : grids) {
    if (fixedToo) views.push_back(grid->FixedRowsView());
    views.push_back(grid->BodyView());
  }
  return views;
}

// Views the user scrolls: the log view and the leading view of each point panel (the others
// of a panel follow it).
std::vector<StringGridView*> ScrolledGrids(const TForm1& form) {
  return {form.DataStringGrid, form.PointGrid(ArrangeMode::Gps, 0),
          form.PointGrid(ArrangeMode::Enc, 0)};
}

int Window(ConverterVariant variant, const ArrangeOptions& options, const std::string& log,
           int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const auto start = Clock::now();
  auto t = Clock::now();
  QApplication app(argc, argv);
  auto dialogs = std::make_unique<BenchDialogs>(PathFromNative(log));
  BenchDialogs* fake = dialogs.get();
  std::unique_ptr<TForm1> form;
  if (variant == ConverterVariant::ThreeComponent) {
    form = std::make_unique<ThreeComponentForm>(std::move(dialogs));
  } else {
    form = std::make_unique<GradiometerForm>(std::move(dialogs));
  }
  form->AvgHeadingCheckBox->setChecked(options.averageHeading);
  form->ArrSignalsCheckBox->setChecked(options.levelSignals);
  PaintWatch watch;
  watch.Expect(Views(form->AllGrids(), true));
  form->show();
  bool painted = watch.WaitUntilPainted();
  const double startup = Seconds(t);
  Step("startup", startup);

  double work = startup;
  // What each command repaints: OPEN FILE every view, an arrangement the views of its panel
  // and, for the GPS one, the log view (the densified track).
  const auto command = [&](const char* name, void (TForm1::*handler)(),
                           const std::vector<StringGridView*>& repainted) {
    watch.Expect(Views(repainted, true));
    auto c = Clock::now();
    (form.get()->*handler)();
    const double handled = Seconds(c);
    Step(name, handled);
    auto p = Clock::now();
    painted = watch.WaitUntilPainted() && painted;
    const double paint = Seconds(p);
    Step((std::string(name) + "_paint").c_str(), paint);
    work += handled + paint;
  };
  command("open", &TForm1::Button1Click, form->AllGrids());
  if (!fake->messages.isEmpty()) {
    std::fprintf(stderr, "the log does not load: %s\n", qPrintable(fake->messages.join('\n')));
    return 1;
  }
  std::vector<StringGridView*> gpsViews = form->PointGrids(ArrangeMode::Gps);
  gpsViews.push_back(form->DataStringGrid);
  command("gps", &TForm1::Button2Click, gpsViews);
  command("enc", &TForm1::Button3Click, form->PointGrids(ArrangeMode::Enc));
  std::printf("rows log %lld gps %lld enc %lld\n", form->DataStringGrid->RowCount(),
              form->PointGrid(ArrangeMode::Gps, 0)->RowCount(),
              form->PointGrid(ArrangeMode::Enc, 0)->RowCount());

  // Scrolling: not part of the work, timed on its own.
  for (const char* where : {"scroll_middle", "scroll_end"}) {
    watch.Expect(Views(form->AllGrids(), false));
    auto s = Clock::now();
    for (StringGridView* grid : ScrolledGrids(*form)) {
      QScrollBar* bar = grid->VerticalScrollBar();
      bar->setValue(std::strcmp(where, "scroll_end") == 0 ? bar->maximum() : bar->maximum() / 2);
    }
    painted = watch.WaitUntilPainted() && painted;
    Step(where, Seconds(s));
  }
  if (!painted) std::printf("warning: some view did not paint\n");
  if (!fake->messages.isEmpty()) {
    std::printf("messages: %s\n", qPrintable(fake->messages.join(QStringLiteral(" | "))));
  }
  Summary(work, Seconds(start));
  // The process ends here; tearing the window down is not measured.
  std::fflush(stdout);
  std::_Exit(0);
}

#endif

int Usage() {
  std::fprintf(stderr,
               "usage: window_bench [--reference] [--variant 3c|gradiometer] [--no-options] LOG\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool reference = false;
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  ArrangeOptions options{true, true};
  std::string log;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reference") {
      reference = true;
    } else if (arg == "--no-options") {
      options = ArrangeOptions{};
    } else if (arg == "--variant" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v == "3c") {
        variant = ConverterVariant::ThreeComponent;
      } else if (v == "gradiometer") {
        variant = ConverterVariant::Gradiometer;
      } else {
        return Usage();
      }
    } else if (!arg.empty() && arg[0] != '-' && log.empty()) {
      log = arg;
    } else {
      return Usage();
    }
  }
  if (log.empty()) return Usage();
  if (reference) return Reference(variant, options, log);
#ifdef ZELVANE_WINDOW_BENCH_QT
  return Window(variant, options, log, argc, argv);
#else
  std::fprintf(stderr, "built without the window\n");
  return 2;
#endif
}
