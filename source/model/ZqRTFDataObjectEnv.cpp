// The object environment of a document.
#include <algorithm>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

// Gives a document its object environment, created on first request, which finds the text objects
// in the paragraphs, moves and sizes them, steers the cursor to them and inserts new ones. Most
// insertions of data meet in InsertObject: the Insert overloads turn a graphic, control or field
// into what it needs, and it places a text object in the active paragraph and binds the embedded
// object to it. The two lists are filled by Count and ObjCount and only read by the indexed
// getters, so the count has to run first. Changes that can be undone save the old state before
// touching it.
TZqObjectEnv* TZqRTFDataCollectionBase::ObjectEnv() {
  if (!FObjectEnv) FObjectEnv = std::make_unique<TZqObjectEnv>(this);
  return FObjectEnv.get();
}

TZqObjectEnv::TZqObjectEnv(TZqRTFDataCollectionBase* RTFData) : FRTFData(RTFData) {}

// Undo depends on the engine attached to the cursor; a document whose cursor has no engine is
// changed without any undo data.
bool TZqObjectEnv::ActivateUndo() const {
  IZqRTFEngine* engine = FRTFData->Cursor()->RTFEngine();
  return engine != nullptr && engine->EditOptions().Contains(zqActivateUndo);
}

// ================================================================ lists

int32_t TZqObjectEnv::Count() {
  // The list is rebuilt on each call and holds plain pointers, so it is a snapshot: indexes and
  // pointers from an earlier call must not be used after objects were inserted or removed. An
  // object that two text objects refer to appears twice.
  FObjLst.clear();
  FRTFData->LoopAllObj(nullptr, [this](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*,
                                       TZqTextObj* obj, TParagraph*) {
    if (TZqObject* o = obj->ObjRef()) FObjLst.push_back(o);
  });
  return static_cast<int32_t>(FObjLst.size());
}

// Unlike Count this also takes text objects without an embedded object, such as fields or opening
// and closing marks. The two lists can therefore differ in length, and the same index need not
// mean the same object in both.
int32_t TZqObjectEnv::ObjCount() {
  FTxtObjLst.clear();
  FRTFData->LoopAllObj(nullptr, [this](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*,
                                       TZqTextObj* obj, TParagraph*) { FTxtObjLst.push_back(obj); });
  return static_cast<int32_t>(FTxtObjLst.size());
}

// An index outside the list answers null, and so does any index before Count has filled the list.
TZqObject* TZqObjectEnv::GetObjectList(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(FObjLst.size()) ? FObjLst[Index] : nullptr;
}

TZqTextObj* TZqObjectEnv::GetTextObjectList(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(FTxtObjLst.size()) ? FTxtObjLst[Index]
                                                                       : nullptr;
}

// ============================================================ locating

namespace {

// Lets the walks below skip a paragraph without objects instead of testing each of its characters.
bool HasAnyObject(const TParagraph* p) { return p->ObjectTableCount() > 0; }

bool IsOpening(const TZqTextObj* o) { return o->IsStartTag(); }

bool IsClosing(const TZqTextObj* o) { return o->IsEndTag(); }

}  // namespace

// Finds the innermost pair around a position. EndPar is set to null because LocateNext takes that
// as the sign of a first search, with both directions starting at the same place. To reach the
// next pair outwards, pass the four results unchanged to LocateNext.
TZqTextObj* TZqObjectEnv::LocateInner(TParagraph* par, int32_t posinpar,
                                      const TZqTextObjTypes& MatchTypes, TParagraph*& StartPar,
                                      TParagraph*& EndPar, int32_t& StartPosInPar,
                                      int32_t& EndPosInPar) {
  StartPar = par;
  StartPosInPar = std::max(posinpar, 0);
  EndPar = nullptr;
  EndPosInPar = 0;
  TZqTextObj* result = LocateNext(MatchTypes, StartPar, EndPar, StartPosInPar, EndPosInPar);
  // LocateNext writes its arguments only on success, so EndPar is still null here and just the
  // start has to be cleared.
  if (result == nullptr) {
    StartPar = nullptr;
    StartPosInPar = 0;
  }
  return result;
}

// Searches backwards for an opening object of a wanted type, then forwards for the closing one
// with the same tag. The work is done on local copies, so a null result leaves the caller's four
// positions as they were.
TZqTextObj* TZqObjectEnv::LocateNext(const TZqTextObjTypes& MatchTypes, TParagraph*& StartPar,
                                     TParagraph*& EndPar, int32_t& StartPosInPar,
                                     int32_t& EndPosInPar) {
  if (StartPar == nullptr) return nullptr;
  TParagraph* bp = StartPar;
  int32_t bpos = StartPosInPar;
  TParagraph* fp;
  int32_t fpos;
  if (EndPar == nullptr) {
    fp = StartPar;
    fpos = StartPosInPar;
  } else {
    // Outwards from the previous pair.
    if (!bp->LocatePrevChar(bp, bpos)) return nullptr;
    // With a known pair, both searches begin one character outside of it; otherwise the same pair
    // would be found again. If there is no character further out on either side, no enclosing pair
    // can exist.
    fp = EndPar;
    fpos = EndPosInPar;
    if (!fp->LocateNextChar(fp, fpos)) return nullptr;
  }
  // Backwards: the first opening object of a wanted kind.
  TZqTextObj* candidate = nullptr;
  TParagraph* candPar = nullptr;
  int32_t candPos = 0;
  for (TParagraph* p = bp; p != nullptr && candidate == nullptr; p = p->prev()) {
    // The start is limited to the last character: position 5 in a paragraph of 3 characters begins
    // at index 2. An empty paragraph gives -1 and the inner loop does not run.
    int32_t c = p == bp ? std::min(bpos, p->CharCount - 1) : p->CharCount - 1;
    if (!HasAnyObject(p)) continue;
    for (; c >= 0; --c) {
      TZqTextObj* o = p->GetObjectRef(c);
      if (o == nullptr) continue;
      // A closing object met on the way back ends the search, even if its type is not wanted. A
      // position just behind a finished pair thus answers null, although another pair may enclose
      // both.
      if (IsClosing(o)) return nullptr;
      if (IsOpening(o) && MatchTypes.Contains(o->ObjType())) {
        candidate = o;
        candPar = p;
        candPos = c;
        break;
      }
    }
  }
  if (candidate == nullptr) return nullptr;
  // Forwards: its closing partner.
  TParagraph* lastPar = fp;
  // Follows the forward walk so that an opening object without a partner still gets an end, namely
  // the end of the last paragraph visited.
  int32_t lastPos = fpos;
  for (TParagraph* p = fp; p != nullptr; p = p->Next()) {
    lastPar = p;
    lastPos = p->CharCount;
    if (!HasAnyObject(p)) continue;
    for (int32_t c = p == fp ? std::max(fpos, 0) : 0; c < p->CharCount; ++c) {
      TZqTextObj* o = p->GetObjectRef(c);
      // The partner is recognised by its tag and not by counting nested pairs. Its type only has
      // to be in MatchTypes; it is not compared with the type of the opening object.
      if (o != nullptr && IsClosing(o) && MatchTypes.Contains(o->ObjType()) &&
          o->Tag() == candidate->Tag()) {
        StartPar = candPar;
        StartPosInPar = candPos;
        EndPar = p;
        EndPosInPar = c;
        return candidate;
      }
    }
  }
  // No partner was found, yet the opening object is still answered. Callers can tell this case by
  // EndPosInPar, which then equals the CharCount of EndPar and so points at no character.
  StartPar = candPar;
  StartPosInPar = candPos;
  EndPar = lastPar;
  EndPosInPar = lastPos;
  return candidate;
}

// Moves par and posinpar from one half of a pair to the other: forwards from an opening object,
// backwards from a closing one. They change only when the answer is true.
bool TZqObjectEnv::FindSibling(TParagraph*& par, int32_t& posinpar) {
  if (par == nullptr) return false;
  TZqTextObj* obj = par->GetObjectRef(posinpar);
  if (obj == nullptr) return false;
  const bool forward = IsOpening(obj);
  if (!forward && !IsClosing(obj)) return false;
  int32_t nesting = 1;
  TParagraph* p = par;
  int32_t pos = posinpar;
  while (forward ? p->LocateNextChar(p, pos) : p->LocatePrevChar(p, pos)) {
    TZqTextObj* o = p->GetObjectRef(pos);
    // Only objects of the same type take part, so pairs of other types may lie between or overlap
    // without disturbing the count.
    if (o == nullptr || o->ObjType() != obj->ObjType()) continue;
    if (forward ? IsOpening(o) : IsClosing(o)) {
      ++nesting;
      continue;
    }
    if (!(forward ? IsClosing(o) : IsOpening(o))) continue;
    // A tag other than 0 decides alone, whatever the nesting. With tag 0 the depth decides: in
    // open, open, close, close, starting at the first, the second open raises nesting to 2, the
    // first close lowers it to 1, and the second close is the match.
    if ((obj->Tag() != 0 && o->Tag() == obj->Tag()) || (obj->Tag() == 0 && nesting == 1)) {
      par = p;
      posinpar = pos;
      return true;
    }
    --nesting;
  }
  return false;
}

// Looks in the cursor's block first and goes through the other blocks only with LocateInAlltexts.
// If several objects carry the tag, the first in this order wins, so an object in the current text
// comes before one elsewhere.
TZqTextObj* TZqObjectEnv::TextObjectGet(intptr_t Tag, bool LocateInAlltexts) {
  auto searchBlock = [Tag](TZqRTFDataBlock* block) -> TZqTextObj* {
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t c = 0; c < p->CharCount; ++c) {
        TZqTextObj* o = p->GetObjectRef(c);
        if (o != nullptr && o->Tag() == Tag) return o;
      }
    }
    return nullptr;
  };
  TZqRTFDataBlock* own = FRTFData->Cursor()->RTFData();
  if (own != nullptr) {
    if (TZqTextObj* o = searchBlock(own)) return o;
  }
  if (!LocateInAlltexts) return nullptr;
  for (int32_t i = 0; i < FRTFData->Count(); ++i) {
    TZqRTFDataBlock* block = FRTFData->GetItem(i);
    // The cursor's block was searched above and need not be walked again.
    if (block == own) continue;
    if (TZqTextObj* o = searchBlock(block)) return o;
  }
  return nullptr;
}

// The page number refers to the page list of the block the cursor is in, so objects that lie only
// in another block's pages are not found.
TZqTextObj* TZqObjectEnv::TextObjectAtXY(int32_t RTFPageNr, int32_t x, int32_t y) {
  TZqRTFDataBlock* block = FRTFData->Cursor()->RTFData();
  if (block == nullptr) return nullptr;
  TZqVirtPage* page = block->PageList().Get(RTFPageNr);
  if (page == nullptr) return nullptr;
  TZqVirtPageImage* image = page->FindImageXY(x, y, tsIgnore);
  return image != nullptr ? image->textobj : nullptr;
}

// ======================================================== moving, sizing

void TZqObjectEnv::TextObjectBounds(TZqTextObj* textobj, int32_t w, int32_t h) {
  // An unchanged size returns before an undo level is opened, which keeps empty steps out of the
  // undo buffer.
  if (textobj == nullptr || (textobj->Width() == w && textobj->Height() == h)) return;
  TParagraph* par = textobj->ParentPar();
  const bool undo = par != nullptr && ActivateUndo();
  if (undo) {
    FRTFData->StartUndolevel();
    // Has to come before the setters below, as undo needs the old width and height.
    FRTFData->UndoBufferSaveTo(par, zquSetObjectData, zqutAny, textobj->ParentPosInPar());
  }
  if (TZqObject* obj = textobj->ObjRef()) obj->GetDefaultWH(w, h);
  textobj->SetWidth(w);
  textobj->SetHeight(h);
  if (undo) FRTFData->EndUndolevel();
}

// Moves the object together with the character that stands for it. Without DestPar it stays in its
// paragraph, and DestPosInPar is limited to the text there. The answer is false only for an object
// that is null or has no paragraph.
bool TZqObjectEnv::MoveCharObjectTo(TZqTextObj* textobj, TParagraph* DestPar,
                                    int32_t DestPosInPar) {
  if (textobj == nullptr || textobj->ParentPar() == nullptr) return false;
  TParagraph* src = textobj->ParentPar();
  if (DestPar == nullptr) DestPar = src;
  const bool undo = ActivateUndo();
  if (undo) {
    FRTFData->StartUndolevel();
    FRTFData->UndoBufferSaveTo(src, zquReplaceParText, zqutAny);
  }
  const int32_t srcPos = textobj->ParentPosInPar();
  if (DestPar == src) {
    if (srcPos >= 0) src->MoveChar(srcPos, DestPar, std::clamp(DestPosInPar, 0, src->CharCount));
  } else {
    // Character 1 is the default for an object that has no place in the text. Otherwise the old
    // character and its attribute go along, since opening and closing objects use 2 and 3 and
    // would lose that mark.
    char16_t ch = 1;
    uint32_t attr = 0;
    if (srcPos >= 0) {
      ch = src->CharItem[srcPos];
      attr = src->GetCharAttr(srcPos);
    }
    // Unlinking comes before the character is deleted, so that the object outlives its old place;
    // owned keeps it until Insert takes it over. srcPos was read earlier because it describes the
    // place before unlinking.
    std::unique_ptr<TZqTextObj> owned(textobj->Unlink());
    if (srcPos >= 0) src->DeleteChars(srcPos, 1);
    src->prop.Include(paprMustReformat);
    src->prop.Include(paprMustInit);
    // The source paragraph was saved at the start; the destination is a second paragraph here and
    // needs its own copy before the insertion changes it.
    if (undo) FRTFData->UndoBufferSaveTo(DestPar, zquReplaceParText, zqutAny);
    DestPar->Insert(std::clamp(DestPosInPar, 0, DestPar->CharCount), std::move(owned), ch, attr);
  }
  DestPar->prop.Include(paprMustReformat);
  DestPar->prop.Include(paprMustInit);
  if (undo) FRTFData->EndUndolevel();
  FRTFData->NoteChange();
  return true;
}

// Anchors the object to a paragraph and stores its offset from there. Without DestPar the
// paragraph is looked up from the page and RtfY, both taken from the block the object is in now.
// RtfX and RtfY are pixels.
bool TZqObjectEnv::MoveParObjectTo(TZqTextObj* textobj, TParagraph* DestPar, int32_t RTFPageNr,
                                   int32_t RtfX, int32_t RtfY, TTextObjWrap NewWrapMode) {
  if (textobj == nullptr || textobj->ParentPar() == nullptr) return false;
  TZqRTFDataBlock* block = textobj->ParentPar()->RTFDataBlock();
  const bool pageRelative = textobj->Mode().Contains(zqobjRelativeToPage);
  if (DestPar == nullptr && block != nullptr) {
    const int32_t count = block->PageList().Count();
    // A page number behind the last page falls back to the last page.
    TZqVirtPage* page = block->PageList().Get(std::min(RTFPageNr, count - 1));
    if (page != nullptr) {
      int32_t startY = 0;
      DestPar = page->FindParBeforeY(RtfY, startY, false);
      if (DestPar == nullptr) {
        int32_t pos = 0;
        DestPar = page->FindFirstTextPar(pos, false);
        const bool headerFooter = block->Kind() != zqIsBody;
        // No paragraph lies before RtfY, so the first text paragraph becomes the anchor. In the
        // body the offset then becomes 0, while other blocks and objects relative to the page keep
        // the given value.
        if (!pageRelative && !headerFooter) RtfY = 0;
      } else if (!pageRelative) {
        // Turns the page position into an offset from the anchor: RtfY 300 with startY 120 leaves
        // 180. Objects relative to the page skip this, since their offset counts from the page.
        RtfY -= startY;
      }
    }
  }
  if (DestPar == nullptr) return false;
  // The object is not anchored to the table structure itself but to the paragraph of a cell: the
  // first cell for a table, otherwise the first child. Without such a child the paragraph found is
  // kept.
  if (DestPar->IsTable()) {
    TParagraph* cell = DestPar->ParagraphType() == zqIsTable ? DestPar->GetCell(0, 0)
                                                               : DestPar->ChildPar();
    if (cell != nullptr) DestPar = cell;
  }
  const bool undo = ActivateUndo();
  // This level encloses the one MoveCharObjectTo opens, so the move and the new offsets are
  // recorded together.
  if (undo) FRTFData->StartUndolevel();
  // Within the same paragraph the character keeps its place and just the offsets change; in a new
  // paragraph the object goes to the front.
  const int32_t destPos = DestPar == textobj->ParentPar() ? textobj->ParentPosInPar() : 0;
  const bool ok = MoveCharObjectTo(textobj, DestPar, destPos);
  if (ok) {
    if (undo) {
      // Saved after the move on purpose: the entry names the object by paragraph and position, and
      // these are valid only once it stands in its new place. The offsets and the wrap are still
      // the old ones here.
      FRTFData->UndoBufferSaveTo(textobj->ParentPar(), zquSetObjectData, zqutAny,
                                 textobj->ParentPosInPar());
    }
    TZqRTFProps* props = FRTFData->RTFProps();
    const int32_t ppi = props != nullptr && props->XPixelsPerInch() > 0 ? props->XPixelsPerInch()
                                                                        : 96;
    // Converts pixels to twips, 1440 to the inch: 48 pixels at 96 per inch give 720. The product
    // is formed in 64 bits because 32 bits would overflow above 1491308 pixels.
    textobj->SetRelX(static_cast<int32_t>(static_cast<int64_t>(RtfX) * 1440 / ppi));
    textobj->SetRelY(static_cast<int32_t>(static_cast<int64_t>(RtfY) * 1440 / ppi));
    textobj->SetWrap(NewWrapMode);
    FRTFData->NoteChange();
  }
  if (undo) FRTFData->EndUndolevel();
  return ok;
}

void TZqObjectEnv::ChangePositionMode(TZqTextObj* textobj, TTextObjType NewPositionMode,
                                      TTextObjWrap NewWrapMode) {
  if (textobj == nullptr) return;
  const bool undo = ActivateUndo() && textobj->ParentPar() != nullptr;
  if (undo) {
    FRTFData->StartUndolevel();
    FRTFData->UndoBufferSaveTo(textobj->ParentPar(), zquSetObjectData, zqutAny,
                               textobj->ParentPosInPar());
  }
  if (NewWrapMode != zqwrUnchanged) textobj->SetWrap(NewWrapMode);
  // An object leaving character mode goes to the front of its paragraph. This must run before
  // SetPositionMode, because the test needs the old mode.
  if (textobj->PositionMode() == zqotChar && NewPositionMode != zqotChar &&
      textobj->ParentPar() != nullptr) {
    MoveCharObjectTo(textobj, textobj->ParentPar(), 0);
  }
  textobj->SetPositionMode(NewPositionMode);
  if (undo) FRTFData->EndUndolevel();
  FRTFData->NoteChange();
}

// ======================================================= cursor and objects

TZqTextObj* TZqObjectEnv::AtCP() const { return FRTFData->Cursor()->ObjAtCP(); }

// Without an engine there is no selection to speak of, whatever the cursor holds.
TZqTextObj* TZqObjectEnv::SelectedObj() const {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  return cursor->RTFEngine() != nullptr ? cursor->SelectedObject() : nullptr;
}

TZqObject* TZqObjectEnv::Selected() const {
  TZqTextObj* obj = SelectedObj();
  return obj != nullptr ? obj->ObjRef() : nullptr;
}

void TZqObjectEnv::SetSelectedObj(TZqTextObj* obj) {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  if (cursor->RTFEngine() == nullptr) return;
  TZqTextObj* old = cursor->SelectedObject();
  // Engines hear of the old object while the cursor still has it selected, and only when it really
  // changes. The selection message further down is sent even if obj was selected already.
  if (old != obj) FRTFData->BroadcastToEngines(zqnObjectUnlinked, old);
  cursor->SetSelectedObject(obj);
  FRTFData->BroadcastToEngines(zqnSelectionChanged);
}

void TZqObjectEnv::SetSelected(TZqObject* obj) {
  // Refreshes the list first, since pointers from an earlier call may belong to objects that are
  // gone.
  ObjCount();
  for (TZqTextObj* t : FTxtObjLst) {
    if (t->ObjRef() == obj) {
      SetSelectedObj(t);
      GotoObject(t);
      return;
    }
  }
}

// Starts with the character after the cursor, so an object directly at the cursor is passed over
// and repeated calls move on from object to object. The cursor stays put when none follows.
bool TZqObjectEnv::GotoNext() {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  TParagraph* p = cursor->active_paragraph;
  int32_t pos = cursor->active_posinpar;
  if (cursor->RTFData() == nullptr || p == nullptr) return false;
  while (p->LocateNextChar(p, pos)) {
    if (p->IsCharObject(pos)) return cursor->MoveTo(p, pos, true);
  }
  return false;
}

bool TZqObjectEnv::GotoPrior() {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  TParagraph* p = cursor->active_paragraph;
  int32_t pos = cursor->active_posinpar;
  if (cursor->RTFData() == nullptr || p == nullptr) return false;
  while (p->LocatePrevChar(p, pos)) {
    if (p->IsCharObject(pos)) return cursor->MoveTo(p, pos, true);
  }
  return false;
}

bool TZqObjectEnv::GotoObject(TZqTextObj* obj) {
  if (obj == nullptr || obj->ParentPar() == nullptr) return false;
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  TParagraph* par = obj->ParentPar();
  // The object may lie in another text, such as a header or a text box; the cursor has to enter
  // that block before it can move to a paragraph of it.
  if (par->RTFDataBlock() != cursor->RTFData()) cursor->SetRTFData(par->RTFDataBlock());
  const int32_t pos = par->PositionOfObject(obj);
  if (pos < 0) return false;
  return cursor->MoveTo(par, pos, true);
}

// Searches only the block the cursor is in, whereas SetSelected goes through the objects of the
// whole document.
bool TZqObjectEnv::GotoObject(TZqObject* obj) {
  TZqRTFDataBlock* block = FRTFData->Cursor()->RTFData();
  if (obj == nullptr || block == nullptr) return false;
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t c = 0; c < p->CharCount; ++c) {
      TZqTextObj* t = p->GetObjectRef(c);
      if (t != nullptr && t->ObjRef() == obj) return GotoObject(t);
    }
  }
  return false;
}

// ============================================================ inserting

void TZqObjectEnv::AfterInsert(TParagraph* par) {
  par->prop.Include(paprMustReformat);
  par->prop.Include(paprMustInit);
  // Any answer but a done quick layout (a declined one, or none at all)
  // needs the layout of the text.
  if (par->Reformat(false, 0, 0) != 0 || FRTFData->NeedsReformat()) {
    FRTFData->BroadcastToEngines(zqnReformat);
  }
  // Repaint and cursor messages follow in either case, after the layout request, so that views
  // draw the text with the object already in its paragraph.
  FRTFData->BroadcastToEngines(zqnRepaint);
  FRTFData->BroadcastToEngines(zqnCursorParChanged);
}

// Without par the object replaces the selection at the cursor, posinpar is ignored and the cursor
// ends behind it. With par the selection and the cursor stay untouched. An empty name or
// TZqTextObj gives a bare text object; a name for which no object can be created answers null.
TZqTextObj* TZqObjectEnv::InsertClass(const UnicodeString& ClassName, int32_t w, int32_t h,
                                      TZqTextObjPairMode Mode, TParagraph* par, int32_t posinpar) {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  const bool atCursor = par == nullptr;
  if (atCursor) {
    cursor->ClearSelection(false, false, true);
    par = cursor->active_paragraph;
    posinpar = cursor->active_posinpar;
  }
  if (par == nullptr) return nullptr;
  auto textobj = std::make_unique<TZqTextObj>();
  std::unique_ptr<TZqObject> obj;
  if (SameText(ClassName, u"TZqOHorzLine")) {
    textobj->_SetObjType(zqobjHorizontalLine);
    if (w <= 0) w = textobj->Width();
    if (h <= 0) h = textobj->Height();
  } else if (!ClassName.empty() && !SameText(ClassName, u"TZqTextObj")) {
    obj = ZqObjectForExtension(FRTFData, ClassName);
    // If no special class for JPEG or GIF is available, the general image class takes over.
    if (!obj && (SameText(ClassName, u"TZqOJpgImage") || SameText(ClassName, u"TZqOGifImage"))) {
      obj = ZqObjectForExtension(FRTFData, u"TZqOImage");
    }
    if (!obj) return nullptr;
    obj->GetDefaultWH(w, h);
    textobj->_SetObjType(zqobjImage);
  }
  TZqRTFDataBlock* block = par->RTFDataBlock();
  // The block's own undo flag is switched on just for the insertion and set back afterwards. While
  // data is being saved for redo it is left alone.
  const bool forceUndo = block != nullptr && ActivateUndo() && !FRTFData->InSaveForRedo();
  const bool oldUndo = block != nullptr && block->ActivateUNDO();
  if (forceUndo) block->SetActivateUNDO(true);
  textobj->SetWidth(w);
  textobj->SetHeight(h);
  // The character shows the role of the object in the text: 1 stands alone, 2 opens a pair and 3
  // closes one.
  char16_t ch = 1;
  TZqTextObjModes modes = textobj->Mode();
  if (Mode == zqobjOpening) {
    modes.Include(zqobjUsedPairwise);
    modes.Include(zqobjIsOpening);
    ch = 2;
  } else if (Mode == zqobjClosing) {
    modes.Include(zqobjUsedPairwise);
    modes.Include(zqobjIsClosing);
    ch = 3;
  }
  textobj->SetMode(modes);
  // Insert takes over the ownership, so the address has to be kept beforehand for the steps that
  // follow.
  TZqTextObj* result = textobj.get();
  const uint32_t attr = FRTFData->DefaultAttr() != nullptr ? FRTFData->DefaultAttr()->GetCharAttr()
                                                           : 0;
  posinpar = std::clamp(posinpar, 0, par->CharCount);
  par->Insert(posinpar, std::move(textobj), ch, attr);
  par->prop.Include(paprMustReformat);
  par->prop.Include(paprMustInit);
  if (atCursor) cursor->MoveTo(par, posinpar + 1, true);
  if (block != nullptr && forceUndo) block->SetActivateUNDO(oldUndo);
  FRTFData->ReformatAll(false);
  if (obj) {
    TZqObject* raw = obj.release();
    result->SetObjRef(raw);
    raw->SetObjProp(101, w);
    raw->SetObjProp(102, h);
  }
  return result;
}

TZqTextObj* TZqObjectEnv::InsertTextBox(int32_t w, int32_t h, TParagraph* par) {
  TZqRTFDataBlock* block = nullptr;
  return InsertTextBox(w, h, par, block);
}

TZqTextObj* TZqObjectEnv::InsertTextBox(int32_t w, int32_t h, TParagraph* par,
                                        TZqRTFDataBlock*& TextBoxBlock) {
  // Cleared first so that the caller never reads an old block when the insertion fails.
  TextBoxBlock = nullptr;
  TZqTextObj* result = InsertClass(u"TZqORTFTextBox", w, h, zqobjSingle, par, 0);
  if (result == nullptr) return nullptr;
  TZqObject* obj = result->ObjRef();
  // The name has to exist before the block is requested below, because the text of the box is
  // found by the name of its object.
  if (obj != nullptr) obj->MakeUniqueName();
  result->SetFrame(TZqTextObjFrames{zqframe1pt});
  TZqTextObjModes modes = result->Mode();
  modes.Include(zqobjRelativeToParagraph);
  modes.Include(zqobjCreateAutoName);
  result->SetMode(modes);
  result->SetRelX(FRTFData->Header().LeftMargin());
  if (obj != nullptr) TextBoxBlock = FRTFData->Get(zqIsOwnerSelected, zqraNamed, obj->objname());
  return result;
}

TZqTextObj* TZqObjectEnv::InsertNewObject(TZqTextObjType ObjType) {
  return InsertNewObject(ObjType, false, false);
}

TZqTextObj* TZqObjectEnv::InsertNewObject(TZqTextObjType ObjType,
                                          const UnicodeString& ParamSource) {
  TZqTextObj* obj = InsertNewObject(ObjType, false, false);
  if (obj != nullptr) obj->SetSource(ParamSource);
  return obj;
}

// Works at the cursor and replaces the selection. The undo step lasts until the method returns, so
// deleting the selection and inserting the object belong to the same step.
TZqTextObj* TZqObjectEnv::InsertNewObject(TZqTextObjType ObjType, bool HasClosing,
                                          bool IsClosing) {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  TZqUndoStep step(FRTFData, zqutInsertObject);
  cursor->ClearSelection(false, false, true);
  // Read only after the selection was cleared, as that may leave the cursor in another paragraph;
  // this is the one that must be kept for undo.
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return nullptr;
  step.Keep(par);
  const uint32_t attr = cursor->WritingTextAttr()->GetCharAttr();
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  TZqTextObj* obj = par->InsertNewObject(pos, ObjType, HasClosing, IsClosing, attr);
  if (obj == nullptr) return nullptr;
  cursor->MoveTo(par, pos + 1, true);
  return obj;
}

// Common end of the insertions at the cursor. It owns obj from the first lines on, so a caller
// must not touch or delete it afterwards, even if the answer is null. For a field the name and
// mask are stored and objname and StreamName are ignored.
TZqTextObj* TZqObjectEnv::InsertObject(TZqObject* obj, bool isField,
                                       const UnicodeString& fieldName,
                                       const UnicodeString& fieldMask, int32_t w, int32_t h,
                                       const UnicodeString& objname,
                                       const UnicodeString& StreamName) {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  std::unique_ptr<TZqObject> owned(obj);
  // A selected image hands its place and size on to the new object.
  TZqTextObj* replaced = cursor->SelectedObject();
  const bool replacing = replaced != nullptr && replaced->IsImage();
  TTextObjType oldMode = zqotChar;
  TTextObjWrap oldWrap = zqwrAutomatic;
  TZqTextObjFrames oldFrame;
  int32_t oldW = 0;
  int32_t oldH = 0;
  int32_t oldX = 0;
  int32_t oldY = 0;
  TZqUndoStep step(FRTFData, zqutInsertObject);
  // Everything is copied now because clearing the selection can remove the old object, after which
  // replaced must not be read.
  if (replacing) {
    oldMode = replaced->PositionMode();
    oldWrap = replaced->Wrap();
    oldFrame = replaced->Frame();
    oldW = replaced->Width();
    oldH = replaced->Height();
    oldX = replaced->RelX();
    oldY = replaced->RelY();
  }
  cursor->ClearSelection(false, false, true);
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return nullptr;
  step.Keep(par);
  auto textobj = std::make_unique<TZqTextObj>();
  if (isField) {
    textobj->_SetObjType(zqobjTextObject);
    textobj->SetName(fieldName);
    textobj->SetSource(fieldMask);
  } else {
    textobj->_SetObjType(zqobjImage);
    textobj->SetName(objname);
    textobj->SetSource(StreamName);
  }
  if (replacing) {
    // The new object keeps the old width and its own proportions: 4000 by 3000 put in place of an
    // image 2000 wide becomes 2000 by 1500. If either width is missing, there is no ratio to work
    // with and the old size is used as it is.
    if (oldW <= 0) {
      w = oldW;
      h = oldH;
    } else if (w <= 0) {
      w = oldW;
      h = oldH;
    } else {
      h = static_cast<int32_t>(static_cast<int64_t>(h) * oldW / w);
      w = oldW;
    }
  }
  textobj->SetWidth(w);
  textobj->SetHeight(h);
  textobj->SetWrap(replacing ? oldWrap : DefaultWrapMode);
  textobj->SetPositionMode(replacing ? oldMode : DefaultPositionMode);
  if (replacing) textobj->SetFrame(oldFrame);
  TZqTextObj* result = textobj.get();
  const uint32_t attr = cursor->WritingTextAttr()->GetCharAttr();
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  par->Insert(pos, std::move(textobj), 1, attr);
  // Insert can decline, and then result may point to a deleted object. Only the address is
  // compared here; result must not be used before this test.
  if (par->GetObjectRef(pos) != result) return nullptr;
  result->SetRelX(replacing ? oldX : DefaultRelX);
  result->SetRelY(replacing ? oldY : DefaultRelY);
  // The embedded object is handed over only once its text object is really in the paragraph. On
  // the earlier returns owned still deletes it.
  if (owned) result->SetObjRef(owned.release());
  cursor->MoveTo(par, pos + 1, true);
  AfterInsert(par);
  return result;
}

// Sorts the data by type. A field or an embedded object passes into the ownership of this method,
// while a control is merely wrapped and stays with the caller.
TZqTextObj* TZqObjectEnv::Insert(TObject* data, int32_t w, int32_t h,
                                 const UnicodeString& objname, const UnicodeString& StreamName) {
  if (data == nullptr) return nullptr;
  if (FRTFData->Cursor()->active_paragraph == nullptr) {
    // Fields and embedded objects were handed over; controls stay with the caller.
    if (dynamic_cast<TZqObject*>(data) != nullptr) delete data;
    return nullptr;
  }
  // Only an object that went in marks the document.
  TZqTextObj* result = nullptr;
  if (auto* field = dynamic_cast<TZqObjectField*>(data)) {
    // Only the name and mask of the field go into the text, so they are copied before the field is
    // deleted. The resulting text object has no embedded object.
    const UnicodeString name = field->FieldName;
    const UnicodeString mask = field->FieldMask;
    delete field;
    result = InsertObject(nullptr, true, name, mask, w, h, objname, StreamName);
  } else if (auto* obj = dynamic_cast<TZqObject*>(data)) {
    // A missing width or height is taken from the object itself, each on its own.
    if (w <= 0) w = obj->WidthTW();
    if (h <= 0) h = obj->HeightTW();
    result = InsertObject(obj, false, {}, {}, w, h, objname, StreamName);
  } else {
    TZqObject* newobj = nullptr;
    // Data that cannot be wrapped still gets an empty embedded object, so the text object always
    // has something bound to it.
    if (!NewZqObjectFromData(data, newobj)) newobj = new TZqObject(FRTFData);
    result = InsertObject(newobj, false, {}, {}, w, h, objname, StreamName);
  }
  if (result != nullptr) FRTFData->NoteChange();
  return result;
}

// FCopyGraphic decides who owns the graphic: when it is false the graphic is deleted on every path
// once data is not null, when it is true the caller keeps it.
TZqTextObj* TZqObjectEnv::Insert(TGraphic* data, int32_t w, int32_t h,
                                 const UnicodeString& objname, const UnicodeString& StreamName) {
  if (data == nullptr) return nullptr;
  FRTFData->NoteChange();
  if (FRTFData->Cursor()->active_paragraph == nullptr) {
    if (!FCopyGraphic) delete data;
    return nullptr;
  }
  TZqObject* newobj = nullptr;
  // A success has already deleted the graphic if that was allowed, and has filled in a width or
  // height of 0. A failure leaves it alive, which is why it is deleted here.
  if (!NewZqObjectFromData(FCopyGraphic, data, w, h, newobj)) {
    if (!FCopyGraphic) delete data;
    newobj = new TZqObject(FRTFData);
  }
  return InsertObject(newobj, false, {}, {}, w, h, objname, StreamName);
}

TZqTextObj* TZqObjectEnv::InsertCopy(TGraphic* data, int32_t w, int32_t h,
                                     const UnicodeString& objname,
                                     const UnicodeString& StreamName) {
  // Puts the flag back on every way out, including an exception. It restores the earlier value and
  // not simply false, so calls can be nested.
  struct TReset {
    bool& flag;
    bool old;
    ~TReset() { flag = old; }
  } reset{FCopyGraphic, FCopyGraphic};
  FCopyGraphic = true;
  return Insert(data, w, h, objname, StreamName);
}

TZqTextObj* TZqObjectEnv::InsertMovableImage(TZqObject* zqobj) {
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  std::unique_ptr<TZqObject> owned(zqobj);
  TZqUndoStep step(FRTFData, zqutInsertObject);
  cursor->ClearSelection(false, false, true);
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr || zqobj == nullptr) return nullptr;
  step.Keep(par);
  auto textobj = std::make_unique<TZqTextObj>();
  textobj->_SetObjType(zqobjImage);
  textobj->SetWidth(zqobj->WidthTW());
  textobj->SetHeight(zqobj->HeightTW());
  textobj->SetName(zqobj->objname());
  textobj->SetSource(zqobj->StreamName());
  TZqTextObj* result = textobj.get();
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  par->Insert(pos, std::move(textobj), 1, cursor->WritingTextAttr()->GetCharAttr());
  // As in InsertObject, result may be used only after this test has shown that the paragraph holds
  // it.
  if (par->GetObjectRef(pos) != result) return nullptr;
  // Wrap and position mode make the image float beside the text, anchored to the paragraph,
  // instead of standing in the line like a character.
  result->SetWrap(zqwrBoth);
  result->SetPositionMode(zqotPar);
  result->SetObjRef(owned.release());
  if (TZqRTFDataBlock* block = par->RTFDataBlock()) block->SetNeedReformat(true);
  cursor->MoveTo(par, pos + 1, true);
  AfterInsert(par);
  return result;
}

// The class of the object is chosen by the file extension alone, before anything is loaded. An
// address without one, or with one that has no class, answers null and leaves the document
// unchanged.
TZqTextObj* TZqObjectEnv::InsertFromHTTP(const UnicodeString& url, bool threaded) {
  UnicodeString ext;
  const size_t dot = url.rfind(u'.');
  const size_t slash = url.find_last_of(u"/\\");
  // The dot counts only after the last slash: a.b/pic has no extension, a/pic.png has png.
  if (dot != UnicodeString::npos && (slash == UnicodeString::npos || dot > slash)) {
    ext = url.substr(dot + 1);
  }
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  if (ext.empty() || env == nullptr || env->GetZqObjectForExtension(FRTFData, ext) == nullptr) {
    return nullptr;
  }
  std::unique_ptr<TZqObject> obj = ZqObjectForExtension(FRTFData, ext);
  if (!obj) return nullptr;
  obj->SetCreatedForClassName(ext);
  obj->SetFileName(url);
  obj->SetFileExtension(ext);
  obj->LoadHTTPFromThread(nullptr, FRTFData, url, threaded);
  TZqTextObj* result = Insert(obj.release(), 0, 0);
  // With threaded loading the picture may still be missing when the object is already in the text,
  // so the object is marked accordingly.
  if (result != nullptr && threaded) {
    TZqTextObjModes modes = result->Mode();
    modes.Include(zqobjImageNotLoaded);
    result->SetMode(modes);
  }
  return result;
}

// Wraps a graphic in an embedded object that the caller then owns. On failure newobj is null and
// the graphic still exists, whatever DontFreeData says.
bool TZqObjectEnv::NewZqObjectFromData(bool DontFreeData, TGraphic*& data, int32_t& width,
                                       int32_t& height, TZqObject*& newobj) {
  newobj = nullptr;
  if (data == nullptr) return false;
  std::unique_ptr<TZqObject> obj;
  if (dynamic_cast<TBitmap*>(data) != nullptr) {
    obj = ZqObjectForExtension(FRTFData, u"BMP");
    if (obj) {
      obj->SetCreatedForClassName(u"BMP");
      obj->SetGraphic(data);
    }
  } else if (dynamic_cast<TMetafile*>(data) != nullptr) {
    obj = ZqObjectForExtension(FRTFData, u"EMF");
    if (obj) {
      obj->SetCreatedForClassName(u"EMF");
      obj->SetGraphic(data);
    }
  } else {
    obj = TZqObject::CreateImage(FRTFData, data);
  }
  if (!obj) return false;
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  const int32_t ppi = env != nullptr && env->ScreenPixelsPerInchX() > 0
                          ? env->ScreenPixelsPerInchX()
                          : 96;
  const int32_t ppiY = env != nullptr && env->ScreenPixelsPerInchY() > 0
                           ? env->ScreenPixelsPerInchY()
                           : 96;
  // Only a size of 0 is filled in, from pixels to twips: 192 pixels at 96 per inch give 2880. This
  // has to happen before the graphic may be deleted below.
  if (width == 0) width = static_cast<int32_t>(static_cast<int64_t>(data->Width()) * 1440 / ppi);
  if (height == 0) {
    height = static_cast<int32_t>(static_cast<int64_t>(data->Height()) * 1440 / ppiY);
  }
  if (!DontFreeData) {
    delete data;
    // data is a reference, so the caller's pointer becomes null too and cannot be used after the
    // deletion.
    data = nullptr;
  }
  newobj = obj.release();
  return true;
}

bool TZqObjectEnv::NewZqObjectFromData(TObject* control, TZqObject*& newobj) {
  newobj = nullptr;
  // Controls are components; embedded objects are never wrapped again.
  if (dynamic_cast<TComponent*>(control) == nullptr || dynamic_cast<TZqObject*>(control) != nullptr) {
    return false;
  }
  newobj = TZqObject::CreateWrapper(FRTFData, control).release();
  return newobj != nullptr;
}

// Makes an object without inserting it. The graphic stays with the caller, who also owns the
// result; failure is reported by an exception and never by null.
TZqObject* TZqObjectEnv::MakeEmbeddableObject(TGraphic* graphic) {
  TZqObject* newobj = nullptr;
  int32_t w = 0;
  int32_t h = 0;
  if (graphic != nullptr && NewZqObjectFromData(true, graphic, w, h, newobj)) return newobj;
  // Bitmaps and metafiles are known kinds, so failing here means no class was available for them.
  // Everything else, a null graphic included, counts as not supported.
  if (dynamic_cast<TBitmap*>(graphic) != nullptr || dynamic_cast<TMetafile*>(graphic) != nullptr) {
    throw EZqIOClassError(GetVCLString(meObjGraphicNotLinked));
  }
  throw EZqIOClassError(GetVCLString(meObjNotSupported));
}

// An object that is already embeddable answers null, so the caller can go on using it directly.
// Null or anything that is not a component raises the exception.
TZqObject* TZqObjectEnv::MakeEmbeddableObject(TObject* object) {
  if (dynamic_cast<TZqObject*>(object) != nullptr) return nullptr;
  TZqObject* newobj = nullptr;
  if (object != nullptr && NewZqObjectFromData(object, newobj)) return newobj;
  throw EZqIOClassError(GetVCLString(meObjNotSupported));
}
