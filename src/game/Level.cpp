/*
 * Maps level numbers to scene files, decides whether a level may be played, and loads one into a
 * scene. The checks build on each other: number to name, name to path, path to file, with an empty
 * string standing for a bad number throughout. LevelRefusal joins them with the progress in the
 * save file, and LastPlayedLevel relies on it. LoadLevel itself does not ask about progress, so
 * callers that care must call LevelRefusal first.
 */
#include "game/Level.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/prefs/Prefs.h"
#include "game/FirstMission.h"
#include "game/HudLayout.h"
#include "game/SettingsPanel.h"
#include "game/ShopGuide.h"
#include "game/ShopRoad.h"
#include "game/StarterPile.h"
#include "state/GameManager.h"
#include "state/SaveData.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sweetshop {

std::string LevelSceneName(int level) {
  // The range check must come before the lookup: level 0 would otherwise index the array at a huge
  // unsigned number.
  if (level < 1 || level > kLevelCount) return {};
  return std::string(kLevelScenes[static_cast<std::size_t>(level - 1)]);
}

std::string LevelScenePath(int level) {
  const std::string name = LevelSceneName(level);
  return name.empty() ? std::string() : "scenes/" + name + ".json";
}

bool LevelSceneExists(int level) {
  const std::string relative = LevelScenePath(level);
  if (relative.empty()) return false;
  std::error_code ec;
  // The error_code overload reports a file system error as false instead of throwing.
  return std::filesystem::is_regular_file(Resources::AssetsRoot() / relative, ec);
}

int ReachedLevel() {
  const std::optional<std::string> text = ReadFileText(SaveData::FilePath());
  if (!text) return 1;
  const std::optional<SaveData> data = SaveData::FromJson(*text);
  return data ? std::max(1, data->levelCount) : 1;
}

std::string LevelRefusal(int level) {
  // The range is tested first, so the later messages only deal with real levels. An empty result
  // means the level can be played.
  if (level < 1 || level > kLevelCount)
    return fmt::format("there is no level {} (levels 1 to {})", level, kLevelCount);
  if (const int reached = ReachedLevel(); level > reached)
    return fmt::format("level {} has not been reached yet (the road has reached level {})", level,
                       reached);
  if (!LevelSceneExists(level))
    return fmt::format("level {}: '{}' is not in the assets folder {}", level,
                       LevelScenePath(level), Resources::AssetsRoot().string());
  return {};
}

int LastPlayedLevel() {
  const std::int32_t last = Prefs::Instance().GetInt(GameManager::kLoadingSceneKey, 1);
  // With level 3 stored but only level 2 reached, the refusal text is not empty and the game opens
  // in level 1.
  return LevelRefusal(last).empty() ? last : 1;
}

void RegisterLevelComponents() {
  ComponentRegistry::Register<FirstMission>("FirstMission");
  ComponentRegistry::Register<ShopRoad>("ShopRoad");
  ComponentRegistry::Register<StarterPile>("StarterPile");
  ComponentRegistry::Register<ShopGuide>("ShopGuide");
  ComponentRegistry::Register<HudLayout>("HudLayout");
  ComponentRegistry::Register<SettingsPanel>("SettingsPanel");
}

SceneLoadResult LoadLevel(Scene& scene, int level) {
  SceneLoadResult result;
  const std::string relative = LevelScenePath(level);
  if (relative.empty()) {
    result.error = fmt::format("there is no level {} (levels 1 to {})", level, kLevelCount);
    Log::Error("game: {}", result.error);
    return result;
  }
  const auto file = Resources::Resolve(relative);
  if (!file) {
    result.error = fmt::format("level {}: '{}' is not in the assets folder {}", level, relative,
                               Resources::AssetsRoot().string());
    Log::Error("game: {}", result.error);
    return result;
  }
  // The loader finds component classes by these names, so they must be registered before the file
  // is read.
  RegisterLevelComponents();
  // Made current before loading, so that code run by the load which asks Scene::Current() gets
  // this scene.
  scene.MakeCurrent();
  result = SceneFile::Load(scene, *file);
  if (!result.ok) {
    Log::Error("game: {}", result.error);
    return result;
  }
  // Every floor and wall is in place now; stations bought later update their own tiles.
  scene.System<NavigationWorld>().Rebuild();
  Log::Info("game: level {} loaded from {}", level, file->string());
  return result;
}

}  // namespace sweetshop
