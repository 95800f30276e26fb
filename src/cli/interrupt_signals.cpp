#include "cli/interrupt_signals.h"

#include <signal.h>

#include <array>

namespace velmor::cli {

namespace {

volatile sig_atomic_t received = 0;
constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

void Note(int signal) {
  if (received == 0) received = signal;
}

}  // namespace

InterruptSignals::InterruptSignals() {
  received = 0;
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on after the handler: the change decides when to stop.
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

int InterruptSignals::Received() { return received; }

}  // namespace velmor::cli
