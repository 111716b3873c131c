#pragma once
// The money books of the data directory (state/MoneyBooks.h) for scripts/crash-test:
// --print-books prints them once and exits; --books-trace FILE appends them to FILE at the
// start of the run and after every file the game replaces.

#include <filesystem>

namespace sweetshop::app {

// Prints one line (FormatMoneyBooks) to stdout. Returns the exit code: 0 when every file could
// be read, 1 when one is broken.
int PrintBooks();

// Appends "replace=0 file=- <books>" now and "replace=<n> file=<name> <books>" after every
// replace. Each line goes out in one write, so a kill never leaves half a line.
void TraceBooks(const std::filesystem::path& file);

}  // namespace sweetshop::app
