#pragma once
// An assets folder for tests of the road between shops: the shipped prefabs, catalogue and
// level 1, with the small stand-in shops of tests/game/road as levels 2 and 3 (so the tests do
// not depend on how the shipped levels 2 and 3 are laid out, or whether they exist yet). It is
// the assets folder while it lives.

#include "engine/core/Resources.h"
#include "support/TempDataDir.h"

#include <filesystem>

namespace sweetshop::test {

class RoadAssets : public TempDir {
 public:
  RoadAssets() : TempDir("sweetshop-road-assets") {
    const std::filesystem::path shipped = Resources::AssetsRoot();
    const std::filesystem::path& root = path();
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::copy(shipped / "prefabs", root / "prefabs",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(shipped / "ItemInfo.json", root / "ItemInfo.json");
    std::filesystem::copy_file(shipped / "scenes/level1.json", root / "scenes/level1.json");
    for (const char* level : {"level2.json", "level3.json"})
      std::filesystem::copy_file(shipped / "../tests/game/road" / level, root / "scenes" / level);
    Resources::SetAssetsRoot(root);
  }
  ~RoadAssets() { Resources::SetAssetsRoot({}); }
  RoadAssets(const RoadAssets&) = delete;
  RoadAssets& operator=(const RoadAssets&) = delete;
};

}  // namespace sweetshop::test
