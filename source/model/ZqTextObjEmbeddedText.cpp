// Writing the embedded text of a pair of text objects, and reading it as a
// number.
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqTextObj.h"

// Works from either half of the pair: the object called supplies its own position and the search
// for its partner supplies the other end. An object without a position, without a partner or with
// neither pair mode makes the call return silently, while a locked text or a missing cursor
// throws.
void TZqTextObj::SetEmbeddedText(const UnicodeString& Value) {
  if (FObjMode.Contains(zqobjLockEmbeddedText)) {
    throw Exception("Programming error - text may not be changed!");
  }
  TParagraph* startPar = nullptr;
  TParagraph* endPar = nullptr;
  int32_t startPos = 0;
  int32_t endPos = 0;
  if (FObjMode.Contains(zqobjIsOpening)) {
    if (!OwnPosition(startPar, startPos)) return;
    endPar = GetEndTag(nullptr, endPos);
  } else if (FObjMode.Contains(zqobjIsClosing)) {
    if (!OwnPosition(endPar, endPos)) return;
    startPar = GetStartTag(nullptr, startPos);
  }
  if (startPar == nullptr || endPar == nullptr) return;
  TZqRTFDataCollectionBase* data = startPar->RTFDataCollection();
  if (data == nullptr || data->Cursor() == nullptr) {
    throw Exception("The embedded text can only be changed in a document");
  }
  TZqRTFDataCursor* cursor = data->Cursor();
  IZqRTFEngine* engine = cursor->RTFEngine();
  const TZqRTFDataBlock* block = startPar->RTFDataBlock();
  const bool withUndo = block != nullptr && block->ActivateUNDO();
  // The new text takes the attributes of the opening object's character.
  const uint32_t attr = startPar->GetCharAttr(startPos) & ~ZqCharFlagDeleteMark;

  // The caller's insert state is kept here because finish() has to put it back on the normal and
  // on the exception path alike.
  const bool insertingWas = cursor->FInserting;
  if (engine != nullptr) engine->DisableProtection();
  cursor->FInserting = true;
  if (withUndo) data->StartUndolevel();
  auto finish = [&] {
    if (withUndo) data->EndUndolevel();
    cursor->FInserting = insertingWas;
    if (engine != nullptr) engine->EnableProtection();
  };
  try {
    // Skipped only when the two objects are neighbours in one paragraph. With the opening object
    // at 4 and the closing one at 5 nothing lies between; with the closing one at 8, clearing
    // starts at 5.
    if (startPar != endPar || startPos + 1 < endPos) {
      cursor->ClearTextInbetween(startPar, startPos + 1, endPar, endPos, withUndo, true);
    }
    // A split may move (and so replace) this object: nothing below reads
    // its members.
    int32_t index = startPos + 1;
    // An empty Value just leaves the pair empty.
    if (!Value.empty()) startPar->InsertEx(index, Value, attr);
  } catch (...) {
    // Closes the undo level and re-enables protection before the exception travels on.
    finish();
    throw;
  }
  finish();
}

// Collects all digits in one whole number and divides once at the end. With a comma as separator,
// "1.234,50" gives 123450 and a divisor of 100, so 1234.5. Text without digits, or an object
// without a partner, gives zero.
double TZqTextObj::EmbeddedTextAsFloat() const {
  const UnicodeString text = EmbeddedText();
  const char16_t separator = ZqSystemDecimalSeparator;
  double value = 0;
  double divisor = 1;
  bool negative = false;
  bool fraction = false;
  for (const char16_t c : text) {
    if (c == u'-') {
      // Each minus sign flips the result, wherever it stands: "5-" is read as -5.
      negative = !negative;
    } else if (c == separator) {
      // A second decimal separator ends the number; what follows is ignored.
      if (fraction) break;
      fraction = true;
    } else if (c >= u'0' && c <= u'9') {
      value = value * 10 + (c - u'0');
      if (fraction) divisor *= 10;
    }
    // Group separators, blanks and other characters are skipped.
  }
  const double result = value / divisor;
  return negative ? -result : result;
}
