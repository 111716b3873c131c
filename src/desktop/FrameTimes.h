#pragma once
// Frame times of a run, for the median and tail the front end and the bench report.

#include <algorithm>
#include <cmath>
#include <vector>

namespace sweetshop::desktop {

class FrameTimes {
 public:
  void Reserve(std::size_t frames) { samples_.reserve(frames); }
  void Add(double milliseconds) { samples_.push_back(milliseconds); }
  std::size_t count() const { return samples_.size(); }
  // The q-quantile (0..1), nearest rank; 0 without samples.
  double Quantile(double q) const {
    if (samples_.empty()) return 0.0;
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()));
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
  }
  double Median() const { return Quantile(0.5); }
  double P99() const { return Quantile(0.99); }

 private:
  std::vector<double> samples_;
};

}  // namespace sweetshop::desktop
