// One markup tag read from the input of a text reader: its name, its kind
// and its parameters. The lines of the list are the parameter values; the
// names are kept alongside, in lower case.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

enum TZqCustomHTMLTagTyp : uint8_t {
  zqXMLUndefined,
  zqXMLClosedTag,
  zqXMLOpeningTag,
  zqXMLClosingTag,
  zqXMLStyleSheet,
  zqXMLParams,
  zqXMLComment,
  zqXMLDocType,
  zqXMLStartFragment,
  zqXMLEndFragment
};

// Looks up a character entity (name without "&" and ";") for the markup
// readers while they decode texts and parameter values: a code point, or 0
// or less for "no entity". The document model installs its lookup at
// start-up; empty until then.
using TZqEntityHook = int32_t (*)(std::string_view name);
extern TZqEntityHook ZqEntityHook;

class TZqCustomHTMLTag : public TStringList {
public:
  TZqCustomHTMLTag(const UnicodeString& aName, TZqCustomHTMLTagTyp aTyp);

  const UnicodeString& Name() const { return FName; }
  const UnicodeString& LowercaseName() const { return FNameLowercase; }
  void SetName(const UnicodeString& name);
  TZqCustomHTMLTagTyp Typ() const { return FTyp; }

  // Appends a parameter; the name is kept in lower case.
  void AddParam(const UnicodeString& paramName, const UnicodeString& paramValue);
  int32_t ParamCount() const { return FParamNames.Count(); }
  // The first parameter of that name (case ignored); -1 when none.
  int32_t ParamIndex(const UnicodeString& paramName) const;
  UnicodeString ParamName(int32_t index) const;
  // The value with up to two pairs of enclosing quotes removed.
  UnicodeString ParamStringValue(int32_t index) const;
  // The value as an integer; defaultValue when the index is out of range or
  // the value is no integer.
  int32_t ParamValue(int32_t index, int32_t defaultValue) const;

private:
  UnicodeString FName;
  UnicodeString FNameLowercase;
  TZqCustomHTMLTagTyp FTyp;
  TStringList FParamNames;
};
