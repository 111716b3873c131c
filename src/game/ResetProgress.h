#pragma once
// Starting the shop again from nothing, as the settings panel's reset asks: the save file and
// the preferences store are moved aside in the data directory ("SaveData.json.reset-<local
// date and time>", "prefs.json.reset-..."), never deleted, so the old shop can be brought
// back by renaming them. The player's settings (sound, music, graphics, power saver) are
// written into the fresh preferences: a reset clears progress, not taste.
//
// Run it between scenes: no game may be running, or its next write would bring the old
// progress back. The preferences store is reloaded from the (now missing) file.
//
// Main thread only.

#include <filesystem>
#include <string>
#include <vector>

namespace sweetshop {

struct ResetResult {
  bool ok = false;
  std::vector<std::filesystem::path> keptAs;  // where the old files are now
  std::string error;                          // what went wrong (already logged)
};

ResetResult ResetProgress();

}  // namespace sweetshop
