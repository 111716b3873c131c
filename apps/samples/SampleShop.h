#pragma once
// A small shop built in code from engine parts only (meshes, a camera, widgets, animators),
// for looking at the renderer, for the screenshot tests and for the render bench. It is no
// level of the game: nothing in it plays.
//
// Layout: a counter with a till and a money pile, display cabinets and ovens with stacks of
// goods, tables with chairs, purchase pads with price labels lying on the floor, walking
// customers with bubbles over their heads, the player, and a screen layer with the money
// label, the upgrade button and the joystick.

#include <cstddef>

namespace sweetshop {
class Scene;
}

namespace sweetshop::desktop {

struct SampleShopOptions {
  int goods = 300;  // small boxes stacked on machines, cabinets and the player
  int customers = 8;
  int plants = 12;  // potted plants along the walls (two renderers each)
  bool showJoystick = true;
  bool showIconRow = true;  // a row of every goods and shop icon on the screen layer
};

struct SampleShopCounts {
  std::size_t meshRenderers = 0;
  std::size_t goods = 0;
  std::size_t widgets = 0;
};

// Adds the shop to `scene` (which should be empty) and returns what it made.
SampleShopCounts BuildSampleShop(Scene& scene, const SampleShopOptions& options = {});

}  // namespace sweetshop::desktop
