#pragma once

namespace sweetshop {

// Registers every component class a scene file or prefab can name: the engine's and the
// game's. Call once at start-up, before loading a scene.
void RegisterGameComponents();

}  // namespace sweetshop
