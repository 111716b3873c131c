#pragma once
// Ctrl+C (SIGINT) and SIGTERM as a request to stop: the handler only sets a flag, and the
// front ends poll it between frames and end the way closing the window does (the scene hears
// SendApplicationQuit, the preferences and the summary are written), so a signal never leaves
// a half-written file. A second signal while the first is pending ends the process at once,
// for a program stuck where nobody polls; the files are still whole then, as every write is an
// atomic replace.

namespace sweetshop::app {

void InstallStopSignals();
bool StopRequested();
// The signal that asked, 0 for none.
int StopSignal();
// For tests and tools: as if `signal` had arrived.
void RequestStop(int signal);
// The exit code of a run a signal stopped (128 + the signal, as shells report it), else 0.
int StopExitCode();

}  // namespace sweetshop::app
