#pragma once
// ItemTypes: the marker on every good's scene object (each good template carries one), telling
// its kind. Scene-set; it has no behaviour of its own.

#include "engine/core/Component.h"
#include "framework/GameTypes.h"

namespace sweetshop {

class ItemTypes : public Component {
 public:
  ItemType itemType = ItemType::Nothing;

  template <typename V>
  void Describe(V& v) {
    v("itemType", itemType);
  }
};

}  // namespace sweetshop
