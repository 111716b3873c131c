#pragma once
// The window front end and the screenshot mode of the `sweetshop` executable.

#include "RunOptions.h"

namespace sweetshop::app {

// Opens a window and plays until it is closed or the settings panel quits. A reset from the
// panel moves the progress aside and starts the level again in a new window. 0 after a clean
// quit; 1 when the level could not be loaded, no window could be opened or the summary could
// not be written (the reason is logged); 128 + the signal after SIGINT or SIGTERM, which end
// the run as closing the window does. The preferences and --summary are written in every case
// but the first two.
int RunDesktop(const RunOptions& options);

// Renders `options.frames` frames at a fixed 1/60 s step and writes `options.screenshot` as a
// PNG (with `options.openSettings` the settings panel is open in it). 0 when the file was
// written. A signal ends the run before the next frame with no picture (128 + the signal);
// the preferences and --summary are written either way.
int RunScreenshot(const RunOptions& options);

}  // namespace sweetshop::app
