// The item catalogue: look-up tables built first-entry-wins, safe answers for gaps, and one
// shared asset behind every reference in a scene.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "goods/GoodsCatalogueComponents.h"
#include "goods/ItemInfo.h"
#include "goods/ItemTypes.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

namespace sweetshop {

// Holds the catalogue the way the game manager, customers and money piles do.
class CatalogueHolder : public Component {
 public:
  // The scene texts below fill this in two ways, as a bare asset name and as an object with an
  // "asset" key, and the sharing test expects both to lead to the same ItemInfo instance.
  AssetRef<ItemInfo> itemInfo;
  // The key handed to the visitor is the one the scene texts use, so renaming it here means
  // renaming it in every scene text of this file.
  template <typename V>
  void Describe(V& v) {
    v("itemInfo", itemInfo);
  }
};

namespace {

// Fills only the two source lists. The look-up tables stay empty until the test calls
// SetItemDictionary and SetItemPriceDictionary, which lets a test ask questions before, between
// and after builds.
ItemInfo Catalogue(std::vector<ItemPrice> prices, std::vector<ItemIcon> icons = {}) {
  ItemInfo info;
  info.itemPrice = std::move(prices);
  info.itemIcon = std::move(icons);
  return info;
}

TEST(ItemInfo, TheFirstEntryOfAKindWinsAndABuildAgainChangesNothingThatIsThere) {
  ItemInfo info = Catalogue({{ItemType::Bread, 3}, {ItemType::Bread, 5}, {ItemType::Cake, 10}},
                            {{Shelfs::MacaronShelf, "first"}, {Shelfs::MacaronShelf, "second"}});
  info.SetItemDictionary();
  info.SetItemPriceDictionary();
  EXPECT_EQ(info.ItemPrice(ItemType::Bread), 3);
  EXPECT_EQ(info.ItemPrice(ItemType::Cake), 10);
  EXPECT_EQ(info.ItemIcon(Shelfs::MacaronShelf), "first");

  // The next level start builds again from the same lists.
  info.itemPrice.insert(info.itemPrice.begin(), ItemPrice{ItemType::Bread, 99});
  info.itemPrice.push_back({ItemType::Pudding, 11});
  // The list now reads Bread 99, Bread 3, Bread 5, Cake 10, Pudding 11. A build that started from
  // an empty table would answer 99 for bread and one that overwrote would answer 5, so the 3 shows
  // that a kind already in the table is kept.
  info.SetItemPriceDictionary();
  EXPECT_EQ(info.ItemPrice(ItemType::Bread), 3);
  EXPECT_EQ(info.ItemPrice(ItemType::Pudding), 11) << "a kind that was missing is added";
}

TEST(ItemInfo, AKindWithoutAnEntryAnswersZeroOrNoIconAndLogsIt) {
  // The sink has to stand before the first look-up, because the error count at the end includes
  // the miss made before the tables are built.
  CaptureSink log;
  ItemInfo info = Catalogue({{ItemType::Bread, 3}}, {{Shelfs::CroassantShelf, "croissant"}});
  EXPECT_EQ(info.ItemPrice(ItemType::Bread), 0) << "the tables are empty until built";
  info.SetItemDictionary();
  info.SetItemPriceDictionary();
  EXPECT_EQ(info.ItemPrice(ItemType::Macaron), 0);
  EXPECT_EQ(info.ItemIcon(Shelfs::Pudding_Shelf), "");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "goods: the item catalogue has no price for Macaron"));
  EXPECT_TRUE(
      log.Contains(LogLevel::Error, "goods: the item catalogue has no icon for Pudding_Shelf"));
  // Three misses were made: the bread price before the build, then the macaron price and the
  // pudding shelf icon after it.
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

class ItemInfo_Asset : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, because a scene can only be loaded after the
  // component types it names are registered.
  static void SetUpTestSuite() {
    ComponentRegistry::Register<CatalogueHolder>("CatalogueHolder");
    RegisterGoodsCatalogueComponents();
  }
  // Each test gets its own folder and scene. The folder is declared before the scene, so the scene
  // and the references in it are torn down first.
  test::TempAssets assets;
  Scene scene;
};

TEST_F(ItemInfo_Asset, EveryReferenceInASceneSharesOneCatalogue) {
  // Enum values are written both by name and by number. The answers checked below show that shelf
  // 1 is MacaronShelf and kind 9 is Pudding.
  assets.Write("Catalogue.json", R"({
    "itemIcon": [{"shelfs": "PinkCake_Shelf", "icon": "pink"}, {"shelfs": 1, "icon": "macaron"}],
    "itemPrice": [{"type": "Bread", "price": 4}, {"type": 9, "price": 12}]
  })");
  SceneLoadResult result = SceneFile::LoadText(scene, R"({"objects": [
    {"name": "GameManager", "components": [{"type": "CatalogueHolder", "itemInfo": "Catalogue"}]},
    {"name": "MoneyPile", "components": [{"type": "CatalogueHolder", "itemInfo": {"asset": "Catalogue"}}]}
  ]})",
                                               "test");
  ASSERT_TRUE(result.ok) << result.error;
  ItemInfo* manager = scene.Find("GameManager")->GetComponent<CatalogueHolder>()->itemInfo.Get();
  ItemInfo* pile = scene.Find("MoneyPile")->GetComponent<CatalogueHolder>()->itemInfo.Get();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, pile);

  // The tables are built through the manager's pointer alone and read through the pile's. That
  // works only because both references lead to one object; a second copy would still have empty
  // tables and answer 0.
  manager->SetItemDictionary();
  manager->SetItemPriceDictionary();
  EXPECT_EQ(pile->ItemPrice(ItemType::Pudding), 12);
  EXPECT_EQ(pile->ItemPrice(ItemType::Bread), 4);
  EXPECT_EQ(pile->ItemIcon(Shelfs::MacaronShelf), "macaron");
}

TEST_F(ItemInfo_Asset, ABrokenCatalogueStopsTheLoadWithAMessageNamingIt) {
  struct Case {
    const char* what;
    const char* asset;
    const char* mentions;
  };
  // Each case pairs a catalogue text with a fragment the error has to contain, so that the message
  // leads to the faulty entry and not just to the file.
  const Case cases[] = {
      {"unknown field", R"({"itemPrices": []})", "itemPrices"},
      {"unknown kind", R"({"itemPrice": [{"type": "Croissant", "price": 1}]})", "Croissant"},
      {"price of the wrong type", R"({"itemPrice": [{"type": "Bread", "price": "cheap"}]})",
       "price"},
      {"not JSON", R"({"itemPrice": [)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    // The same file name is written anew for every case. Since each case expects a different
    // fragment, an answer kept from an earlier round would fail the check.
    assets.Write("Broken.json", c.asset);
    // A new scene per case keeps the object count at the end free of anything an earlier case left
    // behind.
    Scene fresh;
    SceneLoadResult result = SceneFile::LoadText(fresh, R"({"objects": [
      {"name": "GameManager", "components": [{"type": "CatalogueHolder", "itemInfo": "Broken"}]}]})",
                                                 "level");
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_NE(result.error.find("Broken"), std::string::npos) << c.what << ": " << result.error;
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << c.what << ": " << result.error;
    // A failed load must leave the scene empty: even the GameManager object, whose own JSON is
    // well formed, may not remain.
    EXPECT_EQ(fresh.rootObjects().size(), 0u) << c.what;
  }
}

TEST_F(ItemInfo_Asset, GoodsNameTheirKindByNameOrNumber) {
  SceneLoadResult result = SceneFile::LoadText(scene, R"({"objects": [
    {"name": "Pudding", "components": [{"type": "ItemTypes", "itemType": "Pudding"}]},
    {"name": "Trash", "components": [{"type": "ItemTypes", "itemType": 2}]},
    {"name": "Blank", "components": [{"type": "ItemTypes"}]}
  ]})",
                                               "goods");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(scene.Find("Pudding")->GetComponent<ItemTypes>()->itemType, ItemType::Pudding);
  EXPECT_EQ(scene.Find("Trash")->GetComponent<ItemTypes>()->itemType, ItemType::Trash);
  // The Blank object gives no itemType, so the field keeps the value it was constructed with.
  EXPECT_EQ(scene.Find("Blank")->GetComponent<ItemTypes>()->itemType, ItemType::Nothing);
}

TEST(ItemInfo_Shipped, PricesEveryGoodAndHasAnIconForEveryCabinetKind) {
  // This test stands outside the ItemInfo_Asset suite and may be run alone, so it cannot count on
  // that suite's registration.
  ComponentRegistry::Register<CatalogueHolder>("CatalogueHolder");
  Scene scene;
  SceneLoadResult result = SceneFile::LoadText(scene, R"({"objects": [
    {"name": "GameManager", "components": [{"type": "CatalogueHolder", "itemInfo": "ItemInfo"}]}]})",
                                               "shipped");
  ASSERT_TRUE(result.ok) << result.error << " (assets folder " << Resources::AssetsRoot() << ")";
  ItemInfo* info = scene.Find("GameManager")->GetComponent<CatalogueHolder>()->itemInfo.Get();
  info->SetItemDictionary();
  info->SetItemPriceDictionary();
  // Created after the load and both builds, so the count at the end covers just the look-ups in
  // the two loops.
  CaptureSink log;
  // Walking the enum's own entry table means that a kind added there is checked here without a
  // change to this test.
  for (const auto& [kind, name] : EnumTraits<ItemType>::kEntries) {
    // These two kinds may go without a price. Asking for them could log an error and upset the
    // final count, so they are skipped before the look-up.
    if (kind == ItemType::Nothing || kind == ItemType::Trash) continue;
    EXPECT_GT(info->ItemPrice(kind), 0) << name;
  }
  for (const auto& [shelf, name] : EnumTraits<Shelfs>::kEntries) {
    if (shelf == Shelfs::None) continue;
    EXPECT_FALSE(info->ItemIcon(shelf).empty()) << name;
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace sweetshop
