#include "state/InterruptedWrites.h"

#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "state/SaveData.h"
#include "state/SaveManager.h"

namespace sweetshop {

void RemoveInterruptedWrites() {
  const std::filesystem::path data = ResolveDataDirectory();
  RemoveLeftoverTemporaryFiles(data, {SaveData::kFileName, Prefs::kFileName});
  RemoveLeftoverTemporaryFiles(data / SaveManager::kFolderName, {SaveManager::kFileName});
}

}  // namespace sweetshop
