#pragma once

namespace sweetshop {

// Registers the game-state classes (game manager, profile store) with the ComponentRegistry
// so scene files and prefabs can name them. Safe to call more than once.
void RegisterStateComponents();

}  // namespace sweetshop
