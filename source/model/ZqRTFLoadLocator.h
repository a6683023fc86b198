// The locator prefix of format strings ("X:name=FORMAT"): what it names and
// the range of text it restricts a load or save to.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;

// The format name of a format string: one leading "." dropped, cut at the
// first "-".
UnicodeString ZqFormatNameOf(const UnicodeString& Format);

struct TZqLocator {
  char16_t Letter = 0;
  UnicodeString Name;
  UnicodeString Format;  // the format string proper
};

// A locator is recognised by ":" as the second character.
bool ZqHasLocator(const UnicodeString& Format);
TZqLocator ZqSplitLocator(const UnicodeString& Format);

struct TZqLocatorTarget {
  TZqRTFDataBlock* Block = nullptr;
  // The range: from just after the opening object to its closing partner,
  // or a whole paragraph; Container is set when the range is the whole
  // content of a container paragraph (text box).
  TParagraph* StartPar = nullptr;
  int32_t StartPos = 0;
  TParagraph* EndPar = nullptr;
  int32_t EndPos = 0;
  TParagraph* Container = nullptr;
  // Where loaded text goes once the range is emptied.
  TParagraph* InsertPar = nullptr;
  int32_t InsertPos = 0;
};

// Searches every block; false when nothing of that name (or an unknown
// letter) was found.
bool ZqFindLocatorTarget(TZqRTFDataCollectionBase* RTFData, const TZqLocator& Locator,
                         TZqLocatorTarget& Target);
// Empties the range and sets the insertion point.
void ZqPrepareLocatorTarget(TZqLocatorTarget& Target);
