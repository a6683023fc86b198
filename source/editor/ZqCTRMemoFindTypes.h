// The option sets and the message event of the editor's find and replace
// commands, and how a named text-box paragraph is created when missing.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class TObject;
class TZqTextObjList;

// What FindTextMethod does.
enum TZqFindTextMethodOption : uint8_t {
  zqedFindFromStart,
  zqedFindMatchCase,
  zqedFindWholeWord,
  zqedFindBackwards,
  zqedFindNext
};
using TZqFindTextMethodOptions = TSet<TZqFindTextMethodOption, zqedFindNext>;

// What ReplaceTextMethod does with each match.
enum TZqReplaceTextMethodOption : uint8_t {
  zqedFromStart,
  zqedDontReplaceText,
  zqedMatchCase,
  zqedWholeWord,
  zqedReplaceAll,
  zqedSetParStyle,
  zqedConvertToLink,
  zqedConvertToField,
  zqedConvertToBookmark,
  zqedPasteAttributes
};
using TZqReplaceTextMethodOptions = TSet<TZqReplaceTextMethodOption, zqedPasteAttributes>;

// Where FindTextBoxPar puts a text-box paragraph it does not find.
enum TZqTextBoxAutoCreate : uint8_t { zqDontCreate, zqCreateAtStart, zqAppendAtStart, zqCreateAtEnd };

// Told "not found" or the replacement count; setting AgainFromStart
// searches once more from the start (or the end, backwards).
using TZqSearchReplaceMessageEvent =
    std::function<void(TObject* Sender, const UnicodeString& DefaultMessage, int32_t Count,
                       bool& AgainFromStart)>;
