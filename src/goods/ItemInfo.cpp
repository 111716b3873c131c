/*
 * Turns the catalogue's two lists into maps and answers price and icon look-ups from those maps,
 * not from the lists. The look-ups build nothing, so the two Set methods have to run first.
 */
#include "goods/ItemInfo.h"

#include "engine/core/Log.h"

namespace sweetshop {

void ItemInfo::SetItemDictionary() {
  // try_emplace keeps the first entry of a key: later duplicates, and a second build, add nothing.
  for (const sweetshop::ItemIcon& entry : itemIcon) itemDictionary.try_emplace(entry.shelfs, entry);
}

void ItemInfo::SetItemPriceDictionary() {
  for (const sweetshop::ItemPrice& entry : itemPrice)
    itemPriceDictionary.try_emplace(entry.type, entry);
}

std::int32_t ItemInfo::ItemPrice(ItemType kind) const {
  auto it = itemPriceDictionary.find(kind);
  // To the caller this 0 looks the same as a real price of 0; the log tells them apart.
  SWEETSHOP_GUARD_V(it != itemPriceDictionary.end(), 0, Error,
                    "goods: the item catalogue has no price for {}", EnumName(kind));
  return it->second.price;
}

std::string ItemInfo::ItemIcon(Shelfs shelf) const {
  auto it = itemDictionary.find(shelf);
  SWEETSHOP_GUARD_V(it != itemDictionary.end(), {}, Error,
                    "goods: the item catalogue has no icon for {}", EnumName(shelf));
  return it->second.icon;
}

}  // namespace sweetshop
