/*
 * Computes the vertical derivative, analytic signal and tilt angle of a field grid in the
 * wavenumber domain. The grid loses its plane, is extended to a periodic one and transformed
 * forward once; that spectrum is then filtered and transformed back for each of three derivatives.
 * Their values are combined cell by cell, and cells without a finite input stay NaN in the
 * results.
 */
#include "targets/EnhancementGrids.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "targets/PeriodicExtension.h"
#include "targets/PlaneTrend.h"

namespace zelvane::targets {
namespace {

// The fade to zero around the grid: at least 2 m, where the anomalies of shallow sources have
// died away, and never fewer than 16 cells.
std::size_t TaperCells(double cellM) {
  // Cells of 0.1 m give 20; cells of 0.15 m give 14, raised to 16. The upper bound of 256 keeps
  // very small cells from inflating the transform.
  const double cells = std::ceil(2.0 / cellM);
  return static_cast<std::size_t>(std::clamp(cells, 16.0, 256.0));
}

// Memory from fftw_malloc has to go back through fftw_free, not delete[].
struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};
template <typename T>
using FftwArray = std::unique_ptr<T[], FftwFree>;

// The elements are left uninitialised, so the caller writes them before reading.
template <typename T>
FftwArray<T> FftwAllocate(std::size_t n) {
  auto* p = static_cast<T*>(fftw_malloc(sizeof(T) * n));
  if (p == nullptr) throw std::bad_alloc();
  return FftwArray<T>(p);
}

// FFTW's planner is not reentrant; executing a plan is.
std::mutex& PlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Owns one FFTW plan. The caller holds PlannerMutex while creating the plan, but the destructor
// takes that mutex itself, so destroying a Plan with the lock held would deadlock.
class Plan {
 public:
  explicit Plan(fftw_plan plan) : plan_(plan) {
    if (plan_ == nullptr) throw std::runtime_error("FFTW could not plan the transform");
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan() {
    const std::lock_guard lock(PlannerMutex());
    fftw_destroy_plan(plan_);
  }
  void Execute() const { fftw_execute(plan_); }

 private:
  fftw_plan plan_;
};

// The result keeps the input's placement and counts, while its means start as NaN, so a cell that
// is never written reads as having no value.
Grid LikeInput(const Grid& field) {
  Grid out;
  out.westM = field.westM;
  out.southM = field.southM;
  out.cellM = field.cellM;
  out.columns = field.columns;
  out.rows = field.rows;
  out.count = field.count;
  out.gridder = field.gridder;
  out.readings = field.readings;
  out.ignoredNonFinite = field.ignoredNonFinite;
  out.ignoredOutOfReach = field.ignoredOutOfReach;
  out.mean.assign(field.mean.size(), std::numeric_limits<float>::quiet_NaN());
  return out;
}

}  // namespace

EnhancementGrids ComputeEnhancementGrids(const Grid& field, const EnhancementOptions& options) {
  // The negated test refuses NaN along with zero, negative and infinite sizes.
  if (!(std::isfinite(field.cellM) && field.cellM > 0))
    throw std::invalid_argument("enhancement grids need a positive cell size");
  if (!(std::isfinite(options.continuationM) && options.continuationM >= 0))
    throw std::invalid_argument("the upward continuation height must be 0 or more metres");
  EnhancementGrids grids{LikeInput(field), LikeInput(field), LikeInput(field)};
  if (field.Empty()) return grids;
  const std::size_t columns = field.columns, rows = field.rows;

  const Plane plane = FitRobustPlane(field.mean, columns, rows);
  std::vector<double> detrended(columns * rows);
  bool anyFinite = false;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      const float value = field.MeanAt(column, row);
      anyFinite = anyFinite || std::isfinite(value);
      detrended[field.Index(column, row)] = std::isfinite(value)
                                                ? static_cast<double>(value) - plane.At(column, row)
                                                : std::numeric_limits<double>::quiet_NaN();
    }
  }
  if (!anyFinite) return grids;

  PeriodicExtension extension =
      ExtendPeriodically(detrended, columns, rows, TaperCells(field.cellM));
  detrended = {};
  const std::size_t width = extension.columns, height = extension.rows;
  // The spectrum of real input is conjugate symmetric, so FFTW stores half of it: a width of 8
  // gives 5 complex columns.
  const std::size_t halfWidth = width / 2 + 1;  // complex columns of a real transform
  const std::size_t spectrumSize = height * halfWidth;

  auto real = FftwAllocate<double>(width * height);
  auto spectrum = FftwAllocate<fftw_complex>(spectrumSize);
  // The inverse transform destroys its input, so each filtered copy goes here and the forward
  // spectrum survives for the next derivative.
  auto work = FftwAllocate<fftw_complex>(spectrumSize);
  // Declared outside the locked block: if the second plan fails, the lock is released before the
  // first plan's destructor asks for it.
  std::unique_ptr<Plan> forward, backward;
  {
    const std::lock_guard lock(PlannerMutex());
    // FFTW takes the slowest-varying dimension first, which matches the row-by-row layout of the
    // arrays.
    const int n0 = static_cast<int>(height), n1 = static_cast<int>(width);
    forward = std::make_unique<Plan>(
        fftw_plan_dft_r2c_2d(n0, n1, real.get(), spectrum.get(), FFTW_ESTIMATE));
    backward = std::make_unique<Plan>(
        fftw_plan_dft_c2r_2d(n0, n1, work.get(), real.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT));
  }
  std::copy(extension.values.begin(), extension.values.end(), real.get());
  extension.values = {};
  forward->Execute();

  // Wavenumbers in radians per metre. Columns run east (+x); rows run south, so a row's
  // wavenumber is that of -y: only the sign of dF/dy depends on it, and only its square is used.
  const double columnStep = 2 * std::numbers::pi / (static_cast<double>(width) * field.cellM);
  const double rowStep = 2 * std::numbers::pi / (static_cast<double>(height) * field.cellM);
  // FFTW's transforms are unnormalised: forward then backward multiplies by the number of cells,
  // and this factor undoes it.
  const double scale = 1.0 / (static_cast<double>(width) * static_cast<double>(height));
  const auto columnK = [&](std::size_t i) { return static_cast<double>(i) * columnStep; };
  const auto rowK = [&](std::size_t j) {
    // The upper half of the rows holds negative wavenumbers: with a height of 8, row 4 stays 4 and
    // row 5 becomes -3.
    const auto signedJ = j <= height / 2 ? static_cast<double>(j)
                                         : static_cast<double>(j) - static_cast<double>(height);
    return signedJ * rowStep;
  };
  // An odd derivative has no meaning at the Nyquist wavenumber of an even size: zeroed there.
  const auto isNyquistColumn = [&](std::size_t i) { return width % 2 == 0 && i == width / 2; };
  const auto isNyquistRow = [&](std::size_t j) { return height % 2 == 0 && j == height / 2; };

  // One derivative: the spectrum times continuation times `factor(kx, ky, |k|)`, back to
  // space, handed to `take` cell by cell over the grid's finite cells.
  enum class Derivative { Vertical, East, Row };
  // Each call refills work from the spectrum and overwrites real, so take has to store what it
  // needs before the next call.
  const auto derive = [&](Derivative which, auto&& take) {
    using Complex = std::complex<double>;
    for (std::size_t j = 0; j < height; ++j) {
      const double ky = rowK(j);
      for (std::size_t i = 0; i < halfWidth; ++i) {
        const double kx = columnK(i);
        const double k = std::hypot(kx, ky);
        Complex factor;
        switch (which) {
          case Derivative::Vertical:
            // A field from sources below grows downward by |k| per metre at each wavenumber, so
            // this derivative is positive down.
            factor = k;
            break;
          case Derivative::East:
            factor = isNyquistColumn(i) ? 0.0 : Complex(0, kx);
            break;
          case Derivative::Row:
            factor = isNyquistRow(j) ? 0.0 : Complex(0, ky);
            break;
        }
        // Upward continuation damps short wavelengths most: 1 m waves continued by 0.1 m keep
        // exp(-0.628), about 0.53.
        factor *= scale * std::exp(-k * options.continuationM);
        const std::size_t at = j * halfWidth + i;
        const Complex value = Complex(spectrum[at][0], spectrum[at][1]) * factor;
        work[at][0] = value.real();
        work[at][1] = value.imag();
      }
    }
    backward->Execute();
    for (std::size_t row = 0; row < rows; ++row) {
      // The offsets skip the margin the extension added, so line[0] is the grid's first column.
      const double* line =
          real.get() + (row + extension.rowOffset) * width + extension.columnOffset;
      for (std::size_t column = 0; column < columns; ++column)
        if (std::isfinite(field.MeanAt(column, row))) take(field.Index(column, row), line[column]);
    }
  };

  std::vector<double> vertical(columns * rows, 0.0), horizontal2(columns * rows, 0.0);
  derive(Derivative::Vertical, [&](std::size_t at, double v) { vertical[at] = v; });
  derive(Derivative::East, [&](std::size_t at, double v) { horizontal2[at] = v * v; });
  // Adds to the squares the East pass assigned, so it has to run after that pass.
  derive(Derivative::Row, [&](std::size_t at, double v) { horizontal2[at] += v * v; });

  constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
  for (std::size_t at = 0; at < field.mean.size(); ++at) {
    if (!std::isfinite(field.mean[at])) continue;
    const double dz = vertical[at], h = std::sqrt(horizontal2[at]);
    grids.verticalDerivative.mean[at] = static_cast<float>(dz);
    grids.analyticSignal.mean[at] = static_cast<float>(std::hypot(dz, h));
    // As h is never negative, the tilt stays within -90 to 90 degrees. For dz = 3 and h = 4 the
    // analytic signal is 5 and the tilt about 36.9.
    grids.tiltDeg.mean[at] = static_cast<float>(std::atan2(dz, h) * kDegreesPerRadian);
  }
  return grids;
}

}  // namespace zelvane::targets
