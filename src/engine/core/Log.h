#pragma once
// The engine log: three levels, pluggable sinks, UTF-8 text throughout.
//
// Game messages are written word for word as the design quotes them (Chinese ones included);
// engine messages carry a subsystem prefix ("scene: ...", "storage: ...").
// Main thread only, like the rest of the engine.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

enum class LogLevel : std::uint8_t { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

// Writes "[info] message" lines to stderr. Installed by default.
class ConsoleSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view message) override;
  LogLevel minimumLevel = LogLevel::Info;
};

// Keeps every message for tests; installs itself on construction and removes itself on
// destruction, so a test that owns one sees exactly the messages logged during its life.
class CaptureSink final : public LogSink {
 public:
  struct Entry {
    LogLevel level;
    std::string message;
  };

  CaptureSink();
  ~CaptureSink() override;
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  void Write(LogLevel level, std::string_view message) override;

  const std::vector<Entry>& entries() const { return entries_; }
  int Count(LogLevel level) const;
  // True when some entry at `level` contains `text`.
  bool Contains(LogLevel level, std::string_view text) const;
  bool Contains(std::string_view text) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

namespace Log {

void Write(LogLevel level, std::string_view message);
inline void Info(std::string_view message) { Write(LogLevel::Info, message); }
inline void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
inline void Error(std::string_view message) { Write(LogLevel::Error, message); }

template <typename... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

// Sinks are not owned; a sink must be removed before it is destroyed.
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
// The console sink is on by default; headless benchmarks and quiet tests turn it off.
void SetConsoleEnabled(bool enabled);
ConsoleSink& Console();

// Counts since start-up (or the last ResetCounts), for run summaries.
std::int64_t Count(LogLevel level);
void ResetCounts();

}  // namespace Log
}  // namespace sweetshop
