#pragma once
// Readable class names for object names and log messages.
//
// The full name is the demangled C++ name without the engine's own namespace
// ("sweetshop::SaveManager" reads "SaveManager", "sweetshop::test::Probe" reads "test::Probe");
// the short name is its last part ("Probe"). Game classes live directly in the engine's
// namespace, so for them both names are the class name.

#include <string>
#include <typeinfo>

namespace sweetshop {

std::string ClassFullName(const std::type_info& type);
std::string ClassShortName(const std::type_info& type);

template <typename T>
std::string ClassFullName() {
  return ClassFullName(typeid(T));
}
template <typename T>
std::string ClassShortName() {
  return ClassShortName(typeid(T));
}

}  // namespace sweetshop
