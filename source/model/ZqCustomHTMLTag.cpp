#include "source/model/ZqCustomHTMLTag.h"

#include "platform/rtl/strutils.h"

TZqEntityHook ZqEntityHook = nullptr;

namespace {
inline bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }
}  // namespace

TZqCustomHTMLTag::TZqCustomHTMLTag(const UnicodeString& aName, TZqCustomHTMLTagTyp aTyp)
    : FTyp(aTyp) {
  SetName(aName);
}

void TZqCustomHTMLTag::SetName(const UnicodeString& name) {
  FName = name;
  FNameLowercase = WideLowerCase(name);
}

void TZqCustomHTMLTag::AddParam(const UnicodeString& paramName, const UnicodeString& paramValue) {
  FParamNames.Add(WideLowerCase(paramName));
  Add(paramValue);
}

int32_t TZqCustomHTMLTag::ParamIndex(const UnicodeString& paramName) const {
  const UnicodeString wanted = WideLowerCase(paramName);
  for (int32_t i = 0; i < FParamNames.Count(); ++i) {
    if (FParamNames.Strings(i) == wanted) return i;
  }
  return -1;
}

UnicodeString TZqCustomHTMLTag::ParamName(int32_t index) const {
  if (index < 0 || index >= FParamNames.Count()) return UnicodeString();
  return FParamNames.Strings(index);
}

UnicodeString TZqCustomHTMLTag::ParamStringValue(int32_t index) const {
  if (index < 0 || index >= Count()) return UnicodeString();
  UnicodeString value = Strings(index);
  for (int pass = 0; pass < 2; ++pass) {
    if (!value.empty() && IsQuote(value.front())) value.erase(0, 1);
    if (!value.empty() && IsQuote(value.back())) value.pop_back();
  }
  return value;
}

int32_t TZqCustomHTMLTag::ParamValue(int32_t index, int32_t defaultValue) const {
  if (index < 0 || index >= Count()) return defaultValue;
  return StrToIntDef(ParamStringValue(index), defaultValue);
}
