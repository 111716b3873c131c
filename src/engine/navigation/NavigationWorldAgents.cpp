#include "engine/navigation/NavigationWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cassert>
#include <limits>

namespace sweetshop {

using namespace navigation_detail;

NavMeshAgent& NavigationWorld::Impl::Owner(const AgentSlot& s) const {
  NavMeshAgent* agent = s.owner.Get();
  assert(agent && "a NavMeshAgent leaves the world in OnDisable, before it is deleted");
  return *agent;
}

dtCrowdAgentParams NavigationWorld::Impl::ParamsFor(AgentSlot& s) {
  const NavMeshAgent& a = Owner(s);
  s.speed = SpeedOf(a);
  s.acceleration = AccelerationOf(a);
  s.radius = RadiusOf(a);
  s.agentHeight = HeightOf(a);
  s.maxSpeed = s.speed;  // Steer lowers it again while braking, before the crowd moves
  dtCrowdAgentParams p{};
  p.radius = s.radius;
  p.height = s.agentHeight;
  p.maxAcceleration = s.acceleration;
  p.maxSpeed = s.maxSpeed;
  // Agents and walls within this are avoided: 1.8 m for a customer, over half a second ahead at
  // a walk. Detour's usual 12 radii found twice the mesh and neighbours each frame (the boundary
  // is checked and the neighbours sampled every frame), a fifth of the crowd's time, for
  // customers that meet at shelves a step or two apart; 8 radii still cost a tenth more per
  // agent update than this for the same service.
  p.collisionQueryRange = s.radius * 6.0f;
  p.pathOptimizationRange = s.radius * 30.0f;
  // No separation force: it pushes from every neighbour within the query range and would keep
  // a customer from reaching a stand position beside another. Avoidance steers around agents,
  // and the crowd's collision pass keeps them from overlapping.
  p.separationWeight = 0.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

void NavigationWorld::Impl::PushParams(AgentSlot& s) {
  const NavMeshAgent& a = Owner(s);
  if (SpeedOf(a) == s.speed && AccelerationOf(a) == s.acceleration && RadiusOf(a) == s.radius &&
      HeightOf(a) == s.agentHeight)
    return;
  const dtCrowdAgentParams p = ParamsFor(s);
  crowd->updateAgentParameters(s.crowd, &p);
}

void NavigationWorld::Impl::SetMaxSpeed(AgentSlot& s, float v) {
  if (std::abs(v - s.maxSpeed) <= 1e-3f) return;
  s.maxSpeed = v;
  dtCrowdAgentParams p = CrowdAgent(s)->params;
  p.maxSpeed = v;
  crowd->updateAgentParameters(s.crowd, &p);
}

void NavigationWorld::Impl::WriteTransform(AgentSlot& s, const glm::vec3& position) {
  Owner(s).transform().SetPosition(position);
  s.written = position;
}

bool NavigationWorld::Impl::TryPlace(AgentSlot& s) {
  NavMeshAgent& a = Owner(s);
  const Vec3f at(a.transform().position());
  dtPolyRef ref = 0;
  float nearest[3];
  if (!FindNearest(at.v, kPlacementExtents, ref, nearest)) return false;
  dtCrowdAgentParams p = ParamsFor(s);
  const int index = crowd->addAgent(nearest, &p);
  if (index < 0) {
    if (!s.warnedCrowdFull)
      Log::Error("navigation: the crowd is full ({} agents); '{}' stands still", kMaxAgents,
                 a.gameObject().Path());
    s.warnedCrowdFull = true;
    return false;
  }
  s.crowd = index;
  s.phase = Phase::Idle;
  s.stopped = false;
  s.pathEnd = ToGlm(nearest);
  WriteTransform(s, ToGlm(nearest));
  ++stats.agents;
  return true;
}

void NavigationWorld::Impl::LeaveCrowd(AgentSlot& s) {
  if (s.crowd < 0) return;
  crowd->removeAgent(s.crowd);
  s.crowd = -1;
  s.phase = Phase::Idle;
  s.stopped = false;
  --stats.agents;
}

void NavigationWorld::Impl::PlaceAt(AgentSlot& s, const glm::vec3& point) {
  const Phase phase = s.phase;
  const bool stopped = s.stopped;
  crowd->removeAgent(s.crowd);
  dtCrowdAgentParams p = ParamsFor(s);
  const Vec3f at(point);
  s.crowd = crowd->addAgent(at.v, &p);
  assert(s.crowd >= 0 && "the slot just freed is free");
  WriteTransform(s, point);
  s.phase = Phase::Idle;
  s.stopped = false;
  if (phase != Phase::Idle && phase != Phase::Braking && !Plan(s)) s.phase = Phase::Idle;
  if (stopped) EnterStop(s);
}

void NavigationWorld::Impl::FollowTransform(AgentSlot& s) {
  NavMeshAgent& a = Owner(s);
  // Nothing in its chain changed since the last Publish: it stands where that put it.
  if (s.crowd >= 0 && a.transform().HierarchyChangeStamp() <= s.publishedStamp) return;
  const glm::vec3 position = a.transform().position();
  if (glm::distance(position, s.written) <= kTeleportDistance) return;
  const Vec3f at(position);
  dtPolyRef ref = 0;
  float nearest[3];
  if (!FindNearest(at.v, kPlacementExtents, ref, nearest)) {
    Log::Warning("navigation: '{}' was moved off the navigation mesh", a.gameObject().Path());
    LeaveCrowd(s);
    s.written = position;
    return;
  }
  PlaceAt(s, ToGlm(nearest));
}

bool NavigationWorld::Impl::Plan(AgentSlot& s) {
  dtCrowdAgent* ag = CrowdAgent(s);
  const dtPolyRef startRef = ag->corridor.getFirstPoly();
  if (!query->isValidPolyRef(startRef, &filter)) return false;
  Route route;
  if (!FindRoute(startRef, ag->npos, s.destination, route)) return false;
  ag->corridor.reset(startRef, ag->npos);
  ag->corridor.setCorridor(route.end, path.data(), route.count);
  // The crowd takes the corridor as its own finished path request.
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->targetRef = path[static_cast<std::size_t>(route.count - 1)];
  dtVcopy(ag->targetPos, route.end);
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0.0f;
  ag->partial = route.partial;
  s.pathEnd = ToGlm(route.end);
  s.partial = route.partial;
  s.truncated = route.truncated;
  s.phase = Phase::Moving;
  return true;
}

float NavigationWorld::Impl::CorridorLength(const dtCrowdAgent* ag, int* corners, float enough) {
  // The path runs from where the agent stands to the corridor's target, so it is no shorter
  // than the straight line between them; when that line alone reaches `enough`, the corners
  // need not be found.
  const float* target = ag->corridor.getTarget();
  const float straightLine = dtVdist(ag->npos, target);
  if (straightLine >= enough) {
    if (corners) *corners = kMaxStraightPoints;
    return straightLine;
  }
  int count = 0;
  const dtStatus status = query->findStraightPath(
      ag->npos, target, ag->corridor.getPath(), ag->corridor.getPathCount(), straight.data(),
      straightFlags.data(), straightRefs.data(), &count, kMaxStraightPoints, 0);
  if (corners) *corners = count;
  if (dtStatusFailed(status) || count == 0) return straightLine;
  float length = dtVdist(ag->npos, straight.data());
  for (int i = 1; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) * 3;
    length += dtVdist(&straight[k - 3], &straight[k]);
  }
  return length;
}

float NavigationWorld::Impl::Remaining(AgentSlot& s) {
  if (s.crowd < 0 || s.phase == Phase::Idle) return 0.0f;
  if (s.stopped) return s.heldRemaining;
  const dtCrowdAgent* ag = crowd->getAgent(s.crowd);
  if (s.phase == Phase::Moving) return CorridorLength(ag);
  return glm::distance(ToGlm(ag->npos), s.pathEnd);
}

void NavigationWorld::Impl::Brake(AgentSlot& s, bool arriving) {
  crowd->resetMoveTarget(s.crowd);
  s.phase = Phase::Braking;
  s.arriving = arriving;
  SetMaxSpeed(s, s.speed);
}

void NavigationWorld::Impl::ComeToRest(AgentSlot& s) {
  const float stopAt = StoppingDistanceOf(Owner(s));
  if (s.arriving && !s.stopped &&
      glm::distance(ToGlm(CrowdAgent(s)->npos), s.pathEnd) > stopAt + kOvershoot && Plan(s))
    return;
  s.phase = Phase::Idle;
}

void NavigationWorld::Impl::EnterStop(AgentSlot& s) {
  s.stopped = false;  // so that Remaining measures the path, not the held value
  s.heldRemaining = Remaining(s);
  crowd->resetMoveTarget(s.crowd);
  dtCrowdAgent* ag = CrowdAgent(s);
  dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
  dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
  s.held = ToGlm(ag->npos);
  s.heldRef = ag->corridor.getFirstPoly();
  s.stopped = true;
}

void NavigationWorld::Impl::LeaveStop(AgentSlot& s) {
  s.stopped = false;
  if (s.phase == Phase::Moving || s.phase == Phase::Approach) {
    if (!Plan(s)) Brake(s);
  }
}

void NavigationWorld::Impl::HoldStill(AgentSlot& s) {
  dtCrowdAgent* ag = CrowdAgent(s);
  const Vec3f held(s.held);
  if (dtVdistSqr(ag->npos, held.v) > 1e-10f) {
    dtVcopy(ag->npos, held.v);
    ag->corridor.reset(s.heldRef, held.v);
  }
  dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
  dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
  dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
}

void NavigationWorld::Impl::Steer(AgentSlot& s, float dt) {
  const float stopAt = StoppingDistanceOf(Owner(s));
  const float brakeRate = 2.0f * kBrakeFactor * s.acceleration;
  dtCrowdAgent* ag = CrowdAgent(s);
  if (s.phase == Phase::Moving) {
    if (ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
        ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
      if (!Plan(s)) {
        Brake(s);
        return;
      }
    }
    const float brakingDistance = s.speed * s.speed / brakeRate;
    // Farther from the end than this, the exact length changes nothing below: full speed, no
    // approach yet. (Margins keep the speed cap's rounding out of it.)
    const float decisive = stopAt + 1.01f * brakingDistance + 2.0f * s.radius + 0.5f;
    int corners = 0;
    const float left = CorridorLength(ag, &corners, decisive);
    if (left <= stopAt + kArrivalTolerance) {
      if (!s.truncated) {
        Brake(s, /*arriving=*/true);
      } else if (!Plan(s)) {
        Brake(s);
      }
      return;
    }
    if (!(corners <= 2 && left <= stopAt + brakingDistance + 2.0f * s.radius && !s.truncated)) {
      SetMaxSpeed(s, std::min(s.speed, std::sqrt(brakeRate * (left - stopAt))));
      return;
    }
    // The end is in sight and braking is near: Detour's own slow-down would crawl, so the
    // last metres are steered here.
    s.phase = Phase::Approach;
    s.closestLeft = std::numeric_limits<float>::max();
    s.blockedFor = 0.0f;
  }
  if (s.phase == Phase::Approach) {
    const glm::vec3 position = ToGlm(ag->npos);
    const glm::vec3 toEnd = s.pathEnd - position;
    const float left = glm::length(toEnd);
    if (left <= stopAt + kArrivalTolerance) {
      Brake(s, /*arriving=*/true);
      return;
    }
    if (left < s.closestLeft - kBlockedProgress) {
      s.closestLeft = left;
      s.blockedFor = 0.0f;
    } else if ((s.blockedFor += dt) >= kBlockedSeconds && left <= stopAt + 4.0f * s.radius) {
      Brake(s);
      return;
    }
    const Vec3f end(s.pathEnd);
    float hit = std::numeric_limits<float>::max();
    float normal[3];
    int visited = 0;
    const dtStatus seen = query->raycast(ag->corridor.getFirstPoly(), ag->npos, end.v, &filter,
                                         &hit, normal, path.data(), &visited, kMaxPathPolys);
    if (dtStatusFailed(seen) || (hit < 1.0f && (1.0f - hit) * left > kArrivalTolerance)) {
      // Pushed out of sight of the end: follow a path again.
      if (!Plan(s)) Brake(s);
      return;
    }
    const glm::vec2 flat(toEnd.x, toEnd.z);
    const float flatLength = glm::length(flat);
    const float v = std::min(s.speed, std::sqrt(brakeRate * (left - stopAt)));
    const Vec3f velocity(flatLength > 1e-6f ? glm::vec3(flat.x, 0.0f, flat.y) * (v / flatLength)
                                            : glm::vec3(0.0f));
    SetMaxSpeed(s, s.speed);
    crowd->requestMoveVelocity(s.crowd, velocity.v);
  }
}

// Detour updates every agent it holds, and one at rest costs it nearly what a walking one does
// (its surroundings checked, its neighbours found, its place moved along the mesh). An agent
// marked as off the mesh is skipped but still seen by the others, who steer around it and push
// only themselves out of it. So an agent at rest sits an update out while it touches nobody;
// once another walks into it, it takes part again and is pushed aside as before. A stopped
// agent is held in place after the update anyway, so it always sits out.
void NavigationWorld::Impl::ParkResting() {
  parked.clear();
  footprints.clear();
  for (AgentSlot& s : slots) {
    if (!s.used || s.crowd < 0) continue;
    const dtCrowdAgent* ag = CrowdAgent(s);
    footprints.push_back({ag->npos[0], ag->npos[2], ag->params.radius});
  }
  std::size_t self = 0;  // s's footprint
  for (AgentSlot& s : slots) {
    if (!s.used || s.crowd < 0) continue;
    const Footprint& mine = footprints[self++];
    dtCrowdAgent* ag = CrowdAgent(s);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    if (!s.stopped) {
      if (s.phase != Phase::Idle || ag->targetState != DT_CROWDAGENT_TARGET_NONE) continue;
      bool touching = false;
      for (const Footprint& other : footprints) {
        if (&other == &mine) continue;
        const float reach = mine.radius + other.radius + kTouchMargin;
        const float dx = other.x - mine.x;
        const float dz = other.z - mine.z;
        if (dx * dx + dz * dz < reach * reach) {
          touching = true;
          break;
        }
      }
      if (touching) continue;
      dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
      dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
      dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
    }
    ag->state = DT_CROWDAGENT_STATE_OFFMESH;
    parked.push_back(ag);
  }
}

// The crowd takes an agent's local boundary (the mesh's edges within its query range) again
// each time it has walked a quarter of that range from where the last one was taken, and only
// avoidance reads it: a fifth of the crowd's time went to boundaries nobody read. An agent that
// will not avoid in this update gets a boundary of its own polygon alone, taken where and when
// the crowd would have taken the full one, so that the crowd's test keeps passing; when
// avoidance turns on, the full one is taken at that same place, as the crowd would have had it.
void NavigationWorld::Impl::KeepBoundaries() {
  for (AgentSlot& s : slots) {
    if (!s.used || s.crowd < 0) continue;
    dtCrowdAgent* ag = CrowdAgent(s);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;  // parked: the crowd skips it
    // Since taken, the thin one may have been dropped (a rebuilt tile, the agent placed again)
    // or replaced by the crowd (found out of date).
    if (s.thinBoundary && ToGlm(ag->boundary.getCenter()) != s.boundaryCenter)
      s.thinBoundary = false;
    const float range = ag->params.collisionQueryRange;
    const dtQueryFilter* f = crowd->getFilter(ag->params.queryFilterType);
    if ((ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) != 0 || !thinBoundaries) {
      if (s.thinBoundary) {
        const Vec3f center(s.boundaryCenter);
        ag->boundary.update(s.boundaryRef, center.v, range, query.get(), f);
        s.thinBoundary = false;
      }
    } else if (dtVdist2DSqr(ag->npos, ag->boundary.getCenter()) > dtSqr(range * 0.25f)) {
      s.boundaryRef = ag->corridor.getFirstPoly();
      s.boundaryCenter = ToGlm(ag->npos);
      ag->boundary.update(s.boundaryRef, ag->npos, 0.0f, query.get(), f);
      s.thinBoundary = true;
    }
  }
}

void NavigationWorld::Impl::Step(float dt) {
  for (AgentSlot& s : slots) {
    if (!s.used || s.crowd < 0) continue;
    if (!s.stopped) Steer(s, dt);
    dtCrowdAgent* ag = CrowdAgent(s);
    // Shortcuts in the corridor are looked for (a raycast ahead) in every kVisibilityEvery-th
    // update of an agent, the agents taking turns: a path straightens a few frames later at most.
    const bool lookAhead =
        (crowdUpdates + static_cast<std::uint32_t>(s.crowd)) % kVisibilityEvery == 0;
    if (lookAhead) {
      ag->params.updateFlags |= DT_CROWD_OPTIMIZE_VIS;
    } else {
      ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
    }
    // Avoidance chooses a velocity around the agents near the way. An agent braking to rest
    // or at rest has no way to choose, and one with no agent in range (as of the last update)
    // would choose the velocity it was steered to: neither samples.
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE && ag->nneis > 0) {
      ag->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    } else {
      ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
    }
  }
  ParkResting();
  KeepBoundaries();
  crowd->update(dt, nullptr);
  ++crowdUpdates;
  for (dtCrowdAgent* ag : parked) ag->state = DT_CROWDAGENT_STATE_WALKING;
  for (AgentSlot& s : slots) {
    if (!s.used || s.crowd < 0) continue;
    if (s.stopped) HoldStill(s);
    if (s.phase == Phase::Braking && dtVlen(CrowdAgent(s)->vel) <= kRestSpeed) ComeToRest(s);
  }
}

void NavigationWorld::Impl::Publish(AgentSlot& s, float dt) {
  const dtCrowdAgent* ag = crowd->getAgent(s.crowd);
  NavMeshAgent& agent = Owner(s);
  Transform& t = agent.transform();
  if (t.HierarchyChangeStamp() > s.publishedStamp) {  // moved or turned by game code
    s.faced = false;
    s.yawKnown = false;
  }
  glm::vec3 position = ToGlm(ag->npos);
  // Between crowd updates, on along the velocity it walks at (never for a stopped agent, which
  // stays where it stopped).
  if (crowdLag > 0.0f && !s.stopped) position += ToGlm(ag->vel) * crowdLag;
  if (position != s.written) {  // WriteTransform, with the owner at hand
    t.SetPosition(position);
    s.written = position;
  }
  Face(s, agent, t, glm::vec2(ag->vel[0], ag->vel[2]), dt);
  s.publishedStamp = Transform::CurrentChangeStamp();
}

void NavigationWorld::Impl::Face(AgentSlot& s, const NavMeshAgent& agent, Transform& t,
                                 const glm::vec2& travel, float dt) {
  const float turnRate = Sanitized(agent.angularSpeed, 0.0f, 1e6f, 0.0f);
  const float speed = glm::length(travel);
  if (speed <= kTurnSpeed || turnRate <= 0.0f) return;
  // Still facing the way it goes, the usual case of an agent walking a straight stretch: the
  // rotation stays as it is, without reading it back from the transform.
  const glm::vec2& faced = s.facedTravel;
  if (s.faced && glm::dot(travel, faced) > 0.0f &&
      std::abs(travel.x * faced.y - travel.y * faced.x) <=
          kFacingTolerance * speed * glm::length(faced))
    return;
  float current = s.yaw;
  if (!s.yawKnown) {
    const glm::vec3 forward = t.forward();
    current = std::atan2(forward.x, forward.z);
  }
  const float wanted = std::atan2(travel.x, travel.y);
  const float needed = std::remainder(wanted - current, 2.0f * glm::pi<float>());
  const float maxTurn = glm::radians(turnRate) * dt;
  const float delta = std::clamp(needed, -maxTurn, maxTurn);
  t.SetRotation(glm::angleAxis(current + delta, glm::vec3(0.0f, 1.0f, 0.0f)));
  s.faced = delta == needed;
  s.facedTravel = travel;
  s.yaw = std::remainder(current + delta, 2.0f * glm::pi<float>());
  s.yawKnown = true;
}

void NavigationWorld::Impl::FrameUpdate(float dt) {
  if (!ready) return;
  Sync();
  bool anyPlaced = false;
  // Moves made by game code, stop flags and parameter changes.
  for (AgentSlot& s : slots) {
    if (!s.used) continue;
    if (s.crowd < 0 && !TryPlace(s)) continue;
    FollowTransform(s);
    if (s.crowd < 0) continue;
    anyPlaced = true;
    PushParams(s);
    const bool wantStopped = Owner(s).isStopped;
    if (wantStopped && !s.stopped) EnterStop(s);
    if (!wantStopped && s.stopped) LeaveStop(s);
  }
  if (!anyPlaced) {
    crowdLag = 0.0f;
    return;
  }
  if (!(dt > 0.0f)) return;
  // The crowd steps once it has a slice's worth of time to step through: every other frame at
  // 60 Hz, every frame at 30 Hz and below (in slices short enough for steady steering). Its
  // update is most of the cost of walking agents, and steering at 30 Hz looks no different;
  // in the frames between, agents are shown moving on along their velocity (Publish).
  crowdLag += dt;
  if (crowdLag >= kMaxCrowdStep * (1.0f - kSliceSlack)) {
    const int steps = std::clamp(
        static_cast<int>(std::ceil(crowdLag / kMaxCrowdStep - kSliceSlack)), 1, kMaxSubsteps);
    const float slice = crowdLag / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) Step(slice);
    crowdLag = 0.0f;
  }
  // Results to the transforms.
  for (AgentSlot& s : slots)
    if (s.used && s.crowd >= 0) Publish(s, dt);
}

// ---- agent bookkeeping --------------------------------------------------------------------

int NavigationWorld::AddAgent(NavMeshAgent& agent) {
  Impl& w = *impl_;
  int slot;
  if (!w.freeSlots.empty()) {
    slot = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    slot = static_cast<int>(w.slots.size());
    w.slots.emplace_back();
  }
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  s = AgentSlot{};
  s.owner = &agent;
  s.used = true;
  s.written = agent.transform().position();
  if (!w.ready) return slot;
  w.Sync();
  if (!w.TryPlace(s) && w.stats.tiles > 0 && !s.warnedCrowdFull)
    Log::Warning("navigation: '{}' is not near the navigation mesh; it waits until it is",
                 agent.gameObject().Path());
  return slot;
}

void NavigationWorld::RemoveAgent(int slot) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  assert(s.used);
  w.LeaveCrowd(s);
  s = AgentSlot{};
  w.freeSlots.push_back(slot);
}

bool NavigationWorld::SetDestination(int slot, const glm::vec3& target) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  NavMeshAgent& agent = w.Owner(s);
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
    Log::Warning("navigation: '{}' was sent to a destination that is not a number; it is ignored",
                 agent.gameObject().Path());
    return false;
  }
  if (!w.ready) return false;
  w.Sync();
  if (s.crowd < 0) w.TryPlace(s);
  if (s.crowd >= 0) w.FollowTransform(s);
  if (s.crowd < 0) {
    Log::Warning("navigation: '{}' is not on the navigation mesh; its destination is ignored",
                 agent.gameObject().Path());
    return false;
  }
  if (s.stopped && !agent.isStopped) s.stopped = false;
  const glm::vec3 previous = s.destination;
  s.destination = target;
  if (!w.Plan(s)) {
    s.destination = previous;
    Log::Warning(
        "navigation: no navigation mesh near ({:.2f}, {:.2f}, {:.2f}), the destination of '{}'",
        target.x, target.y, target.z, agent.gameObject().Path());
    return false;
  }
  w.SetMaxSpeed(s, s.speed);
  if (agent.isStopped) w.EnterStop(s);
  return true;
}

void NavigationWorld::ResetPath(int slot) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  if (s.crowd < 0) return;
  w.crowd->resetMoveTarget(s.crowd);
  s.phase = Phase::Idle;
  s.partial = false;
  if (s.stopped) w.EnterStop(s);
}

bool NavigationWorld::Warp(int slot, const glm::vec3& position) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  if (!w.ready) return false;
  w.Sync();
  const Vec3f at(position);
  dtPolyRef ref = 0;
  float nearest[3];
  if (!w.FindNearest(at.v, kPlacementExtents, ref, nearest)) return false;
  s.phase = Phase::Idle;
  s.partial = false;
  if (s.crowd < 0) {
    w.WriteTransform(s, ToGlm(nearest));
    return w.TryPlace(s);
  }
  w.PlaceAt(s, ToGlm(nearest));
  return true;
}

float NavigationWorld::RemainingDistance(int slot) {
  return impl_->Remaining(impl_->slots[static_cast<std::size_t>(slot)]);
}

bool NavigationWorld::HasPath(int slot) const {
  const AgentSlot& s = impl_->slots[static_cast<std::size_t>(slot)];
  return s.crowd >= 0 && s.phase != Phase::Idle;
}

bool NavigationWorld::IsPathPartial(int slot) const {
  const AgentSlot& s = impl_->slots[static_cast<std::size_t>(slot)];
  return s.crowd >= 0 && s.phase != Phase::Idle && s.partial;
}

bool NavigationWorld::IsOnNavMesh(int slot) const {
  return impl_->slots[static_cast<std::size_t>(slot)].crowd >= 0;
}

glm::vec3 NavigationWorld::Velocity(int slot) const {
  const AgentSlot& s = impl_->slots[static_cast<std::size_t>(slot)];
  if (s.crowd < 0 || s.stopped) return glm::vec3(0.0f);
  return ToGlm(impl_->crowd->getAgent(s.crowd)->vel);
}

glm::vec3 NavigationWorld::Destination(int slot) const {
  return impl_->slots[static_cast<std::size_t>(slot)].pathEnd;
}

}  // namespace sweetshop
