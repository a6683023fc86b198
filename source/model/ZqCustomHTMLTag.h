// One markup tag read from the input of a text reader: its name, its kind
// and its parameters. The lines of the list are the parameter values; the
// names are kept alongside, in lower case.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TParagraph;
class TZqCustomTextReader;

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
  // A tag read from Source, whose "<" has already been consumed.
  explicit TZqCustomHTMLTag(TZqCustomTextReader& Source);
  ~TZqCustomHTMLTag() override;

  // Reads the tag after "<" from Source into this (empty) tag and leaves the
  // read position after its ">". A tag with an empty or over-long name comes
  // back as zqXMLUndefined with the input stepped back to just after "<".
  // Derived tag classes construct empty and call this, so that their
  // DefineXMLNamespace is the one called.
  void ReadCreate(TZqCustomTextReader& Source);

  // Empties a tag for the next ReadCreate: no name, kind, parameters or
  // saved data; the room of its lists stays for the next tag.
  void Reset();

  const UnicodeString& Name() const { return FName; }
  const UnicodeString& LowercaseName() const { return FNameLowercase; }
  void SetName(const UnicodeString& name);
  void SetName(UnicodeString&& name);
  TZqCustomHTMLTagTyp Typ() const { return FTyp; }
  // Readers change the kind of a tag they treat otherwise (an opening "br"
  // counts as closed; an open tag is handled again as its end).
  void SetTyp(TZqCustomHTMLTagTyp typ) { FTyp = typ; }
  // A reader's own data kept with the tag on its tag stack.
  TParagraph* SavedPar() const { return FSavePar; }
  void SetSavedPar(TParagraph* par) { FSavePar = par; }
  int32_t SavedLevel() const { return FSavedLevel; }
  void SetSavedLevel(int32_t level) { FSavedLevel = level; }
  // A reader's code for the element the name names, looked up once: 0
  // until the reader sets one; a new name clears it.
  uint8_t ElementCode() const { return FElementCode; }
  void SetElementCode(uint8_t code) { FElementCode = code; }
  // Exact comparison with the lower-case name; the caller passes lower case.
  bool NameEqual(std::u16string_view lowercaseName) const { return FNameLowercase == lowercaseName; }

  // Appends a parameter; the name is kept in lower case.
  void AddParam(const UnicodeString& paramName, const UnicodeString& paramValue);
  int32_t ParamCount() const { return static_cast<int32_t>(FParamNames.size()); }
  // The first parameter of that name (case ignored); -1 when none.
  int32_t ParamIndex(const UnicodeString& paramName) const;
  // The same for the name made of prefix and paramName, without joining them.
  int32_t ParamIndex(std::u16string_view prefix, std::u16string_view paramName) const;
  UnicodeString ParamName(int32_t index) const;
  // The lower-case name of parameter index, which must be in range.
  const UnicodeString& LowercaseParamName(int32_t index) const {
    return FParamNames[static_cast<size_t>(index)];
  }
  // The value with up to two pairs of enclosing quotes removed.
  UnicodeString ParamStringValue(int32_t index) const;
  // The value as an integer; defaultValue when the index is out of range or
  // the value is no integer.
  int32_t ParamValue(int32_t index, int32_t defaultValue) const;
  int32_t ParamValue(const UnicodeString& paramName, int32_t defaultValue) const;
  bool HasParam(const UnicodeString& paramName) const { return ParamIndex(paramName) != -1; }
  // Name, "=" and value of parameter index.
  UnicodeString Params(int32_t index) const;
  // The named value with one leading and one trailing quote removed;
  // defaultValue when there is no such parameter.
  UnicodeString ParamString(const UnicodeString& paramName, const UnicodeString& defaultValue) const;
  // Case-insensitive comparisons of ParamString.
  bool ParamEqual(const UnicodeString& paramName, const UnicodeString& paramValue) const;
  bool ParamEqualsTrue(const UnicodeString& paramName) const;
  bool ParamEqualsFalse(const UnicodeString& paramName) const;
  // The index, above offset, of the element of strings that equals the value
  // (case counts); 0 when none. With exceptionIfNotFound a missing parameter
  // or an unknown value raises instead.
  int32_t ParamStringInArray(const UnicodeString& paramName, const std::vector<UnicodeString>& strings,
                             bool exceptionIfNotFound, int32_t offset) const;
  // The named value with entities and %-escapes decoded, as 8-bit text: the
  // system code page with noUTF8, else the encoding of style strings.
  AnsiString NormalizedParamString(const UnicodeString& paramName, const UnicodeString& defaultValue,
                                   bool noUTF8) const;

protected:
  TZqCustomHTMLTag();
  // Called for every namespace declaration while reading; nothing here.
  virtual void DefineXMLNamespace(const UnicodeString& prefix, const UnicodeString& uri);

private:
  UnicodeString FName;
  UnicodeString FNameLowercase;
  TZqCustomHTMLTagTyp FTyp = zqXMLUndefined;
  std::vector<UnicodeString> FParamNames;  // in lower case
  TParagraph* FSavePar = nullptr;
  int32_t FSavedLevel = 0;
  uint8_t FElementCode = 0;
};
