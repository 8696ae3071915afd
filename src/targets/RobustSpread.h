#pragma once
// The middle and the spread of a sample that outliers must not move: the median and the median
// absolute deviation scaled to a normal law's standard deviation (1.4826 MAD).

#include <cstddef>
#include <vector>

namespace zelvane::targets {

struct RobustSpread {
  double median = 0;
  double sigma = 0;  // 1.4826 x the median absolute deviation from the median
};

// The median of values[0, n), n > 0 (the mean of the two middle ones for an even n). Reorders
// them.
double MedianOf(std::vector<double>& values, std::size_t n);

// Of the finite values; zeros for a sample without any. Reorders `values`.
RobustSpread RobustSpreadOf(std::vector<double>& values);

// The median and spread of the background under a minority of high values (targets over a
// noise floor): the values above median + 3 sigma set aside and the two taken again, until
// nothing more is set aside. Of the finite values; reorders `values`.
RobustSpread ClippedSpreadOf(std::vector<double>& values);

}  // namespace zelvane::targets
