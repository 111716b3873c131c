#include "state/Transfer.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "state/SaveData.h"

namespace sweetshop {
namespace {

using Json = nlohmann::json;

// Set when the record of a transfer is on disk but no longer in memory (its last write
// failed); cleared once the store's file holds what memory holds.
bool staleRecordOnDisk = false;

std::optional<std::int32_t> Int32Of(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

// The old values of the entries `changes` touch, as changes that put them back.
std::vector<Prefs::Change> UndoOf(const Prefs& prefs, const std::vector<Prefs::Change>& changes) {
  std::vector<Prefs::Change> undo;
  for (const Prefs::Change& change : changes) {
    bool seen = false;
    for (const Prefs::Change& earlier : undo) seen = seen || earlier.key == change.key;
    if (!seen) undo.push_back({change.key, prefs.Get(change.key)});
  }
  return undo;
}

// Marks the record as left on disk when a write that should have taken it off failed.
void NoteRecordWrite(bool written) {
  if (!written) staleRecordOnDisk = true;
}

}  // namespace

std::string TransferRecord::ToText() const {
  Json undoJson = Json::object();
  for (const Prefs::Change& change : undo) {
    if (!change.value) {
      undoJson[change.key] = nullptr;
    } else {
      std::visit([&](const auto& v) { undoJson[change.key] = v; }, *change.value);
    }
  }
  const Json root = {{"what", what},
                     {"saveBefore", saveBefore},
                     {"saveAfter", saveAfter},
                     {"moneyBefore", moneyBefore},
                     {"moneyAfter", moneyAfter},
                     {"undo", undoJson}};
  // Every key and string came through the store, which holds only valid UTF-8.
  return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<TransferRecord> TransferRecord::FromText(std::string_view text,
                                                       std::string* problem) {
  auto fail = [problem](std::string why) -> std::optional<TransferRecord> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(std::string("not valid JSON (") + e.what() + ")");
  }
  if (!root.is_object()) return fail("not a JSON object");
  TransferRecord record;
  for (const auto& [name, out] :
       {std::pair{"what", &record.what}, std::pair{"saveBefore", &record.saveBefore},
        std::pair{"saveAfter", &record.saveAfter}}) {
    auto found = root.find(name);
    if (found == root.end() || !found->is_string())
      return fail(std::string("no text \"") + name + "\"");
    *out = found->get<std::string>();
  }
  for (const auto& [name, out] : {std::pair{"moneyBefore", &record.moneyBefore},
                                  std::pair{"moneyAfter", &record.moneyAfter}}) {
    auto found = root.find(name);
    std::optional<std::int32_t> number = found != root.end() ? Int32Of(*found) : std::nullopt;
    if (!number) return fail(std::string("no 32-bit integer \"") + name + "\"");
    *out = *number;
  }
  auto undo = root.find("undo");
  if (undo == root.end() || !undo->is_object()) return fail("no object \"undo\"");
  for (const auto& [key, value] : undo->items()) {
    if (value.is_null()) {
      record.undo.push_back({key, std::nullopt});
    } else if (value.is_string()) {
      record.undo.push_back({key, Prefs::Value(value.get<std::string>())});
    } else if (std::optional<std::int32_t> number = Int32Of(value)) {
      record.undo.push_back({key, Prefs::Value(*number)});
    } else {
      return fail("\"undo\" holds \"" + key + "\" as neither a 32-bit int, a string nor null");
    }
  }
  return record;
}

std::string SaveFingerprint(std::optional<std::string_view> bytes) {
  if (!bytes) return "none";
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : *bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return fmt::format("{}:{:016x}", bytes->size(), hash);
}

Settlement Judge(const TransferRecord& record, std::optional<std::string_view> saveBytes) {
  // A move that left the save file's bytes as they were (money already at its cap) stands: the
  // run went on without it.
  const std::string now = SaveFingerprint(saveBytes);
  return now == record.saveBefore && now != record.saveAfter ? Settlement::Undo : Settlement::Stand;
}

bool Transfer(std::string_view what, const std::vector<Prefs::Change>& changes,
              const SaveData& after) {
  Prefs& prefs = Prefs::Instance();
  const std::vector<Prefs::Change> undo = UndoOf(prefs, changes);
  if (changes.empty() || SaveData::SavingOff() || !prefs.writable()) {
    // Nothing to keep in step (see the header).
    if (!changes.empty()) prefs.Commit(changes, Flush::Content, Prefs::OnFailure::Keep);
    if (SaveData::WriteSaveData(after)) return true;
    if (!undo.empty()) prefs.Commit(undo, Flush::Content, Prefs::OnFailure::Keep);
    return false;
  }

  std::string error;
  ReadStatus status = ReadStatus::Ok;
  const std::optional<std::string> beforeBytes =
      ReadDataFile(SaveData::FilePath(), &error, &status);
  if (!beforeBytes && status != ReadStatus::Missing) {
    Log::Error("state: {} is not made: {}", what, error);
    return false;
  }
  const std::string afterBytes = SaveData::ToJson(after);
  TransferRecord record;
  record.what = std::string(what);
  record.saveBefore =
      SaveFingerprint(beforeBytes ? std::optional<std::string_view>(*beforeBytes) : std::nullopt);
  record.saveAfter = SaveFingerprint(afterBytes);
  if (beforeBytes) {
    if (std::optional<std::int32_t> money = SaveData::MoneyIn(*beforeBytes))
      record.moneyBefore = *money;
  }
  record.moneyAfter = after.playerMoney;
  record.undo = undo;

  // 1. The store, with the record.
  std::vector<Prefs::Change> first = changes;
  first.push_back({std::string(kTransferKey), Prefs::Value(record.ToText())});
  if (!prefs.Commit(first, Flush::ContentAndName, Prefs::OnFailure::TakeBack)) {
    Log::Error("state: {} is not made: the preferences store could not be written", what);
    return false;
  }
  // That write put the whole store on disk: no older record is left there.
  staleRecordOnDisk = false;

  // 2. The save file.
  if (SaveData::WriteSaveData(after, Flush::ContentAndName)) {
    // 3. The record is done with. This write may wait for the disk: a power cut that takes it
    // leaves the record beside a save file that has the move, and the move stands.
    NoteRecordWrite(prefs.Commit({{std::string(kTransferKey), std::nullopt}}, Flush::Deferred,
                                 Prefs::OnFailure::Keep));
    return true;
  }
  // The save file kept its old bytes: take the move back, in the same write that drops the
  // record. Should that fail too, the next start finds the record and does the same.
  std::vector<Prefs::Change> back = undo;
  back.push_back({std::string(kTransferKey), std::nullopt});
  NoteRecordWrite(prefs.Commit(back, Flush::ContentAndName, Prefs::OnFailure::Keep));
  Log::Error("state: {} is taken back: the save file could not be written", what);
  return false;
}

void SettleTransfer() {
  Prefs& prefs = Prefs::Instance();
  const std::optional<Prefs::Value> stored = prefs.Get(kTransferKey);
  if (!stored) return;
  const std::string* text = std::get_if<std::string>(&*stored);
  std::string problem = "it is not a text";
  std::optional<TransferRecord> record =
      text != nullptr ? TransferRecord::FromText(*text, &problem) : std::nullopt;
  if (!record) {
    // The log is the only place left to keep it.
    Log::Error(
        "state: the preferences entry \"{}\" cannot be read as a transfer record ({}); dropped, "
        "both stores stay as they are; it held {}",
        kTransferKey, problem,
        text != nullptr ? *text : std::to_string(std::get<std::int32_t>(*stored)));
    NoteRecordWrite(prefs.Commit({{std::string(kTransferKey), std::nullopt}}, Flush::Content,
                                 Prefs::OnFailure::Keep));
    return;
  }

  std::string error;
  ReadStatus status = ReadStatus::Ok;
  const std::optional<std::string> saveBytes = ReadDataFile(SaveData::FilePath(), &error, &status);
  if (!saveBytes && status != ReadStatus::Missing) {
    Log::Error(
        "state: {} was cut short and cannot be settled while the save file cannot be read "
        "({}); the record is kept for a later start",
        record->what, error);
    return;
  }
  const std::optional<std::string_view> bytes =
      saveBytes ? std::optional<std::string_view>(*saveBytes) : std::nullopt;
  std::vector<Prefs::Change> changes;
  if (Judge(*record, bytes) == Settlement::Undo) {
    changes = record->undo;
    Log::Warning(
        "state: {} was cut short before the save file took it; it is taken back (money {})",
        record->what, record->moneyBefore);
  } else if (SaveFingerprint(bytes) == record->saveAfter) {
    Log::Info("state: {} was cut short after the save file took it; it stands (money {})",
              record->what, record->moneyAfter);
  } else {
    Log::Warning(
        "state: {} was cut short, and the save file has been replaced since; both stores stay "
        "as they are",
        record->what);
  }
  changes.push_back({std::string(kTransferKey), std::nullopt});
  NoteRecordWrite(prefs.Commit(changes, Flush::ContentAndName, Prefs::OnFailure::Keep));
}

std::optional<std::string> SaveWriteBlockedByTransfer() {
  if (!staleRecordOnDisk) return std::nullopt;
  Prefs& prefs = Prefs::Instance();
  if (prefs.saved() || prefs.Save(Flush::ContentAndName)) {
    staleRecordOnDisk = false;
    return std::nullopt;
  }
  return fmt::format(
      "cannot write {}: the preferences store still holds the record of a transfer that is over, "
      "and the save file waits until that can be written",
      SaveData::FilePath().string());
}

}  // namespace sweetshop
