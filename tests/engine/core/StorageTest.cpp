/*
 * Exercises the storage layer on a real file system: choosing the data folder, replacing files
 * atomically with or without waiting for the disk, restoring a torn file, reading with limits,
 * clearing leftovers and moving files aside. The fixture gives a test its own temporary folder,
 * and tests compare bytes and the exact directory listing, so a stray temporary file fails them.
 * Failures, time, log output and environment are steered through scoped objects that act until
 * their block ends, which is why inner braces matter here. Flush counts and the queue of deferred
 * writes outlive a single test, so tests compare against a count taken beforehand or start with a
 * fresh flush clock. The write batch test alone needs no disk.
 */
#include "engine/core/Storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/BoundedChild.h"
#include "support/TempDataDir.h"

namespace sweetshop {
namespace {
namespace fs = std::filesystem;

// Sets (or unsets, with nullopt) an environment variable and restores it afterwards.
class ScopedEnv {
 public:
  // An empty string and nullopt differ here: the first leaves the variable present but empty, the
  // second removes it. The old value is copied before the change because the pointer from getenv
  // may not survive a later setenv.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
    // The C library keeps the zone it has already parsed, so a changed TZ is announced with tzset,
    // here and again on restore.
    if (name_ == "TZ") ::tzset();
  }
  // Nested instances unwind in reverse order, so the outermost one puts back the value the test
  // started with.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    if (name_ == "TZ") ::tzset();
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  // Stays nullopt when the variable did not exist, so the destructor unsets it rather than leaving
  // it empty.
  std::optional<std::string> old_;
};

class Storage_OnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.emplace("sweetshop-storage");
    root_ = temp_->path();
  }
  void TearDown() override {
    // The override is global to the process; left in place, it would lead a later test to a folder
    // deleted on the next line.
    SetDataDirectoryOverride({});
    temp_.reset();
  }

  // Opening truncates an existing file and keeps its inode, unlike an atomic replace. Errors are
  // not reported, so the parent folder must exist already.
  static void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadBytes(const fs::path& file) {
    std::optional<std::string> text = ReadFileText(file);
    // The placeholder turns a failed read into a readable mismatch instead of an access to an
    // empty optional.
    return text.value_or("<unreadable>");
  }
  // The iterator gives entries in no fixed order, hence the sort. Names with a leading dot are
  // included, which is how temporary files and flushed copies show up in the comparisons.
  std::vector<std::string> Names(const fs::path& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Optional so that the folder is made in SetUp and removed in TearDown, not tied to the
  // fixture's construction.
  std::optional<test::TempDir> temp_;
  fs::path root_;
  // Binary, with a NUL and invalid UTF-8, so "byte for byte" means what it says.
  const std::string oldBytes_ = std::string("{\"playerMoney\":120}\n\0\xff tail", 27);
};

TEST_F(Storage_OnDisk, DataDirectoryFollowsOverrideThenEnvironmentThenXdgThenHome) {
  const std::string over = (root_ / "override").string();
  const std::string env = (root_ / "env").string();
  const std::string xdg = (root_ / "xdg").string();
  const std::string home = (root_ / "home").string();
  struct Case {
    const char* what;
    // For the two variables nullopt means unset and "" means set but empty; the table needs both.
    // For the override they come to the same.
    std::optional<std::string> overridePath, sweetshop, xdgHome;
    fs::path expected;
  };
  // Each of the first rows drops the source that won before and keeps the lower ones set, so a
  // pass proves the order and not just that one source works.
  const Case cases[] = {
      {"override wins", over, env, xdg, over},
      {"then SWEETSHOP_DATA_DIR", std::nullopt, env, xdg, env},
      {"then XDG_DATA_HOME", std::nullopt, std::nullopt, xdg, fs::path(xdg) / "sweetshop"},
      {"then HOME", std::nullopt, std::nullopt, std::nullopt,
       fs::path(home) / ".local/share/sweetshop"},
      {"empty variables count as unset", std::nullopt, "", "",
       fs::path(home) / ".local/share/sweetshop"},
      {"a relative XDG_DATA_HOME is ignored", std::nullopt, std::nullopt, "relative/xdg",
       fs::path(home) / ".local/share/sweetshop"},
  };
  // Set for the whole loop, so the fallback is available in each case and the real home folder is
  // never touched.
  ScopedEnv homeEnv("HOME", home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv sweetshopEnv("SWEETSHOP_DATA_DIR", c.sweetshop);
    ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgHome);
    // An empty path stands for no override, which also clears the one set by the first case.
    SetDataDirectoryOverride(c.overridePath.value_or(""));
    EXPECT_EQ(ResolveDataDirectory(), c.expected);
    // Resolving only computes the path; DataDirectory is the call that creates it. The check has
    // to stand between the two.
    EXPECT_FALSE(fs::exists(c.expected));
    EXPECT_EQ(DataDirectory(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
    // Three cases expect the same folder under HOME, and each must find it absent for the check
    // above to hold.
    fs::remove_all(c.expected);
  }
}

TEST_F(Storage_OnDisk, DataDirectoryThatCannotBeCreatedIsLoggedOnce) {
  // A regular file as the parent makes creating the folder fail even for root, which permission
  // bits would not.
  WriteBytes(root_ / "file", "not a directory");
  ScopedEnv env("SWEETSHOP_DATA_DIR", (root_ / "file" / "data").string());
  CaptureSink log;
  EXPECT_EQ(DataDirectory(), root_ / "file" / "data");
  // The second call fails just as the first did, yet the count below stays at 1. The path is still
  // returned, so callers cannot tell the failure from the result.
  DataDirectory();
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "storage: cannot create the data directory"));
}

TEST_F(Storage_OnDisk, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  const fs::path file = root_ / "SaveData.json";
  // oldBytes_ is 27 bytes long with its NUL at offset 20, so a writer that measured it as a C
  // string would lose the last seven bytes.
  ASSERT_TRUE(AtomicWriteFile(file, oldBytes_).ok);
  EXPECT_EQ(ReadBytes(file), oldBytes_);
  // Going from 27 bytes to 2 would expose an old tail if the file were overwritten without being
  // cut.
  WriteResult result = AtomicWriteFile(file, "{}");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(ReadBytes(file), "{}");
  // The exact listing also shows that a plain write, with no deferred one before it, makes no
  // flushed copy.
  EXPECT_EQ(Names(root_), std::vector<std::string>{"SaveData.json"});
}

TEST_F(Storage_OnDisk, ADeferredWriteIsInPlaceAtOnceAndReachesTheDiskWithinTwoSeconds) {
  ScopedFlushClock clock;
  const fs::path file = root_ / "SaveData.json";
  // The counter runs on for the whole process, so only differences from this value mean anything.
  const std::uint64_t flushes = DeviceFlushCount();
  for (const char* bytes : {"a", "bb"}) {
    ASSERT_TRUE(AtomicWriteFile(file, bytes, Flush::Deferred).ok);
    EXPECT_EQ(ReadBytes(file), bytes) << "a reader sees the new content at once";
  }
  EXPECT_EQ(Names(root_), std::vector<std::string>{"SaveData.json"});
  EXPECT_EQ(DeviceFlushCount(), flushes) << "nothing waits for the disk";
  EXPECT_EQ(DeferredWriteCount(), 1u) << "two writes of one file wait as one";

  // The test moves time by hand: 1.9 s is still too early, and the further 0.1 s brings the wait
  // to exactly 2 s, which already counts as due.
  clock.Advance(1.9);
  FlushDeferredWritesIfDue();
  EXPECT_EQ(DeviceFlushCount(), flushes) << "flushed before the oldest write waited 2 s";
  clock.Advance(0.1);
  FlushDeferredWritesIfDue();
  // A replace is durable only when both the content and the directory entry are flushed, hence at
  // least two flushes.
  EXPECT_GE(DeviceFlushCount(), flushes + 2) << "the file and its folder";
  EXPECT_EQ(DeferredWriteCount(), 0u);
}

TEST_F(Storage_OnDisk, ADurableWriteFlushesTheDeferredWritesBeforeItAndRemovedFilesAreSkipped) {
  const ScopedFlushClock clock;  // nothing of an earlier test waits
  const fs::path prefs = root_ / "prefs.json";
  const fs::path gone = root_ / "gone.json";
  ASSERT_TRUE(AtomicWriteFile(prefs, "{}", Flush::Deferred).ok);
  ASSERT_TRUE(AtomicWriteFile(gone, "{}", Flush::Deferred).ok);
  // The queue still holds this path, so the flush below meets a file that no longer exists and
  // must neither fail the durable write nor log an error.
  fs::remove(gone);
  CaptureSink log;
  // The durable write goes to a third file, yet it empties the queue of the other two; a later
  // write therefore cannot reach the disk ahead of earlier ones.
  ASSERT_TRUE(AtomicWriteFile(root_ / "SaveData.json", "{}", Flush::ContentAndName).ok);
  EXPECT_EQ(DeferredWriteCount(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << "a file removed since has nothing left to flush";
}

TEST_F(Storage_OnDisk, ADurableWriteOfAFileWithADeferredWriteWaitingFlushesOnlyItsOwnContent) {
  const ScopedFlushClock clock;
  const fs::path file = root_ / "SaveData.json";
  ASSERT_TRUE(AtomicWriteFile(file, "paid", Flush::Deferred).ok);
  {
    // The failure lives only in this block, so the same write can succeed afterwards.
    const ScopedWriteFailure failure;
    ASSERT_FALSE(AtomicWriteFile(file, "bought", Flush::ContentAndName).ok);
  }
  EXPECT_EQ(DeferredWriteCount(), 1u) << "the deferred write waits on while nothing replaced it";
  // Taken after the failed attempt, so whatever that attempt flushed does not count.
  const std::uint64_t flushes = DeviceFlushCount();
  ASSERT_TRUE(AtomicWriteFile(file, "bought", Flush::ContentAndName).ok);
  // Exact on purpose: flushing the superseded "paid" first would push the count above two.
  EXPECT_EQ(DeviceFlushCount(), flushes + 2) << "the new content and its folder, nothing more";
  EXPECT_EQ(DeferredWriteCount(), 0u);
  EXPECT_EQ(ReadBytes(FlushedCopyPath(file)), "bought");
}

// The quick deferred writes (swapping names after the session's first flush) must never write
// over the inode the flushed copy names: it is what a power cut falls back on.
TEST_F(Storage_OnDisk, DeferredWritesAfterAFlushNeverTouchTheFlushedCopyAndAFlushRenewsIt) {
  const ScopedFlushClock clock;
  const fs::path file = root_ / "SaveData.json";
  const fs::path copy = FlushedCopyPath(file);
  EXPECT_EQ(copy, root_ / ".SaveData.json.flushed");
  ASSERT_TRUE(AtomicWriteFile(file, "first", Flush::Deferred).ok);
  EXPECT_FALSE(fs::exists(copy)) << "made when the content reaches the disk";
  // This flush creates the copy. From here on the file and its copy share one inode, so the next
  // quick write has to go to another one.
  ASSERT_TRUE(FlushDeferredWrites());
  EXPECT_EQ(ReadBytes(copy), "first");

  const std::uint64_t flushes = DeviceFlushCount();
  // Growing and shrinking: a file written over in place must lose its old tail.
  const std::string contents[] = {"second, longer", "3",      std::string(9000, 'x'), "",
                                  "fifth",          oldBytes_};
  // The lengths run 14, 1, 9000, 0, 5 and 27. The empty string right after 9000 bytes is the
  // hardest case: the file must end up with length zero.
  for (const std::string& bytes : contents) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(AtomicWriteFile(file, bytes, Flush::Deferred).ok);
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(ReadBytes(copy), "first") << "the flushed copy is never a quick write's file";
    // An upper bound, because a spare need not exist yet after the first round.
    EXPECT_LE(Names(root_).size(), 3u) << "the file, its copy and at most one spare";
  }
  EXPECT_EQ(DeviceFlushCount(), flushes) << "nothing waits for the disk";

  ASSERT_TRUE(FlushDeferredWrites());
  EXPECT_EQ(ReadBytes(copy), oldBytes_);
  EXPECT_EQ(Names(root_), (std::vector<std::string>{".SaveData.json.flushed", "SaveData.json"}))
      << "a flush takes the spare away";
  // Equal inode numbers within one folder mean two hard links to the same data, which comparing
  // the bytes could not show.
  struct stat named {};
  struct stat copied {};
  ASSERT_EQ(::stat(file.c_str(), &named), 0);
  ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
  EXPECT_EQ(named.st_ino, copied.st_ino) << "the copy is a second name, not a second write";
}

TEST_F(Storage_OnDisk, AFileAPowerCutLeftTornGetsItsLastFlushedContentBackWithEveryPurchase) {
  const ScopedFlushClock clock;
  const fs::path file = root_ / "SaveData.json";
  // The caller supplies the test for an intact file; the storage code knows nothing of the format.
  // "{paid" fails it for want of the closing brace.
  const auto whole = [](std::string_view text) {
    return text.starts_with('{') && text.ends_with('}');
  };
  ASSERT_TRUE(AtomicWriteFile(file, "{paid 1}", Flush::Deferred).ok);
  ASSERT_TRUE(FlushDeferredWrites());
  ASSERT_TRUE(AtomicWriteFile(file, "{paid 2}", Flush::Deferred).ok);
  // The durable write renews the copy from "{paid 1}" to "{bought}". The two deferred writes after
  // it do not, so "{bought}" is what a restore has to bring back.
  ASSERT_TRUE(AtomicWriteFile(file, "{bought}", Flush::ContentAndName).ok);
  ASSERT_TRUE(AtomicWriteFile(file, "{paid 3}", Flush::Deferred).ok);
  ASSERT_TRUE(AtomicWriteFile(file, "{paid 4}", Flush::Deferred).ok);
  // What a power cut may leave of a quick write: the name on a file whose data did not all
  // arrive. (Written in place, so into the file the name holds, as the cut would.)
  WriteBytes(file, "{paid");

  CaptureSink log;
  EXPECT_TRUE(RestoreFlushedCopy(file, whole));
  EXPECT_EQ(ReadBytes(file), "{bought}") << "the durable write is back; only payments after it go";
  std::vector<std::string> aside;
  // The aside name ends in the current time, so only its prefix can be matched.
  for (const std::string& name : Names(root_))
    if (name.starts_with("SaveData.json.broken-")) aside.push_back(name);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(root_ / aside[0]), "{paid") << "the torn file is kept for the player";
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  // False means that nothing was restored, not that something went wrong.
  EXPECT_FALSE(RestoreFlushedCopy(file, whole)) << "a whole file is left as it is";
  EXPECT_EQ(ReadBytes(file), "{bought}");
}

TEST_F(Storage_OnDisk, RestoringLeavesAloneWhatItCannotMend) {
  const auto whole = [](std::string_view text) { return text == "{whole}"; };
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: no file
    std::optional<std::string> copy;  // nullopt: no copy
  };
  // A restore needs a file that is present but torn and a copy that is whole. Each row breaks one
  // of these conditions.
  const Case cases[] = {
      {"a whole file", "{whole}", "{whole}"},
      {"a missing file, perhaps reset on purpose", std::nullopt, "{whole}"},
      {"a torn file without a copy", "{wh", std::nullopt},
      {"a torn file whose copy is torn too", "{wh", "{who"},
  };
  const fs::path file = root_ / "SaveData.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wipes the folder between cases so that a copy from one row cannot rescue the next.
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (c.file) WriteBytes(file, *c.file);
    if (c.copy) WriteBytes(FlushedCopyPath(file), *c.copy);
    const std::vector<std::string> before = Names(root_);
    EXPECT_FALSE(RestoreFlushedCopy(file, whole));
    // For the row without a file, the unchanged listing is the proof that none was created from
    // the copy.
    EXPECT_EQ(Names(root_), before);
    if (c.file) {
      EXPECT_EQ(ReadBytes(file), *c.file);
    }
  }
}

TEST_F(Storage_OnDisk, AQuickDeferredWriteThatFailsLeavesTheFileAndTheCopyByteForByte) {
  const ScopedFlushClock clock;
  const fs::path file = root_ / "prefs.json";
  ASSERT_TRUE(AtomicWriteFile(file, oldBytes_, Flush::Deferred).ok);
  ASSERT_TRUE(FlushDeferredWrites());
  // Two deferred writes are needed after the flush: the flushed inode stays with the copy, and the
  // second write leaves the first one's file behind as the spare.
  ASSERT_TRUE(AtomicWriteFile(file, "swapped in", Flush::Deferred).ok);
  ASSERT_TRUE(AtomicWriteFile(file, "swapped again", Flush::Deferred).ok);  // a spare now
  {
    // Two failures cover two states: the first attempt starts with a spare, and the listing below
    // shows it gone, so the second starts without one.
    const ScopedWriteFailure failure(2);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(AtomicWriteFile(file, std::string(4096, 'y'), Flush::Deferred).ok);
      EXPECT_EQ(ReadBytes(file), "swapped again");
      EXPECT_EQ(ReadBytes(FlushedCopyPath(file)), oldBytes_);
      EXPECT_EQ(Names(root_), (std::vector<std::string>{".prefs.json.flushed", "prefs.json"}))
          << "the half-written file is gone";
    }
  }
  // A failed quick write must not block the next, even though the spare it would reuse has been
  // removed.
  ASSERT_TRUE(AtomicWriteFile(file, "after", Flush::Deferred).ok);
  EXPECT_EQ(ReadBytes(file), "after");
}

TEST(Storage_WriteBatch, GathersOneWritePerOwnerUntilTheOutermostBatchEnds) {
  std::vector<std::string> ran;
  // Owners are told apart by address alone, so the equal values do not matter. The objects must
  // live until the batch has run or dropped their writes.
  const int first = 0;
  const int second = 0;
  const int dropped = 0;
  WriteWhenBatchEnds(&first, [&] { ran.push_back("at once"); });
  EXPECT_EQ(ran, std::vector<std::string>{"at once"}) << "no batch is open";
  ran.clear();
  {
    const WriteBatch frame;
    // Registered first in the outer batch, so it keeps the first place when the batch runs.
    WriteWhenBatchEnds(&second, [&] { ran.push_back("second"); });
    {
      const WriteBatch inner;
      WriteWhenBatchEnds(&first, [&] { ran.push_back("first"); });
      // The owner already has a write waiting, so this callback is discarded and the earlier one
      // runs, as the final list shows.
      WriteWhenBatchEnds(&second, [&] { ran.push_back("second again"); });
      WriteWhenBatchEnds(&dropped, [&] { ran.push_back("dropped"); });
    }
    EXPECT_TRUE(ran.empty()) << "an inner batch does not end the frame";
    // Returns true only if a write was waiting for that owner, so the second call returns false.
    EXPECT_TRUE(DropBatchedWrite(&dropped));
    EXPECT_FALSE(DropBatchedWrite(&dropped));
  }
  // The order is that of each owner's first registration: "second" came from the outer batch
  // before "first" from the inner one.
  EXPECT_EQ(ran, (std::vector<std::string>{"second", "first"}));
}

TEST_F(Storage_OnDisk, InjectedWriteFailureLeavesTheOldFileByteForByte) {
  const fs::path file = root_ / "SaveData.json";
  WriteBytes(file, oldBytes_);
  {
    // Fails the next two writes and then lets others through, while the object is still alive. Two
    // attempts also show that the first failure leaves nothing that changes the second.
    ScopedWriteFailure failure(2);
    for (int attempt = 0; attempt < 2; ++attempt) {
      WriteResult result = AtomicWriteFile(file, std::string(4096, 'x'));
      EXPECT_FALSE(result.ok);
      EXPECT_NE(result.error.find(file.string()), std::string::npos) << result.error;
      EXPECT_EQ(ReadBytes(file), oldBytes_);
      EXPECT_EQ(Names(root_), std::vector<std::string>{"SaveData.json"});
    }
    EXPECT_EQ(failure.remaining(), 0);
    EXPECT_TRUE(AtomicWriteFile(file, "new").ok) << "only the requested number of writes fail";
  }
  EXPECT_EQ(ReadBytes(file), "new");
}

TEST_F(Storage_OnDisk, AnInjectedFailureCanLetTheFirstWritesLandAndTheObserverSeesThem) {
  const fs::path file = root_ / "prefs.json";
  std::vector<std::uint64_t> seen;
  // The callback captures locals by reference, so it must be cleared before they go out of scope.
  SetReplaceObserver([&](const fs::path& replaced, std::uint64_t replace) {
    EXPECT_EQ(replaced, file);
    seen.push_back(replace);
  });
  {
    // Skips two calls and fails the next two: "1" and "2" land, "3" and "4" fail, "5" lands. With
    // the first call numbered n, the observer sees n, n+1 and n+4.
    ScopedWriteFailure failure(/*count=*/2, /*skip=*/2);
    EXPECT_TRUE(AtomicWriteFile(file, "1").ok);
    EXPECT_TRUE(AtomicWriteFile(file, "2", Flush::ContentAndName).ok);
    EXPECT_FALSE(AtomicWriteFile(file, "3").ok);
    EXPECT_FALSE(AtomicWriteFile(file, "4").ok);
    EXPECT_TRUE(AtomicWriteFile(file, "5").ok);
  }
  SetReplaceObserver({});
  EXPECT_EQ(ReadBytes(file), "5");
  // An ASSERT because the lines below index into the vector.
  ASSERT_EQ(seen.size(), 3u) << "only replaces that landed";
  EXPECT_EQ(seen[1], seen[0] + 1);
  EXPECT_EQ(seen[2], seen[0] + 4) << "every call is numbered, failed or not";
  // One write used ContentAndName, yet there is no flushed copy: this file never had a deferred
  // write.
  EXPECT_EQ(Names(root_), std::vector<std::string>{"prefs.json"});
}

TEST_F(Storage_OnDisk, AtomicWriteToAnImpossibleTargetFailsWithoutThrowingOrLeavingFiles) {
  fs::create_directory(root_ / "folder");
  // Content inside the folder shows whether a refused write damaged what was there.
  WriteBytes(root_ / "folder" / "inside", oldBytes_);
  const fs::path targets[] = {
      root_ / "folder",                 // an existing directory: refused even for root
      root_ / "missing" / "file.json",  // no parent directory
      root_ / "folder" / "..",          // not a file name
  };
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    WriteResult result = AtomicWriteFile(target, "new");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
  }
  // Both folders are listed because a temporary file could have been left next to any of the
  // targets.
  EXPECT_EQ(Names(root_), std::vector<std::string>{"folder"});
  EXPECT_EQ(Names(root_ / "folder"), std::vector<std::string>{"inside"});
  EXPECT_EQ(ReadBytes(root_ / "folder" / "inside"), oldBytes_);
}

TEST_F(Storage_OnDisk, AtomicWriteInAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const fs::path file = root_ / "SaveData.json";
  WriteBytes(file, oldBytes_);
  // Without write permission no entry can be created or renamed here, but the file's own mode is
  // unchanged. A fallback that wrote in place would therefore show up as changed bytes.
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
  // EXPECT rather than ASSERT, so that a failure still reaches the next line; otherwise the folder
  // would stay read-only and could not be cleaned up.
  EXPECT_FALSE(AtomicWriteFile(file, "new").ok);
  fs::permissions(root_, fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(file), oldBytes_);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"SaveData.json"});
}

TEST_F(Storage_OnDisk, ReadTellsMissingFromUnreadable) {
  WriteBytes(root_ / "empty", "");
  WriteBytes(root_ / "binary", oldBytes_);
  fs::create_directory(root_ / "folder");
  struct Case {
    const char* name;
    ReadStatus status;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"absent", ReadStatus::Missing, std::nullopt},
      {"folder", ReadStatus::Unreadable, std::nullopt},
      {"empty", ReadStatus::Ok, ""},
      {"binary", ReadStatus::Ok, oldBytes_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with text proves that a successful read clears the error. The status starts at Ok,
    // so the failing cases must set it.
    std::string error = "stale";
    ReadStatus status = ReadStatus::Ok;
    // An empty file gives an empty string, not nullopt; callers can tell it from a missing one by
    // the result alone.
    EXPECT_EQ(ReadFileText(root_ / c.name, &error, &status), c.text);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(error.empty(), c.status == ReadStatus::Ok) << error;
    if (!error.empty()) {
      EXPECT_NE(error.find((root_ / c.name).string()), std::string::npos);
    }
  }

  // The test hook fails exactly one file, as a failing disk would, root or not.
  {
    ScopedReadFailure failure(root_ / "binary");
    std::string error;
    ReadStatus status = ReadStatus::Ok;
    EXPECT_EQ(ReadFileText(root_ / "binary", &error, &status), std::nullopt);
    EXPECT_EQ(status, ReadStatus::Unreadable);
    EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
    EXPECT_EQ(ReadFileText(root_ / "empty"), "");
  }
  EXPECT_EQ(ReadFileText(root_ / "binary"), oldBytes_);
}

TEST_F(Storage_OnDisk, DataFilesAreReadOnlyWhenRegularAndWithinTheSizeCap) {
  WriteBytes(root_ / "save", oldBytes_);
  // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never reaches
  // its end. These are the reads that could hang.
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root_ / "zero");
  fs::create_symlink(root_ / "fifo", root_ / "link-to-fifo");
  fs::create_symlink(root_ / "save", root_ / "link-to-save");
  fs::create_directory(root_ / "folder");
  // Sparse: no disk space and no time to write.
  WriteBytes(root_ / "at-cap", "");
  // The cap itself is allowed. It is 4 * 1024 * 1024 = 4194304 bytes, so the file one byte larger
  // is the first refused and reports 4194305.
  fs::resize_file(root_ / "at-cap", kMaxDataFileBytes);
  WriteBytes(root_ / "over-cap", "");
  fs::resize_file(root_ / "over-cap", kMaxDataFileBytes + 1);
  struct Case {
    const char* name;
    ReadStatus status;
    const char* says;  // in the error
  };
  const Case cases[] = {
      {"fifo", ReadStatus::Refused, "it is a FIFO (named pipe), not a regular file"},
      {"zero", ReadStatus::Refused,
       "it is a symbolic link to /dev/zero (a character device, not a regular file)"},
      {"link-to-fifo", ReadStatus::Refused, "(a FIFO (named pipe), not a regular file)"},
      {"over-cap", ReadStatus::Refused, "it holds 4194305 bytes, more than the 4 MiB"},
      {"at-cap", ReadStatus::Ok, ""},
      {"link-to-save", ReadStatus::Ok, ""},
      {"folder", ReadStatus::Unreadable, "Is a directory"},
      {"absent", ReadStatus::Missing, "does not exist"},
  };
  // A first pass runs under a limit, so a read that hangs fails the test instead of stalling it.
  // The ASSERT keeps the unprotected loop below from running in that case.
  ASSERT_TRUE(test::FinishesInBoundedChild([&] {
    for (const Case& c : cases) ReadDataFile(root_ / c.name);
    return true;
  })) << "a read stalled or ran on without end";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / c.name;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link replaced by a regular file would be
    // noticed.
    const fs::file_type typeBefore = fs::symlink_status(file, ec).type();
    std::string error = "stale";
    ReadStatus status = ReadStatus::Ok;
    const std::optional<std::string> text = ReadDataFile(file, &error, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(text.has_value(), c.status == ReadStatus::Ok);
    if (c.status == ReadStatus::Ok) {
      EXPECT_TRUE(error.empty()) << error;
    } else {
      EXPECT_NE(error.find(file.string()), std::string::npos) << error;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    if (c.status == ReadStatus::Refused) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(error.rfind("refusing to read " + file.string() + ": ", 0), 0u) << error;
    }
    EXPECT_EQ(fs::symlink_status(file, ec).type(), typeBefore) << "left as it was";
  }
  EXPECT_EQ(ReadDataFile(root_ / "link-to-save"), oldBytes_);
  EXPECT_EQ(ReadDataFile(root_ / "at-cap")->size(), kMaxDataFileBytes);
}

TEST_F(Storage_OnDisk, AFileInPlaceOfAFolderIsNamedAsTheReasonAReadFails) {
  WriteBytes(root_ / "data", "not a folder");
  // The second path has a further missing level, yet the message must still name "data", the
  // component that really is in the way.
  for (const fs::path& file :
       {root_ / "data" / "prefs.json", root_ / "data" / "SaveData" / "GameData.json"}) {
    SCOPED_TRACE(file.string());
    std::string error;
    ReadStatus status = ReadStatus::Ok;
    EXPECT_EQ(ReadDataFile(file, &error, &status), std::nullopt);
    // Kept apart from Missing, because a caller that took this for a first start would go on to
    // writes that cannot succeed.
    EXPECT_EQ(status, ReadStatus::NoFolder);
    EXPECT_EQ(error, "cannot read " + file.string() + ": " + (root_ / "data").string() +
                         " is not a folder");
  }
}

TEST_F(Storage_OnDisk, LeftoverTemporaryFilesOfTheGamesOwnFilesGoAndNothingElse) {
  // The number of a process that has ended.
  const pid_t ended = ::fork();
  // _Exit skips exit handlers and buffered output, which the child shares with the test runner.
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  // Until it is waited for, an ended child remains a zombie and its number still counts as a
  // process.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  // The parent serves as a process that is alive but is not this one.
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());

  const std::vector<std::string> leftovers = {
      ".SaveData.json.tmp-" + gone + "-3", ".prefs.json.tmp-" + gone + "-12",
      ".prefs.json.piles-20261223-071500.tmp-" + gone + "-1",  // a copy kept aside
      ".SaveData.json.tmp-" + self + "-1",  // an earlier process had this one's number
  };
  const std::vector<std::string> others = {
      "SaveData.json",
      "prefs.json",
      ".notes.txt.tmp-" + gone + "-1",       // not a file of the game's
      ".SaveData.jsonx.tmp-" + gone + "-1",  // nor this
      ".SaveData.json.tmp-" + alive + "-1",  // a live process may still be writing it
      ".SaveData.json.tmp-" + gone + "-x",   // not the temporary files' pattern
      ".SaveData.json.tmp-" + gone,          // nor this
      "SaveData.json.tmp-" + gone + "-1",    // nor this: no leading dot
  };
  for (const std::string& name : leftovers) WriteBytes(root_ / name, "half a save");
  for (const std::string& name : others) WriteBytes(root_ / name, oldBytes_);
  // The name fits the pattern, but it is a directory, so it must stay.
  fs::create_directory(root_ / (".prefs.json.tmp-" + gone + "-2"));
  fs::create_directory(root_ / "sub");
  // Only the given folder is searched; a matching file one level down is left alone.
  WriteBytes(root_ / "sub" / (".prefs.json.tmp-" + gone + "-4"), "elsewhere");

  CaptureSink log;
  EXPECT_EQ(RemoveLeftoverTemporaryFiles(root_, {"SaveData.json", "prefs.json"}), 4);
  // Sorted after the additions because Names returns a sorted list.
  std::vector<std::string> expected = others;
  expected.push_back(".prefs.json.tmp-" + gone + "-2");
  expected.push_back("sub");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(root_), expected);
  for (const std::string& name : others) EXPECT_EQ(ReadBytes(root_ / name), oldBytes_) << name;
  EXPECT_EQ(Names(root_ / "sub").size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "storage: removed 4 leftover temporary files"));

  // Nothing left over, nothing said; a missing folder is no error.
  log.Clear();
  EXPECT_EQ(RemoveLeftoverTemporaryFiles(root_, {"SaveData.json", "prefs.json"}), 0);
  EXPECT_EQ(RemoveLeftoverTemporaryFiles(root_ / "missing", {"SaveData.json"}), 0);
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(Storage_OnDisk, AWriteBeyondTheFileSizeLimitFailsLikeAFullDiskInsteadOfEndingTheProcess) {
  const fs::path file = root_ / "SaveData.json";
  WriteBytes(file, oldBytes_);
  // A lowered hard limit cannot be raised again without privileges, so it is set in a child and
  // the test process keeps its own.
  EXPECT_TRUE(test::FinishesInBoundedChild([&] {
    // By default SIGXFSZ ends the process. When it is ignored, write returns the error "File too
    // large", which the code can report.
    IgnoreFileSizeSignal();
    // 1024 bytes is below the 4096 to be written, so the write breaks off partway and its partial
    // file has to be removed.
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    const WriteResult result = AtomicWriteFile(file, std::string(4096, 'x'));
    return !result.ok && result.error.find("File too large") != std::string::npos;
  })) << "SIGXFSZ ended the writer, or the write did not fail as a full disk does";
  EXPECT_EQ(ReadBytes(file), oldBytes_);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"SaveData.json"});
}

class Storage_MoveAside : public Storage_OnDisk {
 protected:
  // File names carry local time, so the zone is fixed to make them predictable. As a member it is
  // set before SetUp and restored after TearDown.
  ScopedEnv utc_{"TZ", "UTC0"};
  const std::time_t when_ = 1798010100;  // 2026-12-23 07:15:00 UTC
  // Must be when_ written as date and time in the zone above; change one and the other has to
  // follow.
  const std::string stamp_ = "20261223-071500";
};

TEST_F(Storage_MoveAside, RenamesTheFileWithTagAndLocalTime) {
  const fs::path file = root_ / "prefs.json";
  WriteBytes(file, oldBytes_);
  std::optional<fs::path> moved = MoveAside(file, "broken", when_);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, root_ / ("prefs.json.broken-" + stamp_));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadBytes(*moved), oldBytes_);
}

TEST_F(Storage_MoveAside, NeverOverwritesAFileMovedAsideBefore) {
  const fs::path file = root_ / "prefs.json";
  const std::string base = (root_ / ("prefs.json.broken-" + stamp_)).string();
  WriteBytes(base, "first");
  // With the plain name and "-2" taken, the next free one is "-3"; numbering starts at 2 because
  // the unnumbered file counts as the first.
  WriteBytes(base + "-2", "second");
  WriteBytes(file, oldBytes_);
  std::optional<fs::path> moved = MoveAside(file, "broken", when_);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->string(), base + "-3");
  EXPECT_EQ(ReadBytes(base), "first");
  EXPECT_EQ(ReadBytes(base + "-2"), "second");
  EXPECT_EQ(ReadBytes(*moved), oldBytes_);
}

TEST_F(Storage_MoveAside, WriteAsideMakesANewFileBesideAndNeverOverwrites) {
  const fs::path file = root_ / "prefs.json";
  const std::string base = (root_ / ("prefs.json.money-piles-" + stamp_)).string();
  WriteBytes(file, oldBytes_);
  WriteBytes(base, "first");
  // Preset so that the check below proves a success clears it.
  std::string error = "stale";
  std::optional<fs::path> written = WriteAside(file, "money-piles", "second", &error, when_);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(written->string(), base + "-2");
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(ReadBytes(*written), "second");
  EXPECT_EQ(ReadBytes(base), "first");
  EXPECT_EQ(ReadBytes(file), oldBytes_);

  // Stays active to the end of the test, so no further write should be added below without a block
  // around this one.
  ScopedWriteFailure failure;
  EXPECT_FALSE(WriteAside(file, "money-piles", "third", &error, when_));
  EXPECT_NE(error.find("injected write failure"), std::string::npos) << error;
  // The three are the original, the earlier "first" and the new "-2"; a fourth name would be a
  // remnant of the failed copy.
  EXPECT_EQ(Names(root_).size(), 3u) << "a failed copy leaves nothing behind";
}

TEST_F(Storage_MoveAside, MissingFileIsAnErrorAndCreatesNothing) {
  CaptureSink log;
  // The result is an empty optional and the reason goes to the log, since this call passes nowhere
  // to put an error.
  EXPECT_FALSE(MoveAside(root_ / "prefs.json", "broken", when_));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "storage: cannot move"));
  EXPECT_TRUE(Names(root_).empty());
}

}  // namespace
}  // namespace sweetshop
