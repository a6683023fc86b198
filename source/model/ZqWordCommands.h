// The switches of a field code (as in HYPERLINK target \l mark), one list
// entry per token: name=value for a switch with its value, a name or a
// value alone otherwise, in the order of the text.
#pragma once

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TZqStringBuilder;

class TZqWordCommands : public TStringList {
public:
  explicit TZqWordCommands(const UnicodeString& fromString);
  explicit TZqWordCommands(const TZqStringBuilder& fromBuilder);

  // The character whose code the first plain numeric entry gives (as in
  // SYMBOL 183 \f Symbol); empty when there is none.
  UnicodeString GetSymbol() const;
  // The value of the first switch of that name (case ignored); empty when
  // there is none.
  UnicodeString GetValue(const UnicodeString& name) const;
  // That value as a number with "." as the decimal separator; 0 for an
  // empty value. Raises EConvertError for a value that is no number.
  float GetValueF(const UnicodeString& name) const;
  // The picture of a date or time field: the value of its "@" switch
  // alone, without quotation marks (also when written "\\@", or glued to
  // the switch as in \@yyyy); empty when there is none. The general
  // switches (\* MERGEFORMAT) are no part of it.
  UnicodeString DateTimePicture() const;
  // The text of a date or time field at that moment: formatted by its
  // picture; without one, or when it cannot be applied, the short date (the
  // short time for a time field).
  UnicodeString DateTimeText(TDateTime value, bool time) const;

private:
  void Parse(const UnicodeString& text);
};
