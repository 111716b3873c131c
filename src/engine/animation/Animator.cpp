/*
 * Stores an Animator's parameters in one flat vector that setters and getters search by name. A
 * setter appends a missing name with its own type and afterwards writes just the value field of
 * that type; the getters add nothing and fall back to false or 0.
 */
#include "engine/animation/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace sweetshop {
namespace {

std::string_view TypeName(AnimatorParameterType type) {
  return type == AnimatorParameterType::Bool ? "bool" : "float";
}

}  // namespace

// Scans from the front, so if the scene file lists a name twice, the first entry is the one read
// and written. The pointer goes into `parameters` and may dangle after the next append.
const AnimatorParameter* Animator::Find(std::string_view name) const {
  for (const AnimatorParameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

AnimatorParameter* Animator::Find(std::string_view name) {
  return const_cast<AnimatorParameter*>(static_cast<const Animator*>(this)->Find(name));
}

void Animator::SetBool(std::string_view name, bool value) {
  AnimatorParameter* p = Find(name);
  if (!p) {
    parameters.push_back({std::string(name), AnimatorParameterType::Bool, value, 0.0f});
    return;
  }
  // On a type mismatch the guard leaves the function, so the write below is not reached.
  SWEETSHOP_GUARD(p->type == AnimatorParameterType::Bool, Warning,
                  "animation: '{}' on '{}' is a {} parameter, not a bool", name,
                  gameObject().Path(), TypeName(p->type));
  p->boolValue = value;
}

bool Animator::GetBool(std::string_view name) const {
  const AnimatorParameter* p = Find(name);
  return p && p->type == AnimatorParameterType::Bool && p->boolValue;
}

void Animator::SetFloat(std::string_view name, float value) {
  AnimatorParameter* p = Find(name);
  if (!p) {
    parameters.push_back({std::string(name), AnimatorParameterType::Float, false, value});
    return;
  }
  SWEETSHOP_GUARD(p->type == AnimatorParameterType::Float, Warning,
                  "animation: '{}' on '{}' is a {} parameter, not a float", name,
                  gameObject().Path(), TypeName(p->type));
  p->floatValue = value;
}

float Animator::GetFloat(std::string_view name) const {
  const AnimatorParameter* p = Find(name);
  // The type test is needed because an entry from the scene file can carry a float value under the
  // Bool type.
  return p && p->type == AnimatorParameterType::Float ? p->floatValue : 0.0f;
}

}  // namespace sweetshop
