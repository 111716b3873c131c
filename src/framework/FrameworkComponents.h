#pragma once

namespace sweetshop {

// Registers the framework's component classes (MonoController, PlayerMono, PlayerAutoMono)
// with the ComponentRegistry. Safe to call more than once.
void RegisterFrameworkComponents();

}  // namespace sweetshop
