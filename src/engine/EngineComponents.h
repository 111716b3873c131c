#pragma once

namespace sweetshop {

// Registers every engine component class (colliders, bodies, agents, widgets, ...) with the
// ComponentRegistry so that scene files and prefabs can name them. Safe to call more than once.
void RegisterEngineComponents();

}  // namespace sweetshop
