#pragma once
// Scene files and prefab files (format: docs/scene-format.md).
//
// Loading builds every object and component inactive, reads every field, and only when all of
// it succeeded activates the top-level objects as one batch, so Awake runs in execution order
// across the whole file. Any error (unknown component or field, wrong type, unresolved
// reference, bad JSON) names the file and the object path, and leaves nothing behind: the game
// never starts half-loaded.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

class GameObject;
class Scene;

struct SceneLoadResult {
  bool ok = false;
  std::string error;
  std::vector<GameObject*> roots;
};

namespace SceneFile {

// Adds the objects of a scene file to the scene (existing objects stay).
SceneLoadResult Load(Scene& scene, const std::filesystem::path& file);
SceneLoadResult LoadText(Scene& scene, std::string_view text, std::string_view fileLabel);
// Builds a prefab file into a template (never active) with one root object.
SceneLoadResult LoadTemplate(Scene& scene, std::string_view text, std::string_view fileLabel);

// Replaces the running scene at the end of the current frame: every object not marked to
// survive scene loads goes, then the file "scenes/<name>.json" of the assets folder is loaded
// and `then` is called. A failed load is logged at error level and leaves the scene empty.
void SwitchTo(Scene& scene, std::string name, std::function<void()> then = {});

// Progress of an asynchronous switch (done after two frames: unload, then load).
struct AsyncLoad {
  float progress = 0.0f;
  bool done = false;
  bool ok = false;
};
std::shared_ptr<AsyncLoad> SwitchToAsync(Scene& scene, std::string name);

}  // namespace SceneFile
}  // namespace sweetshop
