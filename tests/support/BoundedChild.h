#pragma once
// Runs a piece of a test in a child process first, for code that, when broken, would stall the
// test for good (a read waiting on a FIFO) or fill the machine's memory (a read of /dev/zero).
// A test proves in the child that the code finishes, then runs it again in-process to check
// what it did; the child's effects on files are visible to the parent.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace sweetshop::test {

// The process's data mappings in bytes (VmData), 0 when unknown.
inline rlim_t DataBytesInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmData:", 0) == 0) return rlim_t{std::stoull(line.substr(7))} * 1024;
  }
  return 0;
}

// True when `body` returned true in a child process that is killed after `seconds` and may
// take at most 1 GiB more memory. The child shares the files but nothing of the parent's memory.
inline bool FinishesInBoundedChild(const std::function<bool()>& body, unsigned seconds = 20) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::alarm(seconds);
    // On top of what the process maps already, which is a lot under AddressSanitizer.
    const rlim_t limit = DataBytesInUse() + (rlim_t{1} << 30);
    const rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_DATA, &memory);
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      ok = false;  // std::bad_alloc from the limit, most likely
    }
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace sweetshop::test
