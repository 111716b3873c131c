#pragma once
// The headless front end: no window, a fixed 1/60 s frame, as fast as the machine allows.

#include "RunOptions.h"

namespace sweetshop::app {

// Returns the process exit code: 0 on success, 1 when the scene could not be loaded or the
// summary could not be written (the reason is logged at error level).
int RunHeadless(const RunOptions& options);

}  // namespace sweetshop::app
