/*
 * Exercises a store of integers and strings kept in a JSON file, mostly by changing one Prefs and
 * opening another on the same path: the first shows what is in memory, the second what reached the
 * disk. Each test works in a temporary folder of its own, where it can write raw bytes, put
 * something else in the file's place or make writes fail. CaptureSink collects the log, so the
 * tests can tell a silent outcome from a reported one. The cases cover loading, damaged or
 * unsuitable files, failed writes, all-or-nothing commits, writes gathered over a frame, and the
 * shared instance that follows the data directory.
 */
#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "support/BoundedChild.h"
#include "support/TempDataDir.h"

namespace sweetshop {
namespace {
namespace fs = std::filesystem;

class Prefs_OnDisk : public ::testing::Test {
 protected:
  // Only the folder is set up here, not prefs.json, so a test starts without a file unless it
  // writes one.
  void SetUp() override {
    temp_.emplace("sweetshop-prefs");
    root_ = temp_->path();
    file_ = root_ / "prefs.json";
  }
  void TearDown() override {
    // Cleared before the folder is deleted, so the data directory no longer points into it. This
    // matters for the test that sets an override.
    SetDataDirectoryOverride({});
    temp_.reset();
  }

  // Opening the stream truncates, so each call replaces the whole file. Binary mode and an
  // explicit length put the bytes on disk unchanged, including ones that are not valid text.
  void WriteFile(std::string_view bytes) const {
    std::ofstream out(file_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<fs::path> BrokenFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root_)) {
      // rfind with position 0 matches only at the start of the name. What follows the prefix is
      // left open, so tests rely on the number of such files and their contents, not on exact
      // names.
      if (entry.path().filename().string().rfind("prefs.json.broken-", 0) == 0)
        found.push_back(entry.path());
    }
    return found;
  }

  // Optional so that the folder is created in SetUp and removed in TearDown, after the override is
  // cleared.
  std::optional<test::TempDir> temp_;
  fs::path root_;
  fs::path file_;
};

TEST_F(Prefs_OnDisk, EveryChangeSurvivesReopeningWithoutAnExplicitSave) {
  // Quotes, a backslash and a newline must be escaped in JSON, and the other characters take
  // several bytes in UTF-8. It serves as both key and value below.
  const std::string chinese = "金币\"堆\"\\\n";
  // The length is given because a string built from the literal alone would end at the NUL,
  // leaving just "a".
  const std::string withNul("a\0b", 3);
  {
    Prefs prefs(file_);
    prefs.SetInt("LoadingScene", 1);
    prefs.SetInt("max", INT_MAX);
    prefs.SetInt("min", INT_MIN);
    prefs.SetInt("LoadingScene", 2);
    prefs.SetString("lastStartTime", "12/23/2026 7:15:00 AM");
    prefs.SetString("empty", "");
    prefs.SetString(chinese, chinese);
    prefs.SetString("nul", withNul);
    prefs.SetInt("", -1);
  }
  Prefs reopened(file_);
  EXPECT_EQ(reopened.GetInt("LoadingScene"), 2);
  EXPECT_EQ(reopened.GetInt("max"), INT_MAX);
  EXPECT_EQ(reopened.GetInt("min"), INT_MIN);
  EXPECT_EQ(reopened.GetString("lastStartTime"), "12/23/2026 7:15:00 AM");
  EXPECT_TRUE(reopened.HasKey("empty"));
  // A stored empty string is a value, not a missing key, so the default must not appear.
  EXPECT_EQ(reopened.GetString("empty", "default"), "");
  EXPECT_EQ(reopened.GetString(chinese), chinese);
  EXPECT_EQ(reopened.GetString("nul"), withNul);
  EXPECT_EQ(reopened.GetInt("", 0), -1);
}

TEST_F(Prefs_OnDisk, MissingFileIsAnEmptyStoreAndIsNotCreatedByReading) {
  CaptureSink log;
  Prefs prefs(file_);
  EXPECT_FALSE(prefs.HasKey("LoadingScene"));
  EXPECT_EQ(prefs.GetInt("LoadingScene", 7), 7);
  EXPECT_EQ(prefs.GetString("lastStartTime", "now"), "now");
  // Deleting from a store that has nothing to delete must neither log nor create the file.
  prefs.DeleteAll();
  prefs.DeleteKey("LoadingScene");
  EXPECT_TRUE(log.entries().empty());
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(Prefs_OnDisk, HandWrittenFileWithBoundaryValuesLoads) {
  WriteFile(" {\n \"max\" : 2147483647, \"min\":-2147483648,\t\"zero\":0, \"s\":\"\\u91d1\" }\n");
  CaptureSink log;
  Prefs prefs(file_);
  EXPECT_EQ(prefs.GetInt("max"), INT_MAX);
  EXPECT_EQ(prefs.GetInt("min"), INT_MIN);
  EXPECT_TRUE(prefs.HasKey("zero"));
  EXPECT_EQ(prefs.GetString("s"), "金");
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_TRUE(BrokenFiles().empty());
}

TEST_F(Prefs_OnDisk, BrokenFileIsMovedAsideAndTheStoreStartsEmpty) {
  struct Case {
    std::string bytes;
    const char* problem;
  };
  // Each file fails as a whole: one bad value also costs the good LoadingScene beside it. The
  // integers 2147483648 and -2147483649 lie one past either end of the range, and
  // 18446744073709551615 is the largest unsigned 64-bit value. The byte \xff cannot occur in
  // UTF-8, and 1e400 is too large for a double.
  const Case cases[] = {
      {"", "is not valid JSON"},
      {"{\"LoadingScene\":1", "is not valid JSON"},
      {"{\"s\":\"\xff\"}", "is not valid JSON"},
      {"[1,2]", "is not a JSON object but an array"},
      {"\"text\"", "is not a JSON object but a string"},
      {"{\"LoadingScene\":1,\"a\":1.5}", "holds \"a\" as number"},
      {"{\"a\":true}", "holds \"a\" as boolean"},
      {"{\"a\":null}", "holds \"a\" as null"},
      {"{\"a\":[1]}", "holds \"a\" as array"},
      {"{\"a\":{\"b\":1}}", "holds \"a\" as object"},
      {"{\"a\":2147483648}", "holds \"a\" as an integer outside the 32-bit range"},
      {"{\"a\":-2147483649}", "holds \"a\" as an integer outside the 32-bit range"},
      {"{\"a\":18446744073709551615}", "holds \"a\" as an integer outside the 32-bit range"},
      {"{\"a\":1e400}", "is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteFile(c.bytes);
    CaptureSink log;
    {
      Prefs prefs(file_);
      EXPECT_FALSE(prefs.HasKey("LoadingScene"));
      EXPECT_FALSE(prefs.HasKey("a"));
      // Unlike the cases where the old file has to stay in place, moving it aside frees the path,
      // so the store can go on saving.
      EXPECT_TRUE(prefs.writable());
      ASSERT_EQ(log.entries().size(), 1U);
      const CaptureSink::Entry& entry = log.entries()[0];
      EXPECT_EQ(entry.level, LogLevel::Error);
      EXPECT_NE(entry.message.find("prefs: preferences file " + file_.string()), std::string::npos)
          << entry.message;
      EXPECT_NE(entry.message.find(c.problem), std::string::npos) << entry.message;
      EXPECT_FALSE(fs::exists(file_));

      // The fresh store writes a new file; the broken one is kept as it was.
      prefs.SetInt("LoadingScene", 3);
    }
    std::vector<fs::path> broken = BrokenFiles();
    ASSERT_EQ(broken.size(), 1U);
    EXPECT_EQ(ReadFileText(broken[0]), c.bytes);
    // Opened after the first store is gone, so the 3 must come from the new file.
    EXPECT_EQ(Prefs(file_).GetInt("LoadingScene"), 3);
    // Removed so that the next round again finds exactly one broken file.
    fs::remove(broken[0]);
  }
}

TEST_F(Prefs_OnDisk, DirectoryInPlaceOfTheFileIsMovedAside) {
  // The inner folder makes the directory non-empty, and finding it again below shows that the
  // contents moved along.
  fs::create_directories(file_ / "inside");
  CaptureSink log;
  Prefs prefs(file_);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "prefs: cannot read " + file_.string()));
  std::vector<fs::path> broken = BrokenFiles();
  ASSERT_EQ(broken.size(), 1U);
  EXPECT_TRUE(fs::is_directory(broken[0] / "inside"));
  prefs.SetInt("LoadingScene", 1);
  EXPECT_EQ(Prefs(file_).GetInt("LoadingScene"), 1);
}

TEST_F(Prefs_OnDisk, BrokenFileThatCannotBeMovedAsideIsNeverOverwritten) {
  // Root may write to a folder whatever its mode, so the move would succeed and the test would
  // prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  WriteFile("{broken");
  // Renaming a file needs write permission on its folder, not on the file. Read and execute
  // remain, so the contents can still be read and found broken.
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
  CaptureSink log;
  Prefs prefs(file_);
  EXPECT_FALSE(prefs.writable());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "could not be moved aside"));
  // Restored before the change and the Save: from here on the file system would allow a write, so
  // the refusal has to come from the store itself. The fixture also needs the permission to delete
  // the folder.
  fs::permissions(root_, fs::perms::owner_all);
  prefs.SetInt("LoadingScene", 1);
  EXPECT_EQ(prefs.GetInt("LoadingScene"), 1);
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(ReadFileText(file_), "{broken");
}

TEST_F(Prefs_OnDisk, AFileThatIsNotARegularPreferencesFileIsLeftAsItIsAndNeverWritten) {
  // Leading spaces are legal JSON and a valid object follows them, so size is the only thing wrong
  // with this file.
  const std::string huge =
      std::string(static_cast<std::size_t>(kMaxDataFileBytes), ' ') + R"({"LoadingScene":1})";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& file) { ::mkfifo(file.c_str(), 0644); }, "a FIFO (named pipe)"},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       "a symbolic link to /dev/zero"},
      {"a file over 4 MiB",
       [&huge](const fs::path& file) { std::ofstream(file, std::ios::binary) << huge; },
       "more than the 4 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes whatever the previous round made, and does nothing in the first. For a symbolic link
    // it removes the link, not the target.
    fs::remove(file_);
    c.make(file_);
    // Opening a FIFO with no writer can block forever and /dev/zero never ends, so loading is
    // tried first in a bounded child. The test process repeats it only once that has finished.
    ASSERT_TRUE(test::FinishesInBoundedChild([this] {
      Prefs prefs(file_);
      return true;
    })) << "loading stalled or ran on without end";

    // symlink_status describes the link itself; status would follow it and report the device
    // behind it.
    const fs::file_type typeBefore = fs::symlink_status(file_).type();
    CaptureSink log;
    Prefs prefs(file_);
    EXPECT_FALSE(prefs.writable());
    EXPECT_FALSE(prefs.HasKey("LoadingScene"));
    ASSERT_EQ(log.entries().size(), 1U);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].message.find("storage: refusing to read " + file_.string()),
              std::string::npos)
        << log.entries()[0].message;
    EXPECT_NE(log.entries()[0].message.find(c.says), std::string::npos);

    // Changes stay in memory; the file is neither moved nor written over.
    prefs.SetInt("LoadingScene", 2);
    EXPECT_EQ(prefs.GetInt("LoadingScene"), 2);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(fs::symlink_status(file_).type(), typeBefore);
    EXPECT_TRUE(BrokenFiles().empty());
    // The one entry is the file itself, so neither a moved copy nor a temporary file is left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
    // Only the regular file is read back, since reading the FIFO or the endless device here would
    // hang the test.
    if (typeBefore == fs::file_type::regular) {
      EXPECT_EQ(ReadFileText(file_), huge);
    }
  }
}

TEST_F(Prefs_OnDisk, AFileWhereTheFolderShouldBeIsNamedAndNothingIsMoved) {
  WriteFile("not a folder");
  CaptureSink log;
  // The path runs through a regular file as if it were a folder, so there is nothing at the path
  // itself to read or move aside.
  Prefs prefs(file_ / "prefs.json");
  EXPECT_FALSE(prefs.writable());
  ASSERT_EQ(log.entries().size(), 1U);
  EXPECT_EQ(log.entries()[0].message,
            "storage: cannot read " + (file_ / "prefs.json").string() + ": " + file_.string() +
                " is not a folder; preferences stay in memory and are not saved until the next "
                "start");
  prefs.SetInt("LoadingScene", 1);
  EXPECT_EQ(log.entries().size(), 1U) << "no write is tried";
  EXPECT_EQ(ReadFileText(file_), "not a folder");
}

TEST_F(Prefs_OnDisk, ReadingWithTheOtherTypeAnswersTheDefault) {
  Prefs prefs(file_);
  prefs.SetString("text", "5");
  prefs.SetInt("number", 5);
  // The text "5" is not converted to a number, nor the number 5 to text; a mismatch counts as no
  // value.
  EXPECT_EQ(prefs.GetInt("text", -1), -1);
  EXPECT_EQ(prefs.GetString("number", "none"), "none");
  EXPECT_TRUE(prefs.HasKey("text"));

  // Setting replaces the type as well as the value.
  prefs.SetString("number", "five");
  EXPECT_EQ(prefs.GetInt("number", -1), -1);
  EXPECT_EQ(Prefs(file_).GetString("number"), "five");
}

TEST_F(Prefs_OnDisk, DeletionsAreSavedAtOnce) {
  {
    Prefs prefs(file_);
    prefs.SetInt("Counter_01", 10);
    prefs.SetInt("Table1", 4);
    prefs.SetString("lastStartTime", "t");
    prefs.DeleteKey("Table1");
  }
  {
    Prefs prefs(file_);
    EXPECT_FALSE(prefs.HasKey("Table1"));
    EXPECT_EQ(prefs.GetInt("Counter_01"), 10);
    prefs.DeleteAll();
  }
  Prefs prefs(file_);
  EXPECT_FALSE(prefs.HasKey("Counter_01"));
  EXPECT_FALSE(prefs.HasKey("lastStartTime"));
  // Clearing the store leaves a file without keys rather than removing it.
  EXPECT_TRUE(fs::exists(file_));
}

TEST_F(Prefs_OnDisk, KeysSetAsideAreKeptBesideInTheStoresFormatAndTheRestStays) {
  auto isPile = [](std::string_view key) { return key.ends_with("(pile)"); };
  Prefs prefs(file_);
  prefs.SetInt("a (pile)", 3);
  prefs.SetString("b (pile)", "x");
  prefs.SetInt("SoundOn", 1);

  const Prefs::SetAsideResult result = prefs.SetAsideKeys(isPile, "piles");
  EXPECT_EQ(result.count, 2u);
  ASSERT_TRUE(result.file);
  EXPECT_EQ(result.file->filename().string().rfind("prefs.json.piles-", 0), 0u) << *result.file;
  // The copy opens as a store of its own, with both the integer and the string types intact.
  Prefs kept(*result.file);
  EXPECT_EQ(kept.GetInt("a (pile)"), 3);
  EXPECT_EQ(kept.GetString("b (pile)"), "x");
  EXPECT_FALSE(kept.HasKey("SoundOn"));
  Prefs reopened(file_);
  EXPECT_FALSE(reopened.HasKey("a (pile)"));
  EXPECT_FALSE(reopened.HasKey("b (pile)"));
  EXPECT_EQ(reopened.GetInt("SoundOn"), 1);

  // Nothing to take: no file.
  EXPECT_EQ(prefs.SetAsideKeys(isPile, "piles").count, 0u);
  // The two entries are prefs.json and the first copy, so the empty call added nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);

  // A copy that cannot be written leaves the values in the log; the keys go all the same.
  prefs.SetInt("c (pile)", 7);
  {
    ScopedWriteFailure failure;
    CaptureSink log;
    const Prefs::SetAsideResult failed = prefs.SetAsideKeys(isPile, "piles");
    EXPECT_EQ(failed.count, 1u);
    EXPECT_FALSE(failed.file);
    // The text contains a closing bracket followed by a quote, which would end a plain raw string;
    // hence the json delimiter.
    EXPECT_TRUE(log.Contains(LogLevel::Error, R"json({"c (pile)":7})json"));
  }
  // Read from the file, so the removal must be on disk and not just in memory.
  EXPECT_FALSE(Prefs(file_).HasKey("c (pile)"));
  EXPECT_EQ(Prefs(file_).GetInt("SoundOn"), 1);
}

TEST_F(Prefs_OnDisk, FailedWriteKeepsTheOldFileAndTheNextChangeRetries) {
  Prefs prefs(file_);
  prefs.SetInt("pile", 1);
  const std::optional<std::string> before = ReadFileText(file_);
  {
    ScopedWriteFailure failure;
    CaptureSink log;
    prefs.SetInt("pile", 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "prefs: cannot save preferences"));
  }
  EXPECT_EQ(ReadFileText(file_), before);
  EXPECT_EQ(prefs.GetInt("pile"), 2);
  // Memory and disk now differ: the running store answers 2, while a newly opened one still finds
  // 1.
  EXPECT_EQ(Prefs(file_).GetInt("pile"), 1);

  // Writing the same value again still reaches the disk, since the last write failed.
  prefs.SetInt("pile", 2);
  EXPECT_EQ(Prefs(file_).GetInt("pile"), 2);
}

TEST_F(Prefs_OnDisk, ACommitMakesAllItsChangesInOneWriteOrNoneWhenItFails) {
  Prefs prefs(file_);
  prefs.SetInt("pile", 25);
  prefs.SetString("name", "a");
  const std::optional<std::string> before = ReadFileText(file_);
  // A change without a value deletes its key. The list covers all three kinds: replacing pile,
  // deleting name and adding record.
  const std::vector<Prefs::Change> changes = {{"pile", Prefs::Value(0)},
                                              {"name", std::nullopt},
                                              {"record", Prefs::Value(std::string("r"))}};
  {
    ScopedWriteFailure failure;
    CaptureSink log;
    EXPECT_FALSE(prefs.Commit(changes));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "prefs: cannot save preferences"));
  }
  EXPECT_EQ(ReadFileText(file_), before);
  EXPECT_EQ(prefs.GetInt("pile"), 25) << "taken back in memory too";
  EXPECT_EQ(prefs.GetString("name"), "a");
  EXPECT_FALSE(prefs.HasKey("record"));
  // With the changes taken back, memory matches the file again, so nothing is waiting to be
  // written.
  EXPECT_TRUE(prefs.saved());

  {
    ScopedWriteFailure failure;
    CaptureSink log;
    // Keep reverses the default: the values stay in memory although the write failed, and saved()
    // turns false.
    EXPECT_FALSE(prefs.Commit(changes, Flush::Content, Prefs::OnFailure::Keep));
  }
  EXPECT_EQ(prefs.GetInt("pile"), 0) << "kept for the next write";
  EXPECT_FALSE(prefs.saved());
  prefs.Reload();
  EXPECT_EQ(prefs.GetInt("pile"), 25) << "a reload reads the file, as the next start would";

  ASSERT_TRUE(prefs.Commit(changes, Flush::ContentAndName));
  Prefs reopened(file_);
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(reopened.GetInt("pile", -1), 0);
  EXPECT_FALSE(reopened.HasKey("name"));
  EXPECT_EQ(reopened.Get("record"), std::optional<Prefs::Value>(std::string("r")));
}

// Makes `change` to its store in its first Update.
class PrefsWriter : public Component {
 public:
  Prefs* prefs = nullptr;
  std::function<void(Prefs&)> change;
  void Update() override {
    // exchange empties the member before the function runs, so later updates find nothing to call.
    if (prefs != nullptr && change) std::exchange(change, nullptr)(*prefs);
  }
};

TEST_F(Prefs_OnDisk, ChangesMadeInOneFrameGoOutAsOneWriteAtItsEnd) {
  Prefs prefs(file_);
  prefs.SetInt("gone", 1);
  Scene scene;
  auto* writer = scene.CreateObject("Writer")->AddComponent<PrefsWriter>();
  writer->prefs = &prefs;
  std::optional<std::int32_t> readBack;
  std::optional<std::string> fileDuringFrame;
  // Captures the locals by reference, which is sound because it runs inside the Tick below while
  // they are still alive.
  writer->change = [&](Prefs& p) {
    p.SetInt("pile", 2);
    p.SetInt("pile", 3);
    p.SetString("name", "a");
    p.DeleteKey("gone");
    readBack = p.GetInt("pile");
    fileDuringFrame = ReadFileText(file_);
  };
  std::vector<fs::path> replaced;
  // Installed after "gone" was written, so that write is not counted. It is cleared right after
  // the frame because it refers to the local list.
  SetReplaceObserver([&](const fs::path& file, std::uint64_t) { replaced.push_back(file); });
  scene.Tick(1.0f / 60.0f);
  SetReplaceObserver({});

  EXPECT_EQ(readBack, 3) << "a read after a write sees the value at once";
  // The file must still hold the state from before the frame. The comparison also fixes the
  // format: two spaces of indentation and a final newline.
  EXPECT_EQ(fileDuringFrame, R"({
  "gone": 1
}
)") << "written during the frame";
  // Four changes were made, two of them to the same key, yet the file is replaced once.
  EXPECT_EQ(replaced, std::vector<fs::path>{file_}) << "one write for the frame";
  Prefs reopened(file_);
  EXPECT_EQ(reopened.GetInt("pile"), 3);
  EXPECT_EQ(reopened.GetString("name"), "a");
  EXPECT_FALSE(reopened.HasKey("gone"));

  // Outside a frame every change is written at once.
  prefs.SetInt("pile", 4);
  EXPECT_EQ(Prefs(file_).GetInt("pile"), 4);
}

TEST_F(Prefs_OnDisk, TextThatIsNotUtf8IsRefused) {
  Prefs prefs(file_);
  CaptureSink log;
  // \xc3 opens a two-byte sequence, but \x28 cannot continue one. The next value encodes a
  // surrogate, which UTF-8 forbids, and the last call shows that keys are held to the same rule.
  prefs.SetString("name", "\xc3\x28");
  prefs.SetString("surrogate", "\xed\xa0\x80");
  prefs.SetInt("\xff", 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  EXPECT_FALSE(prefs.HasKey("name"));
  EXPECT_FALSE(prefs.HasKey("surrogate"));
  // No change was accepted, so nothing was written.
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(Prefs_OnDisk, InstanceFollowsTheDataDirectory) {
  const fs::path first = root_ / "first";
  const fs::path second = root_ / "second";
  SetDataDirectoryOverride(first);
  Prefs& prefs = Prefs::Instance();
  EXPECT_EQ(prefs.file(), first / "prefs.json");
  prefs.SetInt("LoadingScene", 2);
  EXPECT_EQ(Prefs(first / "prefs.json").GetInt("LoadingScene"), 2);

  // The switch has to retarget the existing object rather than make a new one: the reference taken
  // above then reports the second file and no longer holds the first one's keys.
  SetDataDirectoryOverride(second);
  EXPECT_EQ(&Prefs::Instance(), &prefs) << "a held reference must stay valid";
  EXPECT_EQ(prefs.file(), second / "prefs.json");
  EXPECT_FALSE(prefs.HasKey("LoadingScene"));
  EXPECT_TRUE(fs::is_directory(second));

  SetDataDirectoryOverride(first);
  // The value comes back from the first folder's file, as the store was emptied of it in between.
  EXPECT_EQ(Prefs::Instance().GetInt("LoadingScene"), 2);
}

}  // namespace
}  // namespace sweetshop
