#pragma once
// TrashBox: says what a trash box accepts. The box's object also carries the tag "TrashBox"
// and a trigger volume; carriers entering it throw their goods in (CarryItemCtrl).

#include "engine/core/Component.h"
#include "framework/GameTypes.h"

namespace sweetshop {

class TrashBox : public Component {
 public:
  // OnlyTrash takes only goods marked Trash; AllItem takes the whole pile.
  TranshBoxType transhBoxType = TranshBoxType::OnlyTrash;

  template <typename V>
  void Describe(V& v) {
    v("transhBoxType", transhBoxType);
  }
};

}  // namespace sweetshop
