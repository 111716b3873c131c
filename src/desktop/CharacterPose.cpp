#include "desktop/CharacterPose.h"

#include "engine/animation/Animator.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sweetshop::desktop {

namespace {

constexpr float kBlendRate = 12.0f;      // 1/s: ~0.15 s to settle
constexpr float kStepsPerSecond = 2.2f;  // footfalls of a brisk walk
constexpr float kBounce = 0.07f;         // world units at the top of a step
constexpr float kLean = 6.0f;            // degrees forward while walking
constexpr float kSway = 3.0f;            // degrees of side roll per step
constexpr float kSitDrop = 0.18f;        // fraction of height lost when seated
constexpr float kNod = 9.0f;             // degrees of an eating nod
constexpr float kCarryLean = 4.0f;       // degrees back with full hands

float Approach(float value, float target, float step) {
  float k = 1.0f - std::exp(-kBlendRate * step);
  return value + (target - value) * k;
}

bool IsRobot(const Animator& animator) {
  return animator.controller.find("Cleaner") != std::string::npos ||
         animator.controller.find("Robot") != std::string::npos;
}

}  // namespace

void CharacterPoser::BeginFrame(double time) {
  step_ = std::clamp(static_cast<float>(time - time_), 0.0f, 0.1f);
  time_ = time;
  ++frame_;
}

const glm::mat4& CharacterPoser::PoseOf(const Animator& animator) {
  State& s = states_[animator.handleId()];
  if (s.seenFrame == frame_) return s.pose;
  const bool fresh = s.seenFrame == 0;
  s.seenFrame = frame_;

  float move = animator.GetBool("Move") ? 1.0f : 0.0f;
  float sit = animator.GetBool("Sit") ? 1.0f : 0.0f;
  float eat = animator.GetBool("Eat") ? 1.0f : 0.0f;
  float carry = animator.GetFloat("Move Type") > 0.0f ? 1.0f : 0.0f;
  if (fresh) {
    s.move = move;
    s.sit = sit;
    s.eat = eat;
    s.carry = carry;
  } else {
    s.move = Approach(s.move, move, step_);
    s.sit = Approach(s.sit, sit, step_);
    s.eat = Approach(s.eat, eat, step_);
    s.carry = Approach(s.carry, carry, step_);
  }

  // Each character keeps its own phase so a crowd does not march in step.
  const float phase = static_cast<float>(animator.handleId().index % 97) * 0.61f;
  const float t = static_cast<float>(std::fmod(time_, 1000.0)) + phase;
  const float stride = t * kStepsPerSecond * glm::pi<float>();
  const bool robot = IsRobot(animator);

  float lift = 0.0f;
  float pitch = 0.0f;  // degrees about local X; positive leans forward (+Z)
  float roll = 0.0f;
  float squash = 1.0f;

  if (robot) {
    pitch += 3.0f * s.move;
    roll += 1.5f * s.move * std::sin(stride * 2.0f);
  } else {
    lift += kBounce * s.move * std::abs(std::sin(stride));
    pitch += kLean * s.move;
    roll += kSway * s.move * std::sin(stride);
  }
  pitch -= kCarryLean * s.carry;
  pitch += kNod * s.eat * std::max(0.0f, std::sin(t * 2.0f * glm::pi<float>() * 1.4f));
  squash *= 1.0f - kSitDrop * s.sit;
  // Breathing, faded out by any stronger motion.
  const float rest = (1.0f - s.move) * (1.0f - s.eat);
  squash *= 1.0f + 0.012f * rest * std::sin(t * 2.0f * glm::pi<float>() * 0.4f);

  glm::mat4 pose = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, lift, 0.0f));
  pose = glm::rotate(pose, glm::radians(pitch), glm::vec3(1, 0, 0));
  pose = glm::rotate(pose, glm::radians(roll), glm::vec3(0, 0, 1));
  pose = glm::scale(pose, glm::vec3(1.0f, squash, 1.0f));
  s.pose = pose;
  return s.pose;
}

void CharacterPoser::EndFrame() {
  for (auto it = states_.begin(); it != states_.end();) {
    if (it->second.seenFrame != frame_) {
      it = states_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sweetshop::desktop
