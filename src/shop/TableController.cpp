#include "shop/TableController.h"

#include <cstddef>

#include "platform/Log.h"

namespace sweetshop {

void TableController::Start() { isAvailable = true; }

GameObject* TableController::GetChair() {
  const std::int32_t index = customerNum;
  if (index < 0 || static_cast<std::size_t>(index) >= chairsPos.size()) {
    Log::Error("shop: table {} has no chair {} ({} chairs, {} seats); closing it", gameObject().Path(), index,
               chairsPos.size(), maxCustomerNum);
    isAvailable = false;
    return nullptr;
  }
  if (index + 1 == maxCustomerNum) isAvailable = false;  // the last chair of the meal
  customerNum = index + 1;
  return chairsPos[static_cast<std::size_t>(index)].Get();
}

void TableController::Clear() {
  isAvailable = true;
  customerNum = 0;
  customerOnSeat = 0;
}

float TableController::GetEatSpeed(int num) { return num > 0 ? 6.5f / static_cast<float>(num) : 6.5f; }

}  // namespace sweetshop
