#include "engine/core/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace sweetshop {
namespace fs = std::filesystem;

namespace {

struct StorageState {
  fs::path directoryOverride;
  // The last directory that could not be created, so a failing disk is reported once per
  // path and not on every save.
  fs::path reportedCreateFailure;
  bool reportedNoHome = false;
  int injectedWriteFailures = 0;
  int injectedWriteSkips = 0;
  std::uint64_t replaces = 0;
  std::function<void(const fs::path&, std::uint64_t)> replaceObserver;
  fs::path injectedReadFailure;
  int injectedReadError = 0;
  std::uint64_t deviceFlushes = 0;
  // Seconds on the test's clock while a ScopedFlushClock lives.
  std::optional<double> manualClock;
  // Files replaced by deferred writes since the last flush, and when the first of them was.
  std::vector<fs::path> deferred;
  double oldestDeferred = 0.0;
  struct BatchedWrite {
    const void* owner = nullptr;
    std::function<void()> write;
  };
  std::vector<BatchedWrite> batched;
  int batchDepth = 0;
  // Files written deferred in this process, and how their quick replace stands (see
  // QuickReplace).
  struct QuickFile {
    fs::path file;
    // The copy beside the file was made in this process from content flushed to the device,
    // and has followed every flush of the file since: only then may a deferred write skip what
    // keeps a replaced file whole through a power cut.
    bool copyCurrent = false;
    // The inode the file names now was put there by a quick replace since that copy, so the
    // inode the next one swaps out holds nothing older than the copy and may be written again.
    bool nameIsQuick = false;
    fs::path spare;  // a temporary name holding such an inode, ready for the next write
  };
  std::vector<QuickFile> quick;
  bool exchangeUnsupported = false;
};

StorageState& State() {
  static StorageState state;
  return state;
}

std::atomic<std::uint64_t> temporaryCounter{0};

// The replace to stop or fail, from the environment (see AtomicWriteFile); 0 for none.
struct FaultPlan {
  std::uint64_t crashAt = 0;
  bool crashAfterRename = false;
  std::uint64_t failAt = 0;
  int failError = ENOSPC;
};

// "<n>" or "<n>:<word>", n a positive count; nullopt when `text` is not of that form.
std::optional<std::pair<std::uint64_t, std::string_view>> ReadNumberAndWord(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view number = text.substr(0, colon);
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (error != std::errc() || end != number.data() + number.size() || n == 0) return std::nullopt;
  return std::pair{n,
                   colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1)};
}

FaultPlan ReadFaultPlan() {
  FaultPlan plan;
  if (const char* crash = std::getenv("SWEETSHOP_CRASH_AT_REPLACE");
      crash != nullptr && *crash != '\0') {
    const auto read = ReadNumberAndWord(crash);
    if (read && (read->second.empty() || read->second == "before" || read->second == "after")) {
      plan.crashAt = read->first;
      plan.crashAfterRename = read->second == "after";
    } else {
      Log::Error(
          "storage: SWEETSHOP_CRASH_AT_REPLACE is \"{}\", not <n>, <n>:before or <n>:after; "
          "ignored",
          crash);
    }
  }
  if (const char* failure = std::getenv("SWEETSHOP_FAIL_WRITE");
      failure != nullptr && *failure != '\0') {
    const auto read = ReadNumberAndWord(failure);
    if (read && (read->second.empty() || read->second == "ENOSPC" || read->second == "EIO")) {
      plan.failAt = read->first;
      plan.failError = read->second == "EIO" ? EIO : ENOSPC;
    } else {
      Log::Error("storage: SWEETSHOP_FAIL_WRITE is \"{}\", not <n>, <n>:ENOSPC or <n>:EIO; ignored",
                 failure);
    }
  }
  return plan;
}

const FaultPlan& Faults() {
  static const FaultPlan plan = ReadFaultPlan();
  return plan;
}

// fsync, counted.
int FlushToDevice(int fd) {
  ++State().deviceFlushes;
  return ::fsync(fd);
}

// Flushes the folder's entries (a rename) to disk; the errno of a failure, else 0.
int FlushFolder(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = FlushToDevice(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

// Seconds on the clock deferred flushes go by (see kDeferredFlushSeconds).
double FlushClockSeconds() {
  if (const std::optional<double>& manual = State().manualClock) return *manual;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NoteDeferredWrite(const fs::path& file) {
  StorageState& state = State();
  if (std::find(state.deferred.begin(), state.deferred.end(), file) != state.deferred.end()) return;
  if (state.deferred.empty()) state.oldestDeferred = FlushClockSeconds();
  state.deferred.push_back(file);
}

// The writes handed to the batch, run now; writes handed in meanwhile run in the same pass.
void RunBatchedWrites() {
  StorageState& state = State();
  for (std::size_t i = 0; i < state.batched.size(); ++i) {
    std::function<void()> write = std::move(state.batched[i].write);
    state.batched[i].owner = nullptr;
    if (write) write();
  }
  state.batched.clear();
}

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string PasswordHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
      result == nullptr || result->pw_dir == nullptr) {
    return {};
  }
  return result->pw_dir;
}

struct Resolved {
  fs::path directory;
  bool noHome = false;
};

Resolved Resolve() {
  const StorageState& state = State();
  if (!state.directoryOverride.empty()) return {state.directoryOverride};
  if (std::string dir = EnvironmentValue("SWEETSHOP_DATA_DIR"); !dir.empty())
    return {fs::path(dir)};
  if (std::string xdg = EnvironmentValue("XDG_DATA_HOME");
      !xdg.empty() && fs::path(xdg).is_absolute()) {
    return {fs::path(xdg) / "sweetshop"};
  }
  std::string home = EnvironmentValue("HOME");
  if (home.empty()) home = PasswordHome();
  if (home.empty()) {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return {(ec ? fs::path(".") : here) / ".sweetshop", true};
  }
  return {fs::path(home) / ".local" / "share" / "sweetshop"};
}

// Removes the temporary file on every path out of AtomicWriteFile that does not rename it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  // A spare of a quick replace, to be written over from its start.
  bool OpenSpare() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  // Closes the descriptor and reports whether the close succeeded (NFS and some full disks
  // report write errors only here).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { path_.clear(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  int fd_ = -1;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool PathExists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

fs::path TemporaryPath(const fs::path& directory, const fs::path& name) {
  return directory /
         fmt::format(".{}.tmp-{}-{}", name.string(), ::getpid(), temporaryCounter.fetch_add(1) + 1);
}

// Writes `bytes` into a temporary file from its start, meeting the failures a test or the
// environment injects into replace number `replace`; the cause of a failure, else nullopt.
std::optional<std::string> WriteContent(int fd, std::string_view bytes, std::uint64_t replace) {
  StorageState& state = State();
  const FaultPlan& faults = Faults();
  if (state.injectedWriteSkips > 0) {
    --state.injectedWriteSkips;
  } else if (state.injectedWriteFailures > 0) {
    --state.injectedWriteFailures;
    WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    return "injected write failure";
  }
  const bool injectedFailure = faults.failAt == replace;
  if (injectedFailure && faults.failError == ENOSPC) {
    WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    return ErrnoText(ENOSPC);
  }
  if (!WriteAll(fd, bytes)) return ErrnoText(errno);
  if (injectedFailure) return ErrnoText(EIO);
  return std::nullopt;
}

// ---- quick deferred replaces ------------------------------------------------------------------
//
// Renaming a new file over an old one makes ext4 (auto_da_alloc) start writing the new data
// before the rename; that is what keeps a replaced file whole through a power cut, and it costs
// ten times the rest of a small write. A deferred write may do without it: it swaps names with
// an inode of its own (RENAME_EXCHANGE), written over in place, at a tenth of the cost. After a
// power cut such a file may read torn or empty; what keeps the content safe is the flushed copy
// (FlushedCopyPath): every time the file's content reaches the device (a flush of deferred
// writes, a write that waits), that inode is linked under the copy's name, and at the next start
// RestoreFlushedCopy puts the copy back in place of a file that is not whole.
//
// A power cut may leave on an inode any content ever written to it, so the quick writes use
// only inodes made after the copy was last linked: the first swap after it takes the file's
// inode, which is the copy's, out of play; from the second on, the inode swapped out is a
// quick one and becomes the spare of the next write. So the file reads as the copy or newer.

StorageState::QuickFile* QuickFileOf(const fs::path& file) {
  for (StorageState::QuickFile& quick : State().quick)
    if (quick.file == file) return &quick;
  return nullptr;
}

void DropSpare(StorageState::QuickFile& quick) {
  if (!quick.spare.empty()) ::unlink(quick.spare.c_str());
  quick.spare.clear();
}

// The file now holds something the copy does not (or the copy could not follow it): writes go
// the usual way until the next flush links the copy anew.
void StopQuickWrites(StorageState::QuickFile& quick) {
  DropSpare(quick);
  quick.copyCurrent = false;
  quick.nameIsQuick = false;
}

// The file's content has just reached the device: its inode becomes the flushed copy, and quick
// writes may follow (or may not, when the copy cannot be made).
void LinkFlushedCopy(StorageState::QuickFile& quick) {
  DropSpare(quick);
  quick.nameIsQuick = false;
#ifndef __EMSCRIPTEN__  // no quick writes there (QuickReplace), so nothing to fall back on
  const fs::path copy = FlushedCopyPath(quick.file);
  // The file itself is whole on the device while the old copy goes and the new one comes.
  ::unlink(copy.c_str());
  quick.copyCurrent = ::link(quick.file.c_str(), copy.c_str()) == 0;
#endif
}

// A deferred write of `file` swapped in (see above); nullopt when it must take the usual path:
// no current flushed copy, no regular file to swap with, or no swap on this file system.
std::optional<WriteResult> QuickReplace(const fs::path& file, const fs::path& directory,
                                        std::string_view bytes, std::uint64_t replace) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(file);
  static_cast<void>(directory);
  static_cast<void>(bytes);
  static_cast<void>(replace);
  return std::nullopt;
#else
  StorageState& state = State();
  StorageState::QuickFile* quick = QuickFileOf(file);
  if (state.exchangeUnsupported || quick == nullptr || !quick->copyCurrent) return std::nullopt;
  struct stat old {};
  if (::lstat(file.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
  auto fail = [&file](std::string_view cause) {
    return WriteResult{false, fmt::format("cannot write {}: {}", file.string(), cause)};
  };

  const bool reuse = !quick->spare.empty();
  TemporaryFile temporary(reuse ? quick->spare : TemporaryPath(directory, file.filename()));
  quick->spare.clear();  // back only once this write has swapped it out again
  if (reuse ? !temporary.OpenSpare() : !temporary.Open()) {
    if (!reuse) temporary.Keep();
    return std::nullopt;  // the usual path tries afresh and reports
  }
  if (!reuse) ::fchmod(temporary.fd(), old.st_mode & 07777);
  if (std::optional<std::string> cause = WriteContent(temporary.fd(), bytes, replace))
    return fail(*cause);
  if (reuse && ::ftruncate(temporary.fd(), static_cast<off_t>(bytes.size())) != 0)
    return fail(ErrnoText(errno));
  if (!temporary.Close()) return fail(ErrnoText(errno));

  const FaultPlan& faults = Faults();
  const bool crashHere = faults.crashAt == replace;
  if (crashHere && !faults.crashAfterRename) ::raise(SIGKILL);
  if (::renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) !=
      0) {
    const int code = errno;
    if (reuse || (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP))
      return fail(ErrnoText(code));
    // A file system without the swap: this new file is renamed over the old one as usual.
    state.exchangeUnsupported = true;
    if (::rename(temporary.path().c_str(), file.c_str()) != 0) return fail(ErrnoText(errno));
    temporary.Keep();
    StopQuickWrites(*quick);
    if (crashHere) ::raise(SIGKILL);
    return WriteResult{true, {}};
  }
  // The temporary name now holds the inode swapped out.
  fs::path swappedOut = temporary.path();
  temporary.Keep();
  if (crashHere) ::raise(SIGKILL);
  if (quick->nameIsQuick) {
    quick->spare = std::move(swappedOut);
  } else {
    ::unlink(swappedOut.c_str());
  }
  quick->nameIsQuick = true;
  return WriteResult{true, {}};
#endif
}

// FlushDeferredWrites, leaving out `replacing` (when not null): a file a durable write is about to
// replace. It stays waiting until that write's rename lands.
bool FlushDeferredWritesBut(const fs::path* replacing) {
  StorageState& state = State();
  bool ok = true;
  std::vector<fs::path> folders;
  bool keep = false;
  for (const fs::path& file : state.deferred) {
    if (replacing != nullptr && file == *replacing) {
      keep = true;  // the durable write on its way holds all of it; it leaves the list then
      continue;
    }
    // O_NONBLOCK: should something other than a file have been put there since, opening it
    // cannot wait.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      // Removed since: there is nothing of it to keep.
      if (errno != ENOENT) {
        ok = false;
        Log::Error("storage: cannot flush {} to the disk: {}", file.string(), ErrnoText(errno));
      }
    } else {
      const bool flushed = FlushToDevice(fd) == 0;
      if (!flushed) {
        ok = false;
        Log::Error("storage: cannot flush {} to the disk: {}", file.string(), ErrnoText(errno));
      }
      ::close(fd);
      if (StorageState::QuickFile* quick = QuickFileOf(file)) {
        if (flushed) {
          LinkFlushedCopy(*quick);
        } else {
          StopQuickWrites(*quick);  // not on the device: the copy stays as it was
        }
      }
    }
    fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  state.deferred.clear();
  if (keep) state.deferred.push_back(*replacing);
  for (const fs::path& folder : folders) {
    if (const int error = FlushFolder(folder); error != 0 && error != ENOENT) {
      ok = false;
      Log::Error("storage: cannot flush the folder {} to the disk: {}", folder.string(),
                 ErrnoText(error));
    }
  }
  return ok;
}

}  // namespace

fs::path ResolveDataDirectory() {
  return Resolve().directory;
}

fs::path DataDirectory() {
  Resolved resolved = Resolve();
  StorageState& state = State();
  if (resolved.noHome && !state.reportedNoHome) {
    state.reportedNoHome = true;
    Log::Warning("storage: no home directory; keeping data in {}", resolved.directory.string());
  }
  std::error_code ec;
  fs::create_directories(resolved.directory, ec);
  if (!ec && !fs::is_directory(resolved.directory, ec))
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    if (state.reportedCreateFailure != resolved.directory) {
      state.reportedCreateFailure = resolved.directory;
      Log::Error("storage: cannot create the data directory {}: {}", resolved.directory.string(),
                 ec.message());
    }
  } else {
    state.reportedCreateFailure.clear();
  }
  return resolved.directory;
}

void SetDataDirectoryOverride(const fs::path& directory) {
  if (directory.empty()) {
    State().directoryOverride.clear();
    return;
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(directory, ec);
  State().directoryOverride = ec ? directory : absolute.lexically_normal();
}

WriteResult AtomicWriteFile(const fs::path& file, std::string_view bytes, Flush flush) {
  auto fail = [&file](std::string_view cause) {
    return WriteResult{false, fmt::format("cannot write {}: {}", file.string(), cause)};
  };
  StorageState& state = State();
  const FaultPlan& faults = Faults();
  const std::uint64_t replace = ++state.replaces;
  const fs::path name = file.filename();
  if (name.empty() || name == "." || name == "..") return fail("not a file name");
  const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");

  if (flush == Flush::Deferred) {
    if (std::optional<WriteResult> quick = QuickReplace(file, directory, bytes, replace)) {
      if (quick->ok) {
        NoteDeferredWrite(file);
        if (state.replaceObserver) state.replaceObserver(file, replace);
        FlushDeferredWritesIfDue();
      }
      return *quick;
    }
  }

  TemporaryFile temporary(TemporaryPath(directory, name));
  if (!temporary.Open()) {
    temporary.Keep();  // nothing was created, and the name may belong to someone else
    return fail(fmt::format("cannot create a temporary file in {}: {}", directory.string(),
                            ErrnoText(errno)));
  }
  // Keep the permissions of the file being replaced (a private file stays private).
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(temporary.fd(), old.st_mode & 07777);

  if (std::optional<std::string> cause = WriteContent(temporary.fd(), bytes, replace))
    return fail(*cause);
  // Waiting for the device costs far more than the rest of the write; a deferred write leaves
  // it to the next flush (see Flush::Deferred).
  if (flush != Flush::Deferred && FlushToDevice(temporary.fd()) != 0) return fail(ErrnoText(errno));
  if (!temporary.Close()) return fail(ErrnoText(errno));
  // A durable write must not reach the disk ahead of the writes it follows: after a power cut
  // the files would hold a later state beside an earlier one. Deferred writes of this same file
  // need no flush of their own, as this content replaces theirs.
  if (flush == Flush::ContentAndName) FlushDeferredWritesBut(&file);
  const bool crashHere = faults.crashAt == replace;
  if (crashHere && !faults.crashAfterRename) ::raise(SIGKILL);
  if (::rename(temporary.path().c_str(), file.c_str()) != 0) return fail(ErrnoText(errno));
  temporary.Keep();
  if (crashHere) ::raise(SIGKILL);
  if (flush == Flush::Deferred) {
    // Renamed over, this file keeps whole through a power cut; the copy is older than it, so
    // quick writes wait until the next flush links it anew.
    StorageState::QuickFile* quick = QuickFileOf(file);
    if (quick == nullptr) {
      quick = &state.quick.emplace_back();
      quick->file = file;
    }
    StopQuickWrites(*quick);
  } else if (StorageState::QuickFile* quick = QuickFileOf(file)) {
    LinkFlushedCopy(*quick);  // its content is on the device
  }
  // The new content is in place whatever this flush reports; a failure only leaves its name less
  // durable, and the caller could not undo the rename anyway.
  if (flush == Flush::ContentAndName) {
    FlushFolder(directory);
    std::erase(state.deferred, file);
  }
  if (flush == Flush::Deferred) NoteDeferredWrite(file);
  if (state.replaceObserver) state.replaceObserver(file, replace);
  if (flush == Flush::Deferred) FlushDeferredWritesIfDue();
  return {true, {}};
}

fs::path FlushedCopyPath(const fs::path& file) {
  return file.parent_path() / fmt::format(".{}.flushed", file.filename().string());
}

bool RestoreFlushedCopy(const fs::path& file, const std::function<bool(std::string_view)>& whole) {
  const fs::path copy = FlushedCopyPath(file);
  if (!PathExists(copy)) return false;
  ReadStatus status = ReadStatus::Ok;
  const std::optional<std::string> found = ReadDataFile(file, nullptr, &status);
  // A missing file was removed on purpose (a reset); one that cannot be read is the loader's.
  if (status != ReadStatus::Ok || whole(*found)) return false;
  const std::optional<std::string> kept = ReadDataFile(copy);
  if (!kept || !whole(*kept)) return false;
  std::string error;
  const std::optional<fs::path> aside = WriteAside(file, "broken", *found, &error);
  if (!aside) {
    Log::Error(
        "storage: {} is not whole, and a copy of it cannot be kept ({}); it is left as it is",
        file.string(), error);
    return false;
  }
  struct stat info {};
  const std::string when =
      ::stat(copy.c_str(), &info) == 0 ? FileTimeStamp(info.st_mtime) : std::string("?");
  if (WriteResult result = AtomicWriteFile(file, *kept, Flush::ContentAndName); !result.ok) {
    Log::Error("storage: {} is not whole, and its last flushed copy cannot be put back: {}",
               file.string(), result.error);
    return false;
  }
  Log::Warning(
      "storage: {} was not whole (a write cut short by a power cut or a system crash); it is kept "
      "as {}, and the copy last flushed to the disk ({}) is back in its place",
      file.string(), aside->string(), when);
  return true;
}

void SetReplaceObserver(std::function<void(const fs::path&, std::uint64_t)> observer) {
  State().replaceObserver = std::move(observer);
}

std::uint64_t DeviceFlushCount() {
  return State().deviceFlushes;
}

bool FlushDeferredWrites() {
  return FlushDeferredWritesBut(nullptr);
}

void FlushDeferredWritesIfDue() {
  const StorageState& state = State();
  // The margin keeps a clock that lands exactly on the interval from missing it by a rounding.
  constexpr double kMargin = 1e-9;
  if (!state.deferred.empty() &&
      FlushClockSeconds() - state.oldestDeferred >= kDeferredFlushSeconds - kMargin)
    FlushDeferredWrites();
}

std::size_t DeferredWriteCount() {
  return State().deferred.size();
}

WriteBatch::WriteBatch() {
  ++State().batchDepth;
}

WriteBatch::~WriteBatch() {
  if (--State().batchDepth > 0) return;
  RunBatchedWrites();
  FlushDeferredWritesIfDue();
}

void WriteWhenBatchEnds(const void* owner, std::function<void()> write) {
  StorageState& state = State();
  if (state.batchDepth == 0) {
    write();
    return;
  }
  for (const StorageState::BatchedWrite& waiting : state.batched)
    if (waiting.owner == owner) return;
  state.batched.push_back({owner, std::move(write)});
}

bool DropBatchedWrite(const void* owner) {
  StorageState& state = State();
  // Marked, not erased: the batch may be running its writes right now.
  for (StorageState::BatchedWrite& waiting : state.batched) {
    if (waiting.owner != owner || owner == nullptr) continue;
    waiting.owner = nullptr;
    waiting.write = nullptr;
    return true;
  }
  return false;
}

bool MakeWritesDurable() {
  RunBatchedWrites();
  return FlushDeferredWrites();
}

namespace {

// What a file that is not a regular one is, for messages.
std::string_view FileKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

// Why a data file of this type and size is not read, or empty when it may be.
std::string RefusalOf(const fs::path& file, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) {
    std::string kind(FileKind(info.st_mode));
    if (kind.front() == 'a') kind += ", not a regular file";
    std::error_code ec;
    if (fs::is_symlink(file, ec)) {
      const fs::path target = fs::read_symlink(file, ec);
      return fmt::format("it is a symbolic link to {} ({})", ec ? "?" : target.string(), kind);
    }
    return "it is " + kind;
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxDataFileBytes) {
    return fmt::format("it holds {} bytes, more than the {} MiB a data file may hold",
                       static_cast<std::uint64_t>(info.st_size), kMaxDataFileBytes >> 20);
  }
  return {};
}

// The nearest existing folder above `file` when it is no folder (a file in the way), else
// nullopt.
std::optional<fs::path> NonFolderAbove(const fs::path& file) {
  for (fs::path at = file.parent_path(); !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return std::nullopt;
      return at;
    }
    if (at == at.root_path()) break;
  }
  return std::nullopt;
}

// ReadFileText, and ReadDataFile when `dataFile`.
std::optional<std::string> ReadWhole(const fs::path& file, std::string* error, ReadStatus* status,
                                     bool dataFile) {
  auto fail = [&](ReadStatus why, int code,
                  std::string_view refusal = {}) -> std::optional<std::string> {
    if (status != nullptr) *status = why;
    if (error != nullptr) {
      if (why == ReadStatus::Missing) {
        *error = fmt::format("{} does not exist", file.string());
      } else if (why == ReadStatus::Refused) {
        *error = fmt::format("refusing to read {}: {}", file.string(), refusal);
      } else if (why == ReadStatus::NoFolder) {
        *error = fmt::format("cannot read {}: {} is not a folder", file.string(), refusal);
      } else {
        *error = fmt::format("cannot read {}: {}", file.string(), ErrnoText(code));
      }
    }
    return std::nullopt;
  };
  if (const StorageState& state = State();
      !state.injectedReadFailure.empty() && state.injectedReadFailure == file)
    return fail(ReadStatus::Unreadable, state.injectedReadError);
  auto failOpen = [&](int code) {
    if (code == ENOENT) return fail(ReadStatus::Missing, code);
    if (code == ENOTDIR) {
      if (std::optional<fs::path> blocker = NonFolderAbove(file))
        return fail(ReadStatus::NoFolder, code, blocker->string());
    }
    return fail(ReadStatus::Unreadable, code);
  };
  if (dataFile) {
    // Decided before opening: opening a FIFO waits for a writer, and opening a device may
    // have effects of its own.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return failOpen(errno);
    if (S_ISDIR(info.st_mode)) return fail(ReadStatus::Unreadable, EISDIR);
    if (std::string refusal = RefusalOf(file, info); !refusal.empty())
      return fail(ReadStatus::Refused, 0, refusal);
  }
  // O_NONBLOCK: something swapped in after the check above still cannot stall the read.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (dataFile ? O_NONBLOCK | O_NOCTTY : 0));
  if (fd < 0) return failOpen(errno);

  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      ::close(fd);
      return fail(ReadStatus::Unreadable, EISDIR);
    }
    if (dataFile) {
      if (std::string refusal = RefusalOf(file, info); !refusal.empty()) {
        ::close(fd);
        return fail(ReadStatus::Refused, 0, refusal);
      }
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0)
      text.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[16384];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return fail(ReadStatus::Unreadable, code);
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    if (dataFile && text.size() > kMaxDataFileBytes) {
      // It grew while being read.
      ::close(fd);
      return fail(ReadStatus::Refused, 0,
                  fmt::format("it grew past the {} MiB a data file may hold while being read",
                              kMaxDataFileBytes >> 20));
    }
  }
  ::close(fd);
  if (status != nullptr) *status = ReadStatus::Ok;
  if (error != nullptr) error->clear();
  return text;
}

}  // namespace

std::optional<std::string> ReadFileText(const fs::path& file, std::string* error,
                                        ReadStatus* status) {
  return ReadWhole(file, error, status, /*dataFile=*/false);
}

std::optional<std::string> ReadDataFile(const fs::path& file, std::string* error,
                                        ReadStatus* status) {
  return ReadWhole(file, error, status, /*dataFile=*/true);
}

namespace {

// Far more than a player could make by hand; the bound only keeps a broken disk from looping.
constexpr int kMaxAsideAttempts = 10000;

// The name MoveAside and WriteAside try at `attempt` (from 1) for `file`.
fs::path AsideName(const fs::path& file, std::string_view tag, std::time_t when, int attempt) {
  const std::string base = fmt::format("{}.{}-{}", file.string(), tag, FileTimeStamp(when));
  return attempt == 1 ? fs::path(base) : fs::path(fmt::format("{}-{}", base, attempt));
}

// rename that refuses to replace `to`. The browser's file system has no renameat2; ENOSYS
// sends the caller to its test-first path.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(from);
  static_cast<void>(to);
  errno = ENOSYS;
  return -1;
#else
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
}

}  // namespace

std::optional<fs::path> MoveAside(const fs::path& file, std::string_view tag,
                                  std::optional<std::time_t> when) {
  SWEETSHOP_GUARD_V(PathExists(file), std::nullopt, Error,
                    "storage: cannot move {} aside: it does not exist", file.string());
  const std::time_t stamp = when.value_or(std::time(nullptr));
  for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
    const fs::path target = AsideName(file, tag, stamp, attempt);
    if (RenameNoReplace(file, target) == 0) return target;
    int code = errno;
    if (code == EEXIST) continue;
    if (code == EINVAL || code == ENOSYS) {
      // The file system cannot refuse to replace; test first instead.
      if (PathExists(target)) continue;
      if (::rename(file.c_str(), target.c_str()) == 0) return target;
      code = errno;
    }
    Log::Error("storage: cannot move {} aside to {}: {}", file.string(), target.string(),
               ErrnoText(code));
    return std::nullopt;
  }
  Log::Error("storage: cannot move {} aside: {} names are taken", file.string(), kMaxAsideAttempts);
  return std::nullopt;
}

std::optional<fs::path> WriteAside(const fs::path& file, std::string_view tag,
                                   std::string_view bytes, std::string* error,
                                   std::optional<std::time_t> when) {
  const std::time_t stamp = when.value_or(std::time(nullptr));
  for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
    const fs::path target = AsideName(file, tag, stamp, attempt);
    // Only this process writes the data directory, so a name found free here is still free
    // when AtomicWriteFile renames onto it.
    if (PathExists(target)) continue;
    WriteResult result = AtomicWriteFile(target, bytes);
    if (!result.ok) {
      if (error != nullptr) *error = std::move(result.error);
      return std::nullopt;
    }
    if (error != nullptr) error->clear();
    return target;
  }
  if (error != nullptr)
    *error =
        fmt::format("cannot write beside {}: {} names are taken", file.string(), kMaxAsideAttempts);
  return std::nullopt;
}

namespace {

// The file name a temporary file of AtomicWriteFile stands for (".<name>.tmp-<pid>-<counter>"
// gives <name>), and the process that made it; nullopt for any other name.
std::optional<std::pair<std::string_view, long long>> TemporaryFileOf(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  const std::size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::string_view numbers = name.substr(mark + kMark.size());
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pid = numbers.substr(0, dash);
  const std::string_view counter = numbers.substr(dash + 1);
  auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid) || !digits(counter)) return std::nullopt;
  return std::pair{name.substr(1, mark - 1), std::stoll(std::string(pid))};
}

bool ProcessMayBeAlive(long long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

int RemoveLeftoverTemporaryFiles(const fs::path& directory,
                                 std::initializer_list<std::string_view> fileNames) {
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec)
    return 0;  // no folder, nothing left over; a folder that cannot be listed reports itself on use
  int removed = 0;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    const auto temporary = TemporaryFileOf(name);
    if (!temporary) continue;
    const std::string_view of = temporary->first;
    const bool ours = std::any_of(fileNames.begin(), fileNames.end(), [of](std::string_view file) {
      return of == file ||
             (of.size() > file.size() && of.starts_with(file) && of[file.size()] == '.');
    });
    if (!ours) continue;
    // A file of this process's own number is from an earlier process: this one has not
    // written yet.
    if (temporary->second != ::getpid() && ProcessMayBeAlive(temporary->second)) continue;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.c_str()) != 0) {
      Log::Warning("storage: cannot remove the leftover temporary file {}: {}", path.string(),
                   ErrnoText(errno));
      continue;
    }
    ++removed;
  }
  if (removed > 0) {
    Log::Info("storage: removed {} leftover temporary file{} of interrupted writes from {}",
              removed, removed == 1 ? "" : "s", directory.string());
  }
  return removed;
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

std::tm LocalTime(std::time_t when) {
  std::tm fields{};
  if (::localtime_r(&when, &fields) == nullptr) fields = std::tm{};
  return fields;
}

std::string FileTimeStamp(std::time_t when) {
  const std::tm fields = LocalTime(when);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &fields);
  return std::string(text, length);
}

ScopedWriteFailure::ScopedWriteFailure(int count, int skip)
    : previous_(State().injectedWriteFailures), previousSkip_(State().injectedWriteSkips) {
  State().injectedWriteFailures = count > 0 ? count : 0;
  State().injectedWriteSkips = skip > 0 ? skip : 0;
}

ScopedWriteFailure::~ScopedWriteFailure() {
  State().injectedWriteFailures = previous_;
  State().injectedWriteSkips = previousSkip_;
}

int ScopedWriteFailure::remaining() const {
  return State().injectedWriteFailures;
}

ScopedFlushClock::ScopedFlushClock() : previous_(State().manualClock) {
  // Writes waiting by the other clock could never fall due by this one.
  FlushDeferredWrites();
  State().manualClock = previous_.value_or(0.0);
}

ScopedFlushClock::~ScopedFlushClock() {
  State().manualClock = previous_;
}

void ScopedFlushClock::Advance(double seconds) {
  *State().manualClock += seconds;
}

ScopedReadFailure::ScopedReadFailure(fs::path file, int error)
    : previousFile_(State().injectedReadFailure), previousError_(State().injectedReadError) {
  State().injectedReadFailure = std::move(file);
  State().injectedReadError = error;
}

ScopedReadFailure::~ScopedReadFailure() {
  State().injectedReadFailure = previousFile_;
  State().injectedReadError = previousError_;
}

}  // namespace sweetshop
