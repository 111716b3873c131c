/*
 * Holds the non-template half of the field readers and writers: turning JSON references into
 * objects, reading booleans, strings and rotations, and naming a target's path for output. A
 * component's Describe drives a FieldReader, which picks a Read overload by field type and notes
 * each key it found; RejectUnknown then compares those notes with the JSON. Problems surface as
 * FieldError, to which the calling readers add field names and list indexes.
 */
#include "engine/core/Reflection.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <algorithm>

namespace sweetshop {

// Supplies the "found" half of error messages. Integers and floats are told apart, so 2.5 in an
// integer field reads "expected an integer, found a number".
std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

// Null is a valid, empty reference, while a path that matches nothing is an error. The object
// forms must hold exactly one key, so extra keys are refused.
GameObject* ResolveObjectReference(const Json& j, ReferenceResolver& resolver) {
  if (j.is_null()) return nullptr;
  std::string path;
  if (j.is_string()) {
    path = j.get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("path") && j["path"].is_string()) {
    path = j["path"].get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("prefab") && j["prefab"].is_string()) {
    // Needs no null check here: the resolver itself throws when a prefab cannot be loaded.
    return resolver.ResolvePrefab(j["prefab"].get<std::string>());
  } else {
    throw FieldError(
        "expected a reference (\"Path/To/Object\", {\"path\": ...} or {\"prefab\": ...}), found " +
        JsonTypeName(j));
  }
  GameObject* object = resolver.ResolvePath(path);
  if (!object) throw FieldError("no object at path '" + path + "' in this file");
  return object;
}

// `cast` returns null for components of other types, so the first match in component order wins.
Component* FindComponentByType(GameObject& object, const std::type_info&,
                               Component* (*cast)(Component*)) {
  for (const auto& c : object.components())
    if (Component* found = cast(c.get())) return found;
  return nullptr;
}

// ---- FieldReader ----------------------------------------------------------------------------

void FieldReader::RejectUnknown(std::initializer_list<std::string_view> reserved) const {
  // Call only after Describe has run, since that fills `seen_`. A partial reader accepts leftover
  // keys.
  if (partial_) return;
  for (const auto& [key, value] : object_.items()) {
    if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
    if (std::find(seen_.begin(), seen_.end(), key) == seen_.end())
      throw FieldError("unknown field '" + key + "'");
  }
}

FieldError FieldReader::Mismatch(const Json& j, std::string_view expected) {
  return FieldError("expected " + std::string(expected) + ", found " + JsonTypeName(j));
}

void FieldReader::Read(const Json& j, bool& out, ReferenceResolver&) {
  if (!j.is_boolean()) throw Mismatch(j, "true or false");
  out = j.get<bool>();
}

void FieldReader::Read(const Json& j, std::string& out, ReferenceResolver&) {
  if (!j.is_string()) throw Mismatch(j, "a string");
  out = j.get<std::string>();
}

void FieldReader::Read(const Json& j, glm::quat& out, ReferenceResolver&) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw Mismatch(j, "[x, y, z] degrees or [x, y, z, w]");
  // Checked before converting, because the JSON library throws its own exception for a string,
  // which the handlers adding field names do not catch.
  for (const auto& e : j)
    if (!e.is_number()) throw Mismatch(j, "numbers");
  if (j.size() == 3) {
    const glm::vec3 degrees(NumberAs<float>(j[0]), NumberAs<float>(j[1]), NumberAs<float>(j[2]));
    out = glm::quat(glm::radians(degrees));
  } else {
    // The file puts w last, but this constructor takes it first.
    const glm::quat q(NumberAs<float>(j[3]), NumberAs<float>(j[0]), NumberAs<float>(j[1]),
                      NumberAs<float>(j[2]));
    // Zero length cannot be scaled to one; other lengths can, so [0, 0, 0, 2] becomes [0, 0, 0,
    // 1].
    if (glm::dot(q, q) <= 0.0f) throw FieldError("a rotation quaternion cannot be [0, 0, 0, 0]");
    out = glm::normalize(q);
  }
}

// ---- FieldWriter ----------------------------------------------------------------------------

std::string ReferencePath(const Object* target) {
  // A component is written as its object's path; the reader finds it again by the field's type. A
  // null target fails both casts and gives an empty string.
  if (auto* object = dynamic_cast<const GameObject*>(target)) return object->Path();
  if (auto* component = dynamic_cast<const Component*>(target))
    return component->gameObject().Path();
  return {};
}

}  // namespace sweetshop
