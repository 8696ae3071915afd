#pragma once
// A long job of a window command (an export of millions of readings) on a thread of its own,
// so that the windows stay painted meanwhile: a modal progress dialog shows the job's latest
// line and offers Cancel.

#include <QString>

#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace zelvane {

// Thrown out of a job's progress report once the user has cancelled; RunWithProgress passes it on.
struct JobCancelled {};

// Reports a line of progress; throws JobCancelled when the user has cancelled the job.
using JobProgress = std::function<void(const std::string& line)>;

// Runs `job` on another thread and returns when it has ended, rethrowing what it threw. While
// it runs, the event loop turns: every `interval` the latest line goes to `showLine` (on the
// window's thread) and to the progress dialog, which appears after `dialogDelay` and is
// modal, so that no command starts meanwhile.
void RunWithProgress(QWidget* parent, const QString& title,
                     const std::function<void(const JobProgress&)>& job,
                     const std::function<void(const QString&)>& showLine,
                     std::chrono::milliseconds interval = std::chrono::milliseconds(100),
                     std::chrono::milliseconds dialogDelay = std::chrono::milliseconds(500));

}  // namespace zelvane
