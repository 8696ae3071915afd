#include "export/GdalSession.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <mutex>
#include <string>

namespace zelvane {

namespace {

// The first failure outside a capture, on any thread: the arrangements write a GeoPackage
// from two threads in turn, and the one that meets the cause may not be the one that fails.
std::mutex gUncapturedMutex;
std::string gUncaptured;

// GDAL's own handler would print "ERROR 1: ..." lines: failures outside a capture are kept
// instead, for the message of the ExportError that follows them.
void CPL_STDCALL KeepUncaptured(CPLErr level, CPLErrorNum, const char* message) {
  if (level < CE_Failure) return;
  const std::lock_guard lock(gUncapturedMutex);
  if (gUncaptured.empty())
    gUncaptured = message != nullptr && *message != '\0' ? message : "unknown GDAL failure";
}

}  // namespace

void EnsureGdalRegistered() {
  static std::once_flag once;
  std::call_once(once, [] {
    CPLSetErrorHandler(KeepUncaptured);
    GDALAllRegister();
  });
}

std::string FirstUncapturedGdalError() {
  const std::lock_guard lock(gUncapturedMutex);
  return gUncaptured;
}

void ForgetUncapturedGdalErrors() {
  const std::lock_guard lock(gUncapturedMutex);
  gUncaptured.clear();
}

namespace {

void CPL_STDCALL KeepFailure(CPLErr level, CPLErrorNum, const char* message) {
  if (level < CE_Failure) return;
  auto* capture = static_cast<GdalErrorCapture*>(CPLGetErrorHandlerUserData());
  if (capture != nullptr) capture->Record(message);
}

}  // namespace

GdalErrorCapture::GdalErrorCapture() { CPLPushErrorHandlerEx(KeepFailure, this); }

GdalErrorCapture::~GdalErrorCapture() { CPLPopErrorHandler(); }

void GdalErrorCapture::Record(const char* message) {
  failures_.emplace_back(message != nullptr ? message : "");
}

std::string GdalErrorCapture::Message(const std::string& fallback) const {
  return failures_.empty() || failures_.front().empty() ? fallback : failures_.front();
}

ScopedGdalConfig::ScopedGdalConfig(const char* key, const char* value) : key_(key) {
  if (const char* old = CPLGetThreadLocalConfigOption(key, nullptr)) {
    previous_ = old;
    hadPrevious_ = true;
  }
  CPLSetThreadLocalConfigOption(key, value);
}

ScopedGdalConfig::~ScopedGdalConfig() {
  CPLSetThreadLocalConfigOption(key_.c_str(), hadPrevious_ ? previous_.c_str() : nullptr);
}

}  // namespace zelvane
