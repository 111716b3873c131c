#pragma once

namespace sweetshop {

// Registers the utility component classes (SpeedUp) with the ComponentRegistry. Safe to call
// more than once.
void RegisterUtilComponents();

}  // namespace sweetshop
