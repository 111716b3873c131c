#include "game/ShopRoad.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Widgets.h"
#include "framework/SceneMgr.h"
#include "game/Level.h"
#include "player/Joystick.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/Money.h"
#include "state/SaveData.h"
#include "stations/StageManager.h"
#include "stations/UIManager.h"

#include <fmt/format.h>

#include <algorithm>

namespace sweetshop {
namespace {

std::int32_t PlayingLevel() {
  const GameManager* game = GameManager::instance.Get();
  return game != nullptr ? game->currentLevel : 0;
}

}  // namespace

std::string ShopRoad::TitleFor(std::int32_t fromLevel, std::int32_t toLevel, bool open) {
  if (toLevel < fromLevel) return fmt::format("Back to shop {}", toLevel);
  return open ? fmt::format("To shop {}", toLevel) : fmt::format("Open shop {}", toLevel);
}

void ShopRoad::Start() {
  if (targetLevel < 1 || targetLevel > kLevelCount) {
    Log::Warning("game: '{}' leads to level {}, which the game does not have; it stays hidden",
                 gameObject().Path(), targetLevel);
  }
  if (needMoney < 0) {
    Log::Warning("game: '{}' asks {}; reading it as 0", gameObject().Path(), needMoney);
    needMoney = 0;
  }
  // The assets do not change while the game runs.
  hasScene_ = LevelSceneExists(targetLevel);
  Refresh();
}

bool ShopRoad::isOpen() const {
  const GameManager* game = GameManager::instance.Get();
  if (game == nullptr) return false;
  // Levels up to the one being played are reached, whatever an old file says.
  return targetLevel <= std::max(game->levelCount, game->currentLevel);
}

std::int32_t ShopRoad::Price() const {
  return isOpen() ? 0 : needMoney;
}

void ShopRoad::Refresh() {
  const std::int32_t here = PlayingLevel();
  bool show = here >= 1 && targetLevel != here && hasScene_;
  // The way on is sold once this shop has nothing left to sell.
  if (show && !isOpen()) show = StageManager::StationsLeft(scene()).empty();
  isShow_ = show;
  if (GameObject* shown = visual.Get(); shown != nullptr && shown->activeSelf() != show)
    shown->SetActive(show);
  if (!show) standTimer_ = 0.0f;
  if (Text* label = moneyText.Get())
    label->SetText(isOpen() ? std::string("GO") : fmt::format("{}", needMoney));
  if (Text* title = titleText.Get()) title->SetText(TitleFor(here, targetLevel, isOpen()));
}

void ShopRoad::Update() {
  const float dt = scene().clock().deltaTime;
  checkTimer_ -= dt;
  if (checkTimer_ <= 0.0f) {
    checkTimer_ = kCheckPeriod;
    Refresh();
  }
  if (!isShow_ || !playerInside_ || switching_ || mustStepOff_ || !Joystick::IsStill()) {
    standTimer_ = 0.0f;
    return;
  }
  standTimer_ += dt;
  if (standTimer_ < kStandSeconds) return;
  const GameManager* game = GameManager::instance.Get();
  // Not enough money yet: stay ready, so that money arriving while the player waits counts.
  if (game == nullptr || game->playerMoney < Price()) return;
  if (!Use()) mustStepOff_ = true;
}

void ShopRoad::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  playerInside_ = true;
  standTimer_ = 0.0f;
}

void ShopRoad::OnTriggerExit(Collider& other) {
  if (!other.CompareTag("Player")) return;
  playerInside_ = false;
  mustStepOff_ = false;
  standTimer_ = 0.0f;
}

bool ShopRoad::Use() {
  GameManager* game = GameManager::instance.Get();
  if (game == nullptr || !isShow_ || switching_) return false;
  const std::string name = LevelSceneName(targetLevel);
  if (name.empty() || !hasScene_) return false;
  if (!isOpen()) {
    const std::int32_t price = needMoney;
    if (game->playerMoney < price) return false;
    const std::int32_t before = game->playerMoney;
    game->playerMoney = SaturatingSub(before, price);
    // The price and the road go into the file together: a crash between two writes would
    // otherwise take the money and keep the shop closed, or the other way round.
    const std::int32_t reached = targetLevel;
    const bool saved = game->SaveGameData(
        [reached](SaveData& data) { data.levelCount = std::max(data.levelCount, reached); });
    if (!saved) {
      game->playerMoney = before;
      Log::Error("game: the road to shop {} could not be saved; the {} stays with the player",
                 targetLevel, price);
      return false;
    }
    game->levelCount = std::max(game->levelCount, reached);
    GameStats::Current().moneySpent += std::int64_t{before} - game->playerMoney;
    if (UIManager* panel = UIManager::instance.Get()) panel->ChangeMoney();
    Log::Info("game: the road to shop {} is open ({} paid)", targetLevel, price);
  }
  if (!SceneMgr::GetInstance().LoadScene(name)) return false;  // logged; the shop stays
  switching_ = true;
  Log::Info("game: leaving shop {} for shop {}", PlayingLevel(), targetLevel);
  return true;
}

}  // namespace sweetshop
