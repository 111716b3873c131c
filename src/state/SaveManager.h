#pragma once
// SaveManager: the profile store, a second and simpler store beside the save file. It holds
// the user record `data` and keeps it as JSON in "SaveData/GameData.json" under the data
// directory. A global single instance: it survives scene loads, loads the record when created
// and writes it when the application pauses (not on resuming) and when it quits.
//
// The record has no fields, so the file holds {}. A file that yields no data ("No Json Load")
// or is not a JSON object is logged at error level and moved aside as
// "GameData.json.broken-<local date and time>", and the store starts with a fresh record; if
// it cannot be moved aside it is never written over during the run. A file ReadDataFile
// refuses (a FIFO, a device or a link to one, more than 4 MiB) is logged at error level, left
// as it is and never written over during the run; a folder on its path that is not a folder
// is logged and the record is not written this run. Writes replace the file
// atomically; a failed one logs "Write Save Data Failed!" and the cause.
//
// The game's progress does not go through here; a scene without a SaveManager plays normally.
// Main thread only.

#include "framework/GlobalSingleton.h"

#include <filesystem>
#include <string_view>

namespace sweetshop {

// Per-user data that must survive the game's own save file; empty for now.
struct UserData {
  template <typename V>
  void Describe(V& /*v*/) {}
};

class SaveManager : public GlobalSingleton<SaveManager> {
 public:
  static constexpr std::string_view kFolderName = "SaveData";
  static constexpr std::string_view kFileName = "GameData.json";

  UserData data;

  // The base creation step, then LoadData().
  void Awake() override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;

  void Init() { LoadData(); }
  void LoadData();
  void SaveData();
  void RequestSave() { SaveData(); }

  // Deletes the profile file (if any), then clears every key of the preferences store. The
  // save file is not touched.
  static void ClearUserData();
  static void ClearPreferences();

  // DataDirectory()/SaveData/GameData.json.
  static std::filesystem::path FilePath();

 private:
  // A broken file that could not be moved aside, or a refused one, blocks writing until the
  // next start.
  bool writeBlocked_ = false;
};

}  // namespace sweetshop
