/*
 * Estimates, per sensor and component, a level and a heading-dependent term from records spread
 * over the ground. Records are first binned by cell and heading sector, and only cells with an
 * opposite pair of sectors go further. For each component two steps then alternate: a field per
 * cell is formed from readings less the current terms, and each sensor's terms are refitted to its
 * readings less that field. Cell membership, cosines and sines are computed once and shared by the
 * components, while the terms start afresh for each.
 */
#include "processing/HeadingFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace zelvane {

namespace {

constexpr int kSectors = 8;  // 360 / kHeadingSectorDeg
// Heading vectors whose smaller principal spread is below this share of the larger lie along
// one axis: the term across it cannot be told from noise.
constexpr double kOneAxisRatio = 0.02;
constexpr double kBiweightCutMads = 4.685;
// The smallest residual scale the weights use, nT: block medians of whole-nT readings can
// agree exactly, and a zero scale would weigh every other record out.
constexpr double kLeastScaleNt = 0.25;
constexpr int kReweightings = 10;

// Rounds to the nearest sector centre, so sector 0 spans both sides of zero: 350 degrees gives
// 7.78, rounds to 8 and wraps to 0.
int SectorOf(double heading) {
  const double step = kHeadingSectorDeg * std::numbers::pi / 180;
  long sector = std::lround(heading / step) % kSectors;
  // The remainder keeps the sign of a negative heading: -50 degrees rounds to -1 and becomes
  // sector 7.
  if (sector < 0) sector += kSectors;
  return static_cast<int>(sector);
}

// Needs at least one value and reorders the caller's vector. For an even count the lower middle
// value is the largest of the front part: 4, 1, 3, 2 gives (3 + 2) / 2 = 2.5.
double MedianOf(std::vector<double>& values) {
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// A cell of the ground: its records sorted by heading sector.
struct Cell {
  std::array<std::vector<std::size_t>, kSectors> sectors;
  bool Opposite(int sector) const {
    return sectors[sector].size() >= kLeastSectorRecords &&
           sectors[(sector + kSectors / 2) % kSectors].size() >= kLeastSectorRecords;
  }
  // Half the sectors are enough, since Opposite gives the same answer from either end of a pair.
  bool Compared() const {
    for (int s = 0; s < kSectors / 2; ++s)
      if (Opposite(s)) return true;
    return false;
  }
};

// Solves the symmetric system m x = v of size n (2 or 3) by elimination with pivoting; false
// when it is singular.
template <std::size_t N>
bool Solve(std::array<std::array<double, N>, N> m, std::array<double, N> v,
           std::array<double, N>& x) {
  for (std::size_t col = 0; col < N; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < N; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    // Written as a negated comparison so that a NaN pivot also counts as singular.
    if (!(std::fabs(m[pivot][col]) > 1e-12)) return false;
    std::swap(m[col], m[pivot]);
    std::swap(v[col], v[pivot]);
    for (std::size_t r = col + 1; r < N; ++r) {
      const double f = m[r][col] / m[col][col];
      for (std::size_t k = col; k < N; ++k) m[r][k] -= f * m[col][k];
      v[r] -= f * v[col];
    }
  }
  // Back substitution runs from the last row up, because each row needs the unknowns after it.
  for (std::size_t r = N; r-- > 0;) {
    double sum = v[r];
    for (std::size_t k = r + 1; k < N; ++k) sum -= m[r][k] * x[k];
    x[r] = sum / m[r][r];
  }
  return true;
}

// The basis values of one record: 1, cos h, sin h; along one axis 1 and cos(h - axis).
struct Basis {
  double cosH, sinH;
};

// a + b cos h + c sin h through (basis, y) by iteratively reweighted least squares with Tukey's
// biweight, from `start`.
HeadingTerms RobustTerms(const std::vector<Basis>& basis, const std::vector<double>& y,
                         HeadingTerms start, bool oneAxis, double axis) {
  const double ca = std::cos(axis), sa = std::sin(axis);
  // If a solve fails, the terms of the previous round are returned, or `start` when it is the
  // first. `y` must not be empty, as a median is taken of its residuals.
  HeadingTerms terms = start;
  std::vector<double> residuals(y.size());
  for (int round = 0; round < kReweightings; ++round) {
    for (std::size_t i = 0; i < y.size(); ++i)
      residuals[i] = std::fabs(y[i] - terms.a - terms.b * basis[i].cosH - terms.c * basis[i].sinH);
    // A copy, because MedianOf reorders its input and the residuals must stay matched to their
    // records.
    std::vector<double> spread = residuals;
    // The factor 1.4826 turns a median absolute residual into a standard deviation for normal
    // noise. A median of 1 nT gives a cut of about 6.95 nT; the floor keeps the cut from going
    // below about 1.17 nT.
    const double cut = kBiweightCutMads * std::max(1.4826 * MedianOf(spread), kLeastScaleNt);
    std::array<std::array<double, 3>, 3> m{};
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < y.size(); ++i) {
      // Without this skip the weight would grow again past the cut: at u = 2 the formula gives 9,
      // at u = 0.5 it gives 0.56.
      if (residuals[i] >= cut) continue;
      const double u = residuals[i] / cut;
      const double w = (1 - u * u) * (1 - u * u);
      const std::array<double, 3> f =
          oneAxis ? std::array<double, 3>{1, basis[i].cosH * ca + basis[i].sinH * sa, 0}
                  : std::array<double, 3>{1, basis[i].cosH, basis[i].sinH};
      for (std::size_t r = 0; r < 3; ++r) {
        // The readings themselves are fitted, not the residuals, so the solution replaces the
        // terms instead of adding to them.
        v[r] += w * f[r] * y[i];
        for (std::size_t k = 0; k < 3; ++k) m[r][k] += w * f[r] * f[k];
      }
    }
    HeadingTerms next = terms;
    if (oneAxis) {
      std::array<double, 2> x{};
      if (!Solve<2>({{{m[0][0], m[0][1]}, {m[1][0], m[1][1]}}}, {v[0], v[1]}, x)) break;
      // The single amplitude along the axis is split back into b and c, so callers evaluate both
      // cases with the same formula.
      next = {x[0], x[1] * ca, x[1] * sa};
    } else {
      std::array<double, 3> x{};
      if (!Solve<3>(m, v, x)) break;
      next = {x[0], x[1], x[2]};
    }
    const bool settled = std::fabs(next.a - terms.a) < 1e-6 && std::fabs(next.b - terms.b) < 1e-6 &&
                         std::fabs(next.c - terms.c) < 1e-6;
    terms = next;
    if (settled) break;
  }
  return terms;
}

}  // namespace

// The largest size the term reaches over all headings: b = 3 and c = 4 give 5 nT.
double HeadingTerms::Amplitude() const { return std::hypot(b, c); }

double HeadingTerms::At(double heading) const {
  return b * std::cos(heading) + c * std::sin(heading);
}

HeadingFit FitHeadingTerms(const std::vector<HeadingRecord>& records, int components,
                           double cellM) {
  HeadingFit fit;
  fit.records = records.size();
  fit.cellM = cellM;
  if (records.empty()) {
    fit.note = "no readings";
    return fit;
  }
  if (!(cellM > 0) || !std::isfinite(cellM)) {
    fit.note = "no cell size";
    return fit;
  }

  // The cells, in the order of their indices.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t>> keyed;
  // Floor, unlike truncation, keeps the cells on either side of zero apart: with 2 m cells, -0.5 m
  // falls in cell -1 and 0.5 m in cell 0. Sorting then puts the records of a cell next to each
  // other.
  keyed.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    keyed.emplace_back(static_cast<std::int64_t>(std::floor(records[i].xM / cellM)),
                       static_cast<std::int64_t>(std::floor(records[i].yM / cellM)), i);
  std::sort(keyed.begin(), keyed.end());
  std::vector<Cell> cells;
  std::vector<std::size_t> cellOf(records.size());
  for (std::size_t j = 0; j < keyed.size(); ++j) {
    if (j == 0 || std::get<0>(keyed[j]) != std::get<0>(keyed[j - 1]) ||
        std::get<1>(keyed[j]) != std::get<1>(keyed[j - 1]))
      cells.emplace_back();
    const std::size_t i = std::get<2>(keyed[j]);
    cells.back().sectors[SectorOf(records[i].heading)].push_back(i);
    cellOf[i] = cells.size() - 1;
  }
  fit.cells = cells.size();
  std::vector<bool> compared(cells.size());
  for (std::size_t n = 0; n < cells.size(); ++n) {
    compared[n] = cells[n].Compared();
    fit.cellsCompared += compared[n];
  }
  if (fit.cellsCompared == 0) {
    fit.note = "no place was passed in opposite directions";
    return fit;
  }

  // The records that take part, per sensor, and the spread of their headings.
  std::array<std::vector<std::size_t>, kSensorCount> bySensor;
  std::vector<Basis> basis(records.size());
  double sxx = 0, sxy = 0, syy = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    basis[i] = {std::cos(static_cast<double>(records[i].heading)),
                std::sin(static_cast<double>(records[i].heading))};
    if (!compared[cellOf[i]] || records[i].sensor >= kSensorCount) continue;
    bySensor[records[i].sensor].push_back(i);
    sxx += basis[i].cosH * basis[i].cosH;
    sxy += basis[i].cosH * basis[i].sinH;
    syy += basis[i].sinH * basis[i].sinH;
  }
  // The principal spreads are the eigenvalues of the 2 by 2 matrix of summed cosine and sine
  // products. Ten records at 0 and 180 degrees give sxx = 10 and syy = 0, hence spreads of 10 and
  // 0 and an axis of 0.
  const double root = std::hypot(sxx - syy, 2 * sxy);
  const double larger = (sxx + syy + root) / 2, smaller = (sxx + syy - root) / 2;
  fit.oneAxis = smaller < kOneAxisRatio * larger;
  fit.axis = fit.oneAxis ? std::atan2(2 * sxy, sxx - syy) / 2 : 0;
  for (int k = 0; k < kSensorCount; ++k) fit.sensors[k].records = bySensor[k].size();

  std::vector<double> field(cells.size()), scratch, y;
  std::vector<Basis> sensorBasis;
  for (int c = 0; c < components; ++c) {
    std::array<HeadingTerms, kSensorCount> terms{};
    for (int k = 0; k < kSensorCount; ++k) {
      scratch.clear();
      for (const std::size_t i : bySensor[k]) scratch.push_back(records[i].value[c]);
      // Starting from the sensor's median level keeps differences between sensors' levels out of
      // the first cell fields.
      if (!scratch.empty()) terms[k].a = MedianOf(scratch);
    }
    for (int iteration = 1; iteration <= kHeadingIterations; ++iteration) {
      fit.iterations = std::max(fit.iterations, iteration);
      // Each cell's common field: readings less their sensor's level and current term, the
      // sector medians averaged over opposite sectors.
      for (std::size_t n = 0; n < cells.size(); ++n) {
        // The field of a skipped cell is never read, since the per-sensor lists hold records of
        // compared cells only.
        if (!compared[n]) continue;
        std::array<double, kSectors> median{};
        for (int s = 0; s < kSectors; ++s) {
          scratch.clear();
          for (const std::size_t i : cells[n].sectors[s]) {
            const HeadingTerms& t = terms[records[i].sensor];
            scratch.push_back(records[i].value[c] - t.a - t.b * basis[i].cosH -
                              t.c * basis[i].sinH);
          }
          if (!scratch.empty()) median[s] = MedianOf(scratch);
        }
        double sum = 0;
        int pairs = 0;
        for (int s = 0; s < kSectors / 2; ++s)
          if (cells[n].Opposite(s)) {
            // With a field of 10 nT and a term of +3 nT one way, the medians 13 and 7 average to
            // 10. Only pairs with enough records on both sides count, and a compared cell has at
            // least one, so the division below is defined.
            sum += (median[s] + median[s + kSectors / 2]) / 2;
            ++pairs;
          }
        field[n] = sum / pairs;
      }
      double moved = 0;
      for (int k = 0; k < kSensorCount; ++k) {
        if (bySensor[k].empty()) continue;
        y.clear();
        sensorBasis.clear();
        for (const std::size_t i : bySensor[k]) {
          y.push_back(records[i].value[c] - field[cellOf[i]]);
          sensorBasis.push_back(basis[i]);
        }
        // Starting from the last terms lets later passes settle quickly. Every sensor is fitted
        // against the same fields, so the order of the sensors does not matter.
        const HeadingTerms next = RobustTerms(sensorBasis, y, terms[k], fit.oneAxis, fit.axis);
        // Only b and c decide when to stop; a change in the level alone does not prolong the loop.
        moved = std::max({moved, std::fabs(next.b - terms[k].b), std::fabs(next.c - terms[k].c)});
        terms[k] = next;
      }
      if (moved < kHeadingSettledNt) break;
    }
    for (int k = 0; k < kSensorCount; ++k) fit.sensors[k].components[c] = terms[k];
  }
  // Set only here: the early returns leave it false and give their reason in the note.
  fit.fitted = true;
  return fit;
}

}  // namespace zelvane
