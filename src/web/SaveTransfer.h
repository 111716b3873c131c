#pragma once
// The save file in and out of the browser: the page offers it for download and takes a file
// the player picked. In the browser the data directory lives in IndexedDB, out of the player's
// reach, so this is how a save moves between browsers or is kept safe.

#include <optional>
#include <string>
#include <string_view>

namespace sweetshop::web {

// The save file's bytes, or nullopt with `error` set ("there is no save yet", or why it cannot
// be read).
std::optional<std::string> ExportSave(std::string* error = nullptr);

struct ImportResult {
  bool ok = false;
  std::string message;  // what was done, or why nothing was
};

// Replaces the save file with `text` when it is a save file the game reads without doubt. The
// save it replaces is first kept beside it ("SaveData.json.before-import-<date and time>"); when
// that copy cannot be made, nothing is replaced. The file is written in the game's own form
// (SaveData::ToJson), atomically. The running game must not write the save afterwards: the
// page reloads, and the next start reads the new file.
ImportResult ImportSave(std::string_view text);

}  // namespace sweetshop::web
