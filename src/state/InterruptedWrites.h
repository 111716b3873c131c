#pragma once
// Start-up tidying of the data directory.

namespace sweetshop {

// Mends what interrupted writes left in the data directory: a save file or preferences file
// that a power cut left torn gets its last flushed copy back (see RestoreFlushedCopy), and the
// temporary files that writes of the save file, the preferences store and the profile store
// leave behind when a crash or a kill interrupts them are removed (see
// RemoveLeftoverTemporaryFiles), in the data directory and the profile's folder in it. Call
// once at start, before anything is read or written. Touches nothing when the directory does
// not exist yet.
void RecoverInterruptedWrites();

}  // namespace sweetshop
