#pragma once
// Field descriptions: each component (and each plain record it holds) describes its fields
// once, as a visitor over name and member:
//
//   template <typename V> void Describe(V& v) {
//     v("maxNum", maxNum);
//     v("itemList", itemList);
//   }
//
// The scene loader, prefab instantiation, template copies and the inspector all use that one
// description. Supported field types: bool, integers, enums (numbers; names where EnumTraits
// lists them, and then only the listed numbers), float, double, std::string, glm::vec2/3/4,
// glm::quat, std::vector of any of these, records with their own Describe, Ref<GameObject>,
// Ref<SomeComponent> and AssetRef<SomeRecord>.
//
// Scene-file forms of a reference: null; "Path/Of/Object" inside the same file;
// {"path": "..."}; {"prefab": "Name"} (the template in assets/prefabs/Name.json);
// an AssetRef takes "Name" or {"asset": "Name"}.

#include "engine/core/EnumTraits.h"
#include "engine/core/Object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sweetshop {

class Component;
class GameObject;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A shared, read-only data asset loaded from assets/<name>.json (the item catalogue).
template <typename T>
struct AssetRef {
  std::string name;
  std::shared_ptr<T> asset;
  T* Get() const { return asset.get(); }
  T* operator->() const { return asset.get(); }
  explicit operator bool() const { return asset != nullptr; }
};

// A field or reference problem. The loader adds the file and object path.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename T>
concept Describable = requires(T& t) {
  t.Describe(std::declval<struct FieldProbe&>());
};

// Kinds of field that the readers and writers below tell apart.
template <typename T>
concept Enumeration = std::is_enum_v<T>;
template <typename T>
concept Arithmetic = std::is_arithmetic_v<T>;  // bools and numbers
template <typename T>
concept FloatVector =
    std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3> || std::same_as<T, glm::vec4>;

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

// Only used to test for a Describe member.
struct FieldProbe {
  template <typename T>
  void operator()(std::string_view, T&) {}
};

// ---- Reading fields from JSON ----------------------------------------------------------

// What a reader needs from its loader: references resolved to objects.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // An object by path inside the file being read; nullptr if there is none.
  virtual GameObject* ResolvePath(std::string_view path) = 0;
  // A template by prefab name; throws FieldError when it cannot be loaded.
  virtual GameObject* ResolvePrefab(std::string_view name) = 0;
  // A shared data asset by name, created by `load` on first use.
  virtual std::shared_ptr<void> ResolveAsset(std::string_view name, const std::type_info& type,
                                             std::shared_ptr<void> (*load)(const Json&,
                                                                           ReferenceResolver&)) = 0;
};

std::string JsonTypeName(const Json& j);
GameObject* ResolveObjectReference(const Json& j, ReferenceResolver& resolver);
Component* FindComponentByType(GameObject& object, const std::type_info& type,
                               Component* (*cast)(Component*));

// A JSON number as T, refusing values that T cannot hold (converting them would be undefined).
template <typename T>
T NumberAs(const Json& j) {
  const double v = j.get<double>();
  if (!(std::abs(v) <= static_cast<double>(std::numeric_limits<T>::max())))
    throw FieldError("number " + j.dump() + " out of range");
  return static_cast<T>(v);
}

class FieldReader {
 public:
  FieldReader(const Json& object, ReferenceResolver& resolver, bool partial = false)
      : object_(object), resolver_(resolver), partial_(partial) {}

  template <typename T>
  void operator()(std::string_view name, T& field) {
    auto it = object_.find(std::string(name));
    if (it == object_.end()) return;  // absent fields keep their defaults
    seen_.push_back(name);
    try {
      ReadValue(*it, field, resolver_);
    } catch (const FieldError& e) {
      throw FieldError("field '" + std::string(name) + "': " + e.what());
    }
  }

  // Throws for any key that no field claimed (except the listed reserved keys).
  void RejectUnknown(std::initializer_list<std::string_view> reserved) const;

  // One value of a supported field type; throws FieldError saying what was expected.
  template <typename T>
  static void ReadValue(const Json& j, T& out, ReferenceResolver& resolver) {
    Read(j, out, resolver);
  }

 private:
  // One overload per kind of field, chosen by the field's type. The non-templates are in
  // Reflection.cpp.

  // "expected <what>, found <the JSON type of j>"
  static FieldError Mismatch(const Json& j, std::string_view expected);

  // true or false
  static void Read(const Json& j, bool& out, ReferenceResolver&);

  // An enumerator by name, or by number when that number is listed
  template <Enumeration T>
  static void Read(const Json& j, T& out, ReferenceResolver& resolver) {
    using U = std::underlying_type_t<T>;
    if (j.is_string()) {
      auto v = EnumFromName<T>(j.get<std::string>());
      if (!v) throw FieldError("unknown enumerator '" + j.get<std::string>() + "'");
      out = *v;
      return;
    }
    U raw{};
    Read(j, raw, resolver);
    // Game code switches over and indexes by these values; a number that is no enumerator
    // (a shelf kind of 8, where None is 999) would load and break far from the file.
    if (!IsListedEnumerator(static_cast<T>(raw)))
      throw FieldError("unknown enumerator " + std::to_string(raw));
    out = static_cast<T>(raw);
  }

  // An integer that T can hold
  template <std::integral T>
  static void Read(const Json& j, T& out, ReferenceResolver&) {
    if (!j.is_number_integer()) throw Mismatch(j, "an integer");
    if (j.is_number_unsigned()) {
      auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        throw FieldError("integer " + std::to_string(v) + " out of range");
      out = static_cast<T>(v);
    } else {
      auto v = j.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        throw FieldError("integer " + std::to_string(v) + " out of range");
      out = static_cast<T>(v);
    }
  }

  // Any number that T can hold
  template <std::floating_point T>
  static void Read(const Json& j, T& out, ReferenceResolver&) {
    if (!j.is_number()) throw Mismatch(j, "a number");
    out = NumberAs<T>(j);
  }

  // A string
  static void Read(const Json& j, std::string& out, ReferenceResolver&);

  // glm::vec2/3/4: an array of exactly that many numbers
  template <FloatVector T>
  static void Read(const Json& j, T& out, ReferenceResolver&) {
    constexpr int kLength = T::length();
    if (!j.is_array() || static_cast<int>(j.size()) != kLength)
      throw Mismatch(j, "an array of " + std::to_string(kLength) + " numbers");
    for (int i = 0; i < kLength; ++i) {
      if (!j[static_cast<std::size_t>(i)].is_number()) throw Mismatch(j, "numbers");
      out[i] = NumberAs<float>(j[static_cast<std::size_t>(i)]);
    }
  }

  // A rotation: [x, y, z] Euler degrees or an [x, y, z, w] quaternion
  static void Read(const Json& j, glm::quat& out, ReferenceResolver&);

  // A list, element by element; an element's error names its index
  template <typename T, typename A>
  static void Read(const Json& j, std::vector<T, A>& out, ReferenceResolver& resolver) {
    if (!j.is_array()) throw Mismatch(j, "an array");
    std::vector<T, A> result;
    result.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      try {
        Read(j[i], result[i], resolver);
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
    out = std::move(result);
  }

  // A reference to an object, or to the component of type T on it
  template <typename T>
  static void Read(const Json& j, Ref<T>& out, ReferenceResolver& resolver) {
    GameObject* object = ResolveObjectReference(j, resolver);
    if constexpr (std::is_same_v<T, GameObject>) {
      out = object;
    } else {
      if (!object) {
        out = nullptr;
        return;
      }
      Component* found = FindComponentByType(*object, typeid(T), [](Component* c) -> Component* {
        return dynamic_cast<T*>(c) ? c : nullptr;
      });
      if (!found) throw FieldError("the referenced object has no component of the wanted type");
      out = dynamic_cast<T*>(found);
    }
  }

  // A shared data asset by name, loaded on first use
  template <typename T>
  static void Read(const Json& j, AssetRef<T>& out, ReferenceResolver& resolver) {
    std::string name;
    if (j.is_null()) {
      out = {};
      return;
    }
    if (j.is_string()) {
      name = j.get<std::string>();
    } else if (j.is_object() && j.contains("asset") && j["asset"].is_string()) {
      name = j["asset"].get<std::string>();
    } else {
      throw Mismatch(j, "an asset name");
    }
    auto loaded = resolver.ResolveAsset(
        name, typeid(T), [](const Json& data, ReferenceResolver& r) -> std::shared_ptr<void> {
          auto asset = std::make_shared<T>();
          FieldReader reader(data, r);
          asset->Describe(reader);
          reader.RejectUnknown({});
          return asset;
        });
    out.name = name;
    out.asset = std::static_pointer_cast<T>(loaded);
  }

  // A record with its own Describe, as an object of exactly its fields
  template <Describable T>
  static void Read(const Json& j, T& out, ReferenceResolver& resolver) {
    if (!j.is_object()) throw Mismatch(j, "an object");
    FieldReader reader(j, resolver);
    out.Describe(reader);
    reader.RejectUnknown({});
  }

  // Anything else is a mistake in a Describe
  template <typename T>
  static void Read(const Json&, T&, ReferenceResolver&) {
    static_assert(sizeof(T) == 0, "field type not supported by the scene format");
  }

  const Json& object_;
  ReferenceResolver& resolver_;
  bool partial_;
  std::vector<std::string_view> seen_;
};

// ---- Writing fields to JSON (inspector, debugging, round trips) ------------------------

std::string ReferencePath(const Object* target);

class FieldWriter {
 public:
  explicit FieldWriter(OrderedJson& out) : out_(out) {}
  template <typename T>
  void operator()(std::string_view name, T& field) {
    out_[std::string(name)] = WriteValue(field);
  }

  // One value of a supported field type, in the form the reader takes back.
  template <typename T>
  static OrderedJson WriteValue(const T& v) {
    return Write(v);
  }

 private:
  // One overload per kind of field, chosen by the field's type.

  // Bools and numbers as themselves
  template <Arithmetic T>
  static OrderedJson Write(const T& v) {
    return v;
  }

  // Strings as themselves
  static OrderedJson Write(const std::string& v) { return v; }

  // Enumerators as their numbers
  template <Enumeration T>
  static OrderedJson Write(const T& v) {
    return static_cast<std::underlying_type_t<T>>(v);
  }

  // glm::vec2/3/4 as arrays of numbers
  template <FloatVector T>
  static OrderedJson Write(const T& v) {
    OrderedJson a = OrderedJson::array();
    for (int i = 0; i < T::length(); ++i) a.push_back(v[i]);
    return a;
  }

  // Rotations as [x, y, z, w]
  static OrderedJson Write(const glm::quat& v) { return OrderedJson::array({v.x, v.y, v.z, v.w}); }

  // Lists element by element
  template <typename T, typename A>
  static OrderedJson Write(const std::vector<T, A>& v) {
    OrderedJson a = OrderedJson::array();
    for (const auto& e : v) a.push_back(Write(e));
    return a;
  }

  // References as their object's path, or null
  template <typename T>
  static OrderedJson Write(const Ref<T>& v) {
    const Object* target = v.Get();
    return target ? OrderedJson(ReferencePath(target)) : OrderedJson(nullptr);
  }

  // Asset references by name, or null
  template <typename T>
  static OrderedJson Write(const AssetRef<T>& v) {
    return v.name.empty() ? OrderedJson(nullptr) : OrderedJson(v.name);
  }

  // Records field by field
  template <Describable T>
  static OrderedJson Write(const T& v) {
    OrderedJson o = OrderedJson::object();
    FieldWriter writer(o);
    const_cast<T&>(v).Describe(writer);  // Describe is non-const by design; writing reads only
    return o;
  }

  // Anything else is a mistake in a Describe
  template <typename T>
  static OrderedJson Write(const T&) {
    static_assert(sizeof(T) == 0, "field type not supported by the scene format");
    return {};
  }

  OrderedJson& out_;
};

// ---- Copying fields (template copies) -----------------------------------------------------

// Maps objects and components of a copied subtree to their copies.
using CloneMap = std::unordered_map<const Object*, Object*>;

// Collects the address of each field in Describe order, so a second pass over another
// instance of the same class can pair them up.
class FieldCollector {
 public:
  explicit FieldCollector(std::vector<const void*>& out) : out_(out) {}
  template <typename T>
  void operator()(std::string_view, T& field) {
    out_.push_back(&field);
  }

 private:
  std::vector<const void*>& out_;
};

class FieldCopier {
 public:
  FieldCopier(const std::vector<const void*>& source, const CloneMap& map)
      : source_(source), map_(map) {}
  template <typename T>
  void operator()(std::string_view, T& field) {
    CopyValue(*static_cast<const T*>(source_[next_++]), field, map_);
  }
  template <typename T>
  static void CopyValue(const T& from, T& to, const CloneMap& map);

 private:
  const std::vector<const void*>& source_;
  const CloneMap& map_;
  std::size_t next_ = 0;
};

template <typename T>
void FieldCopier::CopyValue(const T& from, T& to, const CloneMap& map) {
  if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
    Target* target = from.Get();
    if (!target) {
      to = nullptr;
      return;
    }
    auto it = map.find(static_cast<const Object*>(target));
    to = it == map.end() ? target : static_cast<Target*>(it->second);
  } else if constexpr (IsVector<T>::value) {
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) CopyValue(from[i], to[i], map);
  } else if constexpr (Describable<T> && !std::is_copy_assignable_v<T>) {
    std::vector<const void*> fields;
    FieldCollector collector(fields);
    const_cast<T&>(from).Describe(collector);
    FieldCopier copier(fields, map);
    to.Describe(copier);
  } else if constexpr (Describable<T>) {
    // Records are copied whole, then their references remapped field by field.
    to = from;
    std::vector<const void*> fields;
    FieldCollector collector(fields);
    const_cast<T&>(from).Describe(collector);
    FieldCopier copier(fields, map);
    to.Describe(copier);
  } else {
    to = from;
  }
}

}  // namespace sweetshop
