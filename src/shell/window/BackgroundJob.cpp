/*
 * Runs a job on a worker thread while the caller's thread turns a local event loop, whose timer
 * carries the newest progress line to the caller and to the dialog. Worker and timer share one
 * line under a mutex, so of several lines reported between two ticks only the last is shown. A
 * cancel merely sets a flag: the job ends at its next progress report, through the exception
 * thrown there. The worker is joined before the function returns, and what it threw is rethrown on
 * the caller's thread.
 */
#include "shell/window/BackgroundJob.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace zelvane {

void RunWithProgress(QWidget* parent, const QString& title,
                     const std::function<void(const JobProgress&)>& job,
                     const std::function<void(const QString&)>& showLine,
                     std::chrono::milliseconds interval, std::chrono::milliseconds dialogDelay) {
  std::mutex mutex;
  std::string line;  // the latest line, under `mutex`
  bool lineChanged = false;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};
  std::exception_ptr failure;

  QEventLoop loop;
  QProgressDialog dialog(title, QStringLiteral("Cancel"), 0, 0, parent);
  dialog.setObjectName(QStringLiteral("JobProgressDialog"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  dialog.hide();  // shown once the job has lasted `dialogDelay`
  QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
    cancelled = true;
    dialog.setLabelText(QStringLiteral("Cancelling..."));
  });

  const JobProgress progress = [&](const std::string& text) {
    if (cancelled) throw JobCancelled{};
    std::lock_guard lock(mutex);
    line = text;
    lineChanged = true;
  };
  std::thread worker([&] {
    try {
      job(progress);
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    // Queued, so that quit runs in the loop's own thread; if posted before exec begins, it is
    // still handled once the loop turns.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QElapsedTimer clock;
  clock.start();
  QTimer timer;
  timer.setInterval(static_cast<int>(interval.count()));
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QString text;
    {
      std::lock_guard lock(mutex);
      if (lineChanged) text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
      lineChanged = false;
    }
    if (!text.isEmpty()) {
      showLine(text);
      if (!cancelled) dialog.setLabelText(text);
    }
    if (!dialog.isVisible() && !done && clock.elapsed() >= dialogDelay.count()) dialog.show();
  });
  timer.start();
  if (!done) loop.exec();
  worker.join();
  timer.stop();
  dialog.hide();
  // The join above puts the worker's write of the exception before this read, so no lock is
  // needed.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zelvane
