#include "state/SaveData.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "state/GameStats.h"
#include "state/Transfer.h"

namespace sweetshop {
namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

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

OrderedJson NodeJson(const SaveNode& node) {
  OrderedJson out = OrderedJson::object();
  out["stageType"] = static_cast<std::int32_t>(node.stageType);
  out["level"] = node.level;
  out["speedLevel"] = node.speedLevel;
  out["capacityLevel"] = node.capacityLevel;
  out["spentMoney"] = node.spentMoney;
  return out;
}

OrderedJson LevelJson(const GameLevel& level) {
  OrderedJson out = OrderedJson::object();
  out["levelId"] = level.levelId;
  if (level.saveNodes) {
    OrderedJson nodes = OrderedJson::array();
    for (const SaveNode& node : *level.saveNodes) nodes.push_back(NodeJson(node));
    out["saveNodes"] = std::move(nodes);
  } else {
    out["saveNodes"] = nullptr;
  }
  out["offlineTime"] = level.offlineTime;
  out["offlineMoneyLevel"] = level.offlineMoneyLevel;
  return out;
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
    case Json::value_t::number_float:
      return "a fractional number";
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

// Reads `name` of `object` into `out` when present; `where` is the object's own path.
void ReadMember(const Json& object, const char* name, const std::string& where, std::int32_t& out) {
  auto found = object.find(name);
  if (found != object.end()) out = ReadInt(*found, where + "\"" + name + "\"");
}

void RequireObject(const Json& value, const std::string& where) {
  if (!value.is_object())
    throw ShapeError{where + ": expected an object, found " + Describe(value)};
}

SaveNode ReadNode(const Json& value, const std::string& where) {
  RequireObject(value, where);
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

void ReadLevel(const Json& root, const char* name, GameLevel& level) {
  auto found = root.find(name);
  if (found == root.end()) return;
  const std::string where = std::string("\"") + name + "\"";
  RequireObject(*found, where);
  const Json& object = *found;
  ReadMember(object, "levelId", where + ".", level.levelId);
  if (auto nodes = object.find("saveNodes"); nodes != object.end() && !nodes->is_null()) {
    const std::string listWhere = where + ".\"saveNodes\"";
    if (!nodes->is_array()) {
      throw ShapeError{listWhere + ": expected null or an array, found " + Describe(*nodes)};
    }
    std::vector<SaveNode> list;
    list.reserve(nodes->size());
    for (std::size_t i = 0; i < nodes->size(); ++i) {
      list.push_back(ReadNode((*nodes)[i], listWhere + "[" + std::to_string(i) + "]"));
    }
    level.saveNodes = std::move(list);
  }
  ReadMember(object, "offlineTime", where + ".", level.offlineTime);
  ReadMember(object, "offlineMoneyLevel", where + ".", level.offlineMoneyLevel);
}

// Moves a broken file out of the way, or holds it when it cannot be moved.
SaveData::Source SetAside(const fs::path& path) {
  if (std::optional<fs::path> moved = MoveAside(path)) {
    Log::Error("save: moved the broken save file to {}; starting with a fresh record",
               moved->string());
    return SaveData::Source::SetAside;
  }
  Held() = HeldFile{path, SaveData{}, "the broken file there is kept for the player", false};
  Log::Error(
      "save: the broken save file {} could not be moved aside; it is left untouched and this "
      "run's progress will not be saved",
      path.string());
  return SaveData::Source::Kept;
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
  OrderedJson out = OrderedJson::object();
  out["playerMoney"] = data.playerMoney;
  out["currentLevel"] = data.currentLevel;
  out["playerMoveSpeedLevel"] = data.playerMoveSpeedLevel;
  out["playerCapacityLevel"] = data.playerCapacityLevel;
  out["levelCount"] = data.levelCount;
  out["level1"] = LevelJson(data.level1);
  out["level2"] = LevelJson(data.level2);
  out["level3"] = LevelJson(data.level3);
  return out.dump();  // compact: no spaces, no line breaks
}

std::optional<SaveData> SaveData::FromJson(std::string_view text, std::string* problem) {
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
  try {
    ReadMember(root, "playerMoney", "", data.playerMoney);
    ReadMember(root, "currentLevel", "", data.currentLevel);
    ReadMember(root, "playerMoveSpeedLevel", "", data.playerMoveSpeedLevel);
    ReadMember(root, "playerCapacityLevel", "", data.playerCapacityLevel);
    ReadMember(root, "levelCount", "", data.levelCount);
    ReadLevel(root, "level1", data.level1);
    ReadLevel(root, "level2", data.level2);
    ReadLevel(root, "level3", data.level3);
  } catch (const ShapeError& e) {
    return fail(e.message);
  }
  return data;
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
  std::optional<std::string> text = ReadFileText(path, &error, &status);
  if (status == ReadStatus::Missing) {
    from = Source::NoFile;
    return SaveData{};
  }
  if (!text) {
    // Not a broken file: the bytes never arrived (no permission, a failing disk, a folder in
    // its place). It may read fine next time, so it stays where it is, and no write of this
    // run may replace it with a record that never saw its content.
    Log::Error("No Json Load");
    Log::Error(
        "save: {}; the file is left in place untouched and saving is off for this run, so "
        "nothing is written over it; start the game again once it can be read to continue "
        "from it",
        error);
    Held() = HeldFile{path, SaveData{}, "saving is off because the file could not be read", false};
    from = Source::Kept;
    return SaveData{};
  }
  if (text->empty()) {
    Log::Error("No Json Load");
    from = SetAside(path);
    return SaveData{};
  }
  std::string problem;
  if (std::optional<SaveData> data = FromJson(*text, &problem)) {
    from = Source::File;
    return *std::move(data);
  }
  Log::Error("save: {} is not a save record: {}", path.string(), problem);
  from = SetAside(path);
  return SaveData{};
}

bool SaveData::WriteSaveData(const SaveData& data, Flush flush) {
  const fs::path path = FilePath();
  if (IsHeld(path)) {
    HeldFile& held = *Held();
    held.record = data;
    if (!held.reportedWrite) {
      held.reportedWrite = true;
      Log::Error("save: not writing {}: {}", path.string(), held.why);
    }
    return true;
  }
  WriteResult result;
  if (std::optional<std::string> blocked = SaveWriteBlockedByTransfer()) {
    result.error = std::move(*blocked);
  } else {
    result = AtomicWriteFile(path, ToJson(data), flush);
  }
  if (result.ok) ++GameStats::Current().saveWrites;
  if (!result.ok) {
    Log::Error("Write Save Data Failed!");
    Log::Error(result.error);
  }
  return result.ok;
}

}  // namespace sweetshop
