#include "mapping/ValueRange.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelvane {
namespace {

// Floats as unsigned keys in the same order (negative values below positive ones, -0 just
// below +0), so that an order statistic can be found digit by digit, 16 bits at a time.
std::uint32_t OrderKey(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x8000'0000u) != 0 ? ~bits : bits | 0x8000'0000u;
}

float FromOrderKey(std::uint32_t key) {
  return std::bit_cast<float>((key & 0x8000'0000u) != 0 ? key & 0x7FFF'FFFFu : ~key);
}

constexpr std::size_t kDigits = 1u << 16;

// The 0-based rank-th smallest finite value of `values`, for several ranks at once, in two
// passes over the values: a histogram of the keys' high halves finds the bucket of each rank,
// a histogram of the low halves within those buckets the key itself. Linear in the values,
// where a selection on a copy would move millions of them about.
class OrderStatistics {
 public:
  explicit OrderStatistics(std::span<const float> values) : values_(values), high_(kDigits) {
    for (float v : values_) {
      if (!std::isfinite(v)) continue;
      ++high_[OrderKey(v) >> 16];
      ++finite_;
    }
  }

  std::size_t Finite() const { return finite_; }

  // ranks[i] < Finite() for every i.
  template <std::size_t N>
  std::array<float, N> Find(const std::array<std::size_t, N>& ranks) const {
    // The bucket of each rank and the rank within its bucket.
    std::array<std::uint32_t, N> bucket{};
    std::array<std::size_t, N> within{};
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t below = 0;
      std::uint32_t b = 0;
      while (below + high_[b] <= ranks[i]) below += high_[b++];
      bucket[i] = b;
      within[i] = ranks[i] - below;
    }
    // One histogram of low halves per distinct bucket.
    std::vector<std::uint32_t> distinct(bucket.begin(), bucket.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::vector<std::uint32_t>> low(distinct.size(),
                                                std::vector<std::uint32_t>(kDigits));
    for (float v : values_) {
      if (!std::isfinite(v)) continue;
      const std::uint32_t key = OrderKey(v);
      for (std::size_t d = 0; d < distinct.size(); ++d)
        if (key >> 16 == distinct[d]) ++low[d][key & 0xFFFFu];
    }
    std::array<float, N> found{};
    for (std::size_t i = 0; i < N; ++i) {
      const auto d = static_cast<std::size_t>(
          std::lower_bound(distinct.begin(), distinct.end(), bucket[i]) - distinct.begin());
      std::size_t below = 0;
      std::uint32_t l = 0;
      while (below + low[d][l] <= within[i]) below += low[d][l++];
      found[i] = FromOrderKey((bucket[i] << 16) | l);
    }
    return found;
  }

 private:
  std::span<const float> values_;
  std::vector<std::size_t> high_;
  std::size_t finite_ = 0;
};

// Where the p-th percentile lies among n sorted values: between ranks `below` and below + 1,
// `fraction` of the way.
struct PercentilePosition {
  std::size_t below = 0;
  double fraction = 0;
};

PercentilePosition PositionOf(double percent, std::size_t n) {
  const double position = std::clamp(percent, 0.0, 100.0) / 100 * static_cast<double>(n - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  return {below, position - static_cast<double>(below)};
}

}  // namespace

ValueRange RobustRange(std::span<const float> values, double lowPercent, double highPercent) {
  const OrderStatistics statistics(values);
  const std::size_t n = statistics.Finite();
  if (n == 0) return {};
  const PercentilePosition low = PositionOf(lowPercent, n);
  const PercentilePosition high = PositionOf(highPercent, n);
  // A fraction of 0 needs no upper neighbour (and at the top rank there is none).
  const auto next = [n](const PercentilePosition& p) {
    return p.fraction == 0 ? p.below : std::min(p.below + 1, n - 1);
  };
  const std::array<float, 4> at =
      statistics.Find<4>({low.below, next(low), high.below, next(high)});
  const auto interpolate = [](double lower, double upper, double fraction) {
    return fraction == 0 ? lower : lower + fraction * (upper - lower);
  };
  ValueRange range{interpolate(at[0], at[1], low.fraction),
                   interpolate(at[2], at[3], high.fraction), true};
  if (range.low == range.high) {
    range.low -= 1;
    range.high += 1;
  }
  return range;
}

ValueRange SymmetricRange(const ValueRange& range) {
  double m = std::max(std::fabs(range.low), std::fabs(range.high));
  if (m == 0) m = 1;
  return {-m, m, range.hasData};
}

}  // namespace zelvane
