#pragma once

namespace sweetshop {

// Registers the station classes (station node, purchase pad, stage manager, upgrade panel)
// with the ComponentRegistry so scene files and prefabs can name them. Safe to call more than
// once.
void RegisterStationComponents();

}  // namespace sweetshop
