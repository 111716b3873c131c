#pragma once
// What the fuzz targets share: a failed property stops the run as a finding, with its reason.

#include <cstdio>
#include <cstdlib>

namespace sweetshop::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace sweetshop::fuzz
