#pragma once
// A progress line on standard error for long scans, only when standard error is a terminal.

#include <chrono>

namespace velmor::cli {

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(int percent);
  // Takes the line away again before anything else is printed.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  // Short scans show nothing; a shown line is redrawn a few times a second at most.
  static constexpr auto kShowAfter = std::chrono::milliseconds(300);
  static constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

  bool enabled_;
  bool shown_ = false;
  int lastPercent_ = -1;
  Clock::time_point started_;
  Clock::time_point lastDrawn_;
};

}  // namespace velmor::cli
