#pragma once
// Start-up tidying of the data directory.

namespace sweetshop {

// Removes the temporary files that writes of the save file, the preferences store and the
// profile store leave behind when a crash or a kill interrupts them (see
// RemoveLeftoverTemporaryFiles), in the data directory and the profile's folder in it. Call
// once at start, before anything is written. Touches nothing when the directory does not
// exist yet.
void RemoveInterruptedWrites();

}  // namespace sweetshop
