#pragma once
// What every GDAL user in the export layer needs: the drivers registered once, GDAL's errors
// caught for the messages of an ExportError, and configuration set for one write only.

#include <string>
#include <vector>

namespace zelvane {

// Registers GDAL's drivers on first use; safe from several threads. GDAL's failures outside a
// GdalErrorCapture are never printed as raw "ERROR 1:" lines from then on: the first of them
// is kept for FirstUncapturedGdalError.
void EnsureGdalRegistered();

// The first GDAL failure outside a capture since ForgetUncapturedGdalErrors, on any thread
// ("" if none): the cause, where later failures tell its consequences.
std::string FirstUncapturedGdalError();
void ForgetUncapturedGdalErrors();

// While alive, GDAL's errors on this thread are kept here instead of printed. Warnings are
// dropped: they say nothing the user must act on.
class GdalErrorCapture {
 public:
  GdalErrorCapture();
  ~GdalErrorCapture();
  GdalErrorCapture(const GdalErrorCapture&) = delete;
  GdalErrorCapture& operator=(const GdalErrorCapture&) = delete;

  bool Failed() const { return !failures_.empty(); }
  // The first failure GDAL reported ("" if none), or `fallback` when none was reported.
  std::string Message(const std::string& fallback) const;
  void Record(const char* message);

 private:
  std::vector<std::string> failures_;
};

// Sets a GDAL configuration option on this thread for the life of the object.
class ScopedGdalConfig {
 public:
  ScopedGdalConfig(const char* key, const char* value);
  ~ScopedGdalConfig();
  ScopedGdalConfig(const ScopedGdalConfig&) = delete;
  ScopedGdalConfig& operator=(const ScopedGdalConfig&) = delete;

 private:
  std::string key_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace zelvane
