#include "state/InterruptedWrites.h"

#include <nlohmann/json.hpp>

#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "state/SaveData.h"
#include "state/SaveManager.h"

namespace sweetshop {

void RecoverInterruptedWrites() {
  const std::filesystem::path data = ResolveDataDirectory();
  // Whole enough to be put back or kept: the readers still check every member.
  RestoreFlushedCopy(data / SaveData::kFileName,
                     [](std::string_view text) { return SaveData::FromJson(text).has_value(); });
  RestoreFlushedCopy(data / Prefs::kFileName, [](std::string_view text) {
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return root.is_object();
  });
  RemoveLeftoverTemporaryFiles(data, {SaveData::kFileName, Prefs::kFileName});
  RemoveLeftoverTemporaryFiles(data / SaveManager::kFolderName, {SaveManager::kFileName});
}

}  // namespace sweetshop
