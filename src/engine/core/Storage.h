#pragma once
// Files in the persistent data directory.
//
// Every file the game writes goes through AtomicWriteFile: a crash, a full disk or any error
// at any moment leaves either the old or the new content, never a torn file. A file that
// exists but cannot be used is never overwritten or deleted: MoveAside keeps it for the
// player under a new name.
//
// Nothing here throws. Main thread only, like the rest of the engine.

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace sweetshop {

// The persistent data directory, in this order: the override (set from --data-dir), else
// $SWEETSHOP_DATA_DIR, else $XDG_DATA_HOME/sweetshop, else $HOME/.local/share/sweetshop.
// Empty variables count as unset; a relative $XDG_DATA_HOME is ignored, as XDG asks.
// The directory is created on demand; a failure to create it is logged ("storage: ...") and
// the path is still returned, so the writes that follow fail and report on their own.
std::filesystem::path DataDirectory();
// The same resolution without touching the disk.
std::filesystem::path ResolveDataDirectory();
// An empty path clears the override. A relative path is made absolute against the current
// directory now, so a later change of directory does not move the data.
void SetDataDirectoryOverride(const std::filesystem::path& directory);

struct WriteResult {
  bool ok = false;
  // "cannot write <path>: <cause>", without a subsystem prefix; empty when ok.
  std::string error;
};

// How far AtomicWriteFile makes a write last before it returns. Whichever it is, the rename
// replaces the file whole: a kill or a crash of the game at any moment leaves the old content
// or the new.
enum class Flush : std::uint8_t {
  // Nothing waits for the device: every reader sees the new content at once, and it reaches
  // the device with the next flush of deferred writes, at most kDeferredFlushSeconds after the
  // oldest write waiting (see FlushDeferredWritesIfDue), or sooner at a write that waits or
  // FlushDeferredWrites. Once the file's content has reached the device in this process, a
  // deferred write swaps names with a file of its own instead of renaming over (a tenth of the
  // cost on ext4), and the file may then read torn after a power cut: RestoreFlushedCopy puts
  // back the content last flushed (FlushedCopyPath), at most those seconds old. For writes whose
  // loss a power cut may cost, such as a payment.
  Deferred,
  // The content is on disk before the rename: a crash or a power cut leaves the old content or
  // the new, never a torn file; after a power cut the last writes may read as the ones before.
  Content,
  // Durable: every deferred write before it is flushed first, then this content, then its
  // folder after the rename, so the new content survives a power cut once the call returns and
  // so does the order of the writes before it. For a write a power cut must not lose, or that
  // a later write of another file relies on.
  ContentAndName,
};

// The longest a deferred write waits for the device, in seconds of wall-clock time: what a
// power cut may cost. Wall time, since that is what a power cut takes from a player; a game run
// faster than real time (headless) would otherwise flush many times per real second. Two
// seconds keep the disk's wait (about half a millisecond a flush) off all but one frame in 120.
inline constexpr double kDeferredFlushSeconds = 2.0;

// Replaces the whole content of `file` with `bytes`: writes a temporary file beside it
// (".<name>.tmp-<pid>-<counter>"), flushes it to disk unless the write is deferred, and renames
// it over `file` or, for most deferred writes, swaps names with it (see Flush for what each
// choice waits for); the swapped-out file stays as the next deferred write's temporary file
// until the next flush. The parent directory must exist.
// On failure the temporary file is removed and `file` keeps its old content byte for byte.
// Does not log: the caller knows what the file is and reports in its own words (a deferred
// flush this call falls due for logs its own failures, see FlushDeferredWrites).
//
// Each call is one replace, counted from 1 in the process. Two environment variables, read at
// the first call, stop or fail one of them, for crash tests of the whole game:
//   SWEETSHOP_CRASH_AT_REPLACE=<n>[:before|:after]  the process kills itself (SIGKILL) at the
//       n-th replace, just before its rename (the default) or just after it;
//   SWEETSHOP_FAIL_WRITE=<n>[:ENOSPC|:EIO]  the n-th replace fails as a full disk does (half of
//       the bytes written, the default) or as an I/O error at the flush.
// A value that cannot be read is logged ("storage: ...") and ignored.
WriteResult AtomicWriteFile(const std::filesystem::path& file, std::string_view bytes,
                            Flush flush = Flush::Content);

// The copy of `file` as its content last reached the device, for a file written deferred:
// ".<name>.flushed" beside it, a second name of the flushed file (see Flush::Deferred).
std::filesystem::path FlushedCopyPath(const std::filesystem::path& file);

// For the start, before anything is written: when `file` is there but not `whole` (torn or
// emptied by a power cut during a deferred write) and its flushed copy is, keeps a copy of the
// file as found ("<file>.broken-<local date and time>") and puts the flushed copy's content in
// its place, durably. A missing file is left missing (it may have been reset), and one that
// cannot be read is left to its reader. Logs what it did; true when the copy was put back.
bool RestoreFlushedCopy(const std::filesystem::path& file,
                        const std::function<bool(std::string_view)>& whole);

// Called after every replace that succeeded, with the file and its replace number; an empty
// function removes it. For tools that watch the data directory (the crash test's books trace),
// not for game code.
void SetReplaceObserver(std::function<void(const std::filesystem::path&, std::uint64_t)> observer);

// Flushes to the device (fsync of a file or a folder) this layer has asked for since the process
// started. For tests and benches that check where the game waits for the disk.
std::uint64_t DeviceFlushCount();

// Flushes every deferred write to the device now: each file's content, then its folder. A file
// replaced or removed since is flushed as it is now, or skipped. True when nothing failed;
// a failure is logged ("storage: ...") and not retried, as the kernel reports it once.
bool FlushDeferredWrites();
// FlushDeferredWrites once the oldest deferred write has waited kDeferredFlushSeconds. Every
// deferred write and the end of every write batch (each frame) ask.
void FlushDeferredWritesIfDue();
// Files with a deferred write not yet flushed.
std::size_t DeferredWriteCount();

// The writes of a frame, gathered. While a WriteBatch lives (Scene::Tick holds one around each
// frame), a store that gathers its changes (the preferences) hands its write to
// WriteWhenBatchEnds instead of writing at once. When the outermost batch ends, each write
// handed in runs once, in the order they came, and then deferred writes that are due are
// flushed. Batches nest; main thread only.
class WriteBatch {
 public:
  WriteBatch();
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
};

// Runs `write` when the open batch ends, or at once when no batch is open. One write per
// `owner` waits at a time: a second one handed in before the first has run is dropped, as the
// first writes everything the owner holds by then.
void WriteWhenBatchEnds(const void* owner, std::function<void()> write);
// Drops the write `owner` handed in, if it has not run yet (an owner going away first); true
// when there was one.
bool DropBatchedWrite(const void* owner);
// Runs every write waiting for the batch's end now, then flushes every deferred write: all
// that was written so far survives a power cut once this returns. For the moments that must
// not lose anything: pausing, quitting, leaving a level. True when nothing failed.
bool MakeWritesDurable();

enum class ReadStatus : std::uint8_t {
  Ok,
  Missing,
  Unreadable,
  // A folder on the file's path is a file or something else that is not a folder, so the
  // file cannot be there (nor be written there).
  NoFolder,
  // Not opened for reading at all (ReadDataFile): not a regular file, or too big to be one of
  // the game's own.
  Refused,
};

// The whole content of `file`, or nullopt when it is missing or cannot be read. `status`
// tells why; `error` gets "cannot read <path>: <cause>" (or "<path> does not exist"),
// without a subsystem prefix; it is cleared on success. An empty file
// is read as an empty string. Does not log.
std::optional<std::string> ReadFileText(const std::filesystem::path& file,
                                        std::string* error = nullptr, ReadStatus* status = nullptr);

// The largest file ReadDataFile reads. The game's own files hold a few kilobytes (a save
// holds about seventy bytes per station); the cap is far above that and keeps a planted or
// runaway file from costing every start its memory and time.
inline constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t{4} << 20;

// ReadFileText for the files the game keeps in the data directory (save, preferences,
// profile): only a regular file of at most kMaxDataFileBytes is read, through a symbolic link
// if need be. A FIFO, socket or device (or a link to one) is never opened, so reading cannot
// block or run on without end; it and a bigger file give ReadStatus::Refused with `error`
// "refusing to read <path>: <why>". A folder is Unreadable, as for ReadFileText.
std::optional<std::string> ReadDataFile(const std::filesystem::path& file,
                                        std::string* error = nullptr, ReadStatus* status = nullptr);

// Removes the temporary files that writes interrupted by a crash or a kill left in
// `directory`: AtomicWriteFile's ".<name>.tmp-<pid>-<counter>" where <name> is one of
// `fileNames` or starts with one of them and a dot (the copies MoveAside and WriteAside
// name). Nothing else is touched: no other name, no folder, nothing outside `directory`, and
// no file of a write that a live process other than this one may still be making. Logs what
// it removed at information level and what it could not remove at warning level; returns the
// number removed. Meant for start-up, before the first write.
int RemoveLeftoverTemporaryFiles(const std::filesystem::path& directory,
                                 std::initializer_list<std::string_view> fileNames);

// A write beyond the file-size limit (ulimit -f) then fails with EFBIG and is reported like
// any failed write, instead of the signal SIGXFSZ ending the process. Call once at start.
void IgnoreFileSizeSignal();

// Renames `file` to "<file>.<tag>-<local date and time>" (e.g. "prefs.json.broken-
// 20261223-071500"), adding "-2", "-3", ... when that name is taken. Never overwrites and
// never deletes anything. Works for directories too. Returns the new path, or nullopt after
// logging the failure at error level. `when` defaults to now.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::string_view tag = "broken",
                                               std::optional<std::time_t> when = std::nullopt);

// Writes `bytes` into a new file beside `file`, named as MoveAside names it
// ("<file>.<tag>-<local date and time>", then "-2", "-3", ...), atomically (AtomicWriteFile).
// Never replaces an existing file. Returns the new path, or nullopt with `error` set to the
// cause; does not log. `when` defaults to now.
std::optional<std::filesystem::path> WriteAside(const std::filesystem::path& file,
                                                std::string_view tag, std::string_view bytes,
                                                std::string* error = nullptr,
                                                std::optional<std::time_t> when = std::nullopt);

// Local date and time (thread-safe; a time the C library cannot convert gives zeroed fields).
std::tm LocalTime(std::time_t when);
// "20261223-071500": local date and time for file names; sorts in time order.
std::string FileTimeStamp(std::time_t when);

// Test hook: while alive, the next `count` calls of AtomicWriteFile after the next `skip` (which
// succeed) write about half of their bytes into the temporary file and then fail, as a full
// disk would. A large count after `skip` writes leaves the disk as a kill after those writes
// would. Not for game code.
class ScopedWriteFailure {
 public:
  explicit ScopedWriteFailure(int count = 1, int skip = 0);
  ~ScopedWriteFailure();
  ScopedWriteFailure(const ScopedWriteFailure&) = delete;
  ScopedWriteFailure& operator=(const ScopedWriteFailure&) = delete;

  // Failures still to come.
  int remaining() const;

 private:
  int previous_;
  int previousSkip_;
};

// Test hook: while alive, the clock that deferred flushes go by stands still and moves only by
// Advance, so that how long a test takes never decides what it sees. Deferred writes already
// waiting are flushed when it starts. Not for game code.
class ScopedFlushClock {
 public:
  ScopedFlushClock();
  ~ScopedFlushClock();
  ScopedFlushClock(const ScopedFlushClock&) = delete;
  ScopedFlushClock& operator=(const ScopedFlushClock&) = delete;

  void Advance(double seconds);

 private:
  std::optional<double> previous_;
};

// Test hook: while alive, ReadFileText of exactly `file` fails as an unreadable file does, with
// the errno value `error` (an I/O error by default), whoever runs the test (root reads
// files of mode 000). Not for game code.
class ScopedReadFailure {
 public:
  explicit ScopedReadFailure(std::filesystem::path file, int error = EIO);
  ~ScopedReadFailure();
  ScopedReadFailure(const ScopedReadFailure&) = delete;
  ScopedReadFailure& operator=(const ScopedReadFailure&) = delete;

 private:
  std::filesystem::path previousFile_;
  int previousError_;
};

}  // namespace sweetshop
