#pragma once

namespace sweetshop {

// Registers the mission guide's classes with the ComponentRegistry so scene files and prefabs
// can name them. Safe to call more than once.
void RegisterGuideComponents();

}  // namespace sweetshop
