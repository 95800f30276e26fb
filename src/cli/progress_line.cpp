/*
 * Draws a scan's percentage over itself on standard error, throttled by time, until Clear wipes
 * it.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "text/messages.h"

namespace velmor::cli {

ProgressLine::ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1), started_(Clock::now()) {}

void ProgressLine::Update(int percent) {
  if (!enabled_ || percent == lastPercent_) return;
  lastPercent_ = percent;
  const Clock::time_point now = Clock::now();
  // lastDrawn_ counts only while a line is shown, so after Clear a new percent may draw at once.
  if (now - started_ < kShowAfter || (shown_ && now - lastDrawn_ < kRedrawEvery)) return;
  lastDrawn_ = now;
  shown_ = true;
  // A skip past the end of the file reports more than 100.
  char digits[8];
  // Fixed width: a shorter number leaves no old digits behind.
  std::snprintf(digits, sizeof digits, "%3d", std::clamp(percent, 0, 100));
  std::fprintf(stderr, "\r%s", FillMessage(MessageId::Scanning, {{"percent", digits}}).c_str());
  std::fflush(stderr);
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  // lastPercent_ stays, so the same percent does not bring the line back.
  shown_ = false;
}

}  // namespace velmor::cli
