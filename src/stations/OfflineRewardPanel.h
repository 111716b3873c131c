#pragma once
// OfflineRewardPanel: the offer of offline earnings when a level starts. If the game manager
// owes money for the time the shop ran while the player was away (GameManager::GetOffLineMoney
// of the level being played is above 0), a window shows the amount and what capped it, and
// its button pays it and clears the level's accumulated time, in one write
// (GameManager::ClaimOffLineMoney). The offer is made once per start; an offer not taken (or
// whose write failed) stays in the save file and is made again, with the time added since, at
// the next start.
//
// What the detail line says: the money comes from `ratio` per whole minute away; when that
// reaches the level's maximum, the maximum is what the player gets and the line says so.
//
// While the window shows the player stands still (PlayerController::isMove), as with the
// upgrade panel. Start runs after the game manager's (its execution order is later), which has
// by then added the time since the last start. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <string>

namespace sweetshop {

class Button;
class Text;

class OfflineRewardPanel : public Component {
 public:
  Ref<GameObject> window;   // scene-set: shown while the offer stands
  Ref<Text> amountText;     // scene-set: "+<money>"
  Ref<Text> detailText;     // scene-set: where the money comes from and what capped it
  Ref<Button> claimButton;  // scene-set: takes the money
  // Run time.
  std::int32_t offeredMoney = 0;  // what the button pays; 0 when nothing is offered
  std::int32_t offeredLevel = 0;  // the level whose time the button clears
  bool isShowing = false;

  template <typename V>
  void Describe(V& v) {
    v("window", window);
    v("amountText", amountText);
    v("detailText", detailText);
    v("claimButton", claimButton);
  }

  void Awake() override;
  void Start() override;

  // Asks the game manager what the level being played earned while away and shows the window
  // when that is above 0. Called at Start.
  void Offer();
  // Pays the offer and clears the level's offline time; nothing when no offer stands.
  void Claim();

  // The detail line for `money` earned at `ratio` a minute over `seconds` away, with `cap` the
  // level's maximum ("... capped at the maximum ..." when money has reached it).
  static std::string DetailText(std::int32_t money, std::int32_t ratio, std::int32_t seconds,
                                std::int32_t cap);
  // "45 min", "2 h 05 min" (whole minutes, never negative).
  static std::string AwayText(std::int32_t seconds);

 private:
  void SetShown(bool shown);
  bool playerCouldMove_ = true;
};

}  // namespace sweetshop
