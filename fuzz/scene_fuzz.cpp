// The scene and prefab loader, with every component class of the game registered and the
// game's own prefabs at hand. Any bytes either load or are refused with a reason naming the
// file, as a scene file and as a prefab file; a refused load leaves nothing behind.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Storage.h"
#include "game/GameComponents.h"
#include "game/Level.h"

namespace fs = std::filesystem;
using sweetshop::fuzz::Fail;

namespace {

fs::path dataDirectory;

void Load(std::string_view text, bool asPrefab) {
  sweetshop::Scene scene;
  scene.MakeCurrent();
  const std::string_view label = asPrefab ? "fuzz-prefab.json" : "fuzz-scene.json";
  const sweetshop::SceneLoadResult result =
      asPrefab ? sweetshop::SceneFile::LoadTemplate(scene, text, label)
               : sweetshop::SceneFile::LoadText(scene, text, label);
  if (result.ok) return;
  if (result.error.find(label) == std::string::npos) Fail("a refusal does not name the file");
  if (!result.roots.empty()) Fail("a refused load returned objects");
  if (!scene.rootObjects().empty()) Fail("a refused load left objects behind");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sweetshop::Log::SetConsoleEnabled(false);
  sweetshop::Resources::SetAssetsRoot(SWEETSHOP_ASSETS_DIR);
  // Components that read or write the data directory at creation do it here.
  std::string pattern = (fs::temp_directory_path() / "sweetshop-fuzz-scene-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a data folder");
  dataDirectory = pattern;
  sweetshop::SetDataDirectoryOverride(dataDirectory);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(dataDirectory, ec);
  });
  sweetshop::RegisterGameComponents();
  sweetshop::RegisterLevelComponents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Load(text, /*asPrefab=*/false);
  Load(text, /*asPrefab=*/true);
  return 0;
}
