#pragma once
// MonoController: the frame hub's component. Plain objects register actions here to be called
// every frame, in the update phase, in the order they were added; routines of plain objects
// run on it. Its object ("MonoController") survives scene loads from its creation on.
//
// An action added twice is called twice per frame; removing takes out the most recently
// added registration equal to it (same operation, same object) and does nothing when there is
// none. Actions added or removed during the frame's calls take effect from the next frame.
// Steady-state frames allocate nothing.

#include "engine/core/Component.h"
#include "framework/Action.h"

#include <cstddef>
#include <vector>

namespace sweetshop {

class MonoController : public Component {
 public:
  void AddUpdateEvent(Action<> fun);
  void RemoveUpdateEvent(const Action<>& fun);
  std::size_t UpdateEventCount() const { return updateEvent.size(); }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  std::vector<Action<>> updateEvent;
  std::vector<Action<>> calling_;  // this frame's snapshot, capacity kept between frames
};

}  // namespace sweetshop
