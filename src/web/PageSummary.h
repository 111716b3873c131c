#pragma once
// What the page tells about the running game (window.sweetshopSummary): a JSON text with the
// game seconds, frames, money, where the player stands and the pointer is, the stations owned now
// (they come back after a reload) and those bought this run, customers served, the errors logged
// and the frame times.

#include <cstdint>
#include <string>

namespace sweetshop {
class Scene;
}

namespace sweetshop::web {

struct FrameFigures {
  std::int64_t frames = 0;
  double intervalMedianMs = 0.0;  // between animation frames
  double intervalP99Ms = 0.0;
  double workMedianMs = 0.0;  // tick and draw of one frame
  double workP99Ms = 0.0;
  bool paused = false;
};

std::string SummaryJson(const Scene& scene, const FrameFigures& frames);

}  // namespace sweetshop::web
