#pragma once
// The built-in pictures an Image can name in `sprite`. The game ships no image files: each
// sprite is drawn from a few antialiased shapes, tinted by the Image's colour (white keeps
// the picture's own colours).
//
// Names are matched without regard to case, spaces, '_' or '-' ("Icon_Bread" finds Bread):
// first the whole name, then the longest known name it contains.
//   plain:    "" / RoundRect / Panel / Button (rounded rectangle in the tint), Rect, Circle,
//             Ring, Bar (fully rounded ends), Shadow (soft dark blob)
//   controls: JoystickBase, JoystickKnob, Close, Plus, Check, Lock, Ads (play button),
//             Speed, Capacity, Arrow (points down; ArrowUp / ArrowLeft / ArrowRight)
//   shop:     Money, Coin, Counter, Table, Bag, Trash, Staff, Robot, Machine, Happy, Star,
//             Heart
//   goods:    Bread, StrawberryBread, Croissant, Croffle, IceCream, Cake, PinkCake, Macaron,
//             SpecialMacaron, Pudding, Donut
// Any other name draws a rounded rectangle in the tint (and is logged once).

#include "desktop/TextDrawer.h"
#include "desktop/UiBatch.h"
#include "engine/ui/Widgets.h"

#include <set>
#include <string>
#include <string_view>

namespace sweetshop::desktop {

class SpritePainter {
 public:
  SpritePainter(UiBatch& batch, TextDrawer& text) : batch_(&batch), text_(text) {}

  // Draws `sprite` into `rect` (layer pixels), tinted by `tint` (linear RGBA). `pixelsPerUnit`
  // as in TextStyle. False when the name is unknown.
  bool Draw(std::string_view sprite, const Rect& rect, glm::vec4 tint, const UiFill& fill,
            float pixelsPerUnit = 1.0f);

  // True when `sprite` names a built-in picture.
  static bool Knows(std::string_view sprite);

  void SetBatch(UiBatch& batch) { batch_ = &batch; }

 private:
  UiBatch* batch_;
  TextDrawer& text_;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace sweetshop::desktop
