#pragma once

namespace sweetshop {

// Registers the item catalogue's component classes (ItemTypes) with the ComponentRegistry.
// Safe to call more than once.
void RegisterGoodsCatalogueComponents();

}  // namespace sweetshop
