/*
 * Gathers the placed readings of both modes in one coverage run, then turns them into the results
 * that the report and status line use. Readings arrive through the consumers while logs are
 * arranged; Finish comes after the last of them and before SummaryText or AddTo, which see only
 * what it stored.
 */
#include "CoverageCheck.h"

#include <thread>

#include "geo/CrsChoice.h"
#include "shell/CoverageReport.h"

namespace zelvane {

CoverageCheck::CoverageCheck(const ConverterArguments& args)
    : run_(args.variant, CoverageRunOptions{args.coverageTolM, ParseCrsChoice(args.crs)}),
      asked_(args.coverageTolM.has_value()) {}

PlacementConsumer* CoverageCheck::Consumer(ArrangeMode mode) {
  return run_.Started() ? &run_.Consumer(mode) : nullptr;
}

void CoverageCheck::Finish() {
  // The two rasters are independent: the encoder's is worked out beside the GPS one.
  std::optional<CoverageResult> enc;
  std::thread encoder([&] { enc = run_.Compute(ArrangeMode::Enc); });
  try {
    gps_ = run_.Compute(ArrangeMode::Gps);
  } catch (...) {
    // Destroying a joinable std::thread ends the process, so the encoder is joined before the GPS
    // failure is passed on.
    encoder.join();
    throw;
  }
  encoder.join();
  enc_ = std::move(enc);
  // A raster without readings counts as no coverage, so later code tests only the optional.
  if (gps_ && gps_->readings == 0) gps_.reset();
  if (enc_ && enc_->readings == 0) enc_.reset();
}

std::string CoverageCheck::FrameName(ArrangeMode mode) const {
  if (mode == ArrangeMode::Enc) return "encoder frame";
  const std::optional<int> epsg = run_.Epsg();
  return epsg ? "EPSG:" + std::to_string(*epsg) : std::string();
}

std::string CoverageCheck::SummaryText() const {
  return CoverageSummaryText(gps_ ? &*gps_ : nullptr, enc_ ? &*enc_ : nullptr);
}

void CoverageCheck::AddTo(RunReport& report) const {
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const std::optional<CoverageResult>& result = Result(mode);
    if (!result) continue;
    report.coverage.push_back(CoverageReportOf(mode, *result, FrameName(mode)));
  }
}

std::unique_ptr<CoverageCheck> MakeCoverageCheck(const ConverterArguments& args) {
  // With --preview alone the check is made, but Asked() stays false.
  if (!args.coverageTolM && !args.havePreview && args.processing.reportPath.empty()) return nullptr;
  return std::make_unique<CoverageCheck>(args);
}

}  // namespace zelvane
