// The shared enumerations: their numbers are stored in save files and scenes, their names are
// what scene files and logs use.

#include "framework/GameTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sweetshop {
namespace {

// Walks the value and name pairs that EnumTraits lists for E, so E needs such a table. It also
// checks the way back from name to value, which would be ambiguous if two entries shared a name.
template <typename E>
void ExpectNamesAndNumbersAreUnique() {
  std::set<std::int32_t> numbers;
  std::set<std::string_view> names;
  for (const auto& [value, name] : EnumTraits<E>::kEntries) {
    // The second member of the result of std::set::insert is false when the element was already
    // present, so a repeated number fails here and the message names the later entry.
    EXPECT_TRUE(numbers.insert(static_cast<std::int32_t>(value)).second) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
    // The lookup yields an optional, so a name that is not found fails this comparison just as a
    // wrong value does.
    EXPECT_EQ(EnumFromName<E>(name), value) << name;
  }
}

TEST(GameTypes, StoredNumbersAreTheGamesNumbers) {
  struct Case {
    std::string name;
    std::int32_t number;
    std::int32_t expected;
  };
  // The expected numbers are written out as literals instead of being derived from the
  // enumerations. Inserting or reordering an enumerator then shows up here, before stored data is
  // read back with a different meaning. Shelfs::None is 999, far from the shelf numbers, so it
  // does not follow from its position.
  const Case cases[] = {
      {"ItemType::Nothing", static_cast<std::int32_t>(ItemType::Nothing), 0},
      {"ItemType::Trash", static_cast<std::int32_t>(ItemType::Trash), 2},
      {"ItemType::Pudding", static_cast<std::int32_t>(ItemType::Pudding), 9},
      {"Shelfs::CroassantShelf", static_cast<std::int32_t>(Shelfs::CroassantShelf), 0},
      {"Shelfs::Pudding_Shelf", static_cast<std::int32_t>(Shelfs::Pudding_Shelf), 7},
      {"Shelfs::None", static_cast<std::int32_t>(Shelfs::None), 999},
      {"StageType::Counter_02", static_cast<std::int32_t>(StageType::Counter_02), 1},
      {"StageType::Table5", static_cast<std::int32_t>(StageType::Table5), 6},
      {"StageType::Machine1", static_cast<std::int32_t>(StageType::Machine1), 7},
      {"StageType::MixMachine7", static_cast<std::int32_t>(StageType::MixMachine7), 20},
      {"StageType::SalesCabinets8", static_cast<std::int32_t>(StageType::SalesCabinets8), 28},
      {"StageType::Staff5", static_cast<std::int32_t>(StageType::Staff5), 33},
      {"StageType::Cleaner", static_cast<std::int32_t>(StageType::Cleaner), 34},
      {"StageType::ALLTrashBox", static_cast<std::int32_t>(StageType::ALLTrashBox), 37},
      {"TranshBoxType::AllItem", static_cast<std::int32_t>(TranshBoxType::AllItem), 1},
      {"EventTypes::isHappyPanel", static_cast<std::int32_t>(EventTypes::isHappyPanel), 2},
      {"EventTypes::CustomerCapticalLevelUp",
       static_cast<std::int32_t>(EventTypes::CustomerCapticalLevelUp), 4},
      {"CustomerState::Sleeping", static_cast<std::int32_t>(CustomerState::Sleeping), 3},
      {"AdAreaType::Shoes", static_cast<std::int32_t>(AdAreaType::Shoes), 2},
      {"LevelName::Game_11", static_cast<std::int32_t>(LevelName::Game_11), 10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, c.expected) << c.name;
}

TEST(GameTypes, StageTypesRunWithoutGapsAndAreNamedInOrder) {
  const auto& entries = EnumTraits<StageType>::kEntries;
  // Numbers 0 to 37 make 38 entries, the last being ALLTrashBox. The loop below then requires each
  // entry's number to equal its position, for example Machine1 at index 7, which rules out gaps,
  // repeats and a different order.
  ASSERT_EQ(entries.size(), 38u);
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(entries[i].first), i) << entries[i].second;
  // The loop compares numbers alone, so these two lookups sample the names as well; a name
  // attached to the wrong number would otherwise pass.
  EXPECT_EQ(EnumName(StageType::MixMachine3), "MixMachine3");
  EXPECT_EQ(EnumName(StageType::SalesCabinets1), "SalesCabinets1");
}

TEST(GameTypes, EveryEnumeratorHasOneNameAndOneNumber) {
  ExpectNamesAndNumbersAreUnique<ItemType>();
  ExpectNamesAndNumbersAreUnique<Shelfs>();
  ExpectNamesAndNumbersAreUnique<StageType>();
  ExpectNamesAndNumbersAreUnique<TranshBoxType>();
  ExpectNamesAndNumbersAreUnique<EventTypes>();
  ExpectNamesAndNumbersAreUnique<LevelType>();
  ExpectNamesAndNumbersAreUnique<CustomerType>();
  ExpectNamesAndNumbersAreUnique<CustomerState>();
  ExpectNamesAndNumbersAreUnique<AdAreaType>();
  ExpectNamesAndNumbersAreUnique<LevelName>();
  // The uniqueness checks pass even when an enumerator is missing from its table, so the sizes are
  // fixed separately. A new enumerator needs its table entry and a new count here.
  EXPECT_EQ(EnumTraits<ItemType>::kEntries.size(), 10u);
  EXPECT_EQ(EnumTraits<Shelfs>::kEntries.size(), 9u);
  EXPECT_EQ(EnumTraits<LevelName>::kEntries.size(), 11u);
}

TEST(GameTypes, ValuesOutsideTheEnumerationAreRecognisedAndLoggedAsNumbers) {
  EXPECT_TRUE(IsDefinedEnumValue(Shelfs::None));
  // 8 lies between Pudding_Shelf at 7 and None at 999. A test against the lowest and highest value
  // would accept it, so the check has to consult the defined values.
  EXPECT_FALSE(IsDefinedEnumValue(static_cast<Shelfs>(8)));
  EXPECT_FALSE(IsDefinedEnumValue(static_cast<ItemType>(10)));
  // A value without a name is rendered as its decimal number, so a log line still shows what was
  // read.
  EXPECT_EQ(EnumName(static_cast<ItemType>(42)), "42");
  EXPECT_EQ(EnumFromName<EventTypes>("SetCustomerTarget"), std::nullopt)
      << "the name keeps its misspelling";
  EXPECT_EQ(EnumFromName<EventTypes>("SetCutomerTarget"), EventTypes::SetCutomerTarget);
}

}  // namespace
}  // namespace sweetshop
