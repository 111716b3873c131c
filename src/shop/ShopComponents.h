#pragma once

namespace sweetshop {

// Registers the shop-floor classes with the ComponentRegistry so scene files and prefabs can
// name them. Safe to call more than once.
void RegisterShopComponents();

}  // namespace sweetshop
