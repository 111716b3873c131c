#pragma once
// ShopRoad: the pad that takes the player to another shop (another level).
//
// Each shop has one pad per neighbour on the road: at the entrance, one back to the shop
// before it (from level 2 on), and one on to the next shop. The road is open up to the highest
// level reached (the save file's levelCount).
//
// The pad on to a shop not reached yet shows only once every station of this shop is bought
// (StageManager::StationsLeft); it asks `needMoney`. A pad to a shop already reached shows
// always and is free. A pad whose shop has no scene file stays hidden, so a build without the
// next shop simply ends the road.
//
// The player walks onto a shown pad and stands still (joystick released) for kStandSeconds.
// An open road switches at once. A closed one is bought whole once the player holds the price
// (money arriving while the player stands there counts): the price leaves playerMoney and
// levelCount becomes targetLevel in one write of the save file, so a crash or a failed write
// leaves either neither or both, and the next start finds the road open without asking again.
// A failed write takes the money back (logged) and the player must step off and on again.
// Then SceneMgr loads the target's scene: its stations start from what the save file holds
// for that level (level 0 on a first visit), money and the player's own levels carry over,
// and its game manager records it as the shop played last ("LoadingScene").
//
// Labels: `moneyText` shows the price while the road is closed ("GO" once open); `titleText`
// says where the pad leads ("Open shop 2", "To shop 2", "Back to shop 1").
//
// Scene-set: targetLevel, needMoney, visual (shown with the pad), moneyText, titleText. The
// object carries the trigger volume and stays active; hiding the pad hides `visual` and makes
// it ignore the player. Only the collider tagged "Player" counts. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

#include <cstdint>
#include <string>

namespace sweetshop {

class Collider;

class ShopRoad : public Component {
 public:
  static constexpr float kStandSeconds = 1.0f;  // standing still on the pad that uses it
  static constexpr float kCheckPeriod = 0.5f;   // seconds between two looks at the stations

  std::int32_t targetLevel = 0;  // scene-set: the shop this pad leads to
  std::int32_t needMoney = 0;    // scene-set: the price of opening that shop
  Ref<GameObject> visual;        // scene-set: what shows while the pad is usable
  Ref<Text> moneyText;           // scene-set: the price label
  Ref<Text> titleText;           // scene-set: where the pad leads

  template <typename V>
  void Describe(V& v) {
    v("targetLevel", targetLevel);
    v("needMoney", needMoney);
    v("visual", visual);
    v("moneyText", moneyText);
    v("titleText", titleText);
  }

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // Re-decides whether the pad shows and what its labels say (public for tests and the pilot).
  void Refresh();
  // True while the pad shows and can be used.
  bool isShow() const { return isShow_; }
  // True when the target shop has been reached: the pad is free.
  bool isOpen() const;
  // What using the pad costs now: needMoney while closed, else 0.
  std::int32_t Price() const;
  // Buys the road if need be and switches to the target shop. False when it cannot (hidden,
  // not enough money, a failed write, a switch already under way, no scene), nothing changed.
  bool Use();

  static std::string TitleFor(std::int32_t fromLevel, std::int32_t toLevel, bool open);

 private:
  bool hasScene_ = false;  // the target level's scene file is there (looked up at start)
  bool playerInside_ = false;
  bool isShow_ = false;
  bool switching_ = false;
  bool mustStepOff_ = false;  // a use failed: only a new visit tries again
  float standTimer_ = 0.0f;
  float checkTimer_ = 0.0f;
};

}  // namespace sweetshop
