/*
 * Keeps the log's shared state behind the free functions in Log and fans each message out to its
 * sinks. A message is counted first, then offered to the console sink, then to the registered
 * sinks in the order they were added. CaptureSink joins that list through its constructor and
 * leaves it in its destructor, so its lifetime decides what it records.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace sweetshop {
namespace {

struct LogState {
  // Held apart from `sinks`, so switching the console off leaves the registered sinks receiving
  // messages.
  ConsoleSink console;
  bool consoleEnabled = true;
  std::vector<LogSink*> sinks;
  std::array<std::int64_t, 3> counts{};
};

// Built on the first call, so code running during static initialisation can already log.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

void ConsoleSink::Write(LogLevel level, std::string_view message) {
  // Filters the console alone: with a minimum of Warning, an Info message is still counted and
  // still reaches the other sinks.
  if (level < minimumLevel) return;
  std::string line = fmt::format("[{}] {}\n", LogLevelName(level), message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

CaptureSink::CaptureSink() {
  Log::AddSink(this);
}
CaptureSink::~CaptureSink() {
  Log::RemoveSink(this);
}

void CaptureSink::Write(LogLevel level, std::string_view message) {
  // The text is copied because the view may point into a temporary, as with the formatting
  // overloads.
  entries_.push_back({level, std::string(message)});
}

int CaptureSink::Count(LogLevel level) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [level](const Entry& e) { return e.level == level; }));
}

bool CaptureSink::Contains(LogLevel level, std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.level == level && e.message.find(text) != std::string::npos;
  });
}

bool CaptureSink::Contains(std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.message.find(text) != std::string::npos; });
}

namespace Log {

void Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  ++state.counts[static_cast<std::size_t>(level)];
  if (state.consoleEnabled) state.console.Write(level, message);
  // A sink may remove itself while writing; iterate over a copy of the pointers.
  if (state.sinks.empty()) return;
  // A sink added during this loop first hears the next message.
  auto sinks = state.sinks;
  for (LogSink* sink : sinks) sink->Write(level, message);
}

void AddSink(LogSink* sink) {
  State().sinks.push_back(sink);
}

void RemoveSink(LogSink* sink) {
  auto& sinks = State().sinks;
  // Drops every registration of this pointer; an unknown one changes nothing.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void SetConsoleEnabled(bool enabled) {
  State().consoleEnabled = enabled;
}
ConsoleSink& Console() {
  return State().console;
}

std::int64_t Count(LogLevel level) {
  return State().counts[static_cast<std::size_t>(level)];
}
void ResetCounts() {
  State().counts = {};
}

}  // namespace Log
}  // namespace sweetshop
