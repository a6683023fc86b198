/*
 * Turns a run-time type into a readable class name by demangling it and then cutting the
 * namespaces off the front.
 */
#include "platform/rtl/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/utf.h"

TObject::~TObject() = default;

UnicodeString TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

namespace {
// Drops the qualifiers of the outermost name only, so that "a::b::T<c::U>"
// gives "T<c::U>".
std::string StripQualifiers(const std::string& name) {
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<' || c == '(')
      ++depth;
    else if (c == '>' || c == ')')
      --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      // In "a::T<c::U>" start becomes 3; the later "::" lies at depth 1 and is passed over.
      start = i + 2;
      ++i;
    }
  }
  return name.substr(start);
}
}  // namespace

UnicodeString ClassNameOf(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // If demangling fails, the raw type name is used.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  return Utf8Decode(StripQualifiers(name));
}
