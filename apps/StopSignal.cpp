/*
 * Holds the pending stop signal in one process-wide flag, which the handler or RequestStop sets
 * and the front ends poll.
 */
#include "StopSignal.h"

#include <csignal>
#include <cstdlib>

namespace sweetshop::app {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  if (gStopSignal != 0) {
    // Async-signal-safe: the default action, as if no handler were there.
    std::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so this one takes effect on return.
    std::raise(signal);
    return;
  }
  gStopSignal = signal;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
  return gStopSignal != 0;
}

int StopSignal() {
  return gStopSignal;
}

void RequestStop(int signal) {
  gStopSignal = signal;
}

// SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
int StopExitCode() {
  return gStopSignal == 0 ? 0 : 128 + gStopSignal;
}

}  // namespace sweetshop::app
