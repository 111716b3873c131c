#include "pilot/PilotRoute.h"

#include "engine/core/Scene.h"
#include "engine/navigation/NavigationWorld.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sweetshop {
namespace {

glm::vec2 Ground(const glm::vec3& p) {
  return {p.x, p.z};
}

// Candidates tried with a full path query; the rest are ranked by straight distance only.
constexpr int kMaxPathQueries = 4;
// How far from a candidate the mesh may lie (metres) for the candidate to count.
constexpr float kSampleReach = 0.3f;
// A walk out of a volume ends this far beyond its edge: the player's collider is clear of it.
constexpr float kExitClearance = 0.7f;

}  // namespace

StandArea StandArea::FromBounds(const Bounds& bounds) {
  StandArea area;
  area.min = {bounds.min.x, bounds.min.z};
  area.max = {bounds.max.x, bounds.max.z};
  area.y = bounds.min.y;
  return area;
}

StandArea StandArea::Inner(float margin) const {
  StandArea inner = *this;
  const glm::vec2 size = max - min;
  const float mx = std::min(margin, size.x * 0.25f);
  const float mz = std::min(margin, size.y * 0.25f);
  inner.min += glm::vec2(mx, mz);
  inner.max -= glm::vec2(mx, mz);
  return inner;
}

void PilotRoute::Clear() {
  *this = PilotRoute{};
}

void PilotRoute::Plan(Scene& scene, glm::vec3 from, const StandArea& goal) {
  Clear();
  goal_ = goal;
  inner_ = goal.Inner(kInsideMargin);
  planned_ = true;
  Replan(scene, from);
}

void PilotRoute::PlanExit(Scene& scene, glm::vec3 from, const StandArea& area) {
  Clear();
  goal_ = area;
  exiting_ = true;
  planned_ = true;
  Replan(scene, from);
}

bool PilotRoute::ChooseApproach(Scene& scene, glm::vec3 from) {
  NavigationWorld& navigation = scene.System<NavigationWorld>();
  std::vector<glm::vec3> candidates;
  if (exiting_) {
    const glm::vec2 c = goal_.Center();
    const glm::vec2 half = (goal_.max - goal_.min) * 0.5f + glm::vec2(kExitClearance);
    for (int i = 0; i < 8; ++i) {
      const float a = static_cast<float>(i) * 0.785398f;
      const glm::vec2 dir(std::cos(a), std::sin(a));
      // The point where the ray from the centre leaves the enlarged rectangle.
      const float tx = std::abs(dir.x) > 1e-4f ? half.x / std::abs(dir.x) : 1e9f;
      const float tz = std::abs(dir.y) > 1e-4f ? half.y / std::abs(dir.y) : 1e9f;
      const glm::vec2 p = c + dir * std::min(tx, tz);
      candidates.emplace_back(p.x, from.y, p.y);
    }
  } else {
    constexpr int kGrid = 5;
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        const float fx = (static_cast<float>(i) + 0.5f) / kGrid;
        const float fz = (static_cast<float>(j) + 0.5f) / kGrid;
        const glm::vec2 p = inner_.min + (inner_.max - inner_.min) * glm::vec2(fx, fz);
        candidates.emplace_back(p.x, from.y, p.y);
      }
    }
  }
  // Nearest first, so the usual case costs one path query.
  std::stable_sort(
      candidates.begin(), candidates.end(), [&](const glm::vec3& a, const glm::vec3& b) {
        return glm::distance(Ground(a), Ground(from)) < glm::distance(Ground(b), Ground(from));
      });
  int queries = 0;
  for (const glm::vec3& candidate : candidates) {
    glm::vec3 onMesh;
    if (!navigation.SamplePosition(candidate, kSampleReach, &onMesh)) continue;
    const glm::vec2 g = Ground(onMesh);
    if (exiting_ ? goal_.Contains(g) : !inner_.Contains(g)) continue;
    if (queries++ >= kMaxPathQueries) break;
    bool partial = false;
    if (!navigation.CalculatePath(from, onMesh, corners_, &partial) || corners_.empty()) continue;
    if (partial && glm::distance(Ground(corners_.back()), g) > kSampleReach) continue;
    approach_ = onMesh;
    return true;
  }
  return false;
}

void PilotRoute::Replan(Scene& scene, glm::vec3 from) {
  corners_.clear();
  next_ = 0;
  if (!ChooseApproach(scene, from)) {
    // No way on the mesh (or no mesh): head straight for the goal and let the mover slide.
    corners_.clear();
    const glm::vec2 c = goal_.Center();
    if (exiting_) {
      glm::vec2 away = Ground(from) - c;
      if (glm::length(away) < 1e-3f) away = glm::vec2(1.0f, 0.0f);
      const glm::vec2 half = (goal_.max - goal_.min) * 0.5f;
      const glm::vec2 p = c + glm::normalize(away) * (glm::length(half) + kExitClearance);
      approach_ = glm::vec3(p.x, from.y, p.y);
    } else {
      approach_ = glm::vec3(c.x, from.y, c.y);
    }
    corners_.push_back(approach_);
  }
}

std::optional<glm::vec2> PilotRoute::Steer(Scene& scene, glm::vec3 position, double now) {
  if (!planned_ || arrived_ || failed_) return std::nullopt;
  const glm::vec2 here = Ground(position);
  if (exiting_) {
    const StandArea clear{goal_.min - glm::vec2(kExitClearance - 0.1f),
                          goal_.max + glm::vec2(kExitClearance - 0.1f), goal_.y};
    if (!clear.Contains(here)) arrived_ = true;
  } else if (inner_.Contains(here)) {
    arrived_ = true;
  }
  if (arrived_) return std::nullopt;

  // Progress check.
  if (checkTime_ < 0.0) {
    checkTime_ = now;
    checkPosition_ = position;
  } else if (now - checkTime_ >= kStuckSeconds) {
    const bool stuck =
        glm::distance(Ground(checkPosition_), here) < kStuckDistance && now >= sidestepUntil_;
    checkTime_ = now;
    checkPosition_ = position;
    if (stuck) {
      if (++stuck_ > kMaxStuck) {
        failed_ = true;
        return std::nullopt;
      }
      // Step aside, alternating sides, then plan again from wherever that led.
      glm::vec2 ahead = Ground(next_ < corners_.size() ? corners_[next_] : approach_) - here;
      if (glm::length(ahead) < 1e-3f) ahead = glm::vec2(1.0f, 0.0f);
      ahead = glm::normalize(ahead);
      const glm::vec2 side =
          (stuck_ % 2 == 1) ? glm::vec2(-ahead.y, ahead.x) : glm::vec2(ahead.y, -ahead.x);
      sidestep_ = glm::normalize(side - ahead * 0.5f);
      sidestepUntil_ = now + kSidestepSeconds;
    }
  }
  if (now < sidestepUntil_) return sidestep_;
  if (sidestepUntil_ >= 0.0) {
    sidestepUntil_ = -1.0;
    Replan(scene, position);
  }

  while (next_ < corners_.size() && glm::distance(Ground(corners_[next_]), here) < kCornerReach) {
    ++next_;
  }
  glm::vec2 target;
  if (next_ < corners_.size()) {
    target = Ground(corners_[next_]);
  } else {
    // Past the last corner but not inside yet: the rest is a straight line.
    target = exiting_ ? Ground(approach_) : inner_.Center();
    if (glm::distance(target, here) < 1e-3f) target = goal_.Center();
  }
  const glm::vec2 way = target - here;
  const float length = glm::length(way);
  if (length < 1e-4f) return std::nullopt;
  return way / length;
}

}  // namespace sweetshop
