#pragma once
// The window front end and the screenshot mode of the `sweetshop` executable.

#include "RunOptions.h"

namespace sweetshop::app {

// Opens a window and plays until it is closed. 0 after a clean quit; 1 when the level could
// not be loaded or no window could be opened (the reason is logged).
int RunDesktop(const RunOptions& options);

// Renders `options.frames` frames at a fixed 1/60 s step and writes `options.screenshot` as a
// PNG. 0 when the file was written.
int RunScreenshot(const RunOptions& options);

}  // namespace sweetshop::app
