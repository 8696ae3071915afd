#include "mapping/FiniteOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane {
namespace {

// Floats as unsigned keys in the same order (negative values below positive ones, -0 just
// below +0), so that an order statistic can be found digit by digit, 16 bits at a time.
// Without a branch, so that a block of keys is computed side by side.
constexpr std::uint32_t OrderKey(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto negative = static_cast<std::uint32_t>(static_cast<std::int32_t>(bits) >> 31);
  return bits ^ (negative | 0x8000'0000u);  // negative: all bits flipped; else the sign bit
}

float FromOrderKey(std::uint32_t key) {
  return std::bit_cast<float>((key & 0x8000'0000u) != 0 ? key & 0x7FFF'FFFFu : ~key);
}

constexpr std::size_t kDigits = 1u << 16;
constexpr std::uint32_t HighDigit(std::uint32_t key) { return key >> 16; }
constexpr std::uint32_t LowDigit(std::uint32_t key) { return key & 0xFFFFu; }

// The keys of NaNs (of either sign) and of the infinities have high digits below
// kFirstFiniteDigit or from kPastFiniteDigit on, and every finite float's lies between: a
// histogram of high digits counts the finite values without a test per value.
constexpr std::uint32_t kFirstFiniteDigit = HighDigit(OrderKey(-std::numeric_limits<float>::max()));
constexpr std::uint32_t kPastFiniteDigit =
    HighDigit(OrderKey(std::numeric_limits<float>::infinity()));
static_assert(HighDigit(OrderKey(-std::numeric_limits<float>::infinity())) < kFirstFiniteDigit);
static_assert(HighDigit(OrderKey(-std::numeric_limits<float>::quiet_NaN())) < kFirstFiniteDigit);
static_assert(HighDigit(OrderKey(std::numeric_limits<float>::max())) < kPastFiniteDigit);
static_assert(HighDigit(OrderKey(std::numeric_limits<float>::quiet_NaN())) >= kPastFiniteDigit);

bool FiniteDigit(std::uint32_t highDigit) {
  return highDigit >= kFirstFiniteDigit && highDigit < kPastFiniteDigit;
}

// Values are taken kBlock at a time: their keys are computed side by side, and a block whose
// keys share their high digit, as neighbouring cells of a map mostly do (and runs of no data),
// is counted at once instead of one increment after the other on the same counter.
constexpr std::size_t kBlock = 32;

struct KeyBlock {
  std::array<std::uint32_t, kBlock> keys;

  // Takes values[0 .. kBlock) and tells whether all their keys share one high digit.
  bool Load(const float* values) {
    for (std::size_t j = 0; j < kBlock; ++j) keys[j] = OrderKey(values[j]);
    std::uint32_t differ = 0;
    for (std::size_t j = 0; j < kBlock; ++j) differ |= HighDigit(keys[j]) ^ HighDigit(keys[0]);
    return differ == 0;
  }
};

// The lowest and highest values that are not NaNs, and whether there was a NaN, kept for each
// of kLanes places so that values are taken side by side (std::min and std::max keep their
// first argument when the second is NaN). Of equal extremes, each place keeps the first: a
// zero extreme may be either zero until settled from the digit counts.
struct ValueExtremes {
  static constexpr std::size_t kLanes = 4;
  std::array<float, kLanes> lowest;
  std::array<float, kLanes> highest;
  std::array<std::uint32_t, kLanes> nan{};  // not 0: there was a NaN

  ValueExtremes() {
    lowest.fill(std::numeric_limits<float>::infinity());
    highest.fill(-std::numeric_limits<float>::infinity());
  }

  // values[0 .. kLanes)
  void Take(const float* values) {
    for (std::size_t j = 0; j < kLanes; ++j) Take(values[j], j);
  }

  void Take(float value, std::size_t lane) {
    lowest[lane] = std::min(lowest[lane], value);
    highest[lane] = std::max(highest[lane], value);
    nan[lane] |= static_cast<std::uint32_t>(value != value);
  }
};
static_assert(kBlock % ValueExtremes::kLanes == 0);

// Counts of low digits for a few high digits looked for: a table of kDigits counters for
// each, and after them kBlock counters that take the keys of every other high digit, one
// address after the other (those counts are not used), so that counting a key takes no
// branch and does not wait on the increment before.
template <typename Count>
class LowDigitCounts {
 public:
  explicit LowDigitCounts(const std::vector<std::uint32_t>& highDigits)
      : slotOfDigit_(kDigits),
        counts_(highDigits.size() * kDigits + kBlock),
        sink_(highDigits.size() * kDigits) {
    for (std::size_t slot = 0; slot < highDigits.size(); ++slot)
      slotOfDigit_[highDigits[slot]] = static_cast<std::uint8_t>(slot + 1);
  }

  bool Empty() const { return sink_ == 0; }

  // The table of a high digit; nullptr when it is not looked for.
  Count* Table(std::uint32_t highDigit) {
    const std::size_t slot = slotOfDigit_[highDigit];
    return slot == 0 ? nullptr : counts_.data() + (slot - 1) * kDigits;
  }

  // `sink` (< kBlock) picks the counter of a key not looked for.
  void Add(std::uint32_t key, std::size_t sink) {
    const std::size_t slot = slotOfDigit_[HighDigit(key)];
    const std::size_t at = slot != 0 ? (slot - 1) * kDigits + LowDigit(key) : sink_ + sink;
    ++counts_[at];
  }

 private:
  std::vector<std::uint8_t> slotOfDigit_;  // 0: not looked for; else 1 + the table's place
  std::vector<Count> counts_;
  std::size_t sink_;  // where the counters of the keys not looked for start
};

constexpr std::size_t kMaxDigitsLookedFor = 8;  // slots fit a byte

// One pass over the values: the counts of all high digits into `high` (kDigits counters) and
// the extremes when kHigh, and the low digits of the keys that `low` looks for when kLow.
template <typename Count, bool kHigh, bool kLow>
void CountDigits(std::span<const float> values, Count* high, ValueExtremes& extremes,
                 LowDigitCounts<Count>& low) {
  const std::size_t n = values.size();
  std::size_t i = 0;
  KeyBlock block;
  ValueExtremes lanes;  // here, where nothing else can write to it: kept in registers
  for (; i + kBlock <= n; i += kBlock) {
    const bool oneHighDigit = block.Load(&values[i]);
    if constexpr (kHigh)
      for (std::size_t j = 0; j < kBlock; j += ValueExtremes::kLanes) lanes.Take(&values[i + j]);
    if (oneHighDigit) {
      const std::uint32_t digit = HighDigit(block.keys[0]);
      if constexpr (kHigh) high[digit] += kBlock;
      if constexpr (kLow) {
        if (Count* const table = low.Table(digit))
          for (std::uint32_t key : block.keys) ++table[LowDigit(key)];
      }
    } else {
      for (std::size_t j = 0; j < kBlock; ++j) {
        if constexpr (kHigh) ++high[HighDigit(block.keys[j])];
        if constexpr (kLow) low.Add(block.keys[j], j);
      }
    }
  }
  for (; i < n; ++i) {
    const std::uint32_t key = OrderKey(values[i]);
    if constexpr (kHigh) {
      ++high[HighDigit(key)];
      lanes.Take(values[i], i % ValueExtremes::kLanes);
    }
    if constexpr (kLow) low.Add(key, i % kBlock);
  }
  if constexpr (kHigh) extremes = lanes;
}

// Finds the digits of ranks in a table of counts, in one sweep when the ranks come in
// ascending order.
template <typename Count>
class DigitSweep {
 public:
  DigitSweep(const Count* counts, std::uint32_t firstDigit)
      : counts_(counts), first_(firstDigit), digit_(firstDigit) {}

  // The digit of the rank-th smallest value counted (rank < the sum of the counts), and in
  // `within` the rank among the values of that digit.
  std::uint32_t Find(std::size_t rank, std::size_t& within) {
    if (rank < below_) {  // a lower rank than the last: start again
      digit_ = first_;
      below_ = 0;
    }
    while (below_ + counts_[digit_] <= rank) below_ += counts_[digit_++];
    within = rank - below_;
    return digit_;
  }

 private:
  const Count* counts_;
  std::uint32_t first_;
  std::uint32_t digit_;
  std::size_t below_ = 0;  // values counted under digits first_ .. digit_ - 1
};

// About this many values, spread evenly over the span, stand for all in the guess.
constexpr std::size_t kSampleSize = 4096;

// The high digits that the values near `fractions` of the way through the sorted finite values
// will likely have, from a sample. A fraction where the sample's values spread over more than
// two neighbouring digits is left out: counting their low digits in the first pass would cost
// more than the second pass it might save.
std::vector<std::uint32_t> GuessedDigits(std::span<const float> values,
                                         std::span<const double> fractions) {
  std::vector<std::uint32_t> digits;
  const std::size_t stride = std::max<std::size_t>(1, values.size() / kSampleSize);
  std::vector<std::uint32_t> sample;
  sample.reserve(values.size() / stride + 1);
  for (std::size_t i = 0; i < values.size(); i += stride) {
    const std::uint32_t key = OrderKey(values[i]);
    if (FiniteDigit(HighDigit(key))) sample.push_back(key);
  }
  if (sample.empty()) return digits;
  std::sort(sample.begin(), sample.end());
  const double last = static_cast<double>(sample.size() - 1);
  const auto digitAt = [&](double rank) {
    return HighDigit(sample[static_cast<std::size_t>(std::clamp(rank, 0.0, last))]);
  };
  for (double fraction : fractions) {
    if (!(fraction >= 0 && fraction <= 1)) continue;
    // About three standard deviations of a sample quantile, in ranks of the sample, and a
    // few ranks more for small samples.
    const double margin =
        3 * std::sqrt(static_cast<double>(sample.size()) * fraction * (1 - fraction)) + 2;
    const double rank = fraction * last;
    const std::uint32_t lowest = digitAt(std::floor(rank - margin));
    const std::uint32_t highest = digitAt(std::ceil(rank + margin));
    if (highest - lowest > 1) continue;
    for (std::uint32_t d = lowest; d <= highest; ++d)
      if (std::find(digits.begin(), digits.end(), d) == digits.end() &&
          digits.size() < kMaxDigitsLookedFor)
        digits.push_back(d);
  }
  return digits;
}

template <typename Count>
FiniteOrder FindCounting(std::span<const float> values, std::span<const double> nearFractions,
                         const std::function<OrderRanks(std::size_t finite)>& ranksFor) {
  LowDigitCounts<Count> first(GuessedDigits(values, nearFractions));
  std::vector<Count> high(kDigits);
  ValueExtremes extremes;
  if (first.Empty())
    CountDigits<Count, true, false>(values, high.data(), extremes, first);
  else
    CountDigits<Count, true, true>(values, high.data(), extremes, first);

  FiniteOrder order;
  for (std::size_t j = 0; j < ValueExtremes::kLanes; ++j) {
    order.lowest = std::min(order.lowest, extremes.lowest[j]);
    order.highest = std::max(order.highest, extremes.highest[j]);
    order.anyNaN |= extremes.nan[j] != 0;
  }
  // A zero extreme: with nothing below zero the digit of -0 holds only -0s, with nothing
  // above it the digit of +0 only +0s.
  if (order.lowest == 0) order.lowest = high[HighDigit(OrderKey(-0.0f))] > 0 ? -0.0f : 0.0f;
  if (order.highest == 0) order.highest = high[HighDigit(OrderKey(0.0f))] > 0 ? 0.0f : -0.0f;
  for (std::uint32_t d = kFirstFiniteDigit; d < kPastFiniteDigit; ++d) order.finite += high[d];
  if (order.finite == 0) return order;
  const OrderRanks ranks = ranksFor(order.finite);

  // The high digit of each rank and its rank among the values of that digit; a second pass
  // for the digits the first did not look for.
  std::array<std::uint32_t, kOrderRanks> highDigit{};
  std::array<std::size_t, kOrderRanks> within{};
  std::vector<std::uint32_t> missed;
  DigitSweep<Count> sweep(high.data(), kFirstFiniteDigit);
  for (std::size_t i = 0; i < kOrderRanks; ++i) {
    if (ranks[i] >= order.finite)
      throw std::out_of_range("rank " + std::to_string(ranks[i]) + " of " +
                              std::to_string(order.finite) + " finite values");
    highDigit[i] = sweep.Find(ranks[i], within[i]);
    if (first.Table(highDigit[i]) == nullptr &&
        std::find(missed.begin(), missed.end(), highDigit[i]) == missed.end())
      missed.push_back(highDigit[i]);
  }
  LowDigitCounts<Count> second(missed);
  if (!second.Empty()) CountDigits<Count, false, true>(values, nullptr, extremes, second);

  for (std::size_t i = 0; i < kOrderRanks; ++i) {
    const Count* table = first.Table(highDigit[i]);
    if (table == nullptr) table = second.Table(highDigit[i]);
    std::size_t unused = 0;
    const std::uint32_t lowDigit = DigitSweep<Count>(table, 0).Find(within[i], unused);
    order.at[i] = FromOrderKey((highDigit[i] << 16) | lowDigit);
  }
  return order;
}

}  // namespace

FiniteOrder FindFiniteOrder(std::span<const float> values, std::span<const double> nearFractions,
                            const std::function<OrderRanks(std::size_t finite)>& ranksFor) {
  // 32-bit counters halve the tables (and the cache they take) wherever they cannot overflow.
  return values.size() <= std::numeric_limits<std::uint32_t>::max()
             ? FindCounting<std::uint32_t>(values, nearFractions, ranksFor)
             : FindCounting<std::uint64_t>(values, nearFractions, ranksFor);
}

}  // namespace zelvane
