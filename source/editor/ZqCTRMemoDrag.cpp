// Dragging text inside and between editors, and drags to and from other
// programs. The dragged text travels as QVX text: the source writes its
// selection, the target reads it in at the drop point.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/qt/drag_outside.h"
#include "platform/qt/input.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// The editor a drag comes from: the control itself, or the control a drag
// object names.
TZqCustomRtfEdit* SourceEditor(TObject* Source) {
  if (auto* editor = dynamic_cast<TZqCustomRtfEdit*>(Source)) return editor;
  if (auto* drag = dynamic_cast<TDragObject*>(Source))
    return dynamic_cast<TZqCustomRtfEdit*>(drag->Source());
  return nullptr;
}

bool IsMergeField(const TZqTextObj* obj) {
  return obj != nullptr && obj->ObjType() == zqobjMergeField;
}

// The character at a position of a paragraph; 0 outside its text.
char16_t CharAt(const TParagraph* par, int32_t pos) {
  if (par == nullptr || pos < 0 || pos >= par->CharCount) return 0;
  return par->CharItem[static_cast<size_t>(pos)];
}

bool IsBlank(const TParagraph* par, int32_t pos) { return CharAt(par, pos) == u' '; }

// Tick counts compared across the wrap-around.
bool TickPassed(uint32_t now, uint32_t until) { return static_cast<int32_t>(now - until) > 0; }

// The outermost table that holds a paragraph; nil outside tables.
TParagraph* OutermostTable(TParagraph* par) {
  TParagraph* table = par != nullptr ? par->ParentTable() : nullptr;
  if (table == nullptr) return nullptr;
  while (table->ParentPar() != nullptr && table->ParentPar()->ParentTable() != nullptr)
    table = table->ParentPar()->ParentTable();
  return table;
}

// Sets a flag for as long as it lives.
struct TFlagScope {
  bool& Flag;
  bool Was;
  explicit TFlagScope(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
  ~TFlagScope() { Flag = Was; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
};

}  // namespace

// ================================================================ the start

void TZqCustomRtfEdit::StartTextDragOrSelection(int32_t X, int32_t Y) {
  FLastMouseWasDrag = true;
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr) return;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  const bool found = GetLineFromXY(X, Y, par, pos) && par != nullptr;
  bool doIt = false;
  bool asked = false;
  // A merge field shown by its name is dragged whole.
  TZqTextObj* field = found ? par->GetObjectRef(pos) : nullptr;
  if (IsMergeField(field) && ShowMergeFieldNames() &&
      !EditOptionsEx2().Contains(zqDisableDragDropInShowFieldsMode)) {
    TZqTextObj* opening = field->IsEndTag() ? field->StartTag() : field;
    TParagraph* openPar = opening != nullptr ? opening->ParentPar() : nullptr;
    const int32_t openPos = openPar != nullptr ? openPar->PositionOfObject(opening) : -1;
    if (opening != nullptr && openPar != nullptr && openPos >= 0) {
      if (cursor->IsSelected(true) && cursor->IsTextSelected(openPar, openPos)) {
        // Selected already: the selection reaches over the closing object.
        int32_t endIndex = 0;
        TParagraph* endPar = opening->GetEndTag(openPar, endIndex);
        if (endPar != nullptr) {
          int32_t spos = 0;
          TParagraph* spar = cursor->GetBlockStart(spos);
          int32_t epos = 0;
          TParagraph* epar = cursor->GetBlockEnd(epos);
          if (spar != nullptr && (epar != endPar || epos < endIndex + 1)) {
            cursor->HideSelection();
            cursor->MoveTo(spar, spos, false);
            cursor->SetSelectText(true);
            cursor->SelectToHere(endPar, endIndex + 1, false, true);
            cursor->SetSelectText(false);
          }
        }
      } else {
        cursor->HideSelection();
        cursor->MoveTo(openPar, openPos, false);
        cursor->SelectWord(openPar, openPos, false);
      }
      FLastSelectionChange = GetTickCount() + 300;
      FMemo->_DBufferIsValid = false;
      Invalidate();
      doIt = true;
      DoQueryDrag(doIt, X, Y);
      asked = true;
    }
  }
  if (!asked && (FLastSelectionChange == 0 || TickPassed(GetTickCount(), FLastSelectionChange))) {
    doIt = found && !EditOptionsEx().Contains(zqDisableSelection) && cursor->IsSelected(true) &&
           cursor->IsTextSelected(par, pos);
    if (doIt) {
      const TZqSelectionContents contents = cursor->SelectionContents();
      doIt = !contents.Contains(zqSelTableCells) || contents.Contains(zqSelCompleteTable);
    }
    if (doIt) DoQueryDrag(doIt, X, Y);
  }
  if (doIt) {
    cursor->SetLockSelection(true);
    BeginDrag(true);
    FMemo->_FMouseDown = false;
    return;
  }
  // The press selects text as the mouse goes on.
  if (FMemo->_FMouseDown) {
    cursor->SetSelectText(true);
  } else {
    cursor->SetSelectText(false);
    cursor->SetLockSelection(true);
    FIgnoreMouse = true;
  }
}

void TZqCustomRtfEdit::DoQueryDrag(bool& doIt, int32_t X, int32_t Y) {
  if (OnQueryDrag) OnQueryDrag(this, doIt, X, Y);
}

void TZqCustomRtfEdit::DoStartDrag(TDragObject*& DragObject) {
  TCustomControl::DoStartDrag(DragObject);
}

void TZqCustomRtfEdit::DoEndDrag(TObject* Target, int X, int Y) {
  TCustomControl::DoEndDrag(Target, X, Y);
  if (FMemo->HasData()) {
    if (TZqRTFDataCursor* cursor = FMemo->Cursor()) cursor->SetLockSelection(false);
  }
  FLastMouseWasDrag = false;
}

// ================================================================ drag over

namespace {

// What lies under a window point: the paragraph, the position and the
// block; HasPriority lets a frame block under the point win.
bool HitTest(TZqRTFEnginePaint* memo, int32_t X, int32_t Y, bool HasPriority, TParagraph*& par,
             int32_t& pos, TZqRTFDataBlock*& block) {
  par = nullptr;
  pos = 0;
  block = nullptr;
  int32_t x = X;
  int32_t y = Y;
  int32_t paintPage = -1;
  int32_t rtfPage = 0;
  if (memo->GetRTFPageAtXY(x, y, paintPage, rtfPage, true) == nullptr) return false;
  TZqRTFPositionAtXYModes modes{zqCoordProcessedBy_GetRTFPageAtXY};
  if (HasPriority) modes.Include(zqRTFData_HasPriority);
  TZqFrameBorder border;
  TZqTextObj* object = nullptr;
  TZqPaintSizerRects sizer = zqSizeNone;
  TObject* link = nullptr;
  return memo->GetRTFPositionAtXY(paintPage, x, y, block, par, pos, border, object, sizer, link,
                                  false, modes) &&
         par != nullptr;
}

}  // namespace

bool TZqCustomRtfEdit::DropPointRefusesText() {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return true;
  return FMemo->IsProtected(cursor->active_paragraph, cursor->active_posinpar, false)
      .Contains(zqNoInsertChar);
}

void TZqCustomRtfEdit::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  TZqCustomRtfEdit* source = SourceEditor(Source);
  const TZqClipboardOptions& options = ClipboardOptions();
  const bool refused = Readonly() || options.Contains(zqcoNoInternalDragAndDrop) ||
                       (options.Contains(zqcoNoDragAndDropFromOutside) && Source != this &&
                        source != this);
  if (!refused && State != dsDragLeave && FMemo->HasData()) {
    Accept = source != nullptr;
    if (Accept && !EditOptionsEx().Contains(zqAllowDrawDropBetweenTextBlocks)) {
      TParagraph* par = nullptr;
      int32_t pos = 0;
      TZqRTFDataBlock* block = nullptr;
      if (HitTest(FMemo.get(), X, Y, false, par, pos, block) && block != nullptr &&
          block != ActiveText())
        Accept = false;
      if (Accept && DoEdgeAutoScroll(X, Y)) return;
    }
    if (Accept && !options.Contains(zqcoDontMoveCursorDuringDrag)) {
      if (!CPMoveTo(X, Y, source == this)) {
        Accept = false;
      } else {
        TZqRTFDataCursor* cursor = FMemo->Cursor();
        TZqTextObj* field = CodeInsideOf(zqobjMergeField);
        if (field != nullptr && ShowMergeFieldNames()) {
          TParagraph* fieldPar = field->ParentPar();
          const int32_t fieldPos = fieldPar != nullptr ? fieldPar->PositionOfObject(field) : -1;
          if (fieldPos >= 0) cursor->MoveTo(fieldPar, fieldPos, false);
        }
        if (DropPointRefusesText()) {
          Accept = false;
        } else if (field != nullptr) {
          const TZqEditOptionsEx2 ex2 = EditOptionsEx2();
          const TZqSelectionContents dragged =
              source->FMemo->HasData() ? source->FMemo->Cursor()->SelectionContents()
                                       : TZqSelectionContents{};
          if (ex2.Contains(zqDontAllowDragTextInFields) ||
              (ex2.Contains(zqDontAllowDragImagesInFields) && dragged.Contains(zqImages)) ||
              (!ex2.Contains(zqEnableDragFieldsInFields) && dragged.Contains(zqMergeFields)))
            Accept = false;
        }
        if (FCaret) FCaret->UpdatePos();
      }
    }
  }
  if (!Accept) TCustomControl::DragOver(Source, X, Y, State, Accept);
}

// ===================================================================== drop

void TZqCustomRtfEdit::DragDrop(TObject* Source, int X, int Y) {
  // A program refusing the change refuses the drop. A drop is one command:
  // one onto itself, which changes nothing, leaves no step and no mark.
  const TZqCommandStep step(FMemo->HasData() ? FMemo->RTFData() : nullptr);
  const bool allowed = SaveChanging();
  FDropHandled = false;
  TCustomControl::DragDrop(Source, X, Y);
  if (FDropHandled || FIgnoreNextVCLDrop) {
    FIgnoreNextVCLDrop = false;
    return;
  }
  if (!allowed || !FMemo->HasData()) return;
  TZqCustomRtfEdit* source = SourceEditor(Source);
  const TZqClipboardOptions& options = ClipboardOptions();
  if (source == nullptr || !source->FMemo->HasData() || Readonly() ||
      options.Contains(zqcoNoInternalDragAndDrop) ||
      (options.Contains(zqcoNoDragAndDropFromOutside) && source != this))
    return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataCursor* sourceCursor = source->FMemo->Cursor();
  // Two editors over one document share its cursor: the dragged text and
  // the drop point lie in one text, as within one editor.
  const bool sameText = sourceCursor == cursor;
  const bool fieldSelection = cursor->fHasFieldSelection;
  const bool betweenBlocks = EditOptionsEx().Contains(zqAllowDrawDropBetweenTextBlocks);
  TParagraph* par = nullptr;
  int32_t pos = 0;
  TZqRTFDataBlock* block = nullptr;
  HitTest(FMemo.get(), X, Y, betweenBlocks, par, pos, block);
  if (!betweenBlocks && block != nullptr && block != ActiveText()) return;
  const bool crossBlock =
      source == this && block != nullptr && block != ActiveText() && !block->Readonly();
  bool abort = false;
  if (BeforeDropText) BeforeDropText(this, X, Y, par, pos, source, abort);
  if (abort) return;
  if (!crossBlock) {
    if (!CPMoveTo(X, Y, false)) return;
    AddHistoryChar(0);
  }
  // A word dragged between blanks takes one blank along, so that neither
  // place is left with two blanks or none.
  if (!crossBlock && !options.Contains(zqcoNoAutoSelSpaceExtension) &&
      !sourceCursor->fHasFieldSelection) {
    int32_t spos = 0;
    int32_t epos = 0;
    TParagraph* spar = sourceCursor->GetBlockStart(spos);
    TParagraph* epar = sourceCursor->GetBlockEnd(epos);
    if (spar == nullptr || epar == nullptr) return;
    bool oneWord = spar == epar && epos > spos && IsBlank(spar, spos - 1) &&
                   !IsBlank(spar, spos) && !spar->IsCharObject(spos) &&
                   !IsBlank(spar, epos - 1) && IsBlank(spar, epos);
    for (int32_t i = spos; oneWord && i < epos; ++i) oneWord = !IsBlank(spar, i);
    if (oneWord) {
      TParagraph* dpar = cursor->active_paragraph;
      const int32_t dpos = cursor->active_posinpar;
      const bool atWordStart = !IsBlank(dpar, dpos) && IsBlank(dpar, dpos - 1);
      const bool onBlankAfterWord =
          IsBlank(dpar, dpos) && dpos > 0 && !IsBlank(dpar, dpos - 1) && CharAt(dpar, dpos - 1) != 0;
      int32_t selPos = 0;
      int32_t selLen = 0;
      if ((atWordStart || onBlankAfterWord) && sourceCursor->GetSelPosLen(selPos, selLen)) {
        const bool locked = sourceCursor->LockSelection();
        sourceCursor->SetLockSelection(false);
        // The cursor of this editor stays at the drop point.
        if (atWordStart)
          sourceCursor->SetSelPosLen(selPos, selLen + 1);
        else
          sourceCursor->SetSelPosLen(selPos - 1, selLen + 1);
        if (sameText) {
          cursor->active_paragraph = dpar;
          cursor->active_posinpar = dpos;
        }
        sourceCursor->SetLockSelection(locked);
      }
    }
  } else if (!sourceCursor->IsSelected(true)) {
    return;
  }
  // Ctrl held at the drop copies the text.
  const bool copy = GetKeyState(VK_CONTROL) < 0;
  if (!crossBlock) {
    if (DropPointRefusesText()) return;
    // Text (not cells) moved to its own end lands where it was.
    int32_t epos = 0;
    TParagraph* epar = sameText && !copy && cursor->IsSelected(true) &&
                               !cursor->SelectionContents().Contains(zqSelTableCells)
                           ? cursor->GetBlockEnd(epos)
                           : nullptr;
    const bool atEnd = epar != nullptr && epar == cursor->active_paragraph &&
                       epos == cursor->active_posinpar;
    if (sameText && cursor->IsSelected(true) &&
        (atEnd || cursor->IsTextSelected(cursor->active_paragraph, cursor->active_posinpar))) {
      // Dropped onto itself: the selection stays as it was.
      cursor->SetLockSelection(false);
      return;
    }
  }
  const TZqSelectionContents dragged = sourceCursor->SelectionContents();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // Each drop is one undo step in the target, and a move one more in
  // another source editor. Plain text records the paragraphs it changes,
  // the source's and the target's, grouped into one level. Table cells or
  // a table (deleted whole at their place) take a snapshot of the text in
  // one undo stream instead; a drop into another block of the text takes
  // a snapshot of each of the two blocks, in one level.
  const bool asStream = crossBlock || dragged.Contains(zqSelTableCells);
  std::optional<TZqEditUndoStep> undoStep;
  struct TStreamEnd {
    TZqRTFDataCollectionBase* Data;
    bool Open;
    bool Level;
    void End() {
      if (Open) Data->UndoStreamEnd();
      if (Level) Data->EndUndolevel();
      Open = Level = false;
    }
    ~TStreamEnd() { End(); }
  } streamEnd{data, asStream, crossBlock};
  if (asStream) {
    if (crossBlock) {
      data->AlwaysNewUndolevel();
      data->StartUndolevel();
    }
    data->UndoStreamStart(zqutDragAndDrop);
  } else {
    data->AlwaysNewUndolevel();
    undoStep.emplace(this);
  }
  const AnsiString text = source->AsANSIString(u"QUORVEX", true);
  // The dragged text leaves its place: always inside one text, between
  // editors only with zqcoAlwaysDeleteInDragSource and when the source
  // agrees to the change (else the text is copied), unless Ctrl copies it.
  const bool move = !copy && (sameText || (options.Contains(zqcoAlwaysDeleteInDragSource) &&
                                           source->Changing()));
  if (!move) {
    // A copy within the text selects what it put in: the selection may
    // change again.
    if (sameText) cursor->SetLockSelection(false);
    HideSelection();
  } else if (sourceCursor->IsSelected(true)) {
    std::optional<TZqEditUndoStep> sourceStep;
    if (!sameText) {
      source->FMemo->RTFData()->AlwaysNewUndolevel();
      sourceStep.emplace(source);
    }
    // The drop point of this editor follows the text that goes.
    int32_t drop = -1;
    if (sameText && !crossBlock) {
      int32_t selPos = 0;
      int32_t selLen = 0;
      drop = CPPosition();
      if (sourceCursor->GetSelPosLen(selPos, selLen) && drop >= selPos + selLen) drop -= selLen;
    }
    sourceCursor->SetLockSelection(false);
    if (dragged.Contains(zqSelCompleteTable) && !dragged.Contains(zqSelStandardText)) {
      int32_t spos = 0;
      TParagraph* table = OutermostTable(sourceCursor->GetBlockStart(spos));
      source->HideSelection();
      if (table != nullptr) {
        TParagraph* after = table->Next() != nullptr ? table->Next() : table->prev();
        if (after != nullptr) sourceCursor->MoveTo(after, 0, false);
        table->DeleteParagraphWithUndo();
        if (after == nullptr) sourceCursor->MoveTo(sourceCursor->FirstPar(), 0, false);
        source->DelayedReformat();
      }
    } else if (dragged.Contains(zqMergeFields) &&
               source->FMemo->ProtectedProp().Contains(ppIsInsertpoint) && source == this) {
      source->ClearSelection(true, false);
    } else {
      source->ClearSelection(false, false);
    }
    if (drop >= 0) {
      cursor->HideSelection();
      SetCPPosition(drop);
    }
    if (source != this) {
      source->ChangeApplied();
      source->ReformatAll(false, true);
    }
  } else {
    HideSelection();
  }
  if (crossBlock) {
    SetActiveText(block);
    if (!CPMoveTo(X, Y, false)) {
      streamEnd.End();
      Undo();
      return;
    }
    // The block the text goes into: its snapshot joins the step.
    data->UndoStreamEnd();
    data->UndoStreamStart(zqutDragAndDrop);
  }
  {
    TFlagScope clipboard(FMemo->_InClipboardOP);
    TMemoryStream stream;
    if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    LoadSelectionFromStream(stream, u"AUTO", sameText);
  }
  if (sameText) {
    cursor->SetLockSelection(false);
    cursor->fHasFieldSelection = fieldSelection;
  }
  ChangeApplied();
  ReformatAll(false, true);
}

// ====================================================== other programs

namespace {

// The types a drop from another program is read from, best first.
std::vector<std::string> DropTypes(const TZqClipboardOptions& options) {
  std::vector<std::string> types{"application/x-zq-qvx-private", "application/x-zq-qvx"};
  if (options.Contains(zqcoPasteHTMLWhenAvailable)) {
    types.insert(types.end(), {"text/html", "text/rtf", "application/rtf"});
  } else {
    types.insert(types.end(), {"text/rtf", "application/rtf", "text/html"});
  }
  types.emplace_back("text/plain");
  return types;
}

// A MIME type without its parameters, in lower case.
std::string BaseType(const std::string& type) {
  std::string base = type.substr(0, type.find(';'));
  for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return base;
}

// The type (as the data names it) the editor reads the data from; empty
// for none.
std::string ChosenType(const TOutsideDragData& Data, const TZqClipboardOptions& options) {
  for (const std::string& type : DropTypes(options)) {
    for (const auto& format : Data.Formats)
      if (BaseType(format.first) == type) return format.first;
  }
  return {};
}

}  // namespace

bool TZqCustomRtfEdit::TakesOutsideDrops() {
  return FMemo->HasData() && !Readonly() &&
         !ClipboardOptions().Contains(zqcoNoDragAndDropFromOutside);
}

bool TZqCustomRtfEdit::OutsideDragData(TOutsideDragData& Data) {
  if (!FMemo->HasData() || !FMemo->Cursor()->IsSelected(true)) return false;
  SelectionDragFormats(Data);
  return !Data.Formats.empty();
}

void TZqCustomRtfEdit::OutsideDragOver(const TOutsideDragData& Data, int X, int Y,
                                       TDragState State, bool& Accept) {
  Accept = State != dsDragLeave && TakesOutsideDrops() &&
           !ChosenType(Data, ClipboardOptions()).empty();
  if (Accept && !ClipboardOptions().Contains(zqcoDontMoveCursorDuringDrag)) {
    Accept = CPMoveTo(X, Y, false) && !DropPointRefusesText();
    if (FCaret) FCaret->UpdatePos();
  }
}

bool TZqCustomRtfEdit::OutsideDragDrop(const TOutsideDragData& Data, int X, int Y) {
  if (!TakesOutsideDrops()) return false;
  const std::string type = ChosenType(Data, ClipboardOptions());
  if (type.empty() || !SaveChanging()) return false;
  if (!CPMoveTo(X, Y, false) || DropPointRefusesText()) return false;
  AddHistoryChar(0);
  HideSelection();
  // The paste step that reads the data in is one undo step of its own.
  FMemo->RTFData()->AlwaysNewUndolevel();
  bool inserted = false;
  {
    TFlagScope clipboard(FMemo->_InClipboardOP);
    inserted = InsertDroppedBytes(type, *Data.Find(type));
  }
  if (!inserted) return false;
  ChangeApplied();
  ReformatAll(false, true);
  return true;
}

void TZqCustomRtfEdit::SelectionDragFormats(TOutsideDragData& Data) {
  TZqClipboardFormatSet formats;
  if (!SaveClipboardFormats(false, formats)) return;
  for (const TZqClipboardFormatData& format : formats) {
    for (const auto& [type, bytes] :
         ClipboardOfferedData(format.Format, format.Bytes.data(), format.Bytes.size())) {
      // Text offered twice (8-bit and Unicode) goes once.
      if (Data.Has(type)) continue;
      Data.Add(type, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
  }
}

bool TZqCustomRtfEdit::InsertDroppedBytes(const std::string& MimeType,
                                          const std::vector<uint8_t>& Bytes) {
  if (Bytes.empty()) return false;
  return InsertMimeData(MimeType, Bytes.data(), Bytes.size());
}
