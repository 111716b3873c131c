#pragma once
// The save file: all of the player's progress, in "SaveData.json" in the data directory.
//
// There is no master copy in memory. Every user reads a fresh record, changes the members it
// owns and writes the whole record back, synchronously, inside one call on the main thread.
//
// The file is one line of UTF-8 JSON with no whitespace, members in declaration order, every
// number a plain decimal integer, absent node lists as null:
//   {"playerMoney":120,"currentLevel":1,...,"level1":{"levelId":1,"saveNodes":[...],
//    "offlineTime":0,"offlineMoneyLevel":0},"level2":{...},"level3":{...}}
// Reading is tolerant of form (any member order, any whitespace, unknown members skipped,
// missing members left fresh) and strict of shape: integers must be integral JSON numbers
// within the 32-bit range, level records objects, node lists null or arrays of objects.
//
// Failure handling:
// - No file: a fresh record, no message.
// - A broken file, one whose bytes were read but are not a save record: empty ("No Json
//   Load" at error level) or not of this shape (a message naming the problem at error level).
//   It is moved aside as "SaveData.json.broken-<local date and time>" (kept for the player,
//   never overwritten or deleted) and the read returns a fresh record. If it cannot be moved
//   aside, it is kept as found (below).
// - A file that cannot be read (no permission, an I/O error, a folder in its place) or is
//   not read (a FIFO, a device or a link to one, more than 4 MiB: see ReadDataFile): not
//   broken, as the next start may read it. "No Json Load" and the cause at error level; the
//   file is kept as found.
// - No folder to hold the file (a file where the data directory should be): "No Json Load"
//   and the cause at error level; a fresh record, and saving is off as for a file kept as
//   found (there is nothing to keep and nowhere to write).
// - A file that reads but may not say what it meant (no "playerMoney", a misspelt member
//   name; see FromJson): its record is used, the doubt is logged at warning level, and its
//   bytes are first copied to "SaveData.json.incomplete-<local date and time>", so the first
//   write cannot lose them. If no copy can be made, it is kept as found with that record.
// - Kept as found: for the rest of the run the file is neither read again nor written;
//   reads and writes go to a record in memory that starts fresh, and the first write held
//   back is logged once at error level. SavingOff() tells the rest of the game.
// - A failed write: "Write Save Data Failed!" then the cause, both at error level; the
//   previous file stays intact (AtomicWriteFile) and the next write tries again.

#include "engine/core/Storage.h"
#include "framework/GameTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

// One station node of a level.
struct SaveNode {
  StageType stageType = StageType::Counter_01;
  std::int32_t level = 0;  // 0 locked, 1 bought, n after n purchases
  std::int32_t speedLevel = 0;
  std::int32_t capacityLevel = 0;
  std::int32_t spentMoney = 0;  // already paid into the price of the next level

  friend bool operator==(const SaveNode&, const SaveNode&) = default;
};

// One level (scene) of the game.
struct GameLevel {
  std::int32_t levelId = 0;                        // the level's number once saved; 0 before
  std::optional<std::vector<SaveNode>> saveNodes;  // absent until the level's first save
  std::int32_t offlineTime = 0;                    // accumulated offline seconds
  std::int32_t offlineMoneyLevel = 0;              // level of the offline-earnings upgrade

  friend bool operator==(const GameLevel&, const GameLevel&) = default;
};

class SaveData {
 public:
  static constexpr std::string_view kFileName = "SaveData.json";

  std::int32_t playerMoney = 0;
  std::int32_t currentLevel = 0;  // the level that made the last full save; informational
  std::int32_t playerMoveSpeedLevel = 0;
  std::int32_t playerCapacityLevel = 0;
  std::int32_t levelCount = 0;  // the highest level number started so far
  GameLevel level1;
  GameLevel level2;
  GameLevel level3;

  friend bool operator==(const SaveData&, const SaveData&) = default;

  // level1, level2 or level3 for the numbers 1 to 3; nullptr for any other number.
  GameLevel* Level(std::int32_t levelId);
  const GameLevel* Level(std::int32_t levelId) const;

  // Where a read's record comes from.
  enum class Source : std::uint8_t {
    File,      // the file's own record
    NoFile,    // no file: a fresh record
    SetAside,  // a broken file, now moved aside: a fresh record
    Kept,      // the file is kept as found this run: the run's own record in memory
  };

  // The record in the file; a fresh record when there is none or it is broken (see above).
  // `source`, when given, tells which.
  static SaveData ReadSaveData(Source* source = nullptr);
  // Replaces the file with `data`. Never throws; failures are logged (see above). True when
  // the file (or, while saving is off, the run's record) now holds `data`. Refused, as a
  // failed write, while a money transfer's record must first leave the preferences store
  // (state/Transfer.h). Durable unless `flush` says otherwise (Flush::Deferred for a payment).
  static bool WriteSaveData(const SaveData& data, Flush flush = Flush::ContentAndName);

  // Changes whenever this run may have changed what ReadSaveData returns: every write, a
  // broken file set aside or held, another writer of the file (NoteFileReplaced). A value
  // derived from a read stays true while this and FilePath() stay the same.
  static std::uint64_t Revision();
  static void NoteFileReplaced();

  // True once a read has found the file unreadable, or broken and unmovable: nothing of this
  // run's progress reaches the disk (see above).
  static bool SavingOff();

  // DataDirectory()/SaveData.json.
  static std::filesystem::path FilePath();

  // The file's exact text for a record: the same record always gives the same bytes.
  static std::string ToJson(const SaveData& data);
  // Parses a file's text. On a shape or syntax problem returns nullopt and, when `problem` is
  // given, describes it ("\"level1\".\"saveNodes\"[2].\"spentMoney\": expected an integer
  // within the 32-bit range, found a string"). `doubts`, when given, gets what a record that
  // reads may not say as the file meant it: no "playerMoney" (the money reads as 0), a member
  // whose name differs from one of the record's only in case, '_' or '-' ("PlayerMoney",
  // skipped as unknown).
  static std::optional<SaveData> FromJson(std::string_view text, std::string* problem = nullptr,
                                          std::vector<std::string>* doubts = nullptr);
  // The money a file's text holds, as FromJson reads it; nullopt when it does not parse. The
  // text this run wrote last is not parsed again.
  static std::optional<std::int32_t> MoneyIn(std::string_view text);
};

}  // namespace sweetshop
