#pragma once
// OPEN FILE's load on a thread of its own, into a session apart from the window's: the window
// stays responsive, shows how far the load has come, and a stopped load leaves the log in hand
// as it was.

#include <QString>

#include <chrono>
#include <functional>
#include <string>

#include "shell/SurveySession.h"
#include "survey/LoadWatch.h"

class QEventLoop;

namespace zelvane {

class BackgroundLoad {
 public:
  // The header and the log name a load that ends early keeps are those of `current`, as when
  // a log is loaded into the window's own session.
  explicit BackgroundLoad(const SurveySession& current);
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  // Loads `path`, turning the event loop until the load ends or Stop() is called. Every
  // `interval`, `progress` hears the data rows read so far and the log's data rows (0 while
  // they are being counted); `stopWanted`, asked as often, stops the load when true. False
  // when the load was stopped: its thread has ended and its table is of no use.
  bool Run(const std::string& path,
           const std::function<void(std::size_t rowsRead, std::size_t dataRows)>& progress,
           const std::function<bool()>& stopWanted, std::chrono::milliseconds interval);
  // From the event loop while Run turns it: Run returns false at once.
  void Stop();
  bool Running() const { return loop_ != nullptr; }

  // The loaded log, its header and name, and the result as OpenLog gives it.
  SurveySession& Loaded() { return session_; }
  const LoadResult& Result() const { return result_; }

 private:
  SurveySession session_;
  LoadResult result_;
  LoadWatch watch_;
  QEventLoop* loop_ = nullptr;
  bool stopped_ = false;
};

// "OPEN FILE: reading a.csv" and, once the lines are counted, ", data row 4096 of 99999".
QString LoadProgressText(const QString& name, std::size_t rowsRead, std::size_t dataRows);

}  // namespace zelvane
