#include "game/ResetProgress.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "game/SettingsPanel.h"
#include "state/SaveData.h"

#include <fmt/format.h>

#include <system_error>

namespace sweetshop {

namespace {

// Moves `file` aside when it is there; false (logged by MoveAside) when it could not be.
bool KeepAside(const std::filesystem::path& file, ResetResult& result) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return true;
  const std::optional<std::filesystem::path> kept = MoveAside(file, "reset");
  if (!kept) {
    result.error = fmt::format("{} could not be moved aside", file.string());
    return false;
  }
  result.keptAs.push_back(*kept);
  return true;
}

}  // namespace

ResetResult ResetProgress() {
  ResetResult result;
  Prefs& prefs = Prefs::Instance();
  const PlayerSettings settings = PlayerSettings::Load(prefs);
  const std::filesystem::path folder = DataDirectory();
  // The preferences first: when they cannot move, nothing has changed yet; when the save
  // cannot follow, they go back, so the money piles stay with the shop they belong to.
  const bool prefsMoved = KeepAside(prefs.file(), result);
  if (!prefsMoved || !KeepAside(folder / std::string(SaveData::kFileName), result)) {
    if (prefsMoved && !result.keptAs.empty()) {
      std::error_code error;
      std::filesystem::rename(result.keptAs.front(), prefs.file(), error);
      if (error)
        Log::Error("game: the preferences stay in {}: {}", result.keptAs.front().string(),
                   error.message());
    }
    prefs.Reload();
    Log::Error("game: the progress was not reset: {}", result.error);
    return result;
  }
  prefs.Reload();
  settings.Save(prefs);
  result.ok = true;
  for (const std::filesystem::path& kept : result.keptAs)
    Log::Info("game: progress reset; the old file is kept as {}", kept.string());
  if (result.keptAs.empty()) Log::Info("game: progress reset; there was no progress to keep");
  return result;
}

}  // namespace sweetshop
