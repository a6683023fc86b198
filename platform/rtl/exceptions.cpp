/*
 * Keeps each exception message both as UTF-16 and as UTF-8, so that what() can hand out a pointer
 * without converting or allocating, and builds the text of failed assertions.
 */
#include "platform/rtl/exceptions.h"

#include "platform/rtl/utf.h"

Exception::Exception(UnicodeString message)
    : FMessage(std::move(message)), FMessageUtf8(Utf8Encode(FMessage)) {}

// A null message is taken as an empty one in both forms.
Exception::Exception(const char* message)
    : FMessage(Utf8Decode(message ? message : "")), FMessageUtf8(message ? message : "") {}

Exception::Exception(const std::string& message)
    : FMessage(Utf8Decode(message)), FMessageUtf8(message) {}

Exception::~Exception() = default;

UnicodeString ExceptionMessage(const std::exception& E) {
  if (const auto* own = dynamic_cast<const Exception*>(&E)) return own->Message();
  return Utf8Decode(E.what());
}

void Exception::SetMessage(UnicodeString message) {
  // The UTF-8 form is rebuilt from the new message; a pointer taken earlier from what() must not
  // be used afterwards.
  FMessage = std::move(message);
  FMessageUtf8 = Utf8Encode(FMessage);
}

namespace {
std::string UnitName(const char* file) {
  std::string path = file ? file : "";
  // Accepts both separators: "a/b\c.cpp" gives "c.cpp".
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

EAssertionFailed::EAssertionFailed(const std::string& text, const char* unit, int line)
    : Exception(text + " (" + UnitName(unit) + ", line " + std::to_string(line) + ")"),
      FText(text),
      FUnit(UnitName(unit)),
      FLine(line) {}

void RaiseAssertion(const char* text, const char* unit, int line) {
  throw EAssertionFailed(text ? text : "Assertion failure", unit, line);
}
