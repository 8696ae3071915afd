#pragma once
// Hands filled buffers to a second thread that writes them to their files, so that
// formatting on the calling thread overlaps with the system's copying of the bytes. The
// bytes of each file arrive in the order they were handed over.

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/FileWriter.h"

namespace zelvane {

class BackgroundWriter {
 public:
  explicit BackgroundWriter(std::vector<LineSink*> sinks);
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Queues `bytes` for sink `index` (the string is taken; an empty one is given back).
  // Blocks while too much is queued. Rethrows a failure of an earlier write.
  void Write(int index, std::string& bytes);
  // Waits until everything queued is written; rethrows the first failure.
  void Drain();

 private:
  struct Job {
    int index;
    std::string bytes;
  };
  void Run();
  void RethrowFailure();  // with the lock held

  std::vector<LineSink*> sinks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<std::string> spare_;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace zelvane
