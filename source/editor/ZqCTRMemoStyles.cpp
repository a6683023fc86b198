// The document-wide tables that programs look things up in while they
// build text (fonts, palette, styles, attribute interfaces) and the
// helpers that paint, reset and find the paragraphs of a style.
#include "platform/graphics/canvas.h"
#include "platform/qt/screen.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Gives programs access to the document's font, colour and style tables and works on the
// paragraphs that use a named style. The lookups go through PropsOf and answer with a neutral
// value such as -1, 0, clNone or null while there is no document. The style helpers first turn the
// name into a number with GetStyleNrForName, where 0 means no such style, and then compare it with
// each paragraph's BaseStyleNr. Some of them change the paragraphs found, others move the cursor
// to one.
TZqRTFProps* PropsOf(TZqRTFEnginePaint* memo) {
  return memo->HasData() ? memo->RTFData()->RTFProps() : nullptr;
}

// Every paragraph of the document, block by block, in tree order.
template <typename Visit>
void ForEveryParagraph(TZqRTFDataCollectionBase* data, Visit visit) {
  for (int32_t b = 0; b < data->Count(); ++b) {
    TZqRTFDataBlock* block = data->GetItem(b);
    if (block == nullptr) continue;
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) visit(par);
  }
}

}  // namespace

// ================================================================= lookups

int32_t TZqCustomRtfEdit::GetFontNr(const UnicodeString& AName) {
  TZqRTFProps* props = PropsOf(FMemo.get());
  // Goes through AddFontName, not a plain search, so asking for a number can enter the name in the
  // table.
  return props != nullptr ? props->AddFontName(AName) : -1;
}

UnicodeString TZqCustomRtfEdit::GetFontName(int32_t nr) {
  TZqRTFProps* props = PropsOf(FMemo.get());
  // Valid numbers run from 0 to FontMaxAnz() - 1; others give an empty name.
  if (props == nullptr || nr < 0 || nr >= props->FontMaxAnz()) return {};
  return props->GetFontName(nr);
}

int32_t TZqCustomRtfEdit::GetColorNr(TColor aColor) {
  TZqRTFProps* props = PropsOf(FMemo.get());
  int32_t nr = 0;
  // 0 stands for no document and for no matching colour alike, so a caller cannot tell either from
  // a match at index 0.
  if (props == nullptr || !props->FindMatchingColor(aColor, true, nr)) return 0;
  return nr;
}

TColor TZqCustomRtfEdit::NrToColor(int32_t ColorIndex) {
  TZqRTFProps* props = PropsOf(FMemo.get());
  return props != nullptr ? props->GetColorTable(ColorIndex) : clNone;
}

void TZqCustomRtfEdit::SetTextColor(int32_t index, TColor col) {
  if (TZqRTFProps* props = PropsOf(FMemo.get()); props != nullptr) {
    // Changes the table entry alone; no repaint is requested here.
    props->SetColorTable(index, col);
  }
}

int32_t TZqCustomRtfEdit::TextColorCount() {
  TZqRTFProps* props = PropsOf(FMemo.get());
  return props != nullptr ? props->ColorTableCount() : 0;
}

int32_t TZqCustomRtfEdit::GetStyleNrForName(const UnicodeString& StyleName) {
  TZqRTFStyleCollection* styles = ParStyles();
  // An empty name is answered with 0 without a search, and the helpers below take 0 as their sign
  // to stop.
  return styles != nullptr && !StyleName.empty() ? styles->GetID(StyleName) : 0;
}

UnicodeString TZqCustomRtfEdit::GetStyleNameForNr(int32_t StyleNr) {
  TZqRTFStyleCollection* styles = ParStyles();
  return styles != nullptr && StyleNr != 0 ? styles->GetStyleName(StyleNr) : UnicodeString();
}

TZqRTFStyleCollection* TZqCustomRtfEdit::ParStyles() {
  TZqRTFProps* props = PropsOf(FMemo.get());
  return props != nullptr ? props->ParStyles() : nullptr;
}

TZqRTFNumberStyleCollection* TZqCustomRtfEdit::NumberStyles() {
  TZqRTFProps* props = PropsOf(FMemo.get());
  return props != nullptr ? props->NumberStyles() : nullptr;
}

TZqOwnedCharAttrInterface* TZqCustomRtfEdit::DefaultAttr() {
  return FMemo->HasData() ? FMemo->RTFData()->DefaultAttr() : nullptr;
}

TZqCurrentWritingmodeAttrInterface* TZqCustomRtfEdit::WritingAttr() {
  // This one and SelectedTextAttr belong to the cursor, while DefaultAttr comes from the document
  // and AttrHelper from its properties.
  return FMemo->HasData() ? FMemo->RTFData()->Cursor()->WritingTextAttr() : nullptr;
}

TZqStoredCharAttrInterface* TZqCustomRtfEdit::AttrHelper() {
  TZqRTFProps* props = PropsOf(FMemo.get());
  return props != nullptr ? props->AttrHelper() : nullptr;
}

TZqSelectedTextAttrInterface* TZqCustomRtfEdit::SelectedTextAttr() {
  return FMemo->HasData() ? FMemo->RTFData()->Cursor()->SelectedTextAttr() : nullptr;
}

// ================================================= paragraph-style helpers

int32_t TZqCustomRtfEdit::ParStylePaint(const UnicodeString& StyleName, TCanvas* toCanvas,
                                        const RECT& r) {
  if (toCanvas == nullptr) return 0;
  TZqRTFStyleCollection* styles = ParStyles();
  TZqRTFStyleElement* element = styles != nullptr ? styles->GetStyle(StyleName) : nullptr;
  // A known style is painted as a sample paragraph showing its own name. An unknown one, or one
  // without a text style, falls back to the bare name in the canvas font. Both ways return a
  // height.
  if (element != nullptr && element->GetTextStyle() != nullptr) {
    const int32_t res = Screen().PixelsPerInch();
    return FMemo->PaintSinglePar(element->GetTextStyle(), toCanvas, false, StyleName, res, res, r);
  }
  const int32_t height = toCanvas->TextHeight(StyleName);
  // With an empty rectangle the fallback just measures and draws nothing.
  if (r.right > r.left) toCanvas->TextOut(r.left + 1, r.top + 1, StyleName);
  return height;
}

int32_t TZqCustomRtfEdit::ParStyleNormalizePar(const UnicodeString& StyleName) {
  const int32_t nr = GetStyleNrForName(StyleName);
  if (nr == 0) return 0;
  int32_t count = 0;
  // The data is there at this point: a number other than 0 comes out of ParStyles, which needs a
  // document.
  ForEveryParagraph(FMemo->RTFData(), [&](TParagraph* par) {
    if (par->BaseStyleNr() != nr) return;
    par->ClearCharAttributes(true);
    ++count;
  });
  // The layout is asked for once after the loop, and not at all when no paragraph had the style.
  if (count > 0) DelayedReformat();
  return count;
}

int32_t TZqCustomRtfEdit::ParStyleMarkForReformat(const UnicodeString& StyleName) {
  const int32_t nr = GetStyleNrForName(StyleName);
  if (nr == 0) return 0;
  int32_t count = 0;
  ForEveryParagraph(FMemo->RTFData(), [&](TParagraph* par) {
    if (par->BaseStyleNr() != nr) return;
    // Just sets the flag and counts; unlike ParStyleNormalizePar it requests no layout, so that is
    // left to the caller.
    par->prop.Include(paprMustInit);
    ++count;
  });
  return count;
}

bool TZqCustomRtfEdit::ParStyleLocateFirst(const UnicodeString& StyleName, TParagraph* startpar) {
  const int32_t nr = GetStyleNrForName(StyleName);
  if (nr == 0 || !CheckHasBody()) return false;
  // The search includes startpar itself and runs to the end without wrapping round.
  TParagraph* par = startpar != nullptr ? startpar : FirstPar();
  while (par != nullptr && par->BaseStyleNr() != nr) par = par->globalnext();
  // Leaves before the selection is hidden, so a failed search keeps the selection as it was.
  if (par == nullptr) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  cursor->HideSelection();
  // The paragraph may lie in another block than the cursor; that block has to be entered before
  // MoveTo can go to it.
  if (par->RTFDataBlock() != cursor->RTFData()) cursor->EnterBlock(par->RTFDataBlock());
  cursor->MoveTo(par, 0, false);
  cursor->SelectParagraph(par);
  ShowCursor();
  return true;
}

bool TZqCustomRtfEdit::ParStyleCPMoveTo(const UnicodeString& StyleName) {
  if (!CheckHasBody()) return false;
  TParagraph* current = FMemo->Cursor()->active_paragraph;
  TParagraph* after = current != nullptr ? current->globalnext() : nullptr;
  // Starts behind the current paragraph and, if nothing follows, once more from the beginning.
  // With the style on paragraphs 2, 5 and 9 and the cursor in 5, calls lead to 9, then 2. If the
  // current paragraph is the one match, it is found again.
  if (after != nullptr && ParStyleLocateFirst(StyleName, after)) return true;
  return ParStyleLocateFirst(StyleName, nullptr);
}
