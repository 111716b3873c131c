#pragma once
// Procedural poses for characters drawn from primitives: the renderer reads an Animator's
// parameters and bends every mesh under it by one small rigid motion about the animator's
// object (walking bounce and lean, a seated squat, a nod while eating, a lean back while
// carrying, a slow breath when idle).
//
// Parameters read: "Move", "Sit", "Eat" (bool), "Move Type" (float, goods carried; above 0
// means hands full). An animator whose `controller` names a robot ("Cleaner", "Robot") glides
// without bouncing. Changes of a parameter blend in over about 0.15 s, so a character that
// stops does not snap out of its stride.

#include "engine/core/Object.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <unordered_map>

namespace sweetshop {
class Animator;
}

namespace sweetshop::desktop {

class CharacterPoser {
 public:
  // Starts a frame at `time` (seconds of game time): blends advance by the game time since
  // the previous frame, so they freeze while the game is paused.
  void BeginFrame(double time);
  // The pose of `animator` this frame, as a matrix in the animator object's local space
  // (identity for a character at rest). Computed once per animator and frame.
  const glm::mat4& PoseOf(const Animator& animator);
  // Forgets animators not asked about this frame.
  void EndFrame();

  std::size_t trackedCount() const { return states_.size(); }

 private:
  struct State {
    float move = 0.0f;  // blend weights 0..1
    float sit = 0.0f;
    float eat = 0.0f;
    float carry = 0.0f;
    std::uint64_t seenFrame = 0;
    glm::mat4 pose{1.0f};
  };
  std::unordered_map<HandleId, State> states_;
  double time_ = 0.0;
  float step_ = 0.0f;
  std::uint64_t frame_ = 0;
};

}  // namespace sweetshop::desktop
