// The system's GL, X and D-Bus libraries keep a few allocations for the life of the process
// (loaded drivers, D-Bus caches) that LeakSanitizer reports without usable stacks. Leak checking
// is off for this test binary only; address and undefined-behaviour checks stay on.

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_is_turned_off() { return 1; }
#endif
