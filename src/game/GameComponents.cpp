/*
 * Gathers the registration calls of the engine and the game's modules into one function, so that
 * start-up code needs a single call before scene files are read.
 */
#include "game/GameComponents.h"

#include "engine/EngineComponents.h"
#include "framework/FrameworkComponents.h"
#include "game/Level.h"
#include "goods/GoodsCatalogueComponents.h"
#include "goods/GoodsComponents.h"
#include "guide/GuideComponents.h"
#include "player/PlayerComponents.h"
#include "shop/ShopComponents.h"
#include "staff/StaffComponents.h"
#include "state/StateComponents.h"
#include "stations/StationComponents.h"
#include "util/UtilComponents.h"

namespace sweetshop {

void RegisterGameComponents() {
  RegisterEngineComponents();
  RegisterFrameworkComponents();
  RegisterStateComponents();
  RegisterStationComponents();
  RegisterGoodsCatalogueComponents();
  RegisterGoodsComponents();
  RegisterShopComponents();
  RegisterStaffComponents();
  RegisterPlayerComponents();
  RegisterUtilComponents();
  RegisterGuideComponents();
  // LoadLevel makes this call again for each level, so these registrations must stay repeatable.
  RegisterLevelComponents();
}

}  // namespace sweetshop
