// Counting lines, words, paragraphs and pages, and the page the cursor is
// on.
#include <algorithm>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Table frames and report bands hold no text of their own: the counts skip
// them (their cells and band paragraphs count).
bool IsCounted(const TParagraph* par) {
  switch (par->ParagraphType()) {
    case zqIsTable:
    case zqIsTableRow:
    case zqIsReportGroup:
    case zqIsReportHeaderBand:
    case zqIsReportDataBand:
    case zqIsReportFooterBand:
      return false;
    default:
      return true;
  }
}

// A character belongs to a word unless it is a blank, a control character or one of the four marks
// tested here. So "3.14" gives two words, and a dash standing alone between blanks gives one.
bool IsWordChar(char16_t c) {
  return c > 32 && c != u'.' && c != u',' && c != u'!' && c != u'?';
}

}  // namespace

// Chooses the block that the line, word and paragraph counts run over: the displayed one if the
// document verifies it, otherwise the body. It returns null without a document or a body, and each
// count then gives its own answer for an empty text.
TZqRTFDataBlock* TZqCustomRtfEdit::CountedText() {
  if (!FMemo->HasData()) return nullptr;
  TZqRTFDataBlock* block = FMemo->DisplayedText();
  if (block == nullptr || !FMemo->RTFData()->Verify(block)) block = FMemo->Body();
  return block;
}

int32_t TZqCustomRtfEdit::CountLines() {
  TZqRTFDataBlock* block = CountedText();
  if (block == nullptr || block->Empty()) return 1;
  int32_t lines = 0;
  for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
    if (IsCounted(par)) lines += par->LineCount();
  }
  return lines;
}

int32_t TZqCustomRtfEdit::CountWords() {
  TZqRTFDataBlock* block = CountedText();
  if (block == nullptr || block->Empty()) return 0;
  int32_t words = 0;
  for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
    if (!IsCounted(par)) continue;
    // The flag starts afresh in each paragraph, so a word ends with its paragraph. In "one two,"
    // the count rises at "o" and at "t", where a word character follows none, which gives 2.
    bool inWord = false;
    // The smaller of the two lengths is the limit, so a CharCount larger than the stored text
    // cannot lead to a read past its end.
    const int32_t count = std::min<int32_t>(par->CharCount, static_cast<int32_t>(par->CharItem.size()));
    for (int32_t i = 0; i < count; ++i) {
      const bool wordChar = IsWordChar(par->CharItem[static_cast<size_t>(i)]);
      if (wordChar && !inWord) ++words;
      inWord = wordChar;
    }
  }
  return words;
}

int32_t TZqCustomRtfEdit::CountParagraphs() {
  TZqRTFDataBlock* block = CountedText();
  if (block == nullptr || block->Empty()) return 1;
  int32_t pars = 0;
  for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
    if (IsCounted(par)) ++pars;
  }
  return pars;
}

int32_t TZqCustomRtfEdit::CountPages() { return std::max(FMemo->PaintPageCount(), 1); }

// ==================================================================== pages

int32_t TZqCustomRtfEdit::CPPage() {
  if (!FMemo->HasData()) return -1;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return -1;
  const int32_t page = FMemo->GetPageWithPar(cursor->active_paragraph, cursor->active_posinpar);
  // When the engine finds no page for the position, the page number stored in the paragraph stands
  // in.
  return page >= 0 ? page : cursor->active_paragraph->pagenr;
}

// Value is a zero-based index into the painted pages; one out of range changes nothing. The view
// scrolls even if the page has no paragraph to put the cursor in.
void TZqCustomRtfEdit::SetCPPage(int32_t Value) {
  if (!FMemo->HasData() || Value < 0 || Value >= FMemo->PaintPageCount()) return;
  FMemo->ScrollToY(FMemo->GetPaintPageTop(Value));
  TParagraph* par = nullptr;
  int32_t posinpar = 0;
  if (FMemo->GetFirstParOnPage(Value, par, posinpar) && par != nullptr) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr) cursor->MoveTo(par, posinpar);
    if (FCaret) FCaret->UpdatePos();
  }
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

int32_t TZqCustomRtfEdit::CPPagenrAsDisplayed() {
  if (!FMemo->HasData()) return -1;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return -1;
  const int32_t page = FMemo->GetPageWithPar(cursor->active_paragraph, cursor->active_posinpar);
  if (page < 0) {
    const int32_t nr = cursor->active_paragraph->pagenr;
    // The stored number is zero-based and the displayed one starts at 1, but -1 stays -1 for "no
    // page".
    return nr == -1 ? -1 : nr + 1;
  }
  TZqRTFEnginePaintPages rec;
  TZqVirtPage* shown = nullptr;
  // A page number set in the document wins over the counted one: the first page with a defined
  // number of 5 shows 5, and without one it shows 0 + 1 = 1.
  if (FMemo->GetPaintPage(page, rec, shown) && rec.RTFPageNr > 0 && shown != nullptr &&
      shown->FPagenrAsDefined > 0) {
    return shown->FPagenrAsDefined;
  }
  return page + 1;
}

int32_t TZqCustomRtfEdit::ViewPage() const { return FMemo->ViewPage(); }

void TZqCustomRtfEdit::SetViewPage(int32_t Value) { FMemo->SetViewPage(Value); }
