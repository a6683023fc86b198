/*
 * Keeps the caret, the selection and the dropped markers of a document consistent while it is
 * edited. The selection is stored raw as two ends plus a reverse flag, and readers go through
 * GetBlockStart and GetBlockEnd, which put the ends in text order and adjust them for tables. A
 * cell selection also lives in flags on the paragraphs and in parblock_count, so the ends alone do
 * not describe it. Position setters hand over to MoveTo, while SetRTFData and EnterBlock write the
 * caret fields directly. Changes of block or selection are broadcast to the engines through the
 * owner.
 */
#include "source/model/ZqRTFDataCursor.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataFinder.h"
#include "source/model/ZqTextObj.h"

namespace {

// Accepts nil, so callers can pass the result of an object lookup without testing it first.
bool HasObjModes(const TZqTextObj* obj, TZqTextObjMode mode) {
  return obj != nullptr && obj->Mode().Contains(mode);
}

// The object at an offset of a paragraph; nil outside its text.
TZqTextObj* ObjectAt(const TParagraph* par, int32_t posinpar) {
  // The offset CharCount is a legal cursor position but holds no character, so it yields nil, as
  // does -1. Callers rely on this when they pass an offset minus one or a paragraph end unchecked.
  if (par == nullptr || posinpar < 0 || posinpar >= par->CharCount) return nullptr;
  return par->GetObjectRef(posinpar);
}

// The closing partner of an opening object, searched forward in text order.
TZqTextObj* ClosingPartner(const TZqTextObj* opening) {
  if (!HasObjModes(opening, zqobjIsOpening)) return nullptr;
  TParagraph* par = opening->ParentPar();
  int32_t pos = par != nullptr ? par->PositionOfObject(opening) : -1;
  if (pos < 0) return nullptr;
  // Start behind the opening object. Later paragraphs are searched from 0, which the loop header
  // sets on each step.
  ++pos;
  for (TParagraph* p = par; p != nullptr; p = p->Next(), pos = 0) {
    for (; pos < p->CharCount; ++pos) {
      TZqTextObj* obj = p->GetObjectRef(pos);
      // Partners are paired by tag alone: the first closing object in text order with the same tag
      // wins. With no match the scan runs through all following paragraphs and ends in nil.
      if (obj != nullptr && obj->Tag() == opening->Tag() && HasObjModes(obj, zqobjIsClosing)) {
        return obj;
      }
    }
  }
  return nullptr;
}

}  // namespace

// The helper objects all receive this cursor's address, so the cursor must stay where it was
// built; the header deletes copying for that reason.
TZqRTFDataCursor::TZqRTFDataCursor(TZqRTFDataCollectionBase* aOwner)
    : FOwner(aOwner),
      FAttrEmulator(std::make_unique<TZqTAttrEmulator>(this)),
      FCurrentPar(std::make_unique<TZqCursorCharAttrInterface>(this)),
      FSelectedText(std::make_unique<TZqSelectedTextAttrInterface>(this)),
      FWritingTextAttr(std::make_unique<TZqCurrentWritingmodeAttrInterface>(this)),
      FFinder(std::make_unique<TZqTextFinder>(this)) {
  // Registration is what brings the notices about going paragraphs, objects and blocks to this
  // cursor, which it needs to drop its raw pointers in time.
  if (FOwner != nullptr) FOwner->ReferenceHolders().Add(this);
}

TZqRTFDataCursor::~TZqRTFDataCursor() {
  // Without this the owner's list would keep a pointer to a destroyed cursor. It also means that
  // the owner has to outlive the cursor.
  if (FOwner != nullptr) FOwner->ReferenceHolders().Remove(this);
}

TZqAbstractCharParAttrInterface* TZqRTFDataCursor::CurrAttribute() const {
  // A range whose ends coincide still counts as a selection here, because IsSelected is called
  // without IgnoreNullLength.
  if (IsSelected()) return FSelectedText.get();
  return FWritingTextAttr.get();
}

TZqRTFProps* TZqRTFDataCursor::RTFProps() const {
  return FOwner != nullptr ? FOwner->RTFProps() : nullptr;
}

void TZqRTFDataCursor::Broadcast(int32_t code, TObject* param) {
  if (FOwner != nullptr) FOwner->BroadcastToEngines(code, param);
}

TZqProtectedProp TZqRTFDataCursor::EngineProtection() const {
  // Without an engine the set is empty, so no protection applies.
  return FRTFEngine != nullptr ? FRTFEngine->ProtectedProp() : TZqProtectedProp{};
}

TZqEditOptionsEx TZqRTFDataCursor::EngineOptionsEx() const {
  return FRTFEngine != nullptr ? FRTFEngine->EditOptionsEx() : TZqEditOptionsEx{};
}

// ====================================================== block and engine

void TZqRTFDataCursor::SetRTFEngine(IZqRTFEngine* engine) {
  if (engine == FRTFEngine) return;
  // The old engine is told while it is still bound, the new one only after the switch, so each
  // finds itself as the cursor's engine if it asks back during the call.
  if (FRTFEngine != nullptr) FRTFEngine->CursorLeave(this);
  FRTFEngine = engine;
  if (FRTFEngine != nullptr) FRTFEngine->CursorEnter(this);
}

void TZqRTFDataCursor::SetRTFData(TZqRTFDataBlock* block) {
  if (block == FCursorRTFData) return;
  // Leaving all blocks skips the hook and the check of the block. The active paragraph and offset
  // are not touched.
  if (block == nullptr) {
    FCursorRTFData = nullptr;
    Broadcast(zqnCursorBlockChanged, nullptr);
    return;
  }
  if (FOwner == nullptr) return;
  // The hook runs before anything changes, so a refusal leaves block, caret and selection as they
  // were.
  if (FOwner->FBeforeEditRTFBlock) {
    bool abort = false;
    FOwner->FBeforeEditRTFBlock(FOwner, block, abort);
    if (abort) return;
  }
  if (!FOwner->Verify(block)) return;
  // Must come before the block is switched: HideSelection walks the paragraphs of the current
  // block to clear their flags, and after the switch it would walk the new block and leave the old
  // flags set.
  HideSelection();
  FCursorRTFData = block;
  // A caret that is already inside the block keeps its place; otherwise it goes to the start.
  if (active_paragraph == nullptr || active_paragraph->RTFDataBlock() != block) {
    TParagraph* first = block->FirstPar();
    // The caret belongs in text, not on a table paragraph, so a block that begins with a table is
    // entered at its top-left cell. If there is no such cell, the table paragraph itself is used.
    if (first->ParagraphType() == zqIsTable) {
      TParagraph* cell = first->GetCell(0, 0);
      if (cell != nullptr) first = cell;
    }
    active_paragraph = first;
    active_posinpar = 0;
  }
  Broadcast(zqnCursorBlockChanged, block);
}

TParagraph* TZqRTFDataCursor::FirstPar() const {
  return FCursorRTFData != nullptr ? FCursorRTFData->_FFirstPar() : nullptr;
}

void TZqRTFDataCursor::SetFirstPar(TParagraph* par) {
  if (par == nullptr) {
    SetRTFData(nullptr);
    return;
  }
  for (int32_t i = 0; FOwner != nullptr && i < FOwner->Count(); ++i) {
    TZqRTFDataBlock* block = FOwner->GetItem(i);
    if (block->_FFirstPar() == par) {
      SetRTFData(block);
      return;
    }
  }
  // Reached when no block starts with the paragraph. The caller must pass the first paragraph of a
  // block, not just any paragraph in it.
  ZQ_ASSERT(false, "Cannot find this RTF element");
}

TParagraph* TZqRTFDataCursor::LastPar() const {
  if (FCursorRTFData == nullptr) return nullptr;
  TParagraph* last = FCursorRTFData->LastPar();
  // The last top-level paragraph may be a table, so the search goes on down to its last inner
  // paragraph.
  return last != nullptr ? last->LastInnerChild() : nullptr;
}

// Unlike SetRTFData this asks no hook, verifies nothing and broadcasts nothing. It resets caret
// and selection ends directly, and does nothing when the cursor is already in the block with an
// active paragraph.
void TZqRTFDataCursor::EnterBlock(TZqRTFDataBlock* block) {
  if (block == FCursorRTFData && active_paragraph != nullptr) return;
  FCursorRTFData = block;
  active_paragraph = block != nullptr ? block->FirstPar() : nullptr;
  active_posinpar = 0;
  block_s_par = nullptr;
  block_s_posinpar = 0;
  block_e_par = nullptr;
  block_e_posinpar = 0;
  parblock_count = 0;
}

// ============================================================= positions

int32_t TZqRTFDataCursor::position() const {
  if (FCursorRTFData == nullptr) return -1;
  return FCursorRTFData->GetPosition(active_paragraph, active_posinpar);
}

void TZqRTFDataCursor::SetPosition(int32_t pos) {
  if (FCursorRTFData == nullptr) return;
  int32_t posinpar = 0;
  // The block translates the linear position into a paragraph and an offset in it. When it finds
  // no paragraph, the cursor stays where it is.
  TParagraph* par = FCursorRTFData->SetPosition(pos, posinpar);
  if (par != nullptr) MoveTo(par, posinpar);
}

char16_t TZqRTFDataCursor::Char() const {
  if (active_paragraph == nullptr) return 0;
  if (active_posinpar < 0 || active_posinpar >= active_paragraph->CharCount) return 13;
  return active_paragraph->CharItem[static_cast<size_t>(active_posinpar)];
}

void TZqRTFDataCursor::SetChar(char16_t c) {
  TParagraph* par = active_paragraph;
  // Only an existing character can be replaced. At the paragraph end, where Char reports 13, the
  // call does nothing.
  if (par == nullptr || active_posinpar < 0 || active_posinpar >= par->CharCount) return;
  par->CharItem[static_cast<size_t>(active_posinpar)] = c;
  // The text was changed in place, so the paragraph is flagged for a new layout.
  par->prop.Include(paprMustInit);
}

bool TZqRTFDataCursor::IsSpace() const {
  return active_paragraph == nullptr || active_paragraph->IsSpace(active_posinpar);
}

bool TZqRTFDataCursor::IsWordDelimiter() const {
  return active_paragraph == nullptr || active_paragraph->IsWordDelimiter(active_posinpar);
}

TZqTextObj* TZqRTFDataCursor::ObjAtCP() const {
  return ObjectAt(active_paragraph, active_posinpar);
}

TZqTextObj* TZqRTFDataCursor::ObjBeforeCP() const {
  return ObjectAt(active_paragraph, active_posinpar - 1);
}

void TZqRTFDataCursor::SetObjAtCP(TZqTextObj* obj) {
  if (obj == nullptr || obj->ParentPar() == nullptr) return;
  MoveTo(obj->ParentPar(), obj->ParentPar()->PositionOfObject(obj));
}

void TZqRTFDataCursor::SetObjBeforeCP(TZqTextObj* obj) {
  if (obj == nullptr || obj->ParentPar() == nullptr) return;
  // One past the object's own offset: an object at offset 4 puts the cursor at 5.
  MoveTo(obj->ParentPar(), obj->ParentPar()->PositionOfObject(obj) + 1);
}

// ============================================================= selection

void TZqRTFDataCursor::OrderedEnds(TParagraph*& s, int32_t& spos, TParagraph*& e,
                                   int32_t& epos) const {
  // A selection made backwards keeps its anchor in block_s, which then lies later in the text.
  // Swapping here lets the callers work in text order and leaves the anchor untouched.
  if (block_reverse) {
    s = block_e_par;
    spos = block_e_posinpar;
    e = block_s_par;
    epos = block_s_posinpar;
  } else {
    s = block_s_par;
    spos = block_s_posinpar;
    e = block_e_par;
    epos = block_e_posinpar;
  }
}

TParagraph* TZqRTFDataCursor::GetBlockStart(int32_t& spos) const {
  spos = 0;
  if (block_s_par == nullptr || block_e_par == nullptr) return nullptr;
  TParagraph* s;
  TParagraph* e;
  int32_t epos;
  OrderedEnds(s, spos, e, epos);
  if (!s->prop.Contains(paprIsTable)) return s;
  // The end lies inside the start paragraph, so the start already encloses the range and needs no
  // widening.
  if (e->HasParent(s)) return s;
  // A range that begins at the top-left cell starts before its table.
  if (e != s && spos == 0 && parblock_count == 0 && s->rownr() == 0 && s->ColNr() == 0) {
    if (TParagraph* table = s->ParentTable()) return table;
  }
  // In a cell selection the stored start is just one of the cells. Step back over the flagged
  // neighbours to reach the first of the run.
  if (parblock_count > 0) {
    while (s->PrevPar() != nullptr && s->PrevPar()->prop.Contains(paprIsSelected)) {
      s = s->PrevPar();
    }
  }
  return s;
}

TParagraph* TZqRTFDataCursor::GetBlockEnd(int32_t& epos) const {
  epos = 0;
  if (block_s_par == nullptr || block_e_par == nullptr) return nullptr;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  OrderedEnds(s, spos, e, epos);
  // The mirror of the widening in GetBlockStart: go forward over flagged neighbours to the last
  // cell of the run.
  if (parblock_count > 0 && e->prop.Contains(paprIsTable)) {
    while (e->NextPar() != nullptr && e->NextPar()->prop.Contains(paprIsSelected)) {
      e = e->NextPar();
    }
  }
  return e;
}

bool TZqRTFDataCursor::GetSelPosLen(int32_t& pos, int32_t& len) const {
  pos = 0;
  len = 0;
  if (FCursorRTFData == nullptr || !IsSelected()) return false;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return false;
  pos = FCursorRTFData->GetPosition(s, spos);
  // Both ends are converted to linear positions of the same block, so the length is their
  // difference.
  len = FCursorRTFData->GetPosition(e, epos) - pos;
  return true;
}

int32_t TZqRTFDataCursor::SelStart() const {
  int32_t pos;
  int32_t len;
  // The result can be ignored because GetSelPosLen zeroes both values first; without a selection
  // this returns 0.
  GetSelPosLen(pos, len);
  return pos;
}

int32_t TZqRTFDataCursor::SelLength() const {
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return 0;
  int32_t length = 0;
  int32_t from = spos;
  TParagraph* p = s;
  // Each paragraph that is left behind adds one for its paragraph end. From offset 2 of a
  // 5-character paragraph to offset 3 of the next: 5 - 2 + 1 = 4, then 3 - 0 = 3, together 7.
  for (; p != nullptr && p != e; p = p->Next(), from = 0) length += p->CharCount - from + 1;
  if (p == e) length += epos - from;
  return length;
}

bool TZqRTFDataCursor::IsSelected(bool IgnoreNullLength) const {
  // Selected cells count even when the range ends are unset or coincide, so this test comes first.
  if (parblock_count > 0) return true;
  if (block_s_par == nullptr || block_e_par == nullptr) return false;
  return !IgnoreNullLength || block_s_par != block_e_par || block_s_posinpar != block_e_posinpar;
}

bool TZqRTFDataCursor::IsTextSelected(const TParagraph* par, int32_t posinpar) const {
  if (par == nullptr || !IsSelected() || par->RTFDataBlock() != FCursorRTFData) return false;
  // The flag settles it for a whole paragraph, whatever the offset. Paragraphs between the two
  // ends are recognised only by this flag, since the tests below look at the end paragraphs alone.
  if (par->prop.Contains(paprIsSelected)) return true;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  // The range is half open: from 2 to 5 it holds the characters at 2, 3 and 4.
  if (par == s && par == e) return posinpar >= spos && posinpar < epos;
  if (par == s) return posinpar >= spos;
  if (par == e) return posinpar < epos;
  return false;
}

// Works on the current block only, so it has to run before the cursor changes blocks. Calling it
// without a selection is harmless: it still ends select-text mode but broadcasts nothing.
bool TZqRTFDataCursor::HideSelection() {
  block_reverse = false;
  fHasFieldSelection = false;
  if (FCursorRTFData == nullptr) {
    block_s_par = nullptr;
    block_e_par = nullptr;
    parblock_count = 0;
    return false;
  }
  // Taken before the ends are cleared, since it decides about the flag walk, the broadcasts and
  // the result.
  const bool had = IsSelected();
  if (had) {
    // For a report destination the walk over all paragraphs is skipped, so their selection flags
    // stay as they are.
    if (FOwner == nullptr || !FOwner->ReportDestination) {
      for (TParagraph* p = FCursorRTFData->_FFirstPar(); p != nullptr; p = p->Next()) {
        p->prop.Exclude(paprIsSelected);
        p->prop.Exclude(paprCellIsSelected);
      }
    }
    block_s_par = nullptr;
    block_e_par = nullptr;
    parblock_count = 0;
  }
  FSelectText = false;
  if (FSelectedText) FSelectedText->SetNeedReadCA();
  if (had) {
    Broadcast(zqnRepaint);
    Broadcast(zqnSelectionChanged);
  }
  return had;
}

void TZqRTFDataCursor::ResetWordLocks() {
  block_s_lock = false;
  block_s_lock_par = nullptr;
  block_s_lock_pos = 0;
  block_s_lock_storedpos = 0;
  block_e_lock_par = nullptr;
  block_e_lock_pos = 0;
}

void TZqRTFDataCursor::SetSelectText(bool value) {
  if (value == FSelectText) return;
  FSelectText = value;
  if (value) {
    // The caret becomes the anchor. With the other end nil there is no text range until a move
    // sets it.
    block_s_par = active_paragraph;
    block_s_posinpar = active_posinpar;
    block_e_par = nullptr;
    block_reverse = false;
  }
  ResetWordLocks();
}

void TZqRTFDataCursor::SetLockSelection(bool value) {
  FLockSelection = value;
  // Locking also ends a running select-text mode; unlocking does not start it again.
  if (value) SetSelectText(false);
}

TZqTextObj* TZqRTFDataCursor::ObjStartSelection() const {
  int32_t spos;
  TParagraph* s = GetBlockStart(spos);
  return ObjectAt(s, spos);
}

TZqTextObj* TZqRTFDataCursor::ObjEndSelection() const {
  int32_t epos;
  TParagraph* e = GetBlockEnd(epos);
  // The end offset lies behind the last selected character, hence the minus one. An end at offset
  // 0 gives nil; the previous paragraph is not searched.
  return ObjectAt(e, epos - 1);
}

TZqTextObj* TZqRTFDataCursor::ObjBeforeSelection() const {
  int32_t spos;
  TParagraph* s = GetBlockStart(spos);
  // Looks only within the start paragraph: a selection that begins at offset 0 has no object
  // before it here.
  return ObjectAt(s, spos - 1);
}

TZqTextObj* TZqRTFDataCursor::ObjAfterSelection() const {
  int32_t epos;
  TParagraph* e = GetBlockEnd(epos);
  return ObjectAt(e, epos);
}

TZqTextObj* TZqRTFDataCursor::SelectedObject() const {
  if (block_s_par == nullptr || block_e_par == nullptr) return nullptr;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  // Exactly one character is selected, so the answer is its object, or nil for plain text.
  if (s == e && epos == spos + 1) return ObjectAt(s, spos);
  TZqTextObj* first = ObjectAt(s, spos);
  TZqTextObj* last = ObjectAt(e, epos - 1);
  // Otherwise the range must begin and end with two different objects of the same tag, as an
  // opening and its closing partner are. The opening one is returned.
  if (first != nullptr && last != nullptr && first != last && first->Tag() == last->Tag()) {
    return first;
  }
  return nullptr;
}

void TZqRTFDataCursor::SetSelectedObject(TZqTextObj* obj) {
  // Both must agree: the range may cover the object without it being assigned, and then the mode
  // flag is still missing. Passing nil while no object is selected or assigned returns here too,
  // so a plain text selection survives.
  if (obj == SelectedObject() && obj == FAssignedSelectedObject) return;
  if (FAssignedSelectedObject != nullptr) {
    const std::vector<const TZqTextObj*>& deleted = FOwner->LatelyDeletedObjects();
    // The old object may be gone already. Its pointer is only compared with the list of deleted
    // objects, and its mode is touched only if it is not among them.
    if (std::find(deleted.begin(), deleted.end(), FAssignedSelectedObject) == deleted.end()) {
      TZqTextObjModes mode = FAssignedSelectedObject->Mode();
      mode.Exclude(zqobjIsSelected);
      FAssignedSelectedObject->SetMode(mode);
    }
    FAssignedSelectedObject = nullptr;
  }
  // Has to precede the assignments below, because it clears the selection ends.
  HideSelection();
  FAssignedSelectedObject = obj;
  if (obj == nullptr || obj->ParentPar() == nullptr) return;
  TZqTextObjModes mode = obj->Mode();
  mode.Include(zqobjIsSelected);
  obj->SetMode(mode);
  TParagraph* par = obj->ParentPar();
  const int32_t pos = par->PositionOfObject(obj);
  block_reverse = false;
  block_s_par = par;
  block_s_posinpar = pos;
  block_e_par = par;
  // A single object covers one character: at offset 4 the range is 4 to 5.
  block_e_posinpar = pos + 1;
  // An opening object takes its whole content along. With the object at 4 and its partner at 9 of
  // the same paragraph, the range becomes 4 to 10. The partner may also be in a later paragraph.
  if (TZqTextObj* closing = ClosingPartner(obj)) {
    block_e_par = closing->ParentPar();
    block_e_posinpar = block_e_par->PositionOfObject(closing) + 1;
  }
}

TZqSelectionContents TZqRTFDataCursor::SelectionContents() const {
  TZqSelectionContents result;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return result;
  // The start may be the table itself, since GetBlockStart can step out to it, or a paragraph
  // inside it.
  TParagraph* startTable = s->ParagraphType() == zqIsTable ? s : s->ParentTable();
  if (parblock_count > 0 && startTable != nullptr) {
    // Begin with the claim that the whole table and whole rows are selected, and let unselected
    // cells take it back. In a table of 2 rows with only the first fully selected, the second row
    // removes the complete table, but the complete row stays.
    TZqSelectionContents cells{zqSelCompleteTable, zqSelCompleteTableRow};
    bool counted = false;
    for (TParagraph* row = startTable->ChildPar(); row != nullptr; row = row->NextPar()) {
      bool selected = false;
      bool unselected = false;
      for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
        if (cell->prop.Contains(paprCellIsSelected)) {
          selected = counted = true;
          if (cell->prop.Contains(paprColMerge)) cells.Include(zqMergedColumns);
          if (cell->prop.Contains(paprRowMerge)) cells.Include(zqMergedRows);
        } else {
          unselected = true;
          cells.Exclude(zqSelCompleteTable);
        }
      }
      // Only a partly selected row breaks the claim of whole rows; a row without any selected cell
      // does not.
      if (selected && unselected) cells.Exclude(zqSelCompleteTableRow);
    }
    // If no cell carried the flag, the result built here is dropped and the range is examined as
    // text below.
    if (counted) {
      cells.Include(zqSelTableCells);
      return cells;
    }
  }
  // Fields, links and images in the selected characters.
  auto addObjects = [&result](const TParagraph* par, int32_t from, int32_t to) {
    // Clamped at both sides, because an end offset may lie at or behind the paragraph end, where
    // there is no object.
    to = std::min(to, par->CharCount);
    for (int32_t i = std::max(from, 0); i < to; ++i) {
      const TZqTextObj* obj = par->GetObjectRef(i);
      if (obj == nullptr) continue;
      if (obj->ObjType() == zqobjMergeField) result.Include(zqMergeFields);
      if (obj->ObjType() == zqobjHyperlink) result.Include(zqHyperlinks);
      if (obj->ObjType() == zqobjImage) result.Include(zqImages);
    }
  };
  if (s == e) {
    addObjects(s, spos, epos);
    return result;
  }
  // Three parts: the rest of the first paragraph, the paragraphs between in full, and the last one
  // up to the end offset.
  addObjects(s, spos, s->CharCount);
  for (TParagraph* p = s->Next(); p != nullptr && p != e; p = p->Next()) {
    addObjects(p, 0, p->CharCount);
  }
  addObjects(e, 0, epos);

  bool cellsMet = false;
  TParagraph* p = s;
  for (; p != nullptr && p != e; p = p->Next()) {
    if (p->ParagraphType() == zqIsTable) result.Include(zqSelCompleteTable);
    const bool rowPar = p->ParagraphType() == zqIsTableRow;
    // The start paragraph is left out: a range that begins inside a cell has not entered another
    // cell by that alone.
    const bool cellOfRow = p != s && p->prop.Contains(paprIsTable) && p->ParentPar() != nullptr &&
                           p->ParentPar()->ParagraphType() == zqIsTableRow;
    if (rowPar || cellOfRow) {
      result.Include(zqSelTableCells);
      cellsMet = true;
      break;
    }
  }
  if (p == e) return result;
  if (s->ParentPar() == nullptr && e->ParentPar() == nullptr) {
    result.Include(zqSelCompleteTable);
    if (s->PrevPar() == nullptr && e->NextPar() == nullptr && spos == 0 && epos >= e->CharCount) {
      result.Include(zqSelAllText);
    }
  }
  result.Include(zqSelStandardText);
  for (TParagraph* q = s; q != nullptr && q != e; q = q->Next()) {
    result.Include(zqSelParagraphBreaks);
    if (q->prop.Contains(paprIsTable)) {
      cellsMet = true;
      if (q->prop.Contains(paprColMerge)) result.Include(zqMergedColumns);
      if (q->prop.Contains(paprRowMerge)) result.Include(zqMergedRows);
    }
    if (cellsMet && q->NextPar() == nullptr && !q->HasChildren()) result.Include(zqSelTableCells);
  }
  if (!cellsMet) result.Exclude(zqSelCompleteTable);
  return result;
}

// =============================================================== markers

int32_t TZqRTFDataCursor::PushMarker(TZqRTFDataBlock* block, TParagraph* par, int32_t posinpar) {
  // Grows in steps of 10 when every slot is in use: the first drop makes 10 slots, the eleventh
  // 20. MarkerCapacity counts these slots, FTextMarkerPos the live markers among them.
  if (FTextMarkerPos == MarkerCapacity()) FTextMarkers.resize(FTextMarkers.size() + kMarkerGrowBy);
  TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(FTextMarkerPos)];
  // Collecting only lowers the count, so the slot may still hold an old marker and must be reset.
  marker = TZqDroppedTextMarkers();
  marker.RTFDataBlock = block;
  if (par != nullptr) {
    marker.ThePar = par;
    marker.posinpar = posinpar < 0 ? 0 : posinpar;
    // Tells code that changes the paragraph that a marker may point into it.
    par->prop.Include(paprHasDroppedMarker);
  }
  // The id is the slot index plus one: the first marker lies in slot 0 and has id 1. That leaves 0
  // free to mean that none was dropped.
  return ++FTextMarkerPos;
}

int32_t TZqRTFDataCursor::DropMarker() {
  // Without a block the stale active paragraph is ignored. The marker then records being outside,
  // and GotoMarker leaves all blocks when it returns to it.
  TParagraph* par = FCursorRTFData != nullptr ? active_paragraph : nullptr;
  return PushMarker(FCursorRTFData, par, par != nullptr ? active_posinpar : 0);
}

int32_t TZqRTFDataCursor::DropMarkerAt(TParagraph* par, int32_t posinpar) {
  return PushMarker(par != nullptr ? par->RTFDataBlock() : nullptr, par, posinpar);
}

int32_t TZqRTFDataCursor::DropMarkerAtSelStart() {
  int32_t spos;
  TParagraph* s = GetBlockStart(spos);
  return s != nullptr ? DropMarkerAt(s, spos) : 0;
}

int32_t TZqRTFDataCursor::DropMarkerAtSelEnd() {
  int32_t epos;
  TParagraph* e = GetBlockEnd(epos);
  return e != nullptr ? DropMarkerAt(e, epos) : 0;
}

// The pointer leads into the vector, so use it at once: a later drop may enlarge the vector and
// invalidate it.
TZqDroppedTextMarkers* TZqRTFDataCursor::Marker(int32_t id) {
  if (id < 1 || id > FTextMarkerPos) return nullptr;
  return &FTextMarkers[static_cast<size_t>(id - 1)];
}

int32_t TZqRTFDataCursor::DropMarkerPosition(int32_t DroppMarkerID) const {
  if (DroppMarkerID < 1 || DroppMarkerID > FTextMarkerPos || FCursorRTFData == nullptr) return -1;
  const TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(DroppMarkerID - 1)];
  // A linear position has meaning only within its own block, so markers of other blocks give -1.
  if (marker.RTFDataBlock != FCursorRTFData) return -1;
  return FCursorRTFData->GetPosition(marker.ThePar, marker.posinpar);
}

bool TZqRTFDataCursor::GotoMarker(bool Collect, int32_t DroppMarkerID) {
  // With 5 live markers, -1 becomes 5, the newest, and -5 becomes 1. Anything lower stays below 1
  // and is rejected next.
  if (DroppMarkerID < 0) DroppMarkerID += FTextMarkerPos + 1;
  if (DroppMarkerID < 1 || DroppMarkerID > FTextMarkerPos) return false;
  // A copy, because the block hook that SetRTFData calls may drop markers, which can reuse the
  // slot or move the vector.
  const TZqDroppedTextMarkers marker = FTextMarkers[static_cast<size_t>(DroppMarkerID - 1)];
  // Collecting takes place before the move and holds even if the move then fails.
  if (Collect) FTextMarkerPos = DroppMarkerID - 1;
  if (marker.RTFDataBlock == nullptr) {
    SetRTFData(nullptr);
    return true;
  }
  // The block may have left the document since the drop, and the paragraph may have been set to
  // nil, so both are tested before use.
  if (FOwner == nullptr || !FOwner->Verify(marker.RTFDataBlock) || marker.ThePar == nullptr) {
    return false;
  }
  SetRTFData(marker.RTFDataBlock);
  return MoveTo(marker.ThePar, marker.posinpar, true);
}

void TZqRTFDataCursor::CollectMarker(int32_t DroppMarkerID) {
  // Ids work as a stack: collecting 3 of 5 markers leaves 1 and 2. Negative ids are ignored here,
  // unlike in GotoMarker.
  if (DroppMarkerID > 0 && DroppMarkerID <= FTextMarkerPos) FTextMarkerPos = DroppMarkerID - 1;
}

// Searches the live markers rather than the paragraph's flag, which collecting does not clear and
// which can therefore outlast its markers.
bool TZqRTFDataCursor::HasMarkerIn(const TParagraph* par) const {
  for (int32_t i = 0; i < FTextMarkerPos; ++i) {
    if (FTextMarkers[static_cast<size_t>(i)].ThePar == par) return true;
  }
  return false;
}

bool TZqRTFDataCursor::MoveMarkers(const TParagraph* from, TParagraph* to, int32_t posinpar) {
  bool moved = false;
  for (int32_t i = 0; i < FTextMarkerPos; ++i) {
    TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(i)];
    // All markers of the paragraph end up at the same new offset; their ids and order do not
    // change.
    if (marker.ThePar != from) continue;
    marker.ThePar = to;
    marker.posinpar = posinpar;
    moved = true;
  }
  if (moved && to != nullptr) to->prop.Include(paprHasDroppedMarker);
  return moved;
}

// ================================================================= other

int32_t TZqRTFDataCursor::NextHotId() {
  // A new id goes with an emptied hot range. The counter starts at 1, so the first call returns 2.
  ++FHot_ParID;
  Hot_s_par = nullptr;
  Hot_e_par = nullptr;
  Hot_s_posinpar = 0;
  Hot_e_posinpar = 0;
  return FHot_ParID;
}

void TZqRTFDataCursor::EnableForms() {
  // Suspensions nest: after two DisableForms calls it takes two EnableForms calls to bring the
  // count back to 0.
  --FFormsLock;
  if (FFormsLock < 0) throw Exception(u"DisableForms/EnableForms calls do not match");
}
