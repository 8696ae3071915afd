// ESTIMATE: the lag of a survey folder, estimated off the window's thread, put into the LAG
// field and told in the status line with its correlation.

#include <QFutureWatcher>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <charconv>
#include <exception>

#include "processing/FieldProcessing.h"
#include "shell/FolderRun.h"
#include "shell/ProcessingArguments.h"
#include "shell/SurveyPass.h"
#include "shell/window/CellText.h"
#include "shell/window/TForm1.h"
#include "survey/PathNames.h"

namespace zelvane {

// A click asks for a folder, fixes the processing options and starts a worker that takes the
// folder's logs through one survey pass with the automatic lag on. The worker hands back a
// LagEstimateOutcome and reaches the window only by status lines queued to the window's thread.
// When this watcher signals the end, the outcome either fills the LAG field, which may arrange the
// tables again, or becomes a message. Window and worker share one atomic stop flag: StopEstimate
// sets it, cuts the watcher off from the window and waits for the worker.
class TForm1::EstimateWatcher : public QFutureWatcher<LagEstimateOutcome> {
 public:
  using QFutureWatcher<LagEstimateOutcome>::QFutureWatcher;
};

namespace {

// Two decimals, never in the user's locale.
std::string Decimals2(double value) {
  // to_chars writes no terminating null, so the string is built from the range it filled: 0.456
  // gives "0.46".
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return std::string(buffer, end.ptr);
}

}  // namespace

void TForm1::EstimateClick() {
  if (EstimateRunning()) return;
  QString start = surveyFolder_;
  if (start.isEmpty())
    start = lastOpenedPath_.isEmpty() ? dialogs_->StartFolder() : FolderOf(lastOpenedPath_);
  const QString folder = dialogs_->chooseSurveyFolder(start);
  if (folder.isEmpty()) return;
  surveyFolder_ = folder;

  // The passes are read as the arrangements read them (despiked, unrepaired readings left out,
  // detrended when those steps are on); the levels play no part in the estimate.
  ProcessingOptions options = EffectiveProcessing(Options());
  // A lag already in force is taken out, so that the options carry the request for an estimate
  // alone.
  options.lag.reset();
  options.lagAuto = true;
  options.levelScope = LevelScope::Log;
  const ConverterVariant variant = Variant();
  const std::string native = NativePath(folder);
  // Each run gets a flag of its own, so a stop meant for an earlier run cannot end this one.
  // Shared ownership keeps it alive for whichever of window and worker lets go last.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  estimateStop_ = stop;
  EstimateButton->setEnabled(false);
  EstimateAction->setEnabled(false);
  ShowStatus(QStringLiteral("ESTIMATE: reading the logs of %1").arg(folder));

  QPointer<TForm1> self(this);
  auto* watcher = new EstimateWatcher(this);
  estimateWatcher_ = watcher;
  // Connected before setFuture, so that even a very short run cannot finish unheard. The result is
  // copied out first, the watcher is deleted later because this runs inside its own signal, and
  // the pointer is cleared before EstimateFinished may open a message.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, folder] {
    const LagEstimateOutcome outcome = watcher->result();
    watcher->deleteLater();
    estimateWatcher_ = nullptr;
    EstimateFinished(outcome, folder);
  });
  watcher->setFuture(QtConcurrent::run([self, options, variant, native, stop] {
    LagEstimateOutcome outcome;
    try {
      const std::vector<std::string> logs = ListSurveyLogs(native);
      // Stored before the pass: EstimateFinished reads zero as a folder without logs, and an
      // exception in the pass must not look like that.
      outcome.logs = logs.size();
      FieldProcessing processing(options, variant, nullptr);
      const SurveyPassResult pass =
          SurveyPass(processing, variant, logs,
                     [&](std::size_t index, std::size_t total, const std::string& path) {
                       // The flag is looked at here, as the pass calls back for a log; returning
                       // false ends the pass.
                       if (stop->load()) return false;
                       const QString line = QStringLiteral("ESTIMATE: log %1 of %2: %3")
                                                .arg(index + 1)
                                                .arg(total)
                                                .arg(DisplayText(BareFileName(path)));
                       // Shown by the window's thread; dropped when the window is gone.
                       QMetaObject::invokeMethod(
                           self.data(),
                           [self, line] {
                             if (self) self->ShowStatus(line);
                           },
                           Qt::QueuedConnection);
                       return true;
                     });
      outcome.logsLoaded = pass.logsLoaded;
      const RunReport& report = processing.Report();
      outcome.lag = report.lagEstimated;
      outcome.peak = report.lagPeak;
      outcome.sharpness = report.lagSharpness;
      outcome.pairs = report.lagPairs;
      outcome.pairList = report.lagPairList;
      outcome.note = pass.stopped ? "stopped" : report.lagNote;
    } catch (const std::exception& error) {
      // An empty lag is what marks a failure for EstimateFinished, and the note carries its
      // reason.
      outcome.lag.reset();
      outcome.note = error.what();
    }
    return outcome;
  }));
}

void TForm1::StopEstimate() {
  if (estimateWatcher_ == nullptr) return;
  // The order matters: the flag lets the worker end early, the disconnect keeps the finish handler
  // from running on the window, and only then does the wait block this thread. The two ESTIMATE
  // commands are not enabled again here.
  if (estimateStop_) estimateStop_->store(true);
  estimateWatcher_->disconnect(this);
  estimateWatcher_->waitForFinished();
  estimateWatcher_ = nullptr;
}

void TForm1::EstimateFinished(const LagEstimateOutcome& outcome, const QString& folder) {
  EstimateButton->setEnabled(true);
  EstimateAction->setEnabled(true);
  std::string text;
  if (outcome.logs == 0) {
    text = "no survey logs (*.csv) in " + NativePath(folder);
  } else if (!outcome.lag) {
    text = outcome.note + " (" + std::to_string(outcome.logsLoaded) + " of " +
           std::to_string(outcome.logs) + " logs read)";
  }
  if (!text.empty()) {
    const QString message = QStringLiteral("ESTIMATE: no estimate: ") + DisplayText(text) +
                            QStringLiteral(". The LAG field is left as it was.");
    ShowStatus(message);
    dialogs_->showMessage(message);
    return;
  }
  // Kept before the lag is applied, since that may arrange the tables at once and LogProcessing
  // then copies these figures into the report.
  lastEstimate_ = outcome;
  const bool arranged = Button4->isEnabled() || Button5->isEnabled();
  const QString before = LagEdit->text().trimmed();
  LagEdit->setText(QString::fromStdString(OptionNumberText(*outcome.lag)));
  const bool changed = LagEdit->text() != before;
  // Setting the text of a line edit does not signal that editing has finished, so the new lag has
  // to be taken explicitly.
  ApplyLagField();
  std::string status =
      "ESTIMATE: lag " + OptionNumberText(*outcome.lag) + " samples, correlation " +
      CorrelationText(outcome.peak) + " (sharpness " + Decimals2(outcome.sharpness) + ") over " +
      std::to_string(outcome.pairs) + (outcome.pairs == 1 ? " pair" : " pairs") +
      " of opposite passes in " + std::to_string(outcome.logsLoaded) + " logs (" +
      std::to_string(outcome.pairList.size()) + " judged; each in the tooltip of this line)";
  if (arranged && changed) status += "; the arranged tables were arranged again with it";
  // The pairs behind the figure, one line each, as the report lists them.
  QStringList pairs;
  for (const LagPair& pair : outcome.pairList) pairs << DisplayText(LagPairText(pair));
  bars_.ShowStatus(DisplayText(status), pairs.join(QLatin1Char('\n')));
}

}  // namespace zelvane
