#pragma once
// ItemInfo: the item catalogue, one shared data asset (assets/ItemInfo.json) referenced from
// the scene as AssetRef<ItemInfo> by the game manager, every customer and every money pile:
//
//   { "itemIcon":  [ { "shelfs": "CroassantShelf", "icon": "Icon_Croassant" }, ... ],
//     "itemPrice": [ { "type": "Bread", "price": 5 }, ... ] }
//
// The asset is loaded once per name and shared (see SceneFile.h) and outlives scene loads, so
// the look-up tables keep what was put in them for the whole run.
//
// Call order: the game manager calls SetItemDictionary() and then SetItemPriceDictionary() at
// each level start; the look-ups read the tables only. Building walks the list from first to
// last and adds each entry under its key unless the key is there already: the first entry for
// a key wins and a second build adds nothing new.
//
// A look-up of a kind without an entry (an incomplete asset, or tables not built yet) logs an
// error "goods: the item catalogue has no price for <kind>" (or "... no icon for <kind>") and
// answers 0 / an empty sprite name, so a gap in the data never stops the game.

#include "framework/GameTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sweetshop {

struct ItemPrice {
  ItemType type = ItemType::Nothing;
  std::int32_t price = 0;  // money paid for one good of this kind

  template <typename V>
  void Describe(V& v) {
    v("type", type);
    v("price", price);
  }
};

struct ItemIcon {
  Shelfs shelfs = Shelfs::None;
  std::string icon;  // sprite name, as the widgets take it

  template <typename V>
  void Describe(V& v) {
    v("shelfs", shelfs);
    v("icon", icon);
  }
};

class ItemInfo {
 public:
  // Asset-set, in the asset's order.
  std::vector<sweetshop::ItemIcon> itemIcon;
  std::vector<sweetshop::ItemPrice> itemPrice;
  // Built at run time; empty when the asset is loaded.
  std::map<Shelfs, sweetshop::ItemIcon> itemDictionary;
  std::map<ItemType, sweetshop::ItemPrice> itemPriceDictionary;

  template <typename V>
  void Describe(V& v) {
    v("itemIcon", itemIcon);
    v("itemPrice", itemPrice);
  }

  void SetItemDictionary();
  void SetItemPriceDictionary();

  // The price of one good of `kind`; 0 (logged) without an entry.
  std::int32_t ItemPrice(ItemType kind) const;
  // The sprite name of the cabinet kind's icon; empty (logged) without an entry.
  std::string ItemIcon(Shelfs shelf) const;
};

}  // namespace sweetshop
