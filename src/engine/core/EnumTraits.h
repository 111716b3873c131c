#pragma once
// Optional names of an enumeration's values, for logs and scene files:
//   template <> struct EnumTraits<ItemType> {
//     static constexpr std::array<std::pair<ItemType, std::string_view>, 2> kEntries{{...}};
//   };
// Kept apart from the field readers so that a header listing names needs no JSON library.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace sweetshop {

template <typename E>
struct EnumTraits {};

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumTraits<E>::kEntries;
};

// The enumerator's name, or its number when it has no name.
template <typename E>
std::string EnumName(E value) {
  if constexpr (NamedEnum<E>) {
    for (const auto& [v, name] : EnumTraits<E>::kEntries)
      if (v == value) return std::string(name);
  }
  return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

// Whether `value` is one of the listed enumerators; true for an enum that lists none.
template <typename E>
constexpr bool IsListedEnumerator(E value) {
  if constexpr (NamedEnum<E>) {
    for (const auto& entry : EnumTraits<E>::kEntries)
      if (entry.first == value) return true;
    return false;
  }
  return true;
}

template <typename E>
std::optional<E> EnumFromName(std::string_view name) {
  if constexpr (NamedEnum<E>) {
    for (const auto& [v, n] : EnumTraits<E>::kEntries)
      if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace sweetshop
