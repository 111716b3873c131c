#pragma once
// The headless front end: no window, a fixed 1/60 s frame, as fast as the machine allows.
//
// Plays `options.scene`, or level `options.level` when no scene is given, for `options.seconds`
// game seconds; with `options.autoplay` the autopilot plays (seeded with --seed, else with a seed
// from the system). With `options.summary` it writes a JSON summary of the run (RunSummary.h;
// staff times are game seconds, lastDelivery -1 before the first; a timeline sample every 10
// game seconds). SIGINT or SIGTERM ends the run after the current frame, with the summary of
// what was played. Apart from wallSeconds the summary is the same for two runs with the same
// seed on a fresh data directory.

#include "RunOptions.h"

namespace sweetshop::app {

// Returns the process exit code: 0 on success, 1 when the scene could not be loaded or the
// summary could not be written (the reason is logged at error level), 128 + the signal when
// one stopped the run.
int RunHeadless(const RunOptions& options);

}  // namespace sweetshop::app
