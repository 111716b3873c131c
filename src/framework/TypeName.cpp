/*
 * Turns a runtime type into readable text: the demangled name loses one leading namespace prefix,
 * and the short form is then cut from that result.
 */
#include "framework/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace sweetshop {

std::string ClassFullName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so it must be released with free, not delete.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name =
      status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
  constexpr std::string_view kOwnNamespace = "sweetshop::";
  if (name.starts_with(kOwnNamespace)) name.erase(0, kOwnNamespace.size());
  return name;
}

std::string ClassShortName(const std::type_info& type) {
  std::string full = ClassFullName(type);
  // The last part outside template arguments: "a::B<c::D>" reads "B<c::D>".
  int depth = 0;
  std::size_t start = 0;
  // For "a::B<c::D>" start ends at 3: the inner "::" is met at depth 1 and ignored.
  for (std::size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return full.substr(start);
}

}  // namespace sweetshop
