/*
 * Registers the station component types with the component registry, each under a text name.
 */
#include "stations/StationComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Widgets.h"
#include "stations/Area.h"
#include "stations/MoneyCounter.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/PadProgress.h"
#include "stations/PurchaseBump.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"
#include "stations/ValueTemplate.h"

namespace sweetshop {

// The names are plain literals, independent of the C++ identifiers: renaming a class leaves its
// registered name unchanged, and changing a literal changes the name the registry knows the type
// by. A new station component needs its own line here to be registered along with these.
void RegisterStationComponents() {
  ComponentRegistry::Register<StageNode>("StageNode");
  ComponentRegistry::Register<Area>("Area");
  ComponentRegistry::Register<StageManager>("StageManager");
  ComponentRegistry::Register<UIManager>("UIManager");
  ComponentRegistry::Register<ValueTemplate>("ValueTemplate");
  ComponentRegistry::Register<OfflineRewardPanel>("OfflineRewardPanel");
  ComponentRegistry::Register<PadProgress>("PadProgress");
  ComponentRegistry::Register<PurchaseBump>("PurchaseBump");
  ComponentRegistry::Register<MoneyCounter>("MoneyCounter");
}

}  // namespace sweetshop
