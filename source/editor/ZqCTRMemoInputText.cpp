// Text that programs put into the document: the body and cursor check,
// typed strings, new paragraphs and objects at the cursor, and the
// automatic capitals that the engine's paragraph preparation asks for.
#include <algorithm>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

// ========================================================== body and cursor

bool TZqCustomRtfEdit::CheckHasBody() {
  // Brings the editor into a state where text can be inserted: a displayed text, a cursor inside
  // it and an active paragraph, each supplied only if absent. The result is true only when the
  // cursor ends up with a paragraph.
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data == nullptr) return false;
  // With nothing on display the body is shown, and its initialisation is requested through the
  // flag.
  if (FMemo->DisplayedText() == nullptr) {
    FMemo->SetDisplayedText(FMemo->Body());
    FNeedInitRTFData = true;
  }
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  bool result = false;
  if (cursor != nullptr) {
    // A cursor without a block enters the displayed text first, because the search for a first
    // paragraph below starts from the cursor's block.
    if (cursor->RTFData() == nullptr && FMemo->DisplayedText() != nullptr) {
      cursor->EnterBlock(FMemo->DisplayedText());
    }
    if (cursor->active_paragraph == nullptr && cursor->RTFData() != nullptr) {
      if (TParagraph* first = cursor->RTFData()->FirstPar(); first != nullptr) {
        cursor->MoveTo(first, 0, false);
        StartUpdate(1, 0);
        StartUpdate(3, 0);
      }
    }
    result = cursor->active_paragraph != nullptr;
  }
  // Reached without an active paragraph too; only a missing document returns earlier.
  StartUpdate(7, 0);
  return result;
}

TStrings* TZqCustomRtfEdit::Lines() { return CheckActiveText(true)->Lines(); }

void TZqCustomRtfEdit::SetLines(const TStrings& value) { CheckActiveText(true)->SetLines(value); }

// ====================================================== typing from code

void TZqCustomRtfEdit::InputString(const AnsiString& text, int32_t CodePage) {
  (void)CodePage;
  InputStringW(CodePageToUnicode(GetACP(), text));
}

void TZqCustomRtfEdit::InputStringInt(int32_t Value) {
  // Digits and the minus sign are plain ASCII, so the conversion in InputString leaves them
  // unchanged.
  const std::string digits = std::to_string(Value);
  InputString(AnsiString(digits.begin(), digits.end()));
}

void TZqCustomRtfEdit::InputStringW(const UnicodeString& text) {
  // Nothing is inserted when no active paragraph can be found or set.
  if (!CheckHasBody()) return;
  const std::u16string_view all(text);
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const char16_t c = all[i];
    // CR, form feed, DEL, backspace and tab are passed on one at a time as typed input; the text
    // between them goes in as whole pieces. For "ab", CR, LF, "cd" the calls are "ab", CR, "cd".
    if (c != 13 && c != 12 && c != 127 && c != 8 && c != 9) continue;
    // Two such characters in a row leave no text between them, so the insertion is skipped.
    if (i > start) FMemo->InsertWideString(UnicodeString(all.substr(start, i - start)), true);
    FMemo->InputString(UnicodeString(1, c), true, 0);
    // CR LF is one paragraph end.
    if (c == 13 && i + 1 < all.size() && all[i + 1] == 10) ++i;
    start = i + 1;
  }
  // The rest behind the last control character, or the entire text when there was none.
  if (start < all.size()) FMemo->InsertWideString(UnicodeString(all.substr(start)), true);
  // Requested once, after all the pieces are in.
  DelayedReformat();
}

// Adds Count paragraphs, each following from where the cursor was left by the one before. Returns
// the last one created, or null if there was none; a failure ends the loop and keeps those already
// made.
TParagraph* TZqCustomRtfEdit::InputParagraph(int32_t Count) {
  TParagraph* result = nullptr;
  for (int32_t n = 0; n < Count; ++n) {
    if (!FMemo->HasData()) break;
    TZqRTFDataBlock* block = ActiveText();
    if (block == nullptr && FMemo->Body() != nullptr) {
      FMemo->SetDisplayedText(FMemo->Body());
      FNeedInitRTFData = true;
      block = ActiveText();
    }
    if (block == nullptr) break;
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    // The cursor must be in the displayed block before its active paragraph is read.
    if (cursor->RTFData() != block) cursor->EnterBlock(block);
    TParagraph* par = cursor->active_paragraph;
    TParagraph* created = nullptr;
    if (par == nullptr || block->_FFirstPar() == nullptr) {
      // An empty editor (or a cursor without paragraph): a standard
      // paragraph at the end of the text.
      created = block->Empty() ? block->FirstPar() : block->AppendNewPar(false);
    } else if (par->IsTable()) {
      // The cursor on a table: a paragraph behind the table.
      TParagraph* table = par->ParagraphType() == zqIsTable ? par : par->ParentTable();
      created = block->InsertParEx(table != nullptr ? table : par, false);
    } else {
      const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
      // Tested before the start position, so an empty paragraph, where both hold, gets its new
      // neighbour behind it. This keeps repeated rounds moving forward, since each leaves the
      // cursor in an empty paragraph.
      if (pos >= par->CharCount) {
        created = par->SplitAt(pos, false);
      } else if (pos == 0) {
        // Nothing stands before the cursor: the new paragraph goes in front
        // instead of splitting off an empty first half.
        created = par->PrependNewPar(false);
      } else {
        // The second half is split again at its start: its empty front
        // part stands between the halves.
        created = par->SplitAt(pos, false);
        if (created != nullptr) created->SplitAt(0, false);
      }
    }
    if (created == nullptr) break;
    // Marks the new paragraph for initialisation, before the reformat requested at the end.
    created->prop.Include(paprMustInit);
    cursor->MoveTo(created, 0, false);
    cursor->active_paragraph = created;
    cursor->active_posinpar = 0;
    result = created;
  }
  DelayedReformat();
  return result;
}

TZqTextObj* TZqCustomRtfEdit::InputNewObject(TZqTextObjType objtype, bool HasClosing,
                                             bool IsClosing, uint32_t CharAttrIndex) {
  if (!CheckHasBody()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  // A table paragraph does not take the object itself; the cursor must be in a text paragraph.
  if (par == nullptr || par->IsTable()) return nullptr;
  // Saved before the insertion, so undo has the paragraph without the object.
  FMemo->RTFData()->UndoBufferSaveTo(par, zquReplaceParTotal, zqutInput);
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  TZqTextObj* obj = par->InsertNewObject(pos, objtype, HasClosing, IsClosing, CharAttrIndex);
  // In insert mode the cursor goes behind the new object; otherwise it stays where it was.
  if (obj != nullptr && cursor->FInserting) {
    cursor->active_paragraph = par;
    cursor->active_posinpar = std::min(pos + 1, par->CharCount);
  }
  DelayedReformat();
  return obj;
}

TZqTextObj* TZqCustomRtfEdit::InputObject(TZqObject* obj) {
  if (obj == nullptr) return nullptr;
  // The object is the document's from here on: a refused one is freed.
  if (!Changing() || !CheckHasBody()) {
    delete obj;
    return nullptr;
  }
  // Passes zero for width and height, where DropObjectFile passes the object's own size.
  TZqTextObj* result = FMemo->RTFData()->ObjectEnv()->Insert(obj, 0, 0);
  DelayedReformat();
  return result;
}

// ================================================= automatic capitals

namespace {

// True only for letters that have a capital form: "a" qualifies, while "A", "3" and ")" do not.
bool IsLowerCaseLetter(char16_t c) { return WideUpperChar(c) != c && WideLowerChar(c) == c; }

// Below 256 the character is converted as a single byte, above that as UTF-16. A conversion that
// gives nothing returns the character itself, and of a longer result the first unit is taken.
char16_t UpperCaseOf(char16_t c) {
  if (c < 256) {
    const std::string upper = AnsiUpperCase(std::string(1, static_cast<char>(c)));
    return upper.empty() ? c : static_cast<char16_t>(static_cast<unsigned char>(upper[0]));
  }
  const UnicodeString upper = WideUpperCase(std::u16string_view(&c, 1));
  return upper.empty() ? c : upper[0];
}

}  // namespace

// Capitalises the finished word at the cursor when it begins a sentence or the paragraph. Applies
// only to the paragraph that holds the cursor.
void TZqCustomRtfEdit::AutoCapitalize(TParagraph* Par) {
  if (Par == nullptr || !EditOptions().Contains(zqAutoCaptitalize)) return;
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr || cursor->active_paragraph != Par) return;
  const int32_t count = Par->CharCount;
  // Positions outside the text read as a paragraph end.
  auto at = [&](int32_t i) -> char16_t {
    return i >= 0 && i < count ? Par->CharItem[static_cast<size_t>(i)] : char16_t{13};
  };
  auto space = [&](int32_t i) { return at(i) == u' '; };
  auto delimiter = [&](int32_t i) {
    return i < 0 || i >= count ? true : Par->IsWordDelimiter(i);
  };
  int32_t p = cursor->active_posinpar;
  while (p > 0 && space(p)) --p;
  // The word counts as finished only when a space follows it. In "end. next " with the cursor on
  // the last space, p is now 8, the "t".
  if (delimiter(p) || !space(p + 1)) return;
  // Walks back to the first letter, here w = 5; at the paragraph start p ends at -1. The spaces
  // before the word are skipped next, which brings p to the full stop at 3.
  int32_t w = p;
  while (p >= 0 && !delimiter(p)) w = p--;
  while (p > 0 && space(p)) --p;
  // Nothing before the paragraph start is read.
  if (p > 0) {
    const char16_t end = at(p);
    if ((end != u'.' && end != u'!' && end != u'?') || !space(p + 1)) return;
    // A full stop directly after a capital or a digit does not end a sentence, so the word after
    // "B. " or "3. " keeps its small letter.
    if (!space(p - 1) && end == u'.' && !IsLowerCaseLetter(at(p - 1))) return;
  }
  // No sentence mark was checked at the paragraph start, so the word must begin at 0 or 1. This
  // leaves the second word of "a next" alone but allows one leading quote or bracket.
  if (w >= 2 && p <= 0) return;
  if (w < 0 || w >= count) return;
  const char16_t upper = UpperCaseOf(at(w));
  if (upper != at(w)) Par->CharItem[static_cast<size_t>(w)] = upper;
}

void TZqCustomRtfEdit::DoBeforeInitializePar(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                             TZqRTFDataBlock* RTFDataBlock, TParagraph* Par) {
  // Comes before the event, so a handler sees the paragraph with its capitals in place.
  AutoCapitalize(Par);
  if (BeforeInitializePar) BeforeInitializePar(Sender, RTFEngine, RTFDataBlock, Par);
}
