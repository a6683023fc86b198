// The cursor-position API: where the cursor is, the text around it and
// small moves, read and written straight on the document's cursor.
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Gives callers the cursor as a set of plain values: position, line, paragraph, character, word
// and selection. A place is held as a paragraph plus an offset in it, and the position methods
// translate that to one number over the whole block. Without a document most readers fall back to
// a neutral value such as 0, -1 or null, while ActivePar and CheckActiveText throw. Some state is
// shared between calls: SetSelLength measures from FSelStart, so the start has to be set before
// the length, and SetCPWord replaces the range that CPWord has just recorded.
constexpr char16_t kParEnd = 13;
const char* const kNoActiveParagraph = "The ActiveParagraph has not been set. Please use CPPosition";

// The laid-out line of a position (0 before the first layout).
int32_t LineAt(TParagraph* par, int32_t posinpar, bool atLineEnd) {
  if (par == nullptr || par->Lines.empty()) return 0;
  // At a line wrap one offset is both the end of a line and the start of the next; atLineEnd
  // decides which of the two is meant.
  return par->LineOfPos(posinpar, atLineEnd);
}

// An offset outside the text reads as the paragraph end, on both sides: in "ab" the offsets 2 and
// -1 give 13. Without a paragraph the result is 0, so callers can tell the two cases apart.
char16_t CharOf(const TParagraph* par, int32_t posinpar) {
  if (par == nullptr) return 0;
  if (posinpar < 0 || posinpar >= par->CharCount) return kParEnd;
  return par->CharItem[static_cast<size_t>(posinpar)];
}

// Overwrites one existing character. The paragraph end is no stored character, so the offset equal
// to CharCount is refused. The length stays the same, yet the paragraph is marked for a new
// layout, as the new character may differ in width.
bool SetCharOf(TParagraph* par, int32_t posinpar, char16_t c) {
  if (par == nullptr || posinpar < 0 || posinpar >= par->CharCount) return false;
  par->CharItem[static_cast<size_t>(posinpar)] = c;
  par->prop.Include(paprMustInit);
  return true;
}

// 8-bit characters are taken as Latin-1 code points both ways.
char NarrowChar(char16_t c) { return c < 256 ? static_cast<char>(c) : '?'; }
// The step through unsigned char prevents sign extension: where char is signed, 0xE9 would
// otherwise become 0xFFE9 instead of 0x00E9.
char16_t WidenChar(char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); }

}  // namespace

// ====================================================== active paragraph

TParagraph* TZqCustomRtfEdit::ActivePar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  // With a document but no paragraph under the cursor, CheckHasBody gets the chance to supply one,
  // and the cursor is read again. If that fails too, the caller gets an exception and not null.
  if (par == nullptr && FMemo->HasData()) {
    CheckHasBody();
    par = FMemo->Cursor()->active_paragraph;
  }
  if (par == nullptr) throw Exception(kNoActiveParagraph);
  return par;
}

// Splits the text at the cursor to open a paragraph there and returns the result of the first
// split.
TParagraph* TZqCustomRtfEdit::InsertPar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) {
    // Nothing is split without a cursor paragraph.
    return ActivePar();
  }
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  // The splits are no step of the user's: nothing is recorded for undo.
  TZqRTFDataBlock* block = par->RTFDataBlock();
  const bool undoWas = block != nullptr && block->ActivateUNDO();
  if (undoWas) block->SetActivateUNDO(false);
  TParagraph* result = nullptr;
  try {
    result = par->SplitAt(pos, false);
    // If the first split carried text along, a second one at its start separates that text from
    // the paragraph returned. With the cursor at the paragraph end there is no such text, and one
    // split is enough.
    if (result != nullptr && result->CharCount > 0) result->SplitAt(0, false);
  } catch (...) {
    // Undo recording is switched back on before the exception travels on; otherwise later edits
    // would go unrecorded.
    if (undoWas) block->SetActivateUNDO(true);
    throw;
  }
  if (undoWas) block->SetActivateUNDO(true);
  // The cursor stays before the split whatever the paragraphs told it.
  cursor->active_paragraph = par;
  cursor->active_posinpar = pos;
  return result;
}

// Unlike ActivePar this answers null instead of throwing when there is no body.
TParagraph* TZqCustomRtfEdit::ActiveParagraph() {
  if (!CheckHasBody()) return nullptr;
  return FMemo->Cursor()->active_paragraph;
}

void TZqCustomRtfEdit::SetActiveParagraph(TParagraph* Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // A paragraph of another block needs the cursor to change to that block first. If the cursor
  // does not accept the block, nothing is changed, so paragraph and block cannot disagree.
  if (Value != nullptr && Value->RTFDataBlock() != nullptr &&
      Value->RTFDataBlock() != cursor->RTFData()) {
    cursor->SetRTFData(Value->RTFDataBlock());
    if (cursor->RTFData() != Value->RTFDataBlock()) return;
  }
  cursor->active_paragraph = Value;
  // A position past the end of a shorter paragraph would point behind its
  // text: it is cut down to the paragraph's length.
  cursor->active_posinpar =
      Value != nullptr ? std::clamp(cursor->active_posinpar, 0, Value->CharCount) : 0;
}

int32_t TZqCustomRtfEdit::ActivePosInPar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  return cursor != nullptr ? cursor->active_posinpar : 0;
}

void TZqCustomRtfEdit::SetActivePosInPar(int32_t Value) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return;
  cursor->MoveTo(cursor->active_paragraph, Value);
}

// The offset within the paragraph at which the cursor's line begins, not a position in the whole
// text.
int32_t TZqCustomRtfEdit::ActiveLineStart() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return 0;
  return par->LineOffset(LineAt(par, cursor->active_posinpar, cursor->ShowCAtLineEnd));
}

int32_t TZqCustomRtfEdit::ActiveLineLen() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return 0;
  if (par->Lines.empty()) return par->CharCount;
  return par->LineLength(LineAt(par, cursor->active_posinpar, cursor->ShowCAtLineEnd));
}

TParagraph* TZqCustomRtfEdit::FirstPar() {
  if (!FMemo->HasData()) return nullptr;
  if (!CheckHasBody() && FMemo->RTFData() == nullptr) return nullptr;
  return FMemo->FirstPar();
}

void TZqCustomRtfEdit::SetFirstPar(TParagraph* Value) {
  if (FMemo->HasData()) FMemo->SetFirstPar(Value);
}

TParagraph* TZqCustomRtfEdit::LastPar() {
  TParagraph* par = FirstPar();
  if (par == nullptr) return nullptr;
  while (par->NextPar() != nullptr) par = par->NextPar();
  return par;
}

TParagraph* TZqCustomRtfEdit::ActiveFirstPar() {
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr || block->Empty()) return nullptr;
  return block->FirstPar();
}

// Returns the active text or throws. With MakeVisible it first tries to display the body, and it
// leaves FNeedInitRTFData set so that CreateWnd checks the body again once there is a window.
TZqRTFDataBlock* TZqCustomRtfEdit::CheckActiveText(bool MakeVisible) {
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr && MakeVisible && FMemo->HasData() && FMemo->Body() != nullptr) {
    FMemo->SetDisplayedText(FMemo->Body());
    FNeedInitRTFData = true;
    block = ActiveText();
  }
  if (block == nullptr) throw Exception("Undefined ActiveText - please use CheckHasBody()");
  return block;
}

// ============================================================= positions

int32_t TZqCustomRtfEdit::CPPosition() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  return cursor != nullptr ? cursor->position() : -1;
}

void TZqCustomRtfEdit::SetCPPosition(int32_t Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // A cursor that is in a block but has no paragraph yet starts at the block's first one, before
  // the body check and the move below rely on it.
  if (cursor->RTFData() != nullptr && cursor->active_paragraph == nullptr) {
    if (TParagraph* first = cursor->RTFData()->FirstPar(); first != nullptr) {
      cursor->active_paragraph = first;
      cursor->active_posinpar = 0;
    }
  }
  if (!CheckHasBody()) return;
  if (cursor->RTFData() == nullptr && FMemo->DisplayedText() != nullptr) {
    cursor->EnterBlock(FMemo->DisplayedText());
  }
  // Selecting is switched off before the move, and the attribute is fetched after it, so that it
  // belongs to the new position.
  cursor->SetSelectText(false);
  cursor->SetPosition(Value);
  cursor->GetCharAttr(tsIgnore);
}

// Reading has a side effect: the value found is kept in FSelStart, which SetSelLength uses as its
// starting point. Without a selection it is the cursor position, or -1 without a document.
int32_t TZqCustomRtfEdit::SelStart() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor != nullptr && cursor->IsSelected()) {
    FSelStart = cursor->SelStart();
  } else {
    FSelStart = CPPosition();
  }
  return FSelStart;
}

// The value is remembered as well as applied, so that a following SetSelLength starts from it even
// though the cursor may move.
void TZqCustomRtfEdit::SetSelStart(int32_t Value) {
  FSelStart = Value;
  SetCPPosition(Value);
}

int32_t TZqCustomRtfEdit::SelLength() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  return cursor != nullptr ? cursor->SelLength() : 0;
}

void TZqCustomRtfEdit::SetSelLength(int32_t Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // A length of 0 takes an existing selection away and leaves the cursor where it is.
  if (Value == 0 && cursor->IsSelected()) {
    HideSelection();
    return;
  }
  // After SetSelStart(10), a length of 5 selects from 10 on and the cursor then goes to 10 + 5 =
  // 15.
  cursor->SetSelPosLen(FSelStart, Value);
  // The caret goes to the selection's far end; the selection stays.
  SetCPPosition(FSelStart + Value);
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

// Zero-based, found by walking from the first paragraph of the block, so the time grows with the
// distance. The result is -1 if the walk does not meet the cursor's paragraph.
int32_t TZqCustomRtfEdit::CPParNr() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr || cursor->RTFData() == nullptr || cursor->active_paragraph == nullptr)
    return -1;
  int32_t nr = 0;
  for (TParagraph* p = cursor->RTFData()->FirstPar(); p != nullptr; p = p->Next(), ++nr) {
    if (p == cursor->active_paragraph) return nr;
  }
  return -1;
}

void TZqCustomRtfEdit::SetCPParNr(int32_t Value) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr || cursor->RTFData() == nullptr) return;
  TParagraph* par = cursor->RTFData()->FirstPar();
  if (par == nullptr) return;
  // The walk stops at the last paragraph: 7 in a text of three paragraphs leads to the third, and
  // a negative number to the first.
  for (int32_t i = 0; i < Value && par->Next() != nullptr; ++i) par = par->Next();
  cursor->MoveTo(par, 0);
}

int32_t TZqCustomRtfEdit::CPColNr() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  return cursor != nullptr ? cursor->cursor_pos() : 0;
}

void TZqCustomRtfEdit::SetCPColNr(int32_t Value) {
  if (FMemo->HasData()) FMemo->Cursor()->SetCursorPos(Value);
}

int32_t TZqCustomRtfEdit::CPLineNr() {
  int32_t pos = 0, lin = 0, par = 0, posInPar = 0;
  // GetPosition fills all four values together; the other three are dropped here.
  GetPosition(pos, lin, par, posInPar);
  return lin;
}

void TZqCustomRtfEdit::SetCPLineNr(int32_t Value) { SetPosition(0, Value, 0, 0); }

int32_t TZqCustomRtfEdit::CPLineNrLog() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return 0;
  return par->LineStartNr() + LineAt(par, cursor->active_posinpar, cursor->ShowCAtLineEnd);
}

// Counts from the first text line of the page. If the page or such a line cannot be found, for
// example before a layout, the number within the whole text is returned instead.
int32_t TZqCustomRtfEdit::CPPageLineNr() {
  const int32_t logical = CPLineNrLog();
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr || par->RTFDataBlock() == nullptr) return logical;
  const int32_t pageNr =
      par->LinePageNr(LineAt(par, cursor->active_posinpar, cursor->ShowCAtLineEnd));
  if (pageNr < 0 || pageNr >= par->RTFDataBlock()->_PageListCount()) return logical;
  TZqVirtPage* page = par->RTFDataBlock()->GetPages(pageNr);
  TParagraph* firstPar = nullptr;
  int32_t firstLin = 0;
  if (page == nullptr || !page->FindFirstTextLine(firstPar, firstLin) || firstPar == nullptr)
    return logical;
  return logical - (firstPar->LineStartNr() + firstLin);
}

void TZqCustomRtfEdit::SetPositionXY(int32_t X, int32_t Y) {
  if (FMemo->HasData()) FMemo->c_pos(X, Y, false, false);
}

int32_t TZqCustomRtfEdit::CPLogicalParagraphEnd() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (cursor == nullptr || block == nullptr || cursor->active_paragraph == nullptr) return 0;
  auto white = [](const TParagraph* p, int32_t i) {
    if (i >= p->CharCount) return false;
    const char16_t c = p->CharItem[static_cast<size_t>(i)];
    return c == u' ' || c == u'\t';
  };
  for (TParagraph* p = cursor->active_paragraph->Next(); p != nullptr; p = p->Next()) {
    TParagraph* before = p->PrevPar();
    if (before == nullptr || (before->CharCount == 0 && white(p, 0) && white(p, 1))) {
      return block->GetPosition(p, p->CharCount);
    }
  }
  TParagraph* last = block->LastPar();
  if (last == nullptr) return 0;
  // The last paragraph of the block may be a container; the end of the text is then in its
  // innermost last child.
  if (last->HasChildren()) last = last->LastInnerChild();
  return block->GetPosition(last, last->CharCount);
}

// Turns a count of plain characters into a text position. Objects take up a position but are not
// counted, and each paragraph passed adds CountForCR. With "abc" and "defg", a count of 5 and 1
// per paragraph end, the first paragraph leaves 2 to count and R at 4; "d" makes that 1 and 5, and
// "e" ends the search at 5.
int32_t TZqCustomRtfEdit::ConvertToCPPosition(int32_t CountOfChar, int32_t CountForCR) {
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr) return 0;
  int32_t R = 0;
  int32_t count = CountOfChar;
  for (TParagraph* p = block->FirstPar(); p != nullptr && count > 0; p = p->Next()) {
    // A paragraph without objects that is shorter than the rest is skipped as a whole. One exactly
    // as long goes through the loop, since the character searched for is its last.
    if (!p->HasObjects(true, {}) && p->CharCount < count) {
      count -= p->CharCount;
      R += p->CharCount;
    } else {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        // For an object the decrement is not reached, so just the position behind the test moves
        // on.
        if (!p->IsCharObject(i) && --count == 0) return R;
        ++R;
      }
    }
    R += CountForCR;
  }
  return R;
}

// ===================================================== text at the cursor

char16_t TZqCustomRtfEdit::CPWideChar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) return 0;
  // At the end of a paragraph this gives 13, and 0 without a cursor or paragraph.
  return CharOf(cursor->active_paragraph, cursor->active_posinpar);
}

void TZqCustomRtfEdit::SetCPWideChar(char16_t Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  SetCharOf(cursor->active_paragraph, cursor->active_posinpar, Value);
}

// A character that does not fit into 8 bits reads as a question mark, so reading a character here
// and writing it back can change the text.
char TZqCustomRtfEdit::CPChar() { return NarrowChar(CPWideChar()); }
void TZqCustomRtfEdit::SetCPChar(char Value) { SetCPWideChar(WidenChar(Value)); }

char16_t TZqCustomRtfEdit::CPPrevWideChar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) return 0;
  // At offset 0 this asks for -1 and gets 13, as if the end of the paragraph before had been read.
  return CharOf(cursor->active_paragraph, cursor->active_posinpar - 1);
}

void TZqCustomRtfEdit::SetCPPrevWideChar(char16_t Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // At the start of a paragraph there is nothing to overwrite, and the call has no effect.
  SetCharOf(cursor->active_paragraph, cursor->active_posinpar - 1, Value);
}

char TZqCustomRtfEdit::CPPrevChar() { return NarrowChar(CPPrevWideChar()); }
void TZqCustomRtfEdit::SetCPPrevChar(char Value) { SetCPPrevWideChar(WidenChar(Value)); }

// The index counts from the cursor and may be negative. It does not cross into other paragraphs:
// beyond either end the answer is 13.
char16_t TZqCustomRtfEdit::GetCPCharPlusIndex(int32_t index) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) return 0;
  return CharOf(cursor->active_paragraph, cursor->active_posinpar + index);
}

void TZqCustomRtfEdit::SetCPCharPlusIndex(int32_t index, char16_t C) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  SetCharOf(cursor->active_paragraph, cursor->active_posinpar + index, C);
}

uint32_t TZqCustomRtfEdit::CPCharAttr() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return 0;
  const int32_t pos = cursor->active_posinpar;
  if (pos >= 0 && pos < par->CharCount) return par->HasAttr() ? par->GetCharAttr(pos) : 0;
  // At the end of a paragraph there is no character to ask, so the first character of the next
  // paragraph that has text and attributes answers. If none follows, the result is 0.
  for (TParagraph* p = par->Next(); p != nullptr; p = p->Next()) {
    if (p->CharCount > 0 && p->HasAttr()) return p->GetCharAttr(0);
  }
  return 0;
}

void TZqCustomRtfEdit::SetCPCharAttr(uint32_t Value) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  // Unlike the reading side, this does not look at following paragraphs: at a paragraph end
  // nothing is set.
  if (par == nullptr || cursor->active_posinpar < 0 || cursor->active_posinpar >= par->CharCount)
    return;
  par->SetCharAttr(cursor->active_posinpar, Value);
}

UnicodeString TZqCustomRtfEdit::CPLine() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return {};
  const int32_t start = ActiveLineStart();
  // The line length is cut to the text still present after the line start, so the copy below stays
  // inside the paragraph.
  const int32_t len = std::min(ActiveLineLen(), par->CharCount - start);
  if (len <= 0) return {};
  return UnicodeString(par->CharItem.begin() + start, par->CharItem.begin() + start + len);
}

void TZqCustomRtfEdit::SetCPLine(const UnicodeString& Value) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return;
  const int32_t start = std::clamp(ActiveLineStart(), 0, par->CharCount);
  const int32_t len = std::clamp(ActiveLineLen(), 0, par->CharCount - start);
  // Read before the replacement, while the old first character still stands there; all characters
  // of the new line then get this one attribute.
  const uint32_t attr = par->GetCharAttr(start);
  par->ReplaceW(start, len, Value);
  const int32_t newLen = std::min(static_cast<int32_t>(Value.size()), par->CharCount - start);
  if (par->HasAttr()) {
    for (int32_t i = 0; i < newLen; ++i) par->SetCharAttr(start + i, attr);
  }
  par->prop.Include(paprMustInit);
  // A shorter line can leave the cursor behind the text, so it is drawn back to the paragraph end.
  cursor->active_posinpar = std::min(cursor->active_posinpar, par->CharCount);
}

UnicodeString TZqCustomRtfEdit::CPPar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  return par != nullptr ? par->WideText() : UnicodeString();
}

void TZqCustomRtfEdit::SetCPPar(const UnicodeString& Value) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return;
  par->SetText(Value);
  // The whole text is exchanged, so the old offset is kept as far as the new length allows.
  cursor->active_posinpar = std::min(cursor->active_posinpar, par->CharCount);
}

// Finds the word at the cursor and records its start and length. In "one two" with the cursor at
// 5, the search goes back to the blank at 3, starts at 4 and counts three characters: "two". The
// fields are reset first, so an early return does not leave the values of a former call.
UnicodeString TZqCustomRtfEdit::CPWord() {
  FSpaceAtGetCPWordFoundPos = false;
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  FGetCPWordFoundPos = cursor != nullptr ? cursor->active_posinpar : 0;
  FGetCPWordFoundLen = 0;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return {};
  const int32_t cp = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  int32_t start = cp;
  // A cursor on a delimiter steps back once, so that directly behind "one" the word before the
  // cursor is found.
  if (start > 0 && par->IsWordDelimiter(start)) --start;
  while (start > 0 && !par->IsWordDelimiter(start)) --start;
  if (par->IsWordDelimiter(start)) {
    FSpaceAtGetCPWordFoundPos = true;
    ++start;
  }
  // An object at the start of the word is not part of the text returned; the word begins behind
  // it.
  if (start < par->CharCount && par->IsCharObject(start)) ++start;
  int32_t len = 0;
  // While a completed word is being handled, the word ends at the cursor, even if more characters
  // follow: with the cursor at 5 in "one two" that is just "t".
  while (start + len < par->CharCount && !par->IsWordDelimiter(start + len) &&
         !(FInAfterCompleteWordEvent && start + len >= cp)) {
    ++len;
  }
  FGetCPWordFoundPos = start;
  FGetCPWordFoundLen = len;
  if (len <= 0) return {};
  return UnicodeString(par->CharItem.begin() + start, par->CharItem.begin() + start + len);
}

// Replaces the range that CPWord records. If no word is found the length is 0 and the value is
// inserted; an empty value removes the word.
void TZqCustomRtfEdit::SetCPWord(const UnicodeString& Value) {
  CPWord();
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return;
  const int32_t start = std::clamp(FGetCPWordFoundPos, 0, par->CharCount);
  par->Replace(start, FGetCPWordFoundLen, Value);
  // The cursor goes behind the new word, for its old offset refers to the text before the
  // replacement. The paragraph is then measured again at its new length.
  cursor->MoveTo(par, start + static_cast<int32_t>(Value.size()), false);
  FMemo->InitializePar(par->RTFDataBlock(), par, 0, par->CharCount);
  FCPWordModified = true;
  StartUpdate(1, 0);
}

TZqTextObj* TZqCustomRtfEdit::CPObj() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  return cursor != nullptr ? cursor->ObjAtCP() : nullptr;
}

TZqTextObj* TZqCustomRtfEdit::SelectedObject() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  return cursor != nullptr ? cursor->SelectedObject() : nullptr;
}

void TZqCustomRtfEdit::SetSelectedObject(TZqTextObj* Value) {
  if (FMemo->HasData()) FMemo->Cursor()->SetSelectedObject(Value);
}

// ======================================================= tests and moves

bool TZqCustomRtfEdit::Bof() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  // False without a cursor paragraph, as is Eof; a missing document therefore counts as neither
  // start nor end.
  return par != nullptr && cursor->active_posinpar <= 0 && par->prev() == nullptr;
}

bool TZqCustomRtfEdit::Eof() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  return par != nullptr && par->Next() == nullptr && cursor->active_posinpar >= par->CharCount;
}

// Looks at bodies, headers and footers; text in blocks of other kinds does not count. A single
// such block with content is enough for false.
bool TZqCustomRtfEdit::IsEmpty() {
  if (!FMemo->HasData()) return true;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block == nullptr) continue;
    const TZqPagePropertyKind kind = block->Kind();
    if ((kind == zqIsBody || kind == zqIsHeader || kind == zqIsFooter) && !block->Empty())
      return false;
  }
  return true;
}

// Without a document or paragraph both line tests say true. Before the first layout LineAt gives
// 0, so any place in the first paragraph then counts as the first line.
bool TZqCustomRtfEdit::IsFirstLine() {
  if (!FMemo->HasData()) return true;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return true;
  return par->prev() == nullptr &&
         LineAt(par, cursor->active_posinpar, cursor->ShowCAtLineEnd) == 0;
}

bool TZqCustomRtfEdit::IsLastLine() {
  if (!FMemo->HasData()) return true;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return true;
  // A paragraph that follows rules out the last line, so the line number is compared in the final
  // paragraph alone.
  if (par->Next() != nullptr) return false;
  return LineAt(par, cursor->active_posinpar, cursor->ShowCAtLineEnd) >= par->LastLine();
}

// HasData is asked first and ends the expression if false, so the cursor is not used without a
// document. False thus means no document or whatever the cursor reports as no move; the other
// moves follow the same form.
bool TZqCustomRtfEdit::CPMoveNext() { return FMemo->HasData() && FMemo->Cursor()->CPMoveNext(); }
bool TZqCustomRtfEdit::CPMoveBack() { return FMemo->HasData() && FMemo->Cursor()->CPMoveBack(); }
bool TZqCustomRtfEdit::CPMoveDownLine() {
  return FMemo->HasData() && FMemo->Cursor()->MoveDownLine();
}
bool TZqCustomRtfEdit::CPMoveDownPar() { return FMemo->HasData() && FMemo->Cursor()->MoveDownPar(); }
bool TZqCustomRtfEdit::CPMoveUpLine() { return FMemo->HasData() && FMemo->Cursor()->MoveUpLine(); }
bool TZqCustomRtfEdit::CPMoveUpPar() { return FMemo->HasData() && FMemo->Cursor()->MoveUpPar(); }
