#pragma once
// Heap allocations counted in a benchmark program: every form of the global operator new is
// replaced in support/AllocationCounter.cpp, which every benchmark links.

#include <cstdint>

namespace sweetshop::bench {

// operator new calls since the program started (any thread).
std::uint64_t AllocationCount();

}  // namespace sweetshop::bench
