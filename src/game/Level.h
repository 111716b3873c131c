#pragma once
// Level bootstrap: puts one level of the game into a scene.
//
//   RegisterGameComponents();          // once per process
//   Scene scene;
//   SceneLoadResult level = LoadLevel(scene, 1);
//   if (!level.ok) ... level.error (already logged) ...
//   while (running) scene.Tick(dt);
//
// LoadLevel makes `scene` the current scene, adds the level's objects to it (objects already
// there stay) and builds the navigation mesh at once, so that the first frame does not pay
// for it. The level then starts itself in its first frames, as its components' Start hooks
// run: the game manager reads the save file and decides which purchase pads show, the upgrade
// panel shows the money, the guide points at the starting money, an offline-earnings offer
// appears when the shop earned something while the player was away.
//
// A level without a scene file, or a file that fails to load, leaves the scene as it was; the
// reason is returned and logged at error level ("game: ..."). Main thread only.

#include "engine/core/SceneFile.h"

#include <string>

namespace sweetshop {

class Scene;

// Levels that have a scene file: 1 to kLevelCount.
inline constexpr int kLevelCount = 1;

// The level's scene file relative to the assets folder ("scenes/level1.json"), or empty for a
// number without one.
std::string LevelScenePath(int level);

// Registers the component classes that only levels use (the first mission's logic). LoadLevel
// calls it; safe to call again.
void RegisterLevelComponents();

SceneLoadResult LoadLevel(Scene& scene, int level);

}  // namespace sweetshop
