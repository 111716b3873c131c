#include "game/Level.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavigationWorld.h"
#include "game/FirstMission.h"
#include "game/SettingsPanel.h"
#include "game/StarterPile.h"

#include <fmt/format.h>

namespace sweetshop {

std::string LevelScenePath(int level) {
  if (level < 1 || level > kLevelCount) return {};
  return fmt::format("scenes/level{}.json", level);
}

void RegisterLevelComponents() {
  ComponentRegistry::Register<FirstMission>("FirstMission");
  ComponentRegistry::Register<StarterPile>("StarterPile");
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
  RegisterLevelComponents();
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
