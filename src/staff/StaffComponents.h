#pragma once

namespace sweetshop {

// Registers the staff classes (work targets, staff manager, staff worker, cleaner robot) with
// the ComponentRegistry so scene files and prefabs can name them. Safe to call more than once.
void RegisterStaffComponents();

}  // namespace sweetshop
