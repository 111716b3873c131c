#pragma once
// The preferences store ("PlayerPrefs"): named 32-bit ints and UTF-8 strings, kept in one JSON
// object in "prefs.json" in the data directory, e.g. {"LoadingScene":1,"lastStartTime":"..."}.
//
// Writing: every change that alters the store replaces the whole file (atomically, through
// AtomicWriteFile, deferred: see Flush::Deferred). Outside a frame the file is replaced at
// once; the changes of one frame (a WriteBatch) go out together in one write at its end, so a
// kill loses at most the changes of the frame it cuts short. Reads answer from memory and see
// every change at once. A Commit writes at once, whatever the frame. The game changes a key
// whenever a money pile changes, at most a few times per second, and the file is small. A
// failed write is logged, the change stays in memory and the next change (or Save) tries
// again.
//
// Loading: a missing file is an empty store. A file that cannot be read or parsed, or that is
// not a JSON object whose values are all 32-bit ints or strings, is moved aside
// ("prefs.json.broken-<local date and time>") and logged at error level, and the store starts
// empty. If it cannot be moved aside, the store still starts empty but never writes, so the
// player's file is not overwritten. A file ReadDataFile refuses (a FIFO, a device or a link to
// one, more than 4 MiB) is left as it is, logged at error level, and the store starts empty
// and never writes, the same way; so does a store whose folder is not a folder (a file in
// its place).
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Storage.h"

namespace sweetshop {

class Prefs {
 public:
  static constexpr std::string_view kFileName = "prefs.json";

  // Opens (and loads) the store kept in `file`; the file's directory must exist for changes
  // to be saved.
  explicit Prefs(std::filesystem::path file);
  // A frame's changes not yet written are written now.
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // The game's store, in DataDirectory()/prefs.json. When the data directory changes (the
  // --data-dir override, the environment), the same object is re-opened on the new file, so
  // references to it stay valid.
  static Prefs& Instance();

  // The stored int, or `defaultValue` when the key is missing or holds a string.
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  // The stored string, or `defaultValue` when the key is missing or holds an int.
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;

  // Setting a key replaces its value and its type. Keys and strings must be valid UTF-8;
  // anything else is refused with an error log and the store is left as it was.
  void SetInt(std::string_view key, std::int32_t value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  struct SetAsideResult {
    std::size_t count = 0;                      // entries taken out
    std::optional<std::filesystem::path> file;  // where they are kept; nullopt if not written
  };
  // Takes every entry whose key `select` accepts out of the store, in one change, and keeps
  // them for the player: first written, in this store's own file format, to a new file beside
  // it ("prefs.json.<tag>-<local date and time>", see WriteAside). If that copy cannot be
  // written, the entries and their values are logged at error level and taken out all the
  // same, so the caller always gets a store without them. Nothing happens when none matches.
  SetAsideResult SetAsideKeys(const std::function<bool(std::string_view)>& select,
                              std::string_view tag);

  using Value = std::variant<std::int32_t, std::string>;
  // One entry's new value; nullopt deletes it.
  struct Change {
    std::string key;
    std::optional<Value> value;
  };
  // The value stored under `key`, of either type; nullopt when there is none.
  std::optional<Value> Get(std::string_view key) const;
  // What Commit does with its changes when the write fails.
  enum class OnFailure : std::uint8_t {
    TakeBack,  // the entries are left as they were: all or nothing
    Keep,      // memory keeps them and the next write tries again, as for SetInt
  };
  // Makes all `changes`, in order, in one write of the file. False when a key or string is not
  // valid UTF-8 (logged; nothing is changed), or when writing is blocked or the write fails
  // (logged); `onFailure` then says what memory keeps.
  bool Commit(const std::vector<Change>& changes, Flush flush = Flush::Content,
              OnFailure onFailure = OnFailure::TakeBack);

  // Writes the whole store now. False when the write failed (logged each time) or when a broken
  // file that could not be moved aside blocks writing (logged once, when it was found).
  bool Save(Flush flush = Flush::Deferred);
  // Files written by every store of the process so far (for run summaries).
  static std::uint64_t fileWrites();
  // True when the file holds what memory holds.
  bool saved() const { return !unsaved_; }
  // Forgets memory and loads the file again, as the next start would; a change whose write
  // failed is gone. For tests and tools that play a restart inside one process.
  void Reload();

  const std::filesystem::path& file() const { return file_; }
  // False while a broken file that could not be moved aside, or a refused one, blocks writing.
  bool writable() const { return !writeBlocked_; }

 private:
  void Open(std::filesystem::path file);
  void Load();
  // `problem` names the file and what is wrong with it.
  void SetBroken(std::string_view problem);
  void Store(std::string_view key, Value value);
  // Marks memory as ahead of the file and writes it at the end of the frame (at once outside
  // one).
  void SaveSoon();
  using Values = std::map<std::string, Value, std::less<>>;
  // The file's text for a set of entries; `oneLine` without indents and final line break.
  static std::string FileText(const Values& values, bool oneLine = false);

  std::filesystem::path file_;
  Values values_;
  // The file does not hold what memory holds (a write waits for the frame's end, or failed).
  bool unsaved_ = false;
  bool writeBlocked_ = false;
  // A write waits for the end of the frame (WriteWhenBatchEnds).
  bool writeWaiting_ = false;
};

}  // namespace sweetshop
