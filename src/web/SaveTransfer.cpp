/*
 * Reads the save file out for download and replaces it with a text the player supplies. An import
 * is a chain of steps: parse, look for doubts, read the current save, keep a copy of it, write the
 * new one. A step that fails sets the message, leaves ok false and keeps the later ones from
 * running.
 */
#include "web/SaveTransfer.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "state/SaveData.h"

#include <fmt/format.h>

#include <vector>

namespace sweetshop::web {

std::optional<std::string> ExportSave(std::string* error) {
  std::string problem;
  ReadStatus status = ReadStatus::Ok;
  std::optional<std::string> bytes = ReadDataFile(SaveData::FilePath(), &problem, &status);
  if (!bytes && error != nullptr)
    *error = status == ReadStatus::Missing ? std::string("there is no save yet") : problem;
  return bytes;
}

ImportResult ImportSave(std::string_view text) {
  ImportResult out;
  std::string problem;
  std::vector<std::string> doubts;
  const std::optional<SaveData> record = SaveData::FromJson(text, &problem, &doubts);
  if (!record) {
    out.message = fmt::format("not a save file: {}", problem);
  } else if (!doubts.empty()) {
    // Only the first doubt is reported, but a single one is enough to refuse the file.
    out.message = fmt::format("the file may not say what it meant: {}", doubts.front());
  } else {
    const std::filesystem::path file = SaveData::FilePath();
    std::string readError;
    ReadStatus status = ReadStatus::Ok;
    const std::optional<std::string> old = ReadDataFile(file, &readError, &status);
    std::string asideError;
    // A missing save leaves nothing to keep, so the import goes on; any other read failure stops
    // it.
    if (!old && status != ReadStatus::Missing) {
      out.message = fmt::format("the current save cannot be kept: {}", readError);
    } else if (old && !WriteAside(file, "before-import", *old, &asideError)) {
      out.message = fmt::format("the current save cannot be kept: {}", asideError);
    } else if (const WriteResult written =
                   (SaveData::NoteFileReplaced(),
                    AtomicWriteFile(file, SaveData::ToJson(*record), Flush::ContentAndName));
               !written.ok) {
      // NoteFileReplaced has already run by now: the comma expression calls it before the write.
      out.message = written.error;
    } else {
      out.ok = true;
      out.message = fmt::format("imported a save with {} money", record->playerMoney);
    }
  }
  if (out.ok) {
    Log::Info("web: {}", out.message);
  } else {
    Log::Warning("web: the save was not imported: {}", out.message);
  }
  return out;
}

}  // namespace sweetshop::web
