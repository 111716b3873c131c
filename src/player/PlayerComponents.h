#pragma once

namespace sweetshop {

// Registers the player and camera classes with the ComponentRegistry so scene files and
// prefabs can name them. Safe to call more than once.
void RegisterPlayerComponents();

}  // namespace sweetshop
