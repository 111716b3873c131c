#pragma once
// Money and progress that move between the save file and the preferences store.
//
// The save file holds the money and each level's offline time; the preferences store holds the
// money piles' values and the time of the last start. Collecting a pile, or adding the time
// since the last start, changes both files, and no write replaces two files at once. So every
// such move is a transfer of three writes:
//   1. the preferences store: the move's changes there and, under kTransferKey, a record of the
//      move (TransferRecord): the save file's fingerprint before the move and after it, and
//      what the changed entries held before;
//   2. the save file, with the move in it;
//   3. the preferences store without the record.
// Writes 1 and 2 also flush the folder (Flush::ContentAndName), so their order holds after a
// power cut too.
//
// Settling (SettleTransfer, at the start of a level, before either store is read for play): a
// record found means the last transfer was cut short. While the save file still has its bytes
// from before the move, the move never reached it: the changed entries get their old values
// back. Otherwise the save file has the move and the record is dropped. Either way the money
// and the time are counted once.
//
// Failed writes: when write 1 fails nothing has changed and Transfer says so. When write 2
// fails, the move is taken back at once (write 3 restores the entries as it drops the record).
// When write 3 fails (in either form), the record stays on disk though memory no longer holds
// it; until a later write of the store takes it off, the save file is not written (SaveData
// asks SaveWriteBlockedByTransfer), so the save file on disk is always the one from before or
// from after the move the record describes, and settling can tell which. Settling does the
// same when its own write fails.
//
// While the save file is kept as found (SaveData::SavingOff) or the preferences store cannot
// write, there is no pair of files to keep in step: the changes are made in memory and the
// save record is written (or held) alone.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/Prefs.h"

namespace sweetshop {

class SaveData;

// The preferences key of the record; one transfer at a time.
inline constexpr std::string_view kTransferKey = "pendingTransfer";

// The record, kept in the store as one JSON text, e.g.
//   {"what":"collecting the money pile 'Shop/Counter_01/MoneyArea'","saveBefore":"1522:9f0c...",
//    "saveAfter":"1522:77aa...","moneyBefore":100,"moneyAfter":125,
//    "undo":{"Shop/Counter_01 (GameObject)":25}}
// `undo` holds each changed entry's value before the move: an int, a string, or null for an
// entry that did not exist. The money members only inform: settling goes by the fingerprints.
struct TransferRecord {
  std::string what;
  std::string saveBefore;
  std::string saveAfter;
  std::int32_t moneyBefore = 0;
  std::int32_t moneyAfter = 0;
  std::vector<Prefs::Change> undo;

  std::string ToText() const;
  // nullopt (with `problem` set) for a text that is not such a record.
  static std::optional<TransferRecord> FromText(std::string_view text,
                                                std::string* problem = nullptr);
};

// "<size>:<64-bit FNV-1a of the bytes, hex>", or "none" for no file.
std::string SaveFingerprint(std::optional<std::string_view> bytes);

enum class Settlement : std::uint8_t {
  Undo,   // the save file is as before the move: the entries get their old values back
  Stand,  // the save file has the move (or a later write): the record is dropped
};
// What settling does with `record` when the save file holds `saveBytes` (nullopt: no file).
Settlement Judge(const TransferRecord& record, std::optional<std::string_view> saveBytes);

// Makes `changes` in the preferences store and writes `after` as the save file, as one transfer
// (see above); `what` names the move in the record and in messages. True when the move is
// made. False when it is not, with the cause logged: the store's entries and the save file are
// then as before (memory and disk), and the caller takes back what it changed in memory.
bool Transfer(std::string_view what, const std::vector<Prefs::Change>& changes,
              const SaveData& after);

// Settles a record left in Prefs::Instance() by a transfer cut short (see above), logging what
// was done. Nothing happens without a record; a record whose save file cannot be read is left
// for a later start.
void SettleTransfer();

// Why the save file must not be written now (a record that memory has dropped is still on
// disk and the store cannot be written to take it off), or nullopt when it may be. Tries that
// write first.
std::optional<std::string> SaveWriteBlockedByTransfer();

}  // namespace sweetshop
