// The editor's properties that live in its engine or its document and do
// more than store a value: new layouts, repaints, delayed-update codes and
// events; the copies of the document options kept until the editor has
// loaded; and the end of loading.
#include <cstdint>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// Every paragraph of every block of the document is measured anew.
void MarkAllParagraphsForInit(TZqRTFDataCollectionBase* data) {
  // Slots can be null and are skipped. The block's paragraphs are reached from FirstPar along the
  // Next chain, so an empty block adds no work.
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block == nullptr) continue;
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
      // This sets the flag and starts no layout. Each caller has to follow it with DelayedReformat
      // or UpdateReformatMode.
      p->prop.Include(paprMustInit);
    }
  }
}

}  // namespace

// ===================================================================== view

TZqEditBoxModes TZqCustomRtfEdit::EditBoxModes() const { return FMemo->FEditBoxModes; }

// There is no test for an equal value, so assigning the same modes again also asks for a new
// layout. Without a document the modes are stored and nothing is scheduled.
void TZqCustomRtfEdit::SetEditBoxModes(const TZqEditBoxModes& Value) {
  FMemo->FEditBoxModes = Value;
  if (FMemo->HasData()) {
    FMemo->RTFData()->NeedReformat(true);
    StartUpdate(1, 0);
  }
}

int32_t TZqCustomRtfEdit::PageColumns() const { return FMemo->FPageColumns; }

// An equal value returns before either StartUpdate, so setting the property repeatedly costs
// nothing. A real change queues two separate update codes, 2 and 3.
void TZqCustomRtfEdit::SetPageColumns(int32_t Value) {
  if (Value == FMemo->FPageColumns) return;
  FMemo->FPageColumns = Value;
  StartUpdate(2, 0);
  StartUpdate(3, 0);
}

int32_t TZqCustomRtfEdit::Rows() const { return FMemo->FPageRows; }

void TZqCustomRtfEdit::SetRows(int32_t Value) { FMemo->FPageRows = Value; }

int32_t TZqCustomRtfEdit::YOffsetNormal() const { return FMemo->_NormalYOffset; }

void TZqCustomRtfEdit::SetYOffsetNormal(int32_t Value) {
  if (Value == FMemo->_NormalYOffset) return;
  FMemo->_NormalYOffset = Value;
  StartUpdate(2, 0);
}

int32_t TZqCustomRtfEdit::Resizing() { return FMemo->Resizing(); }

// The comparison asks the engine for its current value, so a repeated zoom to the same value does
// not queue update code 1 again.
void TZqCustomRtfEdit::SetResizing(int32_t Value) {
  if (Value == FMemo->Resizing()) return;
  FMemo->SetResizing(Value);
  StartUpdate(1, 0);
}

int32_t TZqCustomRtfEdit::PageMinCount() const { return FMemo->PageMinCount; }

void TZqCustomRtfEdit::SetPageMinCount(int32_t Value) {
  if (Value == FMemo->PageMinCount) return;
  FMemo->PageMinCount = Value;
  // A new layout is needed only when fewer pages are shown than the new minimum. With 3 pages, a
  // minimum of 5 gives 3 < 5 and reformats, while a minimum of 2 is already met. Lowering the
  // minimum therefore requests no layout here.
  if (FMemo->PaintPageCount() < Value) ReformatAll(false, true);
}

int32_t TZqCustomRtfEdit::PageMaxCount() const { return FMemo->PageMaxCount; }

// Reformats only if the pages now shown exceed a positive limit. With 10 pages, a limit of 4 gives
// 10 > 4 and lays out again; a limit of 12 or 0 is just stored. Raising the limit from 4 to 8
// while 4 pages are shown also requests no layout, as 4 > 8 is false.
void TZqCustomRtfEdit::SetPageMaxCount(int32_t Value) {
  if (Value == FMemo->PageMaxCount) return;
  FMemo->PageMaxCount = Value;
  // 0 sets no limit.
  if (Value > 0 && FMemo->PaintPageCount() > Value) ReformatAll(false, true);
}

namespace {

// The desk looks different: the pages are placed and painted again.
void DeskChanged(TZqCustomRtfEdit* editor, TZqRTFEnginePaint* memo) {
  // The buffer flag is cleared first so that the old picture is not taken as current. The pages
  // are initialized before they are reordered, and Invalidate comes last so that the repaint it
  // requests finds them in place.
  memo->_DBufferIsValid = false;
  memo->InitializePaintPages();
  memo->ReorderPaintPages();
  editor->Invalidate();
}

}  // namespace

TColor TZqCustomRtfEdit::PaperColor() const { return FMemo->FPaperColor; }

// DeskChanged sets up all paint pages again, so this setter and the desk setters below leave early
// when the value is unchanged.
void TZqCustomRtfEdit::SetPaperColor(TColor Value) {
  if (Value == FMemo->FPaperColor) return;
  FMemo->FPaperColor = Value;
  DeskChanged(this, FMemo.get());
}

TColor TZqCustomRtfEdit::ColorDesktop() const { return FMemo->FDeskColor; }

void TZqCustomRtfEdit::SetColorDesktop(TColor Value) {
  if (Value == FMemo->FDeskColor) return;
  FMemo->SetDeskColor(Value);
  DeskChanged(this, FMemo.get());
}

TColor TZqCustomRtfEdit::ColorDesktopTo() const { return FMemo->FDeskColorTo; }

void TZqCustomRtfEdit::SetColorDesktopTo(TColor Value) {
  if (Value == FMemo->FDeskColorTo) return;
  FMemo->SetDeskColorTo(Value);
  DeskChanged(this, FMemo.get());
}

bool TZqCustomRtfEdit::DeskGradientHorizontal() const { return FMemo->FDeskGradientHorizontal; }

void TZqCustomRtfEdit::SetDeskGradientHorizontal(bool Value) {
  if (Value == FMemo->FDeskGradientHorizontal) return;
  FMemo->FDeskGradientHorizontal = Value;
  DeskChanged(this, FMemo.get());
}

int32_t TZqCustomRtfEdit::TopOffset() const { return FMemo->TopOffset(); }

// The offset is not stored here but handed to ScrollToY, after the buffer flag has been cleared.
// The comparison with the engine's current offset avoids a repaint when the view is already there.
void TZqCustomRtfEdit::SetTopOffset(int32_t Value) {
  if (Value == FMemo->TopOffset()) return;
  FMemo->_DBufferIsValid = false;
  FMemo->ScrollToY(Value);
  Invalidate();
}

int32_t TZqCustomRtfEdit::LeftOffset() const { return FMemo->LeftOffset(); }

void TZqCustomRtfEdit::SetLeftOffset(int32_t Value) {
  if (Value == FMemo->LeftOffset()) return;
  FMemo->_DBufferIsValid = false;
  FMemo->ScrollToX(Value);
  Invalidate();
}

TZqViewOptions TZqCustomRtfEdit::ViewOptions() const { return FMemo->ViewOptions(); }

// The sets are compared as a whole, so a change of any one option queues update code 3, and an
// equal set queues nothing.
void TZqCustomRtfEdit::SetViewOptions(const TZqViewOptions& Value) {
  if (Value == FMemo->ViewOptions()) return;
  FMemo->SetViewOptions(Value);
  StartUpdate(3, 0);
}

TZqViewOptionsEx TZqCustomRtfEdit::ViewOptionsEx() const { return FMemo->ViewOptionsEx(); }

void TZqCustomRtfEdit::SetViewOptionsEx(const TZqViewOptionsEx& Value) {
  if (Value == FMemo->ViewOptionsEx()) return;
  FMemo->SetViewOptionsEx(Value);
  StartUpdate(3, 0);
}

bool TZqCustomRtfEdit::ShowPagenumber() const {
  return FMemo->ViewOptions().Contains(zqShowPageNRinGap);
}

void TZqCustomRtfEdit::SetShowPagenumber(bool Value) {
  if (Value == ShowPagenumber()) return;
  // The change is made on a local copy. SetViewOptions compares its argument with the engine's
  // set, so the engine must still hold the old set for the difference to be seen and the update to
  // be queued.
  TZqViewOptions options = FMemo->ViewOptions();
  if (Value) {
    options.Include(zqShowPageNRinGap);
  } else {
    options.Exclude(zqShowPageNRinGap);
  }
  SetViewOptions(options);
}

TColor TZqCustomRtfEdit::HighLightColor() const { return FMemo->FHighLightColor; }
// The highlight colours and the table border mode are stored without a StartUpdate or Invalidate,
// so these setters do not themselves bring the change to the screen.
void TZqCustomRtfEdit::SetHighLightColor(TColor Value) { FMemo->FHighLightColor = Value; }
TColor TZqCustomRtfEdit::HighLightTextColor() const { return FMemo->FHighLightTextColor; }
void TZqCustomRtfEdit::SetHighLightTextColor(TColor Value) { FMemo->FHighLightTextColor = Value; }
TZqHideTableBordersMode TZqCustomRtfEdit::HideTableBorders() const {
  return FMemo->FHideTableBorders;
}
void TZqCustomRtfEdit::SetHideTableBorders(TZqHideTableBordersMode Value) {
  FMemo->FHideTableBorders = Value;
}
TZqProtectedProp TZqCustomRtfEdit::ProtectedProp() const { return FMemo->ProtectedProp(); }
void TZqCustomRtfEdit::SetProtectedProp(const TZqProtectedProp& Value) {
  FMemo->SetProtectedProp(Value);
}
bool TZqCustomRtfEdit::SinglePageMode() const { return FMemo->SinglePageMode(); }
void TZqCustomRtfEdit::SetSinglePageMode(bool Value) { FMemo->SetSinglePageMode(Value); }

// ======================================================= document options

namespace {

// The editor's copies hold the options until it has loaded and has a
// document.
bool UsesCopies(bool loaded, TZqRTFEnginePaint* memo) { return !loaded || !memo->HasData(); }

}  // namespace

// Getter and setter of each document option use the same UsesCopies test, so a value is read back
// from the place it was written to. Even after loading, the copy is used while the engine has no
// document.
TZqFormatOptions TZqCustomRtfEdit::FormatOptions() const {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) return FIDEFormatOptions;
  return FMemo->RTFData()->FormatOptions();
}

void TZqCustomRtfEdit::SetFormatOptions(TZqFormatOptions Value) {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) {
    FIDEFormatOptions = Value;
    return;
  }
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // The comparison must come before the store, or the old options would be gone. An equal value
  // marks no paragraphs, yet it is still passed on and a delayed reformat is still requested,
  // unlike in the two setters that follow.
  if (Value != data->FormatOptions()) MarkAllParagraphsForInit(data);
  data->SetFormatOptions(Value);
  DelayedReformat();
}

uint32_t TZqCustomRtfEdit::FormatOptionsEx() const {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) return FIDEFormatOptionsEx;
  return FMemo->RTFData()->FormatOptionsEx();
}

void TZqCustomRtfEdit::SetFormatOptionsEx(uint32_t Value) {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) {
    FIDEFormatOptionsEx = Value;
    return;
  }
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // The old bits are kept because SetFormatOptionsEx overwrites them and the XOR below needs both
  // values.
  const uint32_t old = data->FormatOptionsEx();
  if (Value == old) return;
  MarkAllParagraphsForInit(data);
  data->SetFormatOptionsEx(Value);
  // The XOR leaves just the bits that differ: old 5 and new 4 give 1, so bit 0 changed and bit 2
  // did not. The mask then tests whether the screen resolution option was switched, in either
  // direction.
  if (((Value ^ old) & zqfAlwaysFormatWithScreenRes) != 0) {
    // Measured at the other reference resolution: the document switches
    // its reformat mode, which lays it out again.
    data->UpdateReformatMode();
  } else {
    DelayedReformat();
  }
}

uint32_t TZqCustomRtfEdit::FormatOptionsEx2() const {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) return FIDEFormatOptionsEx2;
  return FMemo->RTFData()->FormatOptionsEx2();
}

void TZqCustomRtfEdit::SetFormatOptionsEx2(uint32_t Value) {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) {
    FIDEFormatOptionsEx2 = Value;
    return;
  }
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // Equal options return before any paragraph is marked, so no needless measuring is caused.
  if (Value == data->FormatOptionsEx2()) return;
  MarkAllParagraphsForInit(data);
  data->SetFormatOptionsEx2(Value);
  DelayedReformat();
}

TZqAsWebpageOptions TZqCustomRtfEdit::AsWebpage() const {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) return FIDEAsWebpage;
  return FMemo->RTFData()->FAsWebpage;
}

void TZqCustomRtfEdit::SetAsWebpage(const TZqAsWebpageOptions& Value) {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) {
    FIDEAsWebpage = Value;
    return;
  }
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (Value == data->FAsWebpage) return;
  // No paragraph is marked for measuring here; the change relies on the delayed reformat alone.
  data->FAsWebpage = Value;
  DelayedReformat();
}

TZqObjectWriteRTFModeGlobal TZqCustomRtfEdit::WriteObjectMode() const {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) return FIDEWriteObjectMode;
  return FMemo->RTFData()->FWriteObjectMode;
}

// Storing the mode is enough in both cases, and no layout is requested.
void TZqCustomRtfEdit::SetWriteObjectMode(TZqObjectWriteRTFModeGlobal Value) {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) {
    FIDEWriteObjectMode = Value;
  } else {
    FMemo->RTFData()->FWriteObjectMode = Value;
  }
}

TZqRequestStyleEvent TZqCustomRtfEdit::OnRequestStyle() const {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) return FIDEOnRequestStyle;
  return FMemo->RTFData()->FOnRequestStyleEvent;
}

void TZqCustomRtfEdit::SetOnRequestStyle(const TZqRequestStyleEvent& Value) {
  if (UsesCopies(FIDEValueLoaded, FMemo.get())) {
    FIDEOnRequestStyle = Value;
  } else {
    FMemo->RTFData()->FOnRequestStyleEvent = Value;
  }
}

uint32_t TZqCustomRtfEdit::LoadOptions() const { return FMemo->FLoadOptions; }

void TZqCustomRtfEdit::SetLoadOptions(uint32_t Value) { FMemo->FLoadOptions = Value; }

// Null means that there is no document yet, so callers have to test the result. SpecialAttr below
// follows the same rule.
TZqLabelDef* TZqCustomRtfEdit::LabelDef() const {
  return FMemo->HasData() ? FMemo->RTFData()->LabelDef() : nullptr;
}

TCharacterAttr* TZqCustomRtfEdit::SpecialAttr(TZqSpecialCharacterAttrKind Kind) const {
  return FMemo->HasData() ? FMemo->RTFData()->SpecialTextAttr(Kind) : nullptr;
}

void TZqCustomRtfEdit::SetSpecialAttr(TZqSpecialCharacterAttrKind Kind,
                                      const TCharacterAttr* Value) {
  if (Value == nullptr) return;
  TCharacterAttr* attr = FMemo->RTFData()->SpecialTextAttr(Kind);
  // The document keeps its own attribute object and takes over the contents of Value. The pointer
  // test skips assigning an object to itself, as happens when a caller passes back what
  // SpecialAttr returned.
  if (attr != nullptr && attr != Value) attr->Assign(Value);
}

// ================================================================= editing

bool TZqCustomRtfEdit::CaretDisabled() const {
  return FMemo->FEditOptionsEx.Contains(zqDisableCaret);
}

void TZqCustomRtfEdit::SetCaretDisabled(bool Value) {
  if (Value) {
    // The option is recorded before the caret is looked at, so it also holds when no caret object
    // exists yet.
    FMemo->FEditOptionsEx.Include(zqDisableCaret);
  } else {
    FMemo->FEditOptionsEx.Exclude(zqDisableCaret);
  }
  if (!FCaret) return;
  FCaret->SetDisabled(Value);
  // Without focus the caret just learns that it is disabled or enabled; showing or hiding it is
  // left out. With focus, it is deactivated before being hidden, and shown before being activated.
  if (!Focused()) return;
  if (Value) {
    FCaret->Setactive(false);
    FCaret->SetVisible(false);
  } else {
    FCaret->SetVisible(true);
    FCaret->Setactive(true);
  }
  FCaret->UpdatePos();
}

bool TZqCustomRtfEdit::Inserting() const {
  // Without a document the editor reports insert mode, and SetInserting drops its value, so the
  // mode cannot be chosen in advance.
  if (!FMemo->HasData()) return true;
  return FMemo->RTFData()->Cursor()->FInserting;
}

void TZqCustomRtfEdit::SetInserting(bool Value) {
  if (!FMemo->HasData()) return;
  FMemo->RTFData()->Cursor()->FInserting = Value;
}

TZqGetSpecialTextEvent TZqCustomRtfEdit::OnGetSpecialText() const {
  if (!FMemo->HasData()) return nullptr;
  return FMemo->RTFData()->FOnGetSpecialText;
}

void TZqCustomRtfEdit::SetOnGetSpecialText(const TZqGetSpecialTextEvent& Value) {
  // Taking a handler away makes no document.
  if (!Value && !FMemo->HasData()) return;
  FMemo->RTFData()->FOnGetSpecialText = Value;
}

TParagraph* TZqCustomRtfEdit::MouseSizePar() const {
  return FMemo->HasData() ? FMemo->RTFData()->Cursor()->FMouseSizePar : nullptr;
}

void TZqCustomRtfEdit::SetMouseSizePar(TParagraph* Value) {
  // The pointer lives in the document's cursor, so without a document it is dropped and the getter
  // returns null.
  if (FMemo->HasData()) FMemo->RTFData()->Cursor()->FMouseSizePar = Value;
}

TZqTextObj* TZqCustomRtfEdit::TextObjectUnderMouse() const {
  return FMemo->HasData() ? FMemo->RTFData()->Cursor()->FTextObjectUnderMouse : nullptr;
}

void TZqCustomRtfEdit::SetTextObjectUnderMouse(TZqTextObj* Value) {
  if (FMemo->HasData()) FMemo->RTFData()->Cursor()->FTextObjectUnderMouse = Value;
}

void TZqCustomRtfEdit::DoGetDataSetAdapter(TZqRTFDataCollectionBase* Sender,
                                           const UnicodeString& DataSetName,
                                           TZqDataSetAbstractAdapter*& adapter, TParagraph* Grid,
                                           TParagraph* Row, TParagraph* Cell, TParagraph* Template,
                                           const TZqGridUpdateModes& mode) {
  if (_InternalOnGridUpdateGetDataAdapter) {
    _InternalOnGridUpdateGetDataAdapter(Sender, DataSetName, adapter, Grid, Row, Cell, Template,
                                        mode);
  }
  // The editor's own adapter is the fallback. It is used only if the internal handler, which gets
  // the adapter by reference, has left it null; an adapter already set by the caller is kept too.
  if (adapter == nullptr) adapter = FZqDataSetAdapter;
}

// ================================================================= loading

void TZqCustomRtfEdit::Loaded() {
  FOrgCursor = Cursor();
  if (!FAllowMultiView) CheckHasBody();
  TCustomControl::Loaded();
  // Without stored text the editor starts out cleared. Otherwise the flag records that the text
  // still has to be brought into the document.
  if (FRTFText->Empty()) {
    DoClear();
  } else {
    FNeedInitRTFData = true;
    FRTFText->ApplyDontLoadVars();
  }
  // The options given before loading reach the document shown now.
  LoadPropertiesFromDFM();
  // The flag is raised after the copies have been handed over, and from then on the option
  // properties work on the document if there is one. In the designer it stays false, so the
  // properties keep reading and writing the copies.
  if (!ComponentState().Contains(csDesigning)) FIDEValueLoaded = true;
  if (FMemo->HasData()) {
    // The lambda captures this editor, so the document may call the handler only while the editor
    // exists. It forwards to DoGetDataSetAdapter, which adds the fallback adapter.
    FMemo->RTFData()->FOnGridUpdateGetDataAdapter =
        [this](TZqRTFDataCollectionBase* Sender, const UnicodeString& DataSetName,
               TZqDataSetAbstractAdapter*& adapter, TParagraph* Grid, TParagraph* Row,
               TParagraph* Cell, TParagraph* Template, const TZqGridUpdateModes& mode) {
          DoGetDataSetAdapter(Sender, DataSetName, adapter, Grid, Row, Cell, Template, mode);
        };
  }
  // The state change is announced last, when the options and the adapter handler are already in
  // place.
  DoUpdateState(zqAfterLoaded);
}
