/*
 * Loads one JSON profile file at creation and writes `data` back on pause and on quit. LoadData
 * ends in one of three ways: the file is absent or acceptable and saving stays on, a bad file is
 * moved aside and saving stays on, or saving is blocked. The block lives in writeBlocked_, which
 * SaveData checks before it touches the disk; nothing here clears it, so calling LoadData again
 * does not lift it.
 */
#include "state/SaveManager.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"

namespace sweetshop {
namespace fs = std::filesystem;

fs::path SaveManager::FilePath() {
  return DataDirectory() / kFolderName / kFileName;
}

void SaveManager::Awake() {
  GlobalSingleton::Awake();
  // A rejected duplicate is on its way out and must not touch the file.
  if (isDestroying()) return;
  LoadData();
}

void SaveManager::OnApplicationPause(bool pause) {
  if (pause) SaveData();
}

void SaveManager::OnApplicationQuit() {
  SaveData();
}

void SaveManager::LoadData() {
  // Reset before anything can return, so each early exit below leaves a fresh record, not one from
  // an earlier load.
  data = UserData{};
  const fs::path path = FilePath();
  std::string error;
  ReadStatus status = ReadStatus::Ok;
  std::optional<std::string> text = ReadDataFile(path, &error, &status);
  if (status == ReadStatus::Missing) return;
  if (status == ReadStatus::NoFolder) {
    writeBlocked_ = true;
    Log::Error("state: {}; the profile is not saved this run", error);
    return;
  }
  if (status == ReadStatus::Refused) {
    // Not a file of ours (a FIFO, a device, far too big): left as it is, never written over.
    writeBlocked_ = true;
    Log::Error("No Json Load");
    Log::Error("state: {}; it is left as it is and will not be written this run", error);
    return;
  }

  std::string problem;
  if (!text || text->empty()) {
    Log::Error("No Json Load");
    // An empty file leaves `problem` empty, so "No Json Load" is its only message before the move;
    // a failed read adds its cause.
    problem = text ? "" : error;
  } else {
    try {
      nlohmann::json root = nlohmann::json::parse(*text);
      // The record has no members; any object reads as it, whatever it holds.
      if (root.is_object()) return;
      problem = "profile file " + path.string() + " is not a JSON object but " + root.type_name();
    } catch (const nlohmann::json::exception& e) {
      problem = "profile file " + path.string() + " is not valid JSON (" + e.what() + ")";
    }
  }
  if (!problem.empty()) Log::Error("state: {}", problem);
  if (std::optional<fs::path> moved = MoveAside(path)) {
    Log::Error("state: moved the broken profile file to {}; starting with a fresh record",
               moved->string());
  } else {
    writeBlocked_ = true;
    Log::Error(
        "state: the broken profile file {} could not be moved aside; it will not be written this "
        "run",
        path.string());
  }
}

void SaveManager::SaveData() {
  Log::Info(DataDirectory().string());
  if (writeBlocked_) return;
  const fs::path path = FilePath();
  std::error_code ec;
  // The first save has no folder yet. `ec` is not checked, as a folder that could not be made
  // shows up as a failed write below.
  fs::create_directories(path.parent_path(), ec);
  WriteResult result = AtomicWriteFile(path, FieldWriter::WriteValue(data).dump());
  if (!result.ok) {
    Log::Error("Write Save Data Failed!");
    Log::Error(result.error);
  }
}

void SaveManager::ClearUserData() {
  std::error_code ec;
  // The error_code overload does not throw, and a file that is already gone is no error.
  fs::remove(FilePath(), ec);
  ClearPreferences();
}

void SaveManager::ClearPreferences() {
  Prefs::Instance().DeleteAll();
}

}  // namespace sweetshop
