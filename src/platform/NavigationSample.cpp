/*
 * Walks an agent round a looping list of points; the rest before each departure is counted only
 * while the agent has no path.
 */
#include "platform/NavigationSample.h"

#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/NavMeshAgent.h"

namespace sweetshop {

void NavMeshPatrolSample::Update() {
  auto* agent = GetComponent<NavMeshAgent>();
  if (!agent || points.empty() || agent->hasPath()) return;
  rested_ += Time::deltaTime();
  if (rested_ < wait) return;
  rested_ = 0.0f;
  agent->SetDestination(points[next_ % points.size()]);
  next_ = (next_ + 1) % points.size();
}

}  // namespace sweetshop
