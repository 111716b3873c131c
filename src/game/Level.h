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

#include <array>
#include <string>
#include <string_view>

namespace sweetshop {

class Scene;

// The shops of the game, in the order the road visits them. Level n plays the scene
// kLevelScenes[n - 1], the name SceneMgr loads ("scenes/<name>.json" in the assets folder). The
// save file keeps records for three levels (level1 to level3).
inline constexpr int kLevelCount = 3;
inline constexpr std::array<std::string_view, kLevelCount> kLevelScenes = {"level1", "level2",
                                                                           "level3"};

// The level's scene name ("level1"), or empty for a number outside 1 to kLevelCount.
std::string LevelSceneName(int level);
// The level's scene file relative to the assets folder ("scenes/level1.json"), or empty for a
// number outside 1 to kLevelCount.
std::string LevelScenePath(int level);
// True when the level's scene file is in the assets folder (nothing is logged otherwise).
bool LevelSceneExists(int level);

// The highest level reached, as the save file holds it (levelCount), never below 1. Reads the
// file without changing anything; a missing or unreadable file reads as 1 (the game manager
// deals with such a file when the level starts).
int ReachedLevel();
// Why `level` cannot be played now ("level 3 has not been reached yet (the road has reached
// level 2)"), or empty when it can: it is a level of the game, reached and has its scene.
std::string LevelRefusal(int level);
// The level the game opens in: the one played last ("LoadingScene" in the preferences store)
// when it can still be played, else level 1.
int LastPlayedLevel();

// Registers the component classes that only levels use (the first mission's logic). LoadLevel
// calls it; safe to call again.
void RegisterLevelComponents();

SceneLoadResult LoadLevel(Scene& scene, int level);

}  // namespace sweetshop
