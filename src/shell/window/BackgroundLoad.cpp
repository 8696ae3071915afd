#include "shell/window/BackgroundLoad.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace zelvane {

BackgroundLoad::BackgroundLoad(const SurveySession& current) : session_(current.variant) {
  session_.header = current.header;
  session_.currentLogName = current.currentLogName;
}

bool BackgroundLoad::Run(
    const std::string& path,
    const std::function<void(std::size_t rowsRead, std::size_t dataRows)>& progress,
    const std::function<bool()>& stopWanted, std::chrono::milliseconds interval) {
  std::atomic<bool> done{false};
  std::thread worker([this, &path, &done] {
    try {
      result_ = OpenLog(session_, path, &watch_);
    } catch (const LoadStopped&) {
      result_ = LoadResult{};
    } catch (const std::exception& failure) {
      // Whatever stops a load makes the log unusable, as a malformed one.
      result_ = LoadResult{};
      result_.cause = failure.what();
    } catch (...) {
      result_ = LoadResult{};
    }
    done = true;
  });

  QEventLoop loop;
  loop_ = &loop;
  // The end of the load is looked for often; the progress line is shown every `interval`.
  constexpr std::chrono::milliseconds kPoll(10);
  auto lastShown = std::chrono::steady_clock::now();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (stopWanted()) Stop();
    if (done) loop.quit();
    const auto now = std::chrono::steady_clock::now();
    if (!done && !stopped_ && now - lastShown >= interval) {
      lastShown = now;
      progress(watch_.rowsRead, watch_.dataRows);
    }
  });
  tick.start(kPoll);
  // Turned at least once, even for a load that is over at once: what waits in the queue (a
  // Cancel pressed meanwhile) is handled before the log is taken.
  loop.exec();
  tick.stop();
  loop_ = nullptr;
  worker.join();
  return !stopped_;
}

void BackgroundLoad::Stop() {
  if (loop_ == nullptr) return;
  stopped_ = true;
  watch_.stop = true;
  loop_->quit();
}

QString LoadProgressText(const QString& name, std::size_t rowsRead, std::size_t dataRows) {
  QString text = QStringLiteral("OPEN FILE: reading %1").arg(name);
  if (dataRows > 0) text += QStringLiteral(", data row %1 of %2").arg(rowsRead).arg(dataRows);
  return text;
}

}  // namespace zelvane
