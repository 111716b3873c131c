/*
 * Builds one JSON text from the live game: clock, money, player position, stations, pointer, run
 * statistics and error count, plus the frame figures the caller passes in. The ordered_json type
 * keeps the keys in the order they are added here.
 */
#include "web/PageSummary.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Input.h"
#include "player/PlayerController.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "stations/StageNode.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace sweetshop::web {

namespace {

// Keeps three decimals: 1.23456 becomes 1235 / 1000 = 1.235.
double Rounded(double value) {
  return std::round(value * 1000.0) / 1000.0;
}

}  // namespace

std::string SummaryJson(const Scene& scene, const FrameFigures& frames) {
  nlohmann::ordered_json out;
  out["gameSeconds"] = Rounded(Time::time());
  out["frames"] = frames.frames;
  out["paused"] = frames.paused;
  const GameManager* game = GameManager::instance.Get();
  // Without a GameManager the money reads 0, while without a player the "player" key below is left
  // out altogether, so a reader must allow for its absence.
  out["money"] = game != nullptr ? game->playerMoney : 0;
  if (const PlayerController* player = PlayerController::instance.Get()) {
    const glm::vec3 at = player->transform().position();
    out["player"] = {Rounded(at.x), Rounded(at.z)};  // on the floor: x and z
  }
  // Made an array explicitly, so that owning no station gives [] and not null.
  nlohmann::ordered_json owned = nlohmann::ordered_json::array();
  for (const StageNode* node : scene.FindObjectsOfType<StageNode>(true)) {
    // Level 0 counts as not owned.
    if (node->currentLevel > 0)
      owned.push_back({{"stageType", EnumName(node->stageType)}, {"level", node->currentLevel}});
  }
  out["stations"] = std::move(owned);
  const glm::vec2 pointer = Input::mousePosition();
  // A braced list whose entries are all pairs starting with a string becomes a JSON object; the
  // two plain numbers of "player" become an array.
  out["pointer"] = {{"held", Input::GetMouseButton(0)}, {"x", pointer.x}, {"y", pointer.y}};
  const GameStats& stats = GameStats::Current();
  nlohmann::ordered_json bought = nlohmann::ordered_json::array();
  for (const StationPurchase& purchase : stats.stationsBought) {
    bought.push_back({{"stageType", EnumName(purchase.stageType)},
                      {"level", purchase.level},
                      {"gameSeconds", Rounded(purchase.gameSeconds)}});
  }
  out["stationsBought"] = std::move(bought);
  out["customersServed"] = stats.customersServed;
  out["errorsLogged"] = Log::Count(LogLevel::Error);
  out["frameIntervalMs"] = {{"median", Rounded(frames.intervalMedianMs)},
                            {"p99", Rounded(frames.intervalP99Ms)}};
  out["frameWorkMs"] = {{"median", Rounded(frames.workMedianMs)},
                        {"p99", Rounded(frames.workP99Ms)}};
  return out.dump();
}

}  // namespace sweetshop::web
