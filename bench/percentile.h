#pragma once
// The p-th share (0..1) of a benchmark's samples, nearest rank; 0 without samples.

#include <algorithm>
#include <vector>

namespace balvira {

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace balvira
