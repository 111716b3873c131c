#pragma once
// SceneMgr: loads a level scene ("scenes/<name>.json" in the assets folder) by name
// (BaseManager single instance).
//
// LoadScene replaces the current scene at the end of the frame (objects marked to survive
// scene loads stay), then calls `fun`. LoadScenceAsy runs the routine Load on the frame hub,
// so it outlives the scene it was started from; the switch takes effect over the next frames
// (see SceneFile::SwitchToAsync) and nothing is called when it is done.
//
// A name without a scene file is refused with an error log before anything is unloaded, so a
// bad name never leaves the player in an empty scene; `fun` is not called then.
// Main thread only.

#include "engine/core/Routine.h"
#include "framework/BaseManager.h"

#include <functional>
#include <string>

namespace sweetshop {

class SceneMgr : public BaseManager<SceneMgr> {
 public:
  // False when refused (no current scene, or no such scene file).
  bool LoadScene(std::string name, std::function<void()> fun = {});
  bool LoadScenceAsy(std::string name);

  // Progress of the latest asynchronous load, 0 to 1 (1 once it is done).
  float loadProgress() const { return loadProgress_; }

 private:
  friend class BaseManager<SceneMgr>;
  SceneMgr() = default;

  Routine Load(std::string name);

  float loadProgress_ = 1.0f;
};

}  // namespace sweetshop
