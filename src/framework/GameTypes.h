/*
 * Fixes the integer behind each of the game's enumerators and pairs it with a table of names. Each
 * enumeration is a scoped enum with a 32-bit base, and a matching EnumTraits specialisation
 * further down lists its values and names in kEntries. IsDefinedEnumValue searches those tables to
 * tell a real stored number from a stray one. An enumerator and its table row must therefore be
 * added together: a value missing from kEntries still compiles but counts as undefined.
 */
#pragma once
// The game's shared enumerations. The numbers are stored in the save file and in scene files,
// so they never change; scene files and logs may also use the names (EnumTraits below).
// Names keep their authors' spellings (Shelfs, TranshBoxType, SetCutomerTarget, Captical).

#include "engine/core/EnumTraits.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace sweetshop {

// The kind of a good.
enum class ItemType : std::int32_t {
  // Being zero, this is what a value-initialised ItemType holds, so an item left at its default is
  // no good at all.
  Nothing = 0,
  Bread = 1,
  Trash = 2,
  IceCream = 3,
  Cake = 4,
  PinkCake = 5,
  Macaron = 6,
  StrawberryBread = 7,
  SpecialMacaron = 8,
  Pudding = 9,
};

// The kind of a display cabinet and of a customer's wish. None is 999, not 8.
enum class Shelfs : std::int32_t {
  CroassantShelf = 0,
  MacaronShelf = 1,
  CroffleShelf = 2,
  IcecreamShelf = 3,
  ChocolateDonut_Shelf = 4,
  Sheet_Shelf = 5,
  PinkCake_Shelf = 6,
  Pudding_Shelf = 7,
  // Zero is CroassantShelf here, so a value-initialised Shelfs names a real cabinet and None has
  // to be set explicitly. Check for None before using a Shelfs as an array index: the others run
  // from 0 to 7.
  None = 999,
};

// The identity of a station node, unique within a level.
enum class StageType : std::int32_t {
  // The numbers run without a gap from 0 to 37 and there is no "none" value, so a
  // value-initialised StageType means Counter_01. The families sit back to back (Machine1 to
  // Machine7 are 7 to 13, MixMachine1 to MixMachine7 are 14 to 20), so an eighth machine cannot
  // take the number after Machine7.
  Counter_01 = 0,
  Counter_02 = 1,
  Table1 = 2,
  Table2 = 3,
  Table3 = 4,
  Table4 = 5,
  Table5 = 6,
  Machine1 = 7,
  Machine2 = 8,
  Machine3 = 9,
  Machine4 = 10,
  Machine5 = 11,
  Machine6 = 12,
  Machine7 = 13,
  MixMachine1 = 14,
  MixMachine2 = 15,
  MixMachine3 = 16,
  MixMachine4 = 17,
  MixMachine5 = 18,
  MixMachine6 = 19,
  MixMachine7 = 20,
  SalesCabinets1 = 21,
  SalesCabinets2 = 22,
  SalesCabinets3 = 23,
  SalesCabinets4 = 24,
  SalesCabinets5 = 25,
  SalesCabinets6 = 26,
  SalesCabinets7 = 27,
  SalesCabinets8 = 28,
  Staff1 = 29,
  Staff2 = 30,
  Staff3 = 31,
  Staff4 = 32,
  Staff5 = 33,
  Cleaner = 34,
  TrashBox1 = 35,
  TrashBox2 = 36,
  // The highest number in use; a further station has to start at 38, whatever family it belongs
  // to.
  ALLTrashBox = 37,
};

// What a trash box accepts.
enum class TranshBoxType : std::int32_t {
  OnlyTrash = 0,
  AllItem = 1,
};

// The events of the EventCenter.
enum class EventTypes : std::int32_t {
  SetCutomerTarget = 0,
  SetWorkerTarget = 1,
  isHappyPanel = 2,
  SetWork = 3,
  CustomerCapticalLevelUp = 4,
};

// The following are declared with their numbers for data compatibility; no logic uses them.
enum class LevelType : std::int32_t { Speed = 0, Capacity = 1 };
enum class CustomerType : std::int32_t { Normal = 0, VIP = 1 };
// CustomerType also has a Normal with the value 0. The enums are scoped, so the two neither clash
// nor compare with each other.
enum class CustomerState : std::int32_t { Normal = 0, Angry = 1, Calling = 2, Sleeping = 3 };
enum class AdAreaType : std::int32_t { Money = 0, Glove = 1, Shoes = 2 };
enum class LevelName : std::int32_t {
  // The stored number is one less than the number in the name: a stored 10 is Game_11, while
  // Game_10 is stored as 9.
  Game_1 = 0,
  Game_2 = 1,
  Game_3 = 2,
  Game_4 = 3,
  Game_5 = 4,
  Game_6 = 5,
  Game_7 = 6,
  Game_8 = 7,
  Game_9 = 8,
  Game_10 = 9,
  Game_11 = 10,
};

// ---- Names for scene files and logs ---------------------------------------------------------

template <>
struct EnumTraits<ItemType> {
  using E = ItemType;
  // The array length is written out by hand. A row too many does not compile, but a row too few
  // does: the unfilled slot becomes a second entry for value 0 with an empty name. An eleventh
  // good therefore needs its own row here and the length raised from 10 to 11.
  static constexpr std::array<std::pair<E, std::string_view>, 10> kEntries{{
      {E::Nothing, "Nothing"},
      {E::Bread, "Bread"},
      {E::Trash, "Trash"},
      {E::IceCream, "IceCream"},
      {E::Cake, "Cake"},
      {E::PinkCake, "PinkCake"},
      {E::Macaron, "Macaron"},
      {E::StrawberryBread, "StrawberryBread"},
      {E::SpecialMacaron, "SpecialMacaron"},
      {E::Pudding, "Pudding"},
  }};
};

template <>
struct EnumTraits<Shelfs> {
  using E = Shelfs;
  // A row's position is not its value throughout: None sits at index 8 but holds 999. Search this
  // table by value instead of indexing it.
  static constexpr std::array<std::pair<E, std::string_view>, 9> kEntries{{
      {E::CroassantShelf, "CroassantShelf"},
      {E::MacaronShelf, "MacaronShelf"},
      {E::CroffleShelf, "CroffleShelf"},
      {E::IcecreamShelf, "IcecreamShelf"},
      {E::ChocolateDonut_Shelf, "ChocolateDonut_Shelf"},
      {E::Sheet_Shelf, "Sheet_Shelf"},
      {E::PinkCake_Shelf, "PinkCake_Shelf"},
      {E::Pudding_Shelf, "Pudding_Shelf"},
      {E::None, "None"},
  }};
};

template <>
struct EnumTraits<StageType> {
  using E = StageType;
  // One row for each of the values 0 to 37, hence 38.
  static constexpr std::array<std::pair<E, std::string_view>, 38> kEntries{{
      {E::Counter_01, "Counter_01"},
      {E::Counter_02, "Counter_02"},
      {E::Table1, "Table1"},
      {E::Table2, "Table2"},
      {E::Table3, "Table3"},
      {E::Table4, "Table4"},
      {E::Table5, "Table5"},
      {E::Machine1, "Machine1"},
      {E::Machine2, "Machine2"},
      {E::Machine3, "Machine3"},
      {E::Machine4, "Machine4"},
      {E::Machine5, "Machine5"},
      {E::Machine6, "Machine6"},
      {E::Machine7, "Machine7"},
      {E::MixMachine1, "MixMachine1"},
      {E::MixMachine2, "MixMachine2"},
      {E::MixMachine3, "MixMachine3"},
      {E::MixMachine4, "MixMachine4"},
      {E::MixMachine5, "MixMachine5"},
      {E::MixMachine6, "MixMachine6"},
      {E::MixMachine7, "MixMachine7"},
      {E::SalesCabinets1, "SalesCabinets1"},
      {E::SalesCabinets2, "SalesCabinets2"},
      {E::SalesCabinets3, "SalesCabinets3"},
      {E::SalesCabinets4, "SalesCabinets4"},
      {E::SalesCabinets5, "SalesCabinets5"},
      {E::SalesCabinets6, "SalesCabinets6"},
      {E::SalesCabinets7, "SalesCabinets7"},
      {E::SalesCabinets8, "SalesCabinets8"},
      {E::Staff1, "Staff1"},
      {E::Staff2, "Staff2"},
      {E::Staff3, "Staff3"},
      {E::Staff4, "Staff4"},
      {E::Staff5, "Staff5"},
      {E::Cleaner, "Cleaner"},
      {E::TrashBox1, "TrashBox1"},
      {E::TrashBox2, "TrashBox2"},
      {E::ALLTrashBox, "ALLTrashBox"},
  }};
};

template <>
struct EnumTraits<TranshBoxType> {
  using E = TranshBoxType;
  static constexpr std::array<std::pair<E, std::string_view>, 2> kEntries{{
      {E::OnlyTrash, "OnlyTrash"},
      {E::AllItem, "AllItem"},
  }};
};

template <>
struct EnumTraits<EventTypes> {
  using E = EventTypes;
  static constexpr std::array<std::pair<E, std::string_view>, 5> kEntries{{
      {E::SetCutomerTarget, "SetCutomerTarget"},
      {E::SetWorkerTarget, "SetWorkerTarget"},
      {E::isHappyPanel, "isHappyPanel"},
      {E::SetWork, "SetWork"},
      {E::CustomerCapticalLevelUp, "CustomerCapticalLevelUp"},
  }};
};

template <>
struct EnumTraits<LevelType> {
  using E = LevelType;
  static constexpr std::array<std::pair<E, std::string_view>, 2> kEntries{{
      {E::Speed, "Speed"},
      {E::Capacity, "Capacity"},
  }};
};

template <>
struct EnumTraits<CustomerType> {
  using E = CustomerType;
  static constexpr std::array<std::pair<E, std::string_view>, 2> kEntries{{
      {E::Normal, "Normal"},
      {E::VIP, "VIP"},
  }};
};

template <>
struct EnumTraits<CustomerState> {
  using E = CustomerState;
  // "Normal" is also a row of CustomerType, so a bare name identifies a value only together with
  // its enum type.
  static constexpr std::array<std::pair<E, std::string_view>, 4> kEntries{{
      {E::Normal, "Normal"},
      {E::Angry, "Angry"},
      {E::Calling, "Calling"},
      {E::Sleeping, "Sleeping"},
  }};
};

template <>
struct EnumTraits<AdAreaType> {
  using E = AdAreaType;
  static constexpr std::array<std::pair<E, std::string_view>, 3> kEntries{{
      {E::Money, "Money"},
      {E::Glove, "Glove"},
      {E::Shoes, "Shoes"},
  }};
};

template <>
struct EnumTraits<LevelName> {
  using E = LevelName;
  static constexpr std::array<std::pair<E, std::string_view>, 11> kEntries{{
      {E::Game_1, "Game_1"},
      {E::Game_2, "Game_2"},
      {E::Game_3, "Game_3"},
      {E::Game_4, "Game_4"},
      {E::Game_5, "Game_5"},
      {E::Game_6, "Game_6"},
      {E::Game_7, "Game_7"},
      {E::Game_8, "Game_8"},
      {E::Game_9, "Game_9"},
      {E::Game_10, "Game_10"},
      {E::Game_11, "Game_11"},
  }};
};

// True when `value` is one of the enumerators of E (scene files and the save file hold bare
// numbers, so a stored value may be anything).
template <NamedEnum E>
constexpr bool IsDefinedEnumValue(E value) {
  // Compares against each row instead of testing a range, because the values may have gaps. For
  // Shelfs, 8 matches none of the nine rows and gives false, while 999 matches the last one and
  // gives true.
  for (const auto& entry : EnumTraits<E>::kEntries)
    if (entry.first == value) return true;
  // An enum with a fixed base type can hold any number of that type, so casting a stored integer
  // never fails by itself; this result is what exposes a bad one.
  return false;
}

}  // namespace sweetshop
