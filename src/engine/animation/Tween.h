#pragma once
// Tweens: timed moves and scalings of a Transform, run by the scene's TweenSystem.
//
//   Tweens::DOLocalJump(good.transform(), {0, 0.45f * n, 0}, 5.0f, 1, 0.5f);
//   Tweens::DOScale(pad.transform(), 1.2f, 0.3f).OnComplete([] { ... });
//   Tweens::Kill(good);
//
// Timing. Tweens count game time (scaled by the time scale) and advance in the update phase,
// after every component's Update (Scene.h). A tween made during a frame moves from the next
// frame on; its start value is the transform's value when it is made. On its last frame it
// lands exactly on its end value, then OnComplete runs (from inside the update phase).
//
// Ownership. A tween belongs to its target object: when the object is destroyed the tween ends
// silently (no OnComplete). It keeps running while the object is inactive.
//
// One tween per channel. Position tweens (DOLocalMove, DOLocalJump, DOJump) share a channel,
// DOScale has its own: starting a tween kills the target's earlier tween on the same channel,
// silently. The later one wins and starts from wherever the earlier one had got to, so a
// tween restarted every physics step eases smoothly instead of fighting itself.
//
// Easing. Moves and scalings default to Ease::OutQuad (quick start, gentle stop). Jumps
// default to Ease::Linear: the sine arc already slows at the top like a throw, and a linear
// base keeps the landing speed, so goods drop onto a pile instead of creeping onto it. An
// ease applies to the progress along the whole path, so it changes speed, never the arc.
//
// Records live in a pool owned by the TweenSystem and are addressed by handle; running
// tweens allocate nothing per frame (an OnComplete that captures more than a few pointers
// allocates once, when it is set). Main thread only.

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace sweetshop {

class GameObject;
class Transform;

enum class Ease : std::int32_t { Linear = 0, InQuad, OutQuad, InOutQuad, OutCubic, OutBack };

// The eased value of progress t in 0..1 (0 -> 0, 1 -> 1; OutBack overshoots in between).
float Evaluate(Ease ease, float t);

// A handle to one tween of the current scene. Empty or finished handles are safe to use: every
// call does nothing.
class Tween {
 public:
  Tween() = default;

  // True while the tween runs (not yet completed, killed or orphaned by its target).
  bool IsActive() const;
  Tween& SetEase(Ease ease);
  // Replaces the callback run once when the tween completes (not when it is killed).
  Tween& OnComplete(std::function<void()> callback);
  // Stops it; with complete = true it first lands on its end value and runs OnComplete.
  void Kill(bool complete = false);

 private:
  friend class TweenSystem;
  Tween(std::uint32_t slot, std::uint64_t id) : slot_(slot), id_(id) {}
  std::uint32_t slot_ = 0;
  std::uint64_t id_ = 0;  // unique for the process; 0 = empty
};

namespace Tweens {

// Arc from the current local position to `endLocal` in `duration` seconds: the base moves
// from start to end along a straight line; on top of it the local height rises by
// `jumpPower` (in the parent's units, world units under an unscaled parent) at the middle of
// each of `numJumps` equal hops (|sin| hops).
// numJumps below 1 is treated as 1; a duration of 0 or less lands on the next frame.
Tween DOLocalJump(Transform& target, const glm::vec3& endLocal, float jumpPower, int numJumps,
                  float duration);
// The same to a world position; the end is converted to the parent's space when the tween is
// made (the parent's later motion is not followed).
Tween DOJump(Transform& target, const glm::vec3& endWorld, float jumpPower, int numJumps,
             float duration);
Tween DOLocalMove(Transform& target, const glm::vec3& endLocal, float duration);
Tween DOScale(Transform& target, const glm::vec3& endScale, float duration);
Tween DOScale(Transform& target, float endScale, float duration);

// Ends every tween of the object; with complete = true each lands on its end value and runs
// its OnComplete first. Returns how many were running.
int Kill(GameObject& target, bool complete = false);
int Kill(Transform& target, bool complete = false);

}  // namespace Tweens

// The scene's tween runner, made on first use (Tweens:: functions do that).
class TweenSystem final : public SceneSystem {
 public:
  static constexpr std::size_t kInitialCapacity = 512;

  enum class Kind : std::uint8_t { LocalMove, LocalJump, Scale };

  explicit TweenSystem(Scene& scene);
  void FrameUpdate(float dt) override;

  // The Tweens:: functions' back end: starts a tween of `kind` on `target` (whose scene must be
  // this one), replacing the target's running tween on the same channel.
  Tween Start(Transform& target, Kind kind, const glm::vec3& to, float duration, float jumpPower,
              int numJumps);
  int KillObject(const GameObject& target, bool complete);

  std::size_t activeCount() const { return activeCount_; }
  std::size_t capacity() const { return pool_.size(); }
  // Grows the pool up front (benchmarks, a level that knows its peak).
  void Reserve(std::size_t capacity);

 private:
  friend class Tween;

  struct Record {
    std::uint64_t id = 0;  // 0 = free slot
    Ref<GameObject> target;
    Kind kind = Kind::LocalMove;
    Ease ease = Ease::OutQuad;
    std::uint64_t bornFrame = 0;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float jumpPower = 0.0f;
    int numJumps = 1;
    float duration = 0.0f;
    float elapsed = 0.0f;
    std::function<void()> onComplete;
  };

  static bool SameChannel(Kind a, Kind b) { return (a == Kind::Scale) == (b == Kind::Scale); }
  static TweenSystem* OfCurrentScene();
  Record* Resolve(const Tween& handle);
  // Writes the value at progress t (0..1) to the live target.
  static void Apply(Record& record, GameObject& target, float t);
  // Frees the slot; with complete, lands on the end and runs the callback (after freeing, so
  // the callback may start tweens).
  void Finish(std::uint32_t slot, bool complete);

  // The first slot at or after `from` that holds a tween, or the pool's size. The walks go by
  // it, in slot order, so a pool grown large by a busy moment costs little once it is quiet.
  std::uint32_t NextActive(std::uint32_t from) const;
  void MarkActive(std::uint32_t slot, bool active);

  Scene& scene_;
  std::vector<Record> pool_;
  std::vector<std::uint64_t> activeBits_;  // a bit per slot of pool_
  std::vector<std::uint32_t> freeSlots_;
  std::size_t activeCount_ = 0;
};

}  // namespace sweetshop
