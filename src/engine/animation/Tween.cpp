/*
 * Runs tweens as records in a slot pool. Start fills a free slot, FrameUpdate advances the active
 * ones through Apply, and all endings, whether by time, kill, replacement or a lost target, go
 * through Finish, which returns the slot. A slot is either in freeSlots_ with id 0 or marked in
 * activeBits_ with a non-zero id, and these must change together. Handles carry slot and id and
 * are resolved anew on each call, because slots are reused and the pool can move in memory.
 */
#include "engine/animation/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace sweetshop {
namespace {

// Handle ids are unique across every TweenSystem of the process, so a handle from a scene that
// has gone can never match a record of a later one.
std::uint64_t gNextTweenId = 0;

// Game time adds up in float frame steps; a tween whose time is up to within this much has
// ended, so a 0.5 s tween at 60 frames per second ends on frame 30, not 31.
constexpr float kEndSlack = 1e-4f;

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      // Two parabolas that meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::OutCubic: {
      float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::OutBack: {
      // The usual overshoot of about 10 %.
      constexpr float kOvershoot = 1.70158f;
      // u runs from -1 to 0, so the ends come out at 0 and 1. Halfway, u = -0.5 gives 1 - 0.338 +
      // 0.425, about 1.09, already past the end value.
      float u = t - 1.0f;
      return 1.0f + (kOvershoot + 1.0f) * u * u * u + kOvershoot * u * u;
    }
  }
  return t;
}

// ---- handle -------------------------------------------------------------------------------

bool Tween::IsActive() const {
  // The lookup goes through the current scene's system, so a handle from another scene finds no
  // matching id and reads as inactive.
  TweenSystem* system = TweenSystem::OfCurrentScene();
  return system && system->Resolve(*this) != nullptr;
}

Tween& Tween::SetEase(Ease ease) {
  if (TweenSystem* system = TweenSystem::OfCurrentScene())
    if (auto* record = system->Resolve(*this)) record->ease = ease;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenSystem* system = TweenSystem::OfCurrentScene())
    if (auto* record = system->Resolve(*this)) record->onComplete = std::move(callback);
  return *this;
}

// Finish goes by slot alone, so the id has to be checked first: the slot may by now hold a
// different tween.
void Tween::Kill(bool complete) {
  if (TweenSystem* system = TweenSystem::OfCurrentScene())
    if (system->Resolve(*this)) system->Finish(slot_, complete);
}

// ---- system -------------------------------------------------------------------------------

TweenSystem::TweenSystem(Scene& scene) : scene_(scene) {
  Reserve(kInitialCapacity);
}

TweenSystem* TweenSystem::OfCurrentScene() {
  Scene* scene = Scene::Current();
  return scene ? scene->FindSystem<TweenSystem>() : nullptr;
}

// Only grows. Resizing may move the records, so a Record reference held across this call, or
// across a callback that starts tweens, can dangle.
void TweenSystem::Reserve(std::size_t capacity) {
  if (capacity <= pool_.size()) return;
  std::size_t old = pool_.size();
  pool_.resize(capacity);
  // Rounds up to whole 64-bit words: 512 slots need 8 words, 513 need 9.
  activeBits_.resize((capacity + 63) / 64, 0);
  freeSlots_.reserve(capacity);
  // Lowest slots first, so a fresh pool fills in order.
  for (std::size_t i = capacity; i > old; --i)
    freeSlots_.push_back(static_cast<std::uint32_t>(i - 1));
}

std::uint32_t TweenSystem::NextActive(std::uint32_t from) const {
  const auto size = static_cast<std::uint32_t>(pool_.size());
  if (from >= size) return size;
  std::size_t word = from / 64;
  // Masks off the slots below `from` in its word. For from = 70 that is word 1 with its low 6 bits
  // cleared, so slots 64 to 69 are skipped; after that, empty words are passed 64 slots at a time.
  std::uint64_t bits = activeBits_[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word == activeBits_.size()) return size;
    bits = activeBits_[word];
  }
  return static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

void TweenSystem::MarkActive(std::uint32_t slot, bool active) {
  const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
  if (active) {
    activeBits_[slot / 64] |= bit;
  } else {
    activeBits_[slot / 64] &= ~bit;
  }
}

TweenSystem::Record* TweenSystem::Resolve(const Tween& handle) {
  // Free records have id 0 too, so without the first test an empty handle would match slot 0
  // whenever that is free.
  if (handle.id_ == 0 || handle.slot_ >= pool_.size()) return nullptr;
  Record& record = pool_[handle.slot_];
  return record.id == handle.id_ ? &record : nullptr;
}

Tween TweenSystem::Start(Transform& target, Kind kind, const glm::vec3& to, float duration,
                         float jumpPower, int numJumps) {
  GameObject& object = target.gameObject();
  // A NaN duration would fail the end test in FrameUpdate on each frame, and the tween would never
  // finish.
  if (std::isnan(duration)) {
    Log::Warning("animation: duration NaN on '{}'; the tween lands on the next frame",
                 object.Path());
    duration = 0.0f;
  }
  if (numJumps < 1) numJumps = 1;
  if (!std::isfinite(jumpPower)) jumpPower = 0.0f;

  // The later tween on a channel wins.
  for (std::uint32_t i = NextActive(0); i < pool_.size(); i = NextActive(i + 1)) {
    // Ending with complete = false runs no callback, so the pool cannot change under this walk.
    const Record& r = pool_[i];
    if (r.target.id() == object.handleId() && SameChannel(r.kind, kind)) Finish(i, false);
  }

  // Must come before the reference to the new record is taken, since growing may move the pool.
  if (freeSlots_.empty()) Reserve(pool_.size() * 2);
  std::uint32_t slot = freeSlots_.back();
  freeSlots_.pop_back();
  Record& r = pool_[slot];
  r.id = ++gNextTweenId;
  r.target = &object;
  r.kind = kind;
  r.ease = kind == Kind::LocalJump ? Ease::Linear : Ease::OutQuad;
  r.bornFrame = scene_.clock().frameCount;
  // Read after the earlier tween on the channel has ended. That leaves the transform where it was,
  // so the new path starts there without a jump.
  r.from = kind == Kind::Scale ? target.localScale() : target.localPosition();
  r.to = to;
  r.jumpPower = jumpPower;
  r.numJumps = numJumps;
  r.duration = std::max(duration, 0.0f);
  r.elapsed = 0.0f;
  r.onComplete = nullptr;
  MarkActive(slot, true);
  ++activeCount_;
  return Tween(slot, r.id);
}

void TweenSystem::Apply(Record& r, GameObject& target, float t) {
  Transform& transform = target.transform();
  if (t >= 1.0f) {  // land exactly, whatever the ease does near the end
    if (r.kind == Kind::Scale) {
      transform.SetLocalScale(r.to);
    } else {
      transform.SetLocalPosition(r.to);
    }
    return;
  }
  float s = Evaluate(r.ease, t);
  // The straight base path; a jump adds its arc on top, driven by the eased s. With numJumps = 2,
  // s = 0.25 gives sin(pi/2) = 1, the full jumpPower, and s = 0.5 gives 0, back on the base line
  // between hops.
  glm::vec3 value = r.from + (r.to - r.from) * s;
  if (r.kind == Kind::LocalJump)
    value.y +=
        r.jumpPower * std::abs(std::sin(glm::pi<float>() * static_cast<float>(r.numJumps) * s));
  if (r.kind == Kind::Scale) {
    transform.SetLocalScale(value);
  } else {
    transform.SetLocalPosition(value);
  }
}

void TweenSystem::Finish(std::uint32_t slot, bool complete) {
  Record& r = pool_[slot];
  if (r.id == 0) return;
  // Held locally because the record is cleared, and its slot perhaps refilled, before the callback
  // runs.
  std::function<void()> callback;
  if (complete) {
    // If the target is gone, the callback stays in the record and is dropped below without
    // running.
    if (GameObject* target = r.target.Get()) {
      Apply(r, *target, 1.0f);
      callback = std::move(r.onComplete);
    }
  }
  // From here on old handles no longer resolve, so a callback that kills its own tween does
  // nothing.
  r.id = 0;
  r.target.Reset();
  r.onComplete = nullptr;
  MarkActive(slot, false);
  freeSlots_.push_back(slot);  // never allocates: reserved to the pool's size
  --activeCount_;
  if (callback) callback();  // may start tweens, which may reuse this slot
}

int TweenSystem::KillObject(const GameObject& target, bool complete) {
  // Callbacks of completed tweens may start new tweens on the same object; those (with later
  // ids) are not part of this kill.
  const std::uint64_t lastId = gNextTweenId;
  int killed = 0;
  for (std::uint32_t i = NextActive(0); i < pool_.size(); i = NextActive(i + 1)) {
    const Record& r = pool_[i];
    // The id decides, not the slot: a callback's new tween may take a slot this walk has yet to
    // reach.
    if (r.id > lastId || r.target.id() != target.handleId()) continue;
    Finish(i, complete);
    ++killed;
  }
  return killed;
}

void TweenSystem::FrameUpdate(float dt) {
  const std::uint64_t frame = scene_.clock().frameCount;
  // Index loop: callbacks may start tweens and grow the pool. Tweens born this frame wait.
  for (std::uint32_t i = NextActive(0); i < pool_.size(); i = NextActive(i + 1)) {
    Record& r = pool_[i];
    // Covers tweens made by this frame's Updates and by callbacks in this loop, wherever their
    // slot lies, so the first step does not depend on slot order.
    if (r.bornFrame == frame) continue;
    GameObject* target = r.target.Get();
    if (!target) {  // the object was destroyed: end without a word
      Finish(i, false);
      continue;
    }
    r.elapsed += dt;
    // With dt at 0 or more, a zero duration passes the first test, so the division never sees it.
    float t = r.elapsed + kEndSlack >= r.duration ? 1.0f : r.elapsed / r.duration;
    if (t >= 1.0f) {
      // Finish writes the end value itself and then runs the callback, which may grow the pool, so
      // `r` must not be used afterwards.
      Finish(i, true);
      continue;
    }
    Apply(r, *target, t);
  }
}

// ---- starting and killing -------------------------------------------------------------------

namespace Tweens {

Tween DOLocalJump(Transform& target, const glm::vec3& endLocal, float jumpPower, int numJumps,
                  float duration) {
  return target.gameObject().scene().System<TweenSystem>().Start(
      target, TweenSystem::Kind::LocalJump, endLocal, duration, jumpPower, numJumps);
}

Tween DOJump(Transform& target, const glm::vec3& endWorld, float jumpPower, int numJumps,
             float duration) {
  // Only the end point is converted. jumpPower stays in the parent's units: under a parent scaled
  // by 2, a jumpPower of 1 rises 2 world units.
  glm::vec3 endLocal =
      target.parent() ? target.parent()->InverseTransformPoint(endWorld) : endWorld;
  return DOLocalJump(target, endLocal, jumpPower, numJumps, duration);
}

Tween DOLocalMove(Transform& target, const glm::vec3& endLocal, float duration) {
  return target.gameObject().scene().System<TweenSystem>().Start(
      target, TweenSystem::Kind::LocalMove, endLocal, duration, 0.0f, 1);
}

Tween DOScale(Transform& target, const glm::vec3& endScale, float duration) {
  return target.gameObject().scene().System<TweenSystem>().Start(target, TweenSystem::Kind::Scale,
                                                                 endScale, duration, 0.0f, 1);
}

Tween DOScale(Transform& target, float endScale, float duration) {
  return DOScale(target, glm::vec3(endScale), duration);
}

int Kill(GameObject& target, bool complete) {
  // FindSystem rather than System, so that a kill does not create a runner in a scene without one.
  TweenSystem* system = target.scene().FindSystem<TweenSystem>();
  return system ? system->KillObject(target, complete) : 0;
}

int Kill(Transform& target, bool complete) {
  return Kill(target.gameObject(), complete);
}

}  // namespace Tweens
}  // namespace sweetshop
