#include "targets/DipoleFit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>
#include <utility>
#include <vector>

#include "targets/DipoleField.h"

namespace zelvane::targets {
namespace {

constexpr double kStartDepths[] = {0.3, 0.7, 1.5};
// The depth is fitted as its logarithm, held to these bounds: the source stays below the
// sensors and the field finite.
constexpr double kMinDepth = 0.02, kMaxDepth = 100;
// A solution shallower than this sits on the bound: no dipole below the sensors explains it.
constexpr double kShallowest = 0.03;
// How far beyond the readings' extent a fitted position is still believed.
constexpr double kBeyondWindow = 1.0;

bool Finite(double v) { return std::isfinite(v); }

// A reading as the fit uses it: the heading's cosine and sine computed once.
struct Sample {
  double x, y, cos, sin;
  int sensor;
};

// The window's readings as rows (one per reading and component), with what stays fixed while the
// position moves: the levels' groups, the main field's columns and the readings with all of
// that projected out.
class Window {
 public:
  Window(std::span<const FitReading> readings, const DipoleFitSettings& settings)
      : three_(settings.variant == ConverterVariant::ThreeComponent),
        components_(ComponentCount(settings.variant)),
        baseline_(settings.gradientBaselineM),
        fieldUnit_(settings.fieldUnit),
        weights_(settings.componentWeights) {
    std::vector<double> values;
    for (const FitReading& r : readings) {
      bool ok = r.sensor >= 0 && r.sensor < kSensorCount && Finite(r.x) && Finite(r.y) &&
                (!three_ || Finite(r.headingRad));
      for (int c = 0; c < components_; ++c) ok = ok && Finite(r.values[c]);
      if (!ok) continue;
      const double h = three_ ? r.headingRad : 0;
      readings_.push_back({r.x, r.y, std::cos(h), std::sin(h), r.sensor});
      for (int c = 0; c < components_; ++c) {
        values.push_back(r.values[c] * weights_[c]);
        rowGroup_.push_back(r.sensor * components_ + c);
      }
    }
    rows_ = static_cast<int>(values.size());
    groupSize_.assign(static_cast<std::size_t>(kSensorCount * components_), 0);
    for (int g : rowGroup_) ++groupSize_[g];
    groups_ = static_cast<int>(
        std::count_if(groupSize_.begin(), groupSize_.end(), [](int n) { return n > 0; }));

    if (rows_ == 0) return;  // refused by the caller
    Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(values.data(), rows_);
    CenterByGroup(y);
    if (three_) {
      // The main field's horizontal part read along the cart's x and y axes.
      Eigen::MatrixXd f(rows_, 2);
      for (int i = 0; i < static_cast<int>(readings_.size()); ++i) {
        const Sample& r = readings_[i];
        // The cart's Hx, Hy of a unit field east, then north (MapToCart).
        f(i * 3, 0) = r.cos, f(i * 3 + 1, 0) = r.sin, f(i * 3 + 2, 0) = 0;
        f(i * 3, 1) = -r.sin, f(i * 3 + 1, 1) = r.cos, f(i * 3 + 2, 1) = 0;
        for (int c = 0; c < 2; ++c) f.row(i * 3 + c) *= weights_[c];
      }
      CenterByGroup(f);
      Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(f);
      qr.setThreshold(1e-9);
      const Eigen::Index rank = qr.rank();
      mainFieldBasis_ = (qr.householderQ() * Eigen::MatrixXd::Identity(rows_, 2)).leftCols(rank);
    } else {
      mainFieldBasis_.resize(rows_, 0);
    }
    y -= mainFieldBasis_ * (mainFieldBasis_.transpose() * y);
    anomaly_ = y;
  }

  int Readings() const { return static_cast<int>(readings_.size()); }
  int Rows() const { return rows_; }
  // Rows left for the dipole once the levels and the main field are taken out.
  int FreeRows() const { return rows_ - groups_ - static_cast<int>(mainFieldBasis_.cols()); }
  double AnomalySumOfSquares() const { return anomaly_.squaredNorm(); }
  const Eigen::VectorXd& Anomaly() const { return anomaly_; }

  // The readings' extent: min x, max x, min y, max y.
  std::array<double, 4> Extent() const {
    std::array<double, 4> e{readings_[0].x, readings_[0].x, readings_[0].y, readings_[0].y};
    for (const Sample& r : readings_) {
      e[0] = std::min(e[0], r.x), e[1] = std::max(e[1], r.x);
      e[2] = std::min(e[2], r.y), e[3] = std::max(e[3], r.y);
    }
    return e;
  }

  // What each row reads of a unit moment along each map axis at `source`.
  void MomentColumns(const Vector3& source, Eigen::MatrixXd& columns) const {
    columns.resize(rows_, 3);
    for (int i = 0; i < static_cast<int>(readings_.size()); ++i) {
      const Sample& r = readings_[i];
      const Matrix3 k = DipoleKernel(source, {r.x, r.y, 0});
      const Matrix3 upper = three_ ? Matrix3{} : DipoleKernel(source, {r.x, r.y, -baseline_});
      for (int j = 0; j < 3; ++j) {
        const Vector3 unit{k[0][j], k[1][j], k[2][j]};
        if (three_) {
          columns(i * 3, j) = r.cos * unit[0] - r.sin * unit[1];
          columns(i * 3 + 1, j) = r.sin * unit[0] + r.cos * unit[1];
          columns(i * 3 + 2, j) = unit[2];
        } else {
          const Vector3 u{upper[0][j], upper[1][j], upper[2][j]};
          const double lower = Dot(unit, fieldUnit_);
          columns(i * 2, j) = lower;
          columns(i * 2 + 1, j) = (lower - Dot(u, fieldUnit_)) / baseline_;
        }
        for (int c = 0; c < components_; ++c) columns(i * components_ + c, j) *= weights_[c];
      }
    }
  }

  // Each component's own share of its anomaly explained, from a weighted residual.
  std::array<double, 3> ComponentFit(const Eigen::VectorXd& residual) const {
    std::array<double, 3> share{};
    const int n = static_cast<int>(readings_.size());
    for (int c = 0; c < components_; ++c) {
      double left = 0, anomaly = 0;
      for (int i = 0; i < n; ++i) {
        left += residual[i * components_ + c] * residual[i * components_ + c];
        anomaly += anomaly_[i * components_ + c] * anomaly_[i * components_ + c];
      }
      share[c] = anomaly > 0 ? std::clamp(1 - left / anomaly, 0.0, 1.0) : 0.0;
    }
    return share;
  }

  // Each component's own residual RMS, in its units, from a weighted residual.
  std::array<double, 3> ComponentRms(const Eigen::VectorXd& residual) const {
    std::array<double, 3> rms{};
    const int n = static_cast<int>(readings_.size());
    for (int c = 0; c < components_; ++c) {
      double sum = 0;
      for (int i = 0; i < n; ++i)
        sum += residual[i * components_ + c] * residual[i * components_ + c];
      rms[c] = std::sqrt(sum / n) / weights_[c];
    }
    return rms;
  }

  // Takes out of columns what the levels and the main field can explain.
  void Project(Eigen::MatrixXd& columns) const {
    CenterByGroup(columns);
    if (mainFieldBasis_.cols() > 0) {
      // Lazy products: a general matrix product costs more than it saves at these sizes.
      const Eigen::MatrixXd along = mainFieldBasis_.transpose().lazyProduct(columns);
      columns.noalias() -= mainFieldBasis_.lazyProduct(along);
    }
  }

 private:
  static double Dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  }

  template <typename Matrix>
  void CenterByGroup(Matrix& m) const {
    std::array<double, kSensorCount * 3> means;
    for (Eigen::Index j = 0; j < m.cols(); ++j) {
      means.fill(0);
      double* column = m.col(j).data();
      for (int i = 0; i < rows_; ++i) means[rowGroup_[i]] += column[i];
      for (std::size_t g = 0; g < groupSize_.size(); ++g)
        if (groupSize_[g] > 0) means[g] /= groupSize_[g];
      for (int i = 0; i < rows_; ++i) column[i] -= means[rowGroup_[i]];
    }
  }

  bool three_;
  int components_;
  double baseline_;
  Vector3 fieldUnit_;
  std::array<double, 3> weights_;
  std::vector<Sample> readings_;
  std::vector<int> rowGroup_;  // the level each row carries: sensor * components + component
  int rows_ = 0;
  std::vector<int> groupSize_;
  int groups_ = 0;
  Eigen::MatrixXd mainFieldBasis_;  // orthonormal, rows x (0..2)
  Eigen::VectorXd anomaly_;         // the readings less levels and main field
};

// The residual left after the linear least squares at one trial position: the function the
// Levenberg-Marquardt minimises over p = (x - x0, y - y0, log depth).
struct ProjectedResidual {
  using Scalar = double;
  enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
  using InputType = Eigen::VectorXd;
  using ValueType = Eigen::VectorXd;
  using JacobianType = Eigen::MatrixXd;

  const Window* window = nullptr;
  double x0 = 0, y0 = 0;
  mutable Eigen::MatrixXd workspace;  // reused: the columns are too large to allocate each time

  int inputs() const { return 3; }
  int values() const { return window->Rows(); }

  Vector3 Source(const Eigen::VectorXd& p) const {
    const double logDepth = std::clamp(p[2], std::log(kMinDepth), std::log(kMaxDepth));
    return {x0 + p[0], y0 + p[1], std::exp(logDepth)};
  }

  // The moment at `source` and the residual; the projected columns in `columns`.
  Vector3 Solve(const Vector3& source, Eigen::MatrixXd& columns, Eigen::VectorXd& residual) const {
    window->MomentColumns(source, columns);
    window->Project(columns);
    const Eigen::Matrix3d normal = columns.transpose().lazyProduct(columns);
    const Eigen::Vector3d m = normal.ldlt().solve(columns.transpose() * window->Anomaly());
    residual = window->Anomaly() - columns * m;
    return {m[0], m[1], m[2]};
  }

  int operator()(const Eigen::VectorXd& p, Eigen::VectorXd& residual) const {
    Solve(Source(p), workspace, residual);
    return 0;
  }
};

bool Succeeded(Eigen::LevenbergMarquardtSpace::Status s) {
  using namespace Eigen::LevenbergMarquardtSpace;
  // The tolerances "too small" end where no better step exists in double precision: a minimum.
  return s == RelativeReductionTooSmall || s == RelativeErrorTooSmall ||
         s == RelativeErrorAndReductionTooSmall || s == CosinusTooSmall || s == FtolTooSmall ||
         s == XtolTooSmall || s == GtolTooSmall;
}

DipoleFitResult Refused(std::string reason, int readingsUsed) {
  DipoleFitResult r;
  r.reason = std::move(reason);
  r.readingsUsed = readingsUsed;
  return r;
}

struct Trial {
  bool succeeded = false;
  Vector3 source{};
  double sumOfSquares = 0;
};

Trial RunFrom(const ProjectedResidual& f, double depth) {
  Eigen::VectorXd p(3);
  p << 0, 0, std::log(depth);
  Eigen::NumericalDiff<ProjectedResidual> numeric(f);
  Eigen::LevenbergMarquardt<Eigen::NumericalDiff<ProjectedResidual>> lm(numeric);
  lm.parameters.maxfev = 200;
  lm.parameters.xtol = 1e-8;
  lm.parameters.ftol = 1e-10;
  const auto status = lm.minimize(p);
  Trial t;
  t.source = f.Source(p);
  t.succeeded = Succeeded(status);
  Eigen::MatrixXd columns;
  Eigen::VectorXd residual;
  f.Solve(t.source, columns, residual);
  t.sumOfSquares = residual.squaredNorm();
  if (!Finite(t.sumOfSquares)) t.succeeded = false;
  return t;
}

// sigma^2 (J^T J)^-1 for the position and depth, the levels, main field and moment included in
// J: the inverse of the Schur complement, which is J's position columns with the linear
// parameters' columns projected out.
bool PositionCovariance(const Window& window, const ProjectedResidual& f, const Vector3& source,
                        const Vector3& moment, double variance, Eigen::Matrix3d& covariance) {
  constexpr double kStep = 1e-5;
  const Eigen::Vector3d m(moment[0], moment[1], moment[2]);
  Eigen::MatrixXd a(window.Rows(), 3), plus, minus;
  for (int k = 0; k < 3; ++k) {
    Vector3 up = source, down = source;
    up[k] += kStep, down[k] -= kStep;
    window.MomentColumns(up, plus);
    window.MomentColumns(down, minus);
    a.col(k) = (plus - minus) * m / (2 * kStep);
  }
  window.Project(a);
  Eigen::MatrixXd columns;
  Eigen::VectorXd residual;
  f.Solve(source, columns, residual);
  a -= columns * columns.colPivHouseholderQr().solve(a);
  const Eigen::Matrix3d schur = a.transpose() * a;
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(schur);
  if (eigen.info() != Eigen::Success) return false;
  if (!(eigen.eigenvalues()[0] > 1e-12 * eigen.eigenvalues()[2])) return false;
  covariance = variance * eigen.eigenvectors() * eigen.eigenvalues().cwiseInverse().asDiagonal() *
               eigen.eigenvectors().transpose();
  return covariance.allFinite();
}

}  // namespace

DipoleFitResult FitDipole(std::span<const FitReading> readings, const DipoleFitSettings& settings,
                          const DipoleFitStart& start) {
  DipoleFitSettings s = settings;
  const bool three = s.variant == ConverterVariant::ThreeComponent;
  if (!three) {
    const Vector3& u = s.fieldUnit;
    const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(Finite(norm) && norm > 1e-6)) return Refused("no main field direction", 0);
    for (double& c : s.fieldUnit) c /= norm;
    if (!(Finite(s.gradientBaselineM) && s.gradientBaselineM > 0))
      return Refused("the gradient baseline is not a positive length", 0);
  }
  for (int c = 0; c < 3; ++c)
    if (!(Finite(s.componentWeights[c]) && s.componentWeights[c] > 0))
      return Refused("a component's weight is not a positive number", 0);
  if (!(Finite(start.x) && Finite(start.y) && Finite(start.depth) && start.depth > 0))
    return Refused("the start is not a finite position with a positive depth", 0);

  const Window window(readings, s);
  // Position, depth and moment: six parameters beyond the levels and the main field.
  constexpr int kDipoleParameters = 6;
  const int degreesOfFreedom = window.FreeRows() - kDipoleParameters;
  if (window.Readings() == 0 || degreesOfFreedom < 1)
    return Refused("too few readings for the parameters", window.Readings());
  if (!(window.AnomalySumOfSquares() > 0))
    return Refused("the readings hold no anomaly", window.Readings());

  ProjectedResidual f;
  f.window = &window;
  f.x0 = start.x;
  f.y0 = start.y;
  const std::array<double, 4> e = window.Extent();
  const double diagonal = std::hypot(e[1] - e[0], e[3] - e[2]);
  const auto problem = [&](const Trial& t) -> std::string {
    const Vector3& p = t.source;
    if (!t.succeeded) return "the least-squares search did not settle";
    if (p[2] < kShallowest) return "the dipole rose to the sensors' plane";
    if (p[2] > std::max(2.0, diagonal)) return "the dipole is deeper than the window can resolve";
    if (p[0] < e[0] - kBeyondWindow || p[0] > e[1] + kBeyondWindow || p[1] < e[2] - kBeyondWindow ||
        p[1] > e[3] + kBeyondWindow)
      return "the dipole left the window";
    return {};
  };

  // The search starts at the depth that explains the readings best from the start position;
  // the other depths are tried only where it does not end in a plausible dipole.
  std::vector<std::pair<double, double>> starts;  // residual sum of squares, depth
  for (double d : kStartDepths)
    if (std::abs(d - start.depth) > 0.15 * start.depth) starts.emplace_back(0, d);
  starts.emplace_back(0, start.depth);
  for (auto& [cost, depth] : starts) {
    Eigen::MatrixXd columns;
    Eigen::VectorXd residual;
    f.Solve({start.x, start.y, depth}, columns, residual);
    cost = Finite(residual.squaredNorm()) ? residual.squaredNorm() : HUGE_VAL;
  }
  std::sort(starts.begin(), starts.end());
  Trial best;
  bool any = false, bestPlausible = false;
  for (const auto& [cost, depth] : starts) {
    const Trial t = RunFrom(f, depth);
    if (!Finite(t.sumOfSquares)) continue;
    const bool plausible = problem(t).empty();
    if (!any || (plausible && !bestPlausible) ||
        (plausible == bestPlausible && t.sumOfSquares < best.sumOfSquares))
      best = t, any = true, bestPlausible = plausible;
    if (bestPlausible) break;
  }
  if (!any) return Refused("the fit produced no finite solution", window.Readings());

  DipoleFitResult r;
  r.readingsUsed = window.Readings();
  Eigen::MatrixXd columns;
  Eigen::VectorXd residual;
  const Vector3 moment = f.Solve(best.source, columns, residual);
  const double sumOfSquares = residual.squaredNorm();
  r.x = best.source[0];
  r.y = best.source[1];
  r.depth = best.source[2];
  r.moment = moment;
  r.momentMagnitude =
      std::sqrt(moment[0] * moment[0] + moment[1] * moment[1] + moment[2] * moment[2]);
  r.fit = std::clamp(1 - sumOfSquares / window.AnomalySumOfSquares(), 0.0, 1.0);
  const Vector3 above = DipoleAnomaly({best.source, moment}, {r.x, r.y, 0});
  r.amplitudeNt =
      three ? above[2]
            : above[0] * s.fieldUnit[0] + above[1] * s.fieldUnit[1] + above[2] * s.fieldUnit[2];
  const double variance = sumOfSquares / degreesOfFreedom;
  r.residualRms = std::sqrt(variance);
  r.componentRms = window.ComponentRms(residual);
  r.componentFit = window.ComponentFit(residual);

  Eigen::Matrix3d covariance;
  const bool determined = PositionCovariance(window, f, best.source, moment, variance, covariance);
  if (determined) {
    r.sigmaX = std::sqrt(covariance(0, 0));
    r.sigmaY = std::sqrt(covariance(1, 1));
    r.sigmaDepth = std::sqrt(covariance(2, 2));
  }

  r.reason = problem(best);
  if (r.reason.empty() && !determined) r.reason = "the position is not determined by the readings";
  r.converged = r.reason.empty();

  const double numbers[] = {
      r.x,   r.y,           r.depth,  r.moment[0], r.moment[1],  r.moment[2],  r.momentMagnitude,
      r.fit, r.amplitudeNt, r.sigmaX, r.sigmaY,    r.sigmaDepth, r.residualRms};
  if (!std::all_of(std::begin(numbers), std::end(numbers), Finite))
    return Refused("the fit produced no finite solution", window.Readings());
  return r;
}

}  // namespace zelvane::targets
