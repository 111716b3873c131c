#pragma once
// The engine log: three levels, pluggable sinks, UTF-8 text throughout.
//
// The game's own texts are written word for word as the design quotes them (Chinese ones
// included), with no prefix. Every other message starts with one prefix per folder: the name
// of the folder whose code writes it, so the first word says where to look.
// - Game folders: "goods: ", "shop: ", "staff: ", "state: ", "stations: ", "player: ",
//   "guide: ", "util: ", "framework: ", "game: " (level loading included), "pilot: ".
// - Engine layers: "physics: ", "navigation: ", "ui: ", "animation: ", "prefs: ", "audio: ",
//   and "desktop: " for the front end. core holds several subsystems and names the one that
//   speaks: "scene: " (objects, components, transforms, the frame, timers and routines),
//   "storage: " (files, the data directory), "resources: " (the assets folder, prefabs).
// - The programs in apps/ name their run ("headless: ", "desktop: "); the samples "sample: ".
// Code that logs another layer's error text puts its own prefix before it ("game: " and the
// scene file's error). Main thread only, like the rest of the engine.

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
inline void Info(std::string_view message) {
  Write(LogLevel::Info, message);
}
inline void Warning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
inline void Error(std::string_view message) {
  Write(LogLevel::Error, message);
}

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

// Guards: bad data met at run time, logged, and the operation left with a safe answer.
//
//   SWEETSHOP_GUARD(condition, level, format, args...)              else log, `return;`
//   SWEETSHOP_GUARD_V(condition, value, level, format, args...)     else log, `return value;`
//   SWEETSHOP_GUARD_NOT_NULL(pointer, level, format, args...)       else log, `return;`
//   SWEETSHOP_GUARD_NOT_NULL_V(pointer, value, level, format, args...)
//   SWEETSHOP_GUARD_CONTINUE(condition, level, format, args...)     else log, `continue;`
//
// Rules of use:
// - The first argument is what must hold for the operation to go on (a guard, not a failure
//   test): `SWEETSHOP_GUARD_NOT_NULL(manager, ...)` passes when there is a manager.
// - `level` is Info, Warning or Error: the Log function the message goes to. The rest are that
//   function's arguments, a {fmt} format string checked at compile time and its values; they
//   are evaluated only when the guard fails. The message names the folder (see the prefixes
//   above), the object (`gameObject().Path()`) where there is one, and what happens instead.
// - A guard is for bad data or state the game must survive: a scene value left empty, a
//   manager missing from the scene, a file or a caller's value from outside. A broken
//   invariant of our own code (an index we computed, a state our classes keep together) is a
//   programmer error: assert it, never guard it, so that it is found rather than survived.
// - A guard logs every time it fails. A check that must warn once, or that has more to do
//   than log and leave (destroy a good, close a table), stays a written-out `if`.
// - Each expands to a single `if` statement: it is safe as the body of an `if` without
//   braces, and `continue` reaches the caller's loop. A condition or value with a comma of
//   its own (a template argument list) goes in parentheses.
#define SWEETSHOP_GUARD(condition, level, ...) \
  if (!(condition)) [[unlikely]] {             \
    ::sweetshop::Log::level(__VA_ARGS__);      \
    return;                                    \
  } else                                       \
    ((void)0)

#define SWEETSHOP_GUARD_V(condition, value, level, ...) \
  if (!(condition)) [[unlikely]] {                      \
    ::sweetshop::Log::level(__VA_ARGS__);               \
    return value;                                       \
  } else                                                \
    ((void)0)

#define SWEETSHOP_GUARD_NOT_NULL(pointer, level, ...) \
  SWEETSHOP_GUARD((pointer) != nullptr, level, __VA_ARGS__)

#define SWEETSHOP_GUARD_NOT_NULL_V(pointer, value, level, ...) \
  SWEETSHOP_GUARD_V((pointer) != nullptr, value, level, __VA_ARGS__)

#define SWEETSHOP_GUARD_CONTINUE(condition, level, ...) \
  if (!(condition)) [[unlikely]] {                      \
    ::sweetshop::Log::level(__VA_ARGS__);               \
    continue;                                           \
  } else                                                \
    ((void)0)
