/*
 * Sends the agent to the next point, in a loop, after it has stood without a path for the waiting
 * time.
 */
#include "samples/NavigationSample.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"

namespace sweetshop {

void NavMeshPatrolSample::Update() {
  auto* agent = GetComponent<NavMeshAgent>();
  // Time spent walking is not counted as rest. The first walk is preceded by a rest too.
  if (!agent || points.empty() || agent->hasPath()) return;
  rested_ += Time::deltaTime();
  if (rested_ < wait) return;
  rested_ = 0.0f;
  agent->SetDestination(points[next_ % points.size()]);
  next_ = (next_ + 1) % points.size();
}

}  // namespace sweetshop
