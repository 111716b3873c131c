#include "state/SaveData.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "state/GameStats.h"
#include "state/Transfer.h"

namespace sweetshop {
namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

// A save file kept as found for the rest of the run: one that could not be read, or a broken
// one that could not be moved aside. It is never written over; the run's record lives here
// instead, so the session still plays consistently.
struct HeldFile {
  fs::path path;
  SaveData record;
  std::string why;  // ends the one message about the first write held back
  bool reportedWrite = false;
};

std::optional<HeldFile>& Held() {
  static std::optional<HeldFile> held;
  return held;
}

bool IsHeld(const fs::path& path) {
  return Held() && Held()->path == path;
}

// ---- Writing --------------------------------------------------------------------------------

// The file's text is written directly rather than through a JSON tree: every member is an
// integer or a fixed name, and a save is made every frame a pad takes money.
void AppendLevel(std::string& out, std::string_view name, const GameLevel& level) {
  auto to = std::back_inserter(out);
  fmt::format_to(to, "\"{}\":{{\"levelId\":{},\"saveNodes\":", name, level.levelId);
  if (!level.saveNodes) {
    out += "null";
  } else {
    out += '[';
    for (std::size_t i = 0; i < level.saveNodes->size(); ++i) {
      const SaveNode& node = (*level.saveNodes)[i];
      if (i > 0) out += ',';
      fmt::format_to(to,
                     "{{\"stageType\":{},\"level\":{},\"speedLevel\":{},\"capacityLevel\":{},"
                     "\"spentMoney\":{}}}",
                     static_cast<std::int32_t>(node.stageType), node.level, node.speedLevel,
                     node.capacityLevel, node.spentMoney);
    }
    out += ']';
  }
  fmt::format_to(to, ",\"offlineTime\":{},\"offlineMoneyLevel\":{}}}", level.offlineTime,
                 level.offlineMoneyLevel);
}

// The last record this run wrote, with its bytes. A read that finds exactly those bytes in the
// file is that record, so it is not parsed again; any other content is read as usual.
struct LastWrite {
  fs::path path;
  std::string bytes;
  SaveData record;
};

std::optional<LastWrite>& Written() {
  static std::optional<LastWrite> written;
  return written;
}

std::uint64_t& RevisionCounter() {
  static std::uint64_t revision = 0;
  return revision;
}

// ---- Reading --------------------------------------------------------------------------------

// Thrown inside FromJson only, with the member path of the first problem.
struct ShapeError {
  std::string message;
};

std::string Describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_float: {
      // Integers beyond 64 bits arrive here too (the parser keeps them as doubles).
      const double number = value.get<double>();
      if (std::trunc(number) != number) return "a fractional number";
      if (std::abs(number) > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return "an integer outside the 32-bit range";
      return "a number written with a fraction or an exponent";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer outside the 32-bit range";
    default:
      return value.type_name();
  }
}

std::int32_t ReadInt(const Json& value, const std::string& where) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(kMax)) return static_cast<std::int32_t>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= kMin && number <= kMax) return static_cast<std::int32_t>(number);
  }
  throw ShapeError{where + ": expected an integer within the 32-bit range, found " +
                   Describe(value)};
}

// Members whose name differs from one of `names` only in case, '_' or '-' ("PlayerMoney",
// "player_money"): the reader skips them as unknown, though they are most likely the member
// misspelt, and the value they hold would be lost at the next write.
void NoteLookalikes(const Json& object, std::initializer_list<std::string_view> names,
                    const std::string& where, std::vector<std::string>* doubts) {
  if (doubts == nullptr) return;
  auto folded = [](std::string_view name) {
    std::string out;
    for (char c : name) {
      if (c == '_' || c == '-') continue;
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
  };
  for (const auto& [key, value] : object.items()) {
    if (std::find(names.begin(), names.end(), key) != names.end()) continue;
    const std::string folding = folded(key);
    for (std::string_view name : names) {
      if (folded(name) != folding) continue;
      doubts->push_back(
          fmt::format("{}\"{}\" is not a save member and is not read (the member is "
                      "\"{}\")",
                      where, key, name));
      break;
    }
  }
}

// Reads `name` of `object` into `out` when present; `where` is the object's own path.
void ReadMember(const Json& object, const char* name, const std::string& where, std::int32_t& out) {
  auto found = object.find(name);
  if (found != object.end()) out = ReadInt(*found, where + "\"" + name + "\"");
}

void RequireObject(const Json& value, const std::string& where) {
  if (!value.is_object())
    throw ShapeError{where + ": expected an object, found " + Describe(value)};
}

SaveNode ReadNode(const Json& value, const std::string& where, std::vector<std::string>* doubts) {
  RequireObject(value, where);
  NoteLookalikes(value, {"stageType", "level", "speedLevel", "capacityLevel", "spentMoney"},
                 where + ".", doubts);
  SaveNode node;
  std::int32_t type = 0;
  ReadMember(value, "stageType", where + ".", type);
  node.stageType = static_cast<StageType>(type);
  ReadMember(value, "level", where + ".", node.level);
  ReadMember(value, "speedLevel", where + ".", node.speedLevel);
  ReadMember(value, "capacityLevel", where + ".", node.capacityLevel);
  ReadMember(value, "spentMoney", where + ".", node.spentMoney);
  return node;
}

void ReadLevel(const Json& root, const char* name, GameLevel& level,
               std::vector<std::string>* doubts) {
  auto found = root.find(name);
  if (found == root.end()) return;
  const std::string where = std::string("\"") + name + "\"";
  RequireObject(*found, where);
  const Json& object = *found;
  NoteLookalikes(object, {"levelId", "saveNodes", "offlineTime", "offlineMoneyLevel"}, where + ".",
                 doubts);
  ReadMember(object, "levelId", where + ".", level.levelId);
  if (auto nodes = object.find("saveNodes"); nodes != object.end() && !nodes->is_null()) {
    const std::string listWhere = where + ".\"saveNodes\"";
    if (!nodes->is_array()) {
      throw ShapeError{listWhere + ": expected null or an array, found " + Describe(*nodes)};
    }
    std::vector<SaveNode> list;
    list.reserve(nodes->size());
    for (std::size_t i = 0; i < nodes->size(); ++i) {
      list.push_back(ReadNode((*nodes)[i], listWhere + "[" + std::to_string(i) + "]", doubts));
    }
    level.saveNodes = std::move(list);
  }
  ReadMember(object, "offlineTime", where + ".", level.offlineTime);
  ReadMember(object, "offlineMoneyLevel", where + ".", level.offlineMoneyLevel);
}

// Moves a broken file out of the way, or holds it when it cannot be moved.
SaveData::Source SetAside(const fs::path& path) {
  SaveData::NoteFileReplaced();
  if (std::optional<fs::path> moved = MoveAside(path)) {
    Log::Error("state: moved the broken save file to {}; starting with a fresh record",
               moved->string());
    return SaveData::Source::SetAside;
  }
  Held() = HeldFile{path, SaveData{}, "the broken file there is kept for the player", false};
  Log::Error(
      "state: the broken save file {} could not be moved aside; it is left untouched and this "
      "run's progress will not be saved",
      path.string());
  return SaveData::Source::Kept;
}

// The last doubtful file (see FromJson) copied aside this run. Every save reads the file
// before writing it, so until the first write succeeds the same bytes come back; they are
// reported and copied once.
struct DoubtfulCopy {
  fs::path path;
  std::string text;
};

std::optional<DoubtfulCopy>& LastDoubtfulCopy() {
  static std::optional<DoubtfulCopy> copy;
  return copy;
}

// Keeps the bytes of a file that reads but may not say what it meant beside it
// ("SaveData.json.incomplete-<local date and time>") before any write replaces them. False when
// no copy could be made: the file is then held as found, with the record read from it.
bool KeepDoubtfulCopy(const fs::path& path, const std::string& text,
                      const std::vector<std::string>& doubts, const SaveData& record) {
  if (const auto& last = LastDoubtfulCopy(); last && last->path == path && last->text == text)
    return true;
  std::string what;
  for (const std::string& doubt : doubts) what += (what.empty() ? "" : "; ") + doubt;
  std::string error;
  if (std::optional<fs::path> copy = WriteAside(path, "incomplete", text, &error)) {
    Log::Warning("state: {}: {}; a copy of the file as found is kept as {}", path.string(), what,
                 copy->string());
    LastDoubtfulCopy() = DoubtfulCopy{path, text};
    return true;
  }
  Log::Warning("state: {}: {}", path.string(), what);
  Log::Error(
      "state: cannot keep a copy of {} ({}); it is left untouched and this run's progress will "
      "not be saved",
      path.string(), error);
  SaveData::NoteFileReplaced();
  Held() = HeldFile{path, record, "a copy of the file as found could not be kept", false};
  return false;
}

}  // namespace

GameLevel* SaveData::Level(std::int32_t levelId) {
  switch (levelId) {
    case 1:
      return &level1;
    case 2:
      return &level2;
    case 3:
      return &level3;
    default:
      return nullptr;
  }
}

const GameLevel* SaveData::Level(std::int32_t levelId) const {
  return const_cast<SaveData*>(this)->Level(levelId);
}

fs::path SaveData::FilePath() {
  return DataDirectory() / kFileName;
}

std::string SaveData::ToJson(const SaveData& data) {
  // About seventy bytes a station; compact: no spaces, no line breaks.
  std::string out;
  std::size_t nodes = 0;
  for (const GameLevel* level : {&data.level1, &data.level2, &data.level3})
    nodes += level->saveNodes ? level->saveNodes->size() : 0;
  out.reserve(400 + 80 * nodes);
  fmt::format_to(std::back_inserter(out),
                 "{{\"playerMoney\":{},\"currentLevel\":{},\"playerMoveSpeedLevel\":{},"
                 "\"playerCapacityLevel\":{},\"levelCount\":{},",
                 data.playerMoney, data.currentLevel, data.playerMoveSpeedLevel,
                 data.playerCapacityLevel, data.levelCount);
  AppendLevel(out, "level1", data.level1);
  out += ',';
  AppendLevel(out, "level2", data.level2);
  out += ',';
  AppendLevel(out, "level3", data.level3);
  out += '}';
  return out;
}

std::optional<SaveData> SaveData::FromJson(std::string_view text, std::string* problem,
                                           std::vector<std::string>* doubts) {
  auto fail = [problem](std::string message) -> std::optional<SaveData> {
    if (problem != nullptr) *problem = std::move(message);
    return std::nullopt;
  };
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(std::string("not valid JSON (") + e.what() + ")");
  }
  if (!root.is_object()) return fail("expected a JSON object, found " + Describe(root));
  SaveData data;
  std::vector<std::string> found;
  try {
    NoteLookalikes(root,
                   {"playerMoney", "currentLevel", "playerMoveSpeedLevel", "playerCapacityLevel",
                    "levelCount", "level1", "level2", "level3"},
                   "", &found);
    // Every other member may be left out (older files have no "levelCount", levels never
    // played may be missing); the money may not: without it the file reads as none, and the
    // next write makes that so.
    if (!root.contains("playerMoney"))
      found.insert(found.begin(), "there is no \"playerMoney\", so the money reads as 0");
    ReadMember(root, "playerMoney", "", data.playerMoney);
    ReadMember(root, "currentLevel", "", data.currentLevel);
    ReadMember(root, "playerMoveSpeedLevel", "", data.playerMoveSpeedLevel);
    ReadMember(root, "playerCapacityLevel", "", data.playerCapacityLevel);
    ReadMember(root, "levelCount", "", data.levelCount);
    ReadLevel(root, "level1", data.level1, &found);
    ReadLevel(root, "level2", data.level2, &found);
    ReadLevel(root, "level3", data.level3, &found);
  } catch (const ShapeError& e) {
    return fail(e.message);
  }
  if (doubts != nullptr) *doubts = std::move(found);
  return data;
}

std::optional<std::int32_t> SaveData::MoneyIn(std::string_view text) {
  if (const std::optional<LastWrite>& last = Written(); last && last->bytes == text)
    return last->record.playerMoney;
  if (std::optional<SaveData> data = FromJson(text)) return data->playerMoney;
  return std::nullopt;
}

bool SaveData::SavingOff() {
  return IsHeld(FilePath());
}

SaveData SaveData::ReadSaveData(Source* source) {
  Source ignored = Source::File;
  Source& from = source != nullptr ? *source : ignored;
  const fs::path path = FilePath();
  if (IsHeld(path)) {
    from = Source::Kept;
    return Held()->record;
  }

  std::string error;
  ReadStatus status = ReadStatus::Ok;
  std::optional<std::string> text = ReadDataFile(path, &error, &status);
  if (status == ReadStatus::Missing) {
    from = Source::NoFile;
    return SaveData{};
  }
  if (status == ReadStatus::NoFolder) {
    // There is no file to keep and nowhere to write one.
    Log::Error("No Json Load");
    Log::Error("state: {}; nothing can be saved there, so saving is off for this run", error);
    NoteFileReplaced();
    Held() = HeldFile{path, SaveData{}, "there is no folder to save it in", false};
    from = Source::Kept;
    return SaveData{};
  }
  if (!text) {
    // Not a broken file: the bytes never arrived (no permission, a failing disk, a folder in
    // its place), or were never asked for (a FIFO, a device, a file far too big to be a
    // save). It may read fine next time, so it stays where it is, and no write of this run
    // may replace it with a record that never saw its content.
    const bool refused = status == ReadStatus::Refused;
    Log::Error("No Json Load");
    Log::Error(
        "state: {}; the file is left in place untouched and saving is off for this run, so "
        "nothing is written over it{}",
        error, refused ? "" : "; start the game again once it can be read to continue from it");
    NoteFileReplaced();
    Held() = HeldFile{path, SaveData{},
                      refused ? "saving is off because the file is not one the game reads"
                              : "saving is off because the file could not be read",
                      false};
    from = Source::Kept;
    return SaveData{};
  }
  if (text->empty()) {
    Log::Error("No Json Load");
    from = SetAside(path);
    return SaveData{};
  }
  if (const std::optional<LastWrite>& last = Written();
      last && last->path == path && last->bytes == *text) {
    from = Source::File;
    return last->record;
  }
  std::string problem;
  std::vector<std::string> doubts;
  if (std::optional<SaveData> data = FromJson(*text, &problem, &doubts)) {
    if (!doubts.empty() && !KeepDoubtfulCopy(path, *text, doubts, *data)) {
      from = Source::Kept;
      return *std::move(data);
    }
    from = Source::File;
    return *std::move(data);
  }
  Log::Error("state: {} is not a save record: {}", path.string(), problem);
  from = SetAside(path);
  return SaveData{};
}

std::uint64_t SaveData::Revision() {
  return RevisionCounter();
}

void SaveData::NoteFileReplaced() {
  ++RevisionCounter();
}

bool SaveData::WriteSaveData(const SaveData& data, Flush flush) {
  // Even a failed write may have replaced the file (a rename whose flush failed).
  NoteFileReplaced();
  const fs::path path = FilePath();
  if (IsHeld(path)) {
    HeldFile& held = *Held();
    held.record = data;
    if (!held.reportedWrite) {
      held.reportedWrite = true;
      Log::Error("state: not writing {}: {}", path.string(), held.why);
    }
    return true;
  }
  WriteResult result;
  if (std::optional<std::string> blocked = SaveWriteBlockedByTransfer()) {
    result.error = std::move(*blocked);
  } else {
    std::string bytes = ToJson(data);
    result = AtomicWriteFile(path, bytes, flush);
    if (result.ok) {
      Written() = LastWrite{path, std::move(bytes), data};
    } else {
      Written().reset();
    }
  }
  if (result.ok) ++GameStats::Current().saveWrites;
  if (!result.ok) {
    Log::Error("Write Save Data Failed!");
    Log::Error(result.error);
  }
  return result.ok;
}

}  // namespace sweetshop
