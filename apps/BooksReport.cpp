/*
 * Reports the data directory's money books as text, once on stdout or as a growing trace.
 * TraceBooks opens the trace and hands over to a replace observer, which appends through the
 * shared descriptor for as long as writes succeed.
 */
#include "BooksReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "state/MoneyBooks.h"

namespace sweetshop::app {
namespace {

int traceFd = -1;

// Reads the books from disk again on each call, so a line shows them as they stand after that
// replace.
void AppendLine(std::uint64_t replace, const std::string& name) {
  const std::string line = fmt::format("replace={} file={} {}\n", replace, name,
                                       FormatMoneyBooks(ReadMoneyBooks(ResolveDataDirectory())));
  if (::write(traceFd, line.data(), line.size()) < 0) {
    Log::Error("headless: cannot append to the books trace; it stops here");
    ::close(traceFd);
    traceFd = -1;
    SetReplaceObserver({});
  }
}

}  // namespace

int PrintBooks() {
  const MoneyBooks books = ReadMoneyBooks(ResolveDataDirectory());
  std::printf("%s\n", FormatMoneyBooks(books).c_str());
  return books.problems.empty() ? 0 : 1;
}

void TraceBooks(const std::filesystem::path& file) {
  // O_APPEND keeps the lines of earlier runs in the same file.
  traceFd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (traceFd < 0) {
    Log::Error("headless: cannot open the books trace {}", file.string());
    return;
  }
  AppendLine(0, "-");
  SetReplaceObserver([](const std::filesystem::path& replaced, std::uint64_t replace) {
    AppendLine(replace, replaced.filename().string());
  });
}

}  // namespace sweetshop::app
