#include "export/GdalSession.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace zelvane {

void EnsureGdalRegistered() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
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
