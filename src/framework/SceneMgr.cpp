#include "framework/SceneMgr.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "framework/MonoMgr.h"

#include <filesystem>
#include <system_error>

namespace sweetshop {
namespace {

// Refuses before anything is unloaded: a scene switch first drops every object of the
// running scene, so a bad name would otherwise leave the player in an empty world.
bool SceneExists(const std::string& name) {
  auto file = Resources::Resolve("scenes/" + name + ".json");
  if (!file) return false;  // logged by the resolver
  std::error_code ec;
  SWEETSHOP_GUARD_V(std::filesystem::is_regular_file(*file, ec), false, Error,
                    "framework: there is no scene '{}' ({})", name, file->string());
  return true;
}

}  // namespace

bool SceneMgr::LoadScene(std::string name, std::function<void()> fun) {
  Scene* scene = Scene::Current();
  SWEETSHOP_GUARD_NOT_NULL_V(scene, false, Error,
                             "framework: no scene is running; cannot load '{}'", name);
  if (!SceneExists(name)) return false;
  SceneFile::SwitchTo(*scene, std::move(name), std::move(fun));
  return true;
}

bool SceneMgr::LoadScenceAsy(std::string name) {
  SWEETSHOP_GUARD_NOT_NULL_V(Scene::Current(), false, Error,
                             "framework: no scene is running; cannot load '{}'", name);
  if (!SceneExists(name)) return false;
  loadProgress_ = 0.0f;
  return MonoMgr::GetInstance().StartRoutine(Load(std::move(name))).IsValid();
}

Routine SceneMgr::Load(std::string name) {
  Scene* scene = Scene::Current();
  if (scene == nullptr) co_return;
  std::shared_ptr<SceneFile::AsyncLoad> operation = SceneFile::SwitchToAsync(*scene, name);
  while (!operation->done) {
    loadProgress_ = operation->progress;
    co_await NextFrame();
  }
  loadProgress_ = 1.0f;
}

}  // namespace sweetshop
