#pragma once
// Ctrl-C, a hang-up and a request to end (SIGINT, SIGHUP, SIGTERM) while an archive is being
// changed: the signal is only noted, and the change looks at it between steps, so that it can
// take back what it wrote before the program ends. A second signal is noted the same way and
// does not cut the rollback short.

namespace velmor::cli {

class InterruptSignals {
 public:
  // Catches the three signals from now to the end of the program: one that comes after the
  // change has ended, while the program winds down, must not turn a finished change into a
  // program killed by the signal.
  InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The first signal caught, or 0.
  static int Received();
  // The exit status a program ended by the signal has: 128 + its number.
  static int ExitStatus(int signal) { return 128 + signal; }
};

}  // namespace velmor::cli
