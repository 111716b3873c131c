// LeakSanitizer and the system's graphics stack, for this test binary only.
//
// SDL's D-Bus connection and Mesa's software rasteriser keep a few allocations until the
// process ends. Mesa unloads its driver when the last context goes, after which a leak report
// cannot name the library; keeping the driver loaded lets the suppressions below match it.
// Leaks in our own code still fail the run.

#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n";
}

namespace {

struct KeepGraphicsDriverLoaded {
  KeepGraphicsDriverLoaded() {
    // Failing is harmless (another driver, or none): reports then show "<unknown module>".
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  }
} keepDriver;

}  // namespace
