#pragma once

namespace sweetshop {

// Registers the goods classes with the ComponentRegistry so scene files and prefabs can name
// them. Safe to call more than once.
void RegisterGoodsComponents();

}  // namespace sweetshop
