// The RTF control words this system knows: one process-wide list that binds
// each lower-case word to what a reader does with it (emit a character,
// enter a destination, apply a property or a section default), an action
// number and a default parameter. The list is filled at start-up and kept
// sorted with a first-byte index, so a lookup only touches the words that
// share the first letter and a parse only reads the list. Writers may use
// the same table to spell the words they write.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/types.h"

// What a reader does with a control word.
enum TZqRTFTagAction : int32_t {
  zqrtfChar = 1,         // emits the character ActionID
  zqrtfDestination = 2,  // enters a destination
  zqrtfProperty = 3,     // applies a property
  zqrtfSectDefault = 4   // applies a property as a section default
};

// One keyword entry, owned by the list.
class TZqRTFTagParams {
public:
  AnsiString Name;  // without backslash, lower case
  // Passed when no number follows the word, or always with UseDefaultValue.
  int32_t DefaultValue = 0;
  bool UseDefaultValue = false;
  int32_t TagAction = 0;
  // The handler's case; for zqrtfChar the UTF-16 code emitted.
  int32_t ActionID = 0;

  // The parameter a handler receives for a word with or without a number.
  int32_t Parameter(bool hasNumber, int32_t number) const {
    return UseDefaultValue || !hasNumber ? DefaultValue : number;
  }
};

// Creates an entry and adds it to the list, which stays sorted. A name
// already in the list raises the assertion "Keyword <name> already in
// list!"; a name with upper-case letters raises "RTF tag <name> is not
// lowercase!" and adds nothing. Answers the entry.
TZqRTFTagParams* ZqAddRTFKeyword(std::string_view Name, int32_t DefaultValue, bool UseDefaultValue,
                                 int32_t ActionID, int32_t TagAction);
// Makes the list with the basic vocabulary when it does not exist; sorts
// it once.
void ZqInitRTFKeywords();
// Frees every entry and the list.
void ZqFreeRTFKeywords();
// The number of entries (0 without a list).
int32_t ZqRTFKeywordCount();
// The entry of a control word of lower-case letters; nil for words not in
// the list and for the empty word. Read-only: lookups from several
// readers may overlap.
const TZqRTFTagParams* ZqFindRTFKeyword(std::string_view Word);
