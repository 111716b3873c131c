// Frames rendered offscreen (under Xvfb in CI): they run only where a display exists.

#include "desktop/DesktopApp.h"
#include "desktop/GlContext.h"
#include "desktop/Offscreen.h"
#include "desktop/SampleShop.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace sweetshop::desktop {
namespace {

#define SKIP_WITHOUT_DISPLAY()                                                              \
  do {                                                                                      \
    if (!DisplayAvailable())                                                                \
      GTEST_SKIP() << "no display (DISPLAY/WAYLAND_DISPLAY unset); run under xvfb-run -a"; \
  } while (false)

std::filesystem::path ShotsDir() {
  if (const char* dir = std::getenv("SWEETSHOP_SHOTS_DIR"); dir != nullptr && dir[0] != '\0') return dir;
  return std::filesystem::temp_directory_path() / "sweetshop-shots";
}

TEST(Screenshot, SampleShopWritesAColourfulPng) {
  SKIP_WITHOUT_DISPLAY();
  Scene scene;
  Input::Reset();
  BuildSampleShop(scene);
  const auto file = ShotsDir() / "sample_shop.png";
  std::filesystem::remove(file);
  ASSERT_TRUE(RenderScreenshot(scene, file, 10, 1280, 720));
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_GT(std::filesystem::file_size(file), 20000u);
}

}  // namespace
}  // namespace sweetshop::desktop
