#pragma once
// Animator: named bool and float parameters that game code sets and the renderer reads to pick
// and blend a character's poses ("Move", "Eat", "Sit" bools; "Move Type" float).
//
// A parameter exists once it has been set (or listed in the scene file). Reading a name that
// was never set gives false / 0 without a message. One name has one type: setting a bool under
// a float's name (or the reverse) is refused with a warning and changes nothing; reading it as
// the other type gives false / 0. Setting an existing parameter allocates nothing.

#include "engine/core/Component.h"
#include "engine/core/EnumTraits.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sweetshop {

enum class AnimatorParameterType : std::int32_t { Bool = 0, Float = 1 };

template <>
struct EnumTraits<AnimatorParameterType> {
  static constexpr std::array<std::pair<AnimatorParameterType, std::string_view>, 2> kEntries{
      {{AnimatorParameterType::Bool, "Bool"}, {AnimatorParameterType::Float, "Float"}}};
};

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  bool boolValue = false;
  float floatValue = 0.0f;

  template <typename V>
  void Describe(V& v) {
    v("name", name);
    v("type", type);
    v("boolValue", boolValue);
    v("floatValue", floatValue);
  }
};

class Animator : public Component {
 public:
  // The pose set the renderer uses for this character ("Player", "Customer", ...); empty lets
  // the renderer choose by the object's shape.
  std::string controller;
  // Initial values from the scene; changed by the setters at run time.
  std::vector<AnimatorParameter> parameters;

  template <typename V>
  void Describe(V& v) {
    v("controller", controller);
    v("parameters", parameters);
  }

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  bool HasParameter(std::string_view name) const { return Find(name) != nullptr; }

  // Every parameter in the order first set, for the renderer and the inspector.
  std::span<const AnimatorParameter> Parameters() const { return parameters; }

 private:
  const AnimatorParameter* Find(std::string_view name) const;
  AnimatorParameter* Find(std::string_view name);
};

}  // namespace sweetshop
