#pragma once
// Helpers shared by the test binaries: a scene that ticks fixed frames and a probe component
// that records its lifecycle calls.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <string>
#include <string_view>
#include <vector>

namespace sweetshop::test {

// Ticks `seconds` of real time in frames of `frameSeconds` (1/60 s by default).
inline void TickSeconds(Scene& scene, float seconds, float frameSeconds = 1.0f / 60.0f) {
  int frames = static_cast<int>(seconds / frameSeconds + 0.5f);
  for (int i = 0; i < frames; ++i) scene.Tick(frameSeconds);
}

inline void TickFrames(Scene& scene, int frames, float frameSeconds = 1.0f / 60.0f) {
  for (int i = 0; i < frames; ++i) scene.Tick(frameSeconds);
}

// The object at "Root/Child/Grandchild", active or not; nullptr when there is none.
inline GameObject* FindByPath(const Scene& scene, std::string_view path) {
  const std::size_t slash = path.find('/');
  for (GameObject* root : scene.rootObjects()) {
    if (root->name() != path.substr(0, slash)) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* found = root->transform().Find(path.substr(slash + 1)))
      return &found->gameObject();
  }
  return nullptr;
}

// Appends "<label>.<Hook>" to a shared journal for every lifecycle call.
class Probe : public Component {
 public:
  // The journal is given at construction so that hooks run inside AddComponent are recorded.
  Probe() = default;
  Probe(std::vector<std::string>& j, std::string l) : journal(&j), label(std::move(l)) {}

  std::vector<std::string>* journal = nullptr;
  std::string label;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Note(const char* hook) {
    if (journal) journal->push_back(label + "." + hook);
  }
};

}  // namespace sweetshop::test
