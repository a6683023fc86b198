// The format brush: the formatting picked up at the cursor of one editor,
// applied to the next selection of any editor; and the same formatting as a
// clipboard style record.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/qt/screen.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// The modes that pick something up; a brush without any of them is off.
constexpr TZqFormatBrushMode kPickUp{zqBrushStyle, zqBrushCharProp, zqBrushParProp};

// The paragraph attributes of par as style-string text, tab stops only when
// asked for.
AnsiString ParagraphAttrText(TParagraph* par, bool tabstops) {
  if (par == nullptr) return {};
  return par->AGetZqSS(false, false, tabstops, false, false);
}

// Gives the selected paragraphs the picked-up paragraph attributes. The
// text replaces their attributes; a text without tab stops leaves their
// own stops as they are.
void PaintParagraphAttr(TZqRTFDataCursor& cursor, TZqSelectedTextAttrInterface& selected,
                        const AnsiString& text, bool tabstops) {
  std::vector<std::pair<TParagraph*, TParOneParStates>> kept;
  if (!tabstops) {
    cursor.CallForSelectedText(
        nullptr, {},
        [&kept](TObject*, TParagraph* par, bool, int32_t, int32_t, bool&) {
          TParOneParStates state = par->State();
          kept.emplace_back(par, state);
          par->SetState(state.Include(zqstystateProtectTabs));
        },
        nullptr, nullptr, nullptr);
  }
  auto restore = [&kept] {
    for (auto& [par, state] : kept) par->SetState(state);
  };
  try {
    selected.SelParSetZqSS(text);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// The clipboard, open for as long as the object lives.
class TOpenStyleClipboard {
public:
  explicit TOpenStyleClipboard(HWND owner) : FOpen(OpenClipboard(owner)) {}
  ~TOpenStyleClipboard() {
    if (FOpen) CloseClipboard();
  }
  TOpenStyleClipboard(const TOpenStyleClipboard&) = delete;
  TOpenStyleClipboard& operator=(const TOpenStyleClipboard&) = delete;
  bool IsOpen() const { return FOpen; }

private:
  bool FOpen;
};

}  // namespace

void TZqCustomRtfEdit::BrushStart(const TZqFormatBrushMode& Mode) {
  if ((Mode * kPickUp).Empty()) {
    BrushEnd();
    return;
  }
  if (Cursor() != crZqBrush) FOrgCursor = Cursor();
  TZqFormatBrushState& brush = ZqFormatBrush();
  brush.Mode = Mode;
  brush.ParAttr.clear();
  brush.CharAttr.clear();
  brush.StyleName.clear();
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor != nullptr && Mode.Contains(zqBrushParProp)) {
    TParagraph* par = cursor->active_paragraph;
    if (IsSelected()) {
      int32_t spos = 0;
      if (TParagraph* first = cursor->GetBlockStart(spos)) par = first;
    }
    brush.ParAttr = ParagraphAttrText(par, Mode.Contains(zqTabstops));
  }
  if (Mode.Contains(zqBrushCharProp)) {
    if (TZqCurrentWritingmodeAttrInterface* writing = WritingAttr())
      brush.CharAttr = writing->AGetZqSS(false, false);
  }
  if (cursor != nullptr && Mode.Contains(zqBrushStyle) && cursor->active_paragraph != nullptr) {
    brush.StyleName = cursor->active_paragraph->ABaseStyleName();
  }
  Screen().SetCursor(crZqBrush);
  SetCursor(crZqBrush);
}

void TZqCustomRtfEdit::BrushApply() {
  TZqFormatBrushState& brush = ZqFormatBrush();
  if (!IsSelected() || (brush.Mode * kPickUp).Empty()) return;
  // Painting formatting is a change by the user: text that may not change
  // keeps its formatting, and the brush stays for another selection.
  if (!Changing()) return;
  // The brush may be ended by what runs below; its picked-up state is
  // taken first.
  const TZqFormatBrushState picked = brush;
  TZqRTFDataCollectionBase* doc = FMemo->RTFData();
  TZqSelectedTextAttrInterface* selected = SelectedTextAttr();
  // One undo step. The style goes first: a style change may clear the
  // paragraph's own attributes, which the brush brings next.
  doc->UndoStreamStart(zqutChangeAttributes);
  try {
    if (picked.Mode.Contains(zqBrushStyle)) SetActiveStyleName(picked.StyleName);
    if (picked.Mode.Contains(zqBrushParProp)) {
      PaintParagraphAttr(*FMemo->Cursor(), *selected, picked.ParAttr,
                         picked.Mode.Contains(zqTabstops));
    }
    if (picked.Mode.Contains(zqBrushCharProp))
      selected->ASetZqSS(std::string_view(picked.CharAttr), true, false);
  } catch (...) {
    doc->UndoStreamEnd();
    throw;
  }
  doc->UndoStreamEnd();
  ChangeApplied();
  HideSelection();
  FMemo->Cursor()->SetSelectText(false);
  if (!picked.Mode.Contains(zqBrushContinue)) BrushEnd();
}

void TZqCustomRtfEdit::CopyToClipboardAttr(const TZqFormatBrushMode& Mode) {
  static const AnsiString kLeftOut = "##";
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  AnsiString text;
  if (Mode.Contains(zqBrushParProp)) {
    text += ParagraphAttrText(par, Mode.Contains(zqTabstops));
  } else {
    text += kLeftOut;
  }
  text += '\x01';
  TZqCurrentWritingmodeAttrInterface* writing = WritingAttr();
  if (Mode.Contains(zqBrushCharProp)) {
    if (writing != nullptr) text += writing->AGetZqSS(false, false);
  } else {
    text += kLeftOut;
  }
  text += '\x01';
  if (Mode.Contains(zqBrushStyle)) {
    // The paste reads the name as UTF-8, the program's 8-bit code page.
    if (par != nullptr) text += Utf8Encode(par->ABaseStyleName());
  } else {
    text += kLeftOut;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, text.size() + 1);
  if (block == nullptr) return;
  if (void* bytes = GlobalLock(block)) std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  TOpenStyleClipboard clipboard(this);
  if (!clipboard.IsOpen()) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  try {
    if (SetClipboardData(FormatQVXStyle, block) == nullptr) GlobalFree(block);
  } catch (...) {
    // The clipboard closes on the way out; the block was not taken.
    GlobalFree(block);
    throw;
  }
}
