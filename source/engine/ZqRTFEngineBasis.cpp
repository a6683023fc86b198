/*
 * Binds an engine to a document and tracks the block it shows and the objects it painted. The
 * document is given from outside, fetched from a memo, or made on the first call of RTFData();
 * BoundRTFData() only looks, so teardown and message handling do not create one. RTFData() also
 * registers the engine with the document through LinkToRTFData, and RemoveRTFData or the
 * destructor takes that back. BroadcastMsg keeps the shown block valid when the document's content
 * is replaced. SetEnvironment has to come before the first access that creates a document.
 */
#include "source/engine/ZqRTFEngineBasis.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

// Called like a function to make a collection for a given block class. While it is null,
// SetEnvironment returns without effect; RTFData() does not need it, since it goes through
// NewRTFData.
TZqRTFDataCollectionClass ZqDefaultCollectionClass = nullptr;

TZqRTFEngineBasis::TZqRTFEngineBasis(TComponent* aOwner) : TComponent(aOwner) {}

TZqRTFEngineBasis::~TZqRTFEngineBasis() {
  Destroying();
  // The painted objects may belong to the document freed below, so their references to this engine
  // are reset while they still exist.
  ClearDrawRects(false);
  TZqRTFDataCollectionBase* data = BoundRTFData();
  if (FLinkedToRTFEngine && FLinkedRTFData != nullptr && FLinkedRTFData == data) {
    data->SetRTFEngine(this, false);
  }
  FLinkedToRTFEngine = false;
  // A document from outside can outlive the engine, and its cursor must not keep pointing here. An
  // engine that has taken the cursor since is left in place.
  if (data != nullptr && data->Cursor()->RTFEngine() == this) data->Cursor()->SetRTFEngine(nullptr);
  // Moving the pointer out first makes FOwnRTFData null while the document is being destroyed, so
  // a call back into BoundRTFData() does not return a half-destroyed document.
  std::unique_ptr<TZqRTFDataCollectionBase> own = std::move(FOwnRTFData);
  own.reset();
  // The properties go after the engine's own document, which refers to them. A document from
  // outside that uses them is detached first.
  if (FOwnRTFEngineProps) {
    if (FForeignRTFData != nullptr && FForeignRTFData->RTFProps() == FOwnRTFEngineProps.get()) {
      FForeignRTFData->SetRTFProps(nullptr);
    }
    FOwnRTFEngineProps.reset();
  }
}

// ====================================================== virtual operations

std::unique_ptr<TZqRTFDataCollectionBase> TZqRTFEngineBasis::NewRTFData() {
  auto data = std::make_unique<TZqRTFDataCollectionBase>(nullptr);
  data->FItemClass = ZqDefaultBlockClass;
  return data;
}

void TZqRTFEngineBasis::CursorLeave(TZqRTFDataCursor* cursor) {
  (void)cursor;
  FHasCursor = false;
}

void TZqRTFEngineBasis::CursorEnter(TZqRTFDataCursor* cursor) {
  (void)cursor;
  FHasCursor = true;
}

bool TZqRTFEngineBasis::RTFDataIsVisible(TZqRTFDataBlock* RTFDataBlock) {
  (void)RTFDataBlock;
  return false;
}

void TZqRTFEngineBasis::BroadcastMsg(int32_t Code, TObject* param) {
  (void)param;
  switch (Code) {
    case zqnRepaint:
      Repaint();
      break;
    case zqnCleared: {
      TZqRTFDataCollectionBase* data = BoundRTFData();
      // Without a document, or when the document no longer confirms the block, the pointer is
      // dropped rather than left dangling.
      if (FDisplayedText != nullptr && (data == nullptr || !data->Verify(FDisplayedText))) {
        FDisplayedText = nullptr;
      }
      break;
    }
    case zqnBodyReplaced:
      if (FLastDisplayTextKind == zqIsBody) {
        if (TZqRTFDataCollectionBase* data = BoundRTFData()) {
          // The field is set directly and not through SetDisplayedText, which would send further
          // broadcasts while this one is being handled.
          FDisplayedText = data->Get(zqIsBody, zqraOnAllPages, UnicodeString());
        }
      }
      break;
    default:
      break;
  }
}

void TZqRTFEngineBasis::RemoveRTFData() {
  if (FForeignRTFData != nullptr) {
    if (FLinkedToRTFEngine && FLinkedRTFData == FForeignRTFData) {
      FForeignRTFData->SetRTFEngine(this, false);
    }
    FForeignRTFData = nullptr;
  } else if (FOwnRTFData) {
    FOwnRTFData.reset();
  }
  // Clearing the link state lets the next RTFData() call register with whichever document it
  // finds; LinkToRTFData does nothing while the flag is set.
  FLinkedToRTFEngine = false;
  FLinkedRTFData = nullptr;
  FDisplayedText = nullptr;
}

bool TZqRTFEngineBasis::RefreshAniImages(TCanvas* toCanvas, int32_t x, int32_t Y) {
  if (toCanvas == nullptr) return false;
  bool any = false;
  for (const auto& entry : FDrawRects) {
    if (entry->obj == nullptr) continue;
    any = true;
    // Works on a copy, so the stored rectangle keeps its unshifted place: a left edge of 10 with x
    // = 5 is painted at 15 and stays 10 in the list. The result tells whether an entry had an
    // object, not whether anything moved.
    RECT r = entry->r;
    r.left += x;
    r.right += x;
    r.top += Y;
    r.bottom += Y;
    entry->obj->RefreshPaint(toCanvas, r);
  }
  return any;
}

void TZqRTFEngineBasis::InitializePar(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par,
                                      int32_t from_pos, int32_t to_pos) {
  (void)from_pos;
  (void)to_pos;
  if (Par == nullptr) return;
  if (_CallOnPreparePaintForAllPars) Par->prop.Include(paprMustInit);
  TZqRTFDataCollectionBase* data = BoundRTFData();
  // One strategy requests the check for each paragraph initialised; the other does so only until
  // the text has been edited by hand, and without a document not at all.
  if (FSpellCheckStrategie == zqspCheckInPaint ||
      (FSpellCheckStrategie == zqspCheckInInitAndPaint && data != nullptr &&
       !data->TextWasManuallyEdited)) {
    Par->prop.Include(paprNeedSpellCheckBeforePaint);
  }
  // The sender is the editor that owns the engine, when it is an object.
  TObject* sender = dynamic_cast<TObject*>(_EditBox);
  // The internal handler runs before the public one, so the latter sees its changes and can
  // override them. Padding follows both, and paprMustInit is cleared only at the end. The sender
  // is null when _EditBox is not a TObject.
  if (_InternBeforeInitializePar) _InternBeforeInitializePar(sender, this, RTFDataBlock, Par);
  if (FBeforeInitializePar) FBeforeInitializePar(sender, this, RTFDataBlock, Par);
  InitParPadding(RTFDataBlock, Par);
  Par->prop.Exclude(paprMustInit);
}

UnicodeString TZqRTFEngineBasis::MeasureObject(const TZqMeasureObjectMode& MeasureObjectMode,
                                               TParagraph* Par, int32_t posinpar,
                                               int32_t PageNumber, int32_t xoff, int32_t maxx,
                                               int32_t YOff, int32_t maxy, TZqVirtPage* curr_page,
                                               int32_t& w, int32_t& h, TZqTextObj*& PaintObject,
                                               TCanvas* PaintCanvas, int32_t SectionID,
                                               bool& LockWidth) {
  (void)MeasureObjectMode, (void)Par, (void)posinpar, (void)PageNumber, (void)xoff, (void)maxx;
  (void)YOff, (void)maxy, (void)curr_page, (void)PaintObject, (void)PaintCanvas, (void)SectionID;
  (void)LockWidth;
  // Fallback size for an engine that does not measure objects itself; PaintObject and LockWidth
  // keep the caller's values.
  w = 16;
  h = 16;
  return UnicodeString();
}

bool TZqRTFEngineBasis::SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify) {
  (void)Par, (void)CheckAll, (void)DontModify;
  return false;
}

// ====================================================== document binding

TZqRTFDataCollectionBase* TZqRTFEngineBasis::BoundRTFData() const {
  if (FForeignRTFData != nullptr) return FForeignRTFData;
  return FOwnRTFData.get();
}

void TZqRTFEngineBasis::LinkToRTFData(TZqRTFDataCollectionBase* data) {
  if (data == nullptr || FLinkedToRTFEngine) return;
  // Set before the call into the document, so that a nested RTFData() finds the link made and does
  // not register a second time.
  FLinkedToRTFEngine = true;
  FLinkedRTFData = data;
  data->SetRTFEngine(this, true);
}

TZqRTFDataCollectionBase* TZqRTFEngineBasis::RTFData() {
  TZqRTFDataCollectionBase* result = nullptr;
  if (FForeignRTFData != nullptr) {
    result = FForeignRTFData;
  } else if (_RTFDataMemo != nullptr) {
    // The memo's document is remembered as a foreign one, so later calls take the first branch and
    // do not ask the memo again.
    FForeignRTFData = _RTFDataMemo->GetRTData();
    result = FForeignRTFData;
  } else if (FOwnRTFData) {
    result = FOwnRTFData.get();
  } else {
    if (_OnInitializeRTFDataObject) {
      // The handler may supply a document through SetRTFDataOrProps. If it does, none is made here
      // and the later handlers are not called.
      _OnInitializeRTFDataObject(this);
      if (FForeignRTFData != nullptr) result = FForeignRTFData;
    }
    if (result == nullptr) {
      // Stored before the handlers below run, so one that calls RTFData() gets this document
      // instead of starting another.
      FOwnRTFData = NewRTFData();
      if (FForeignRTFEngineProps != nullptr) {
        FOwnRTFData->SetRTFProps(FForeignRTFEngineProps);
      } else {
        FOwnRTFEngineProps = std::make_unique<TZqRTFProps>(nullptr);
        FOwnRTFData->SetRTFProps(FOwnRTFEngineProps.get());
        // Raised only for properties the engine made itself; with properties given from outside,
        // just _AfterInitializeRTFDataObject follows.
        if (_OnInitializedRTFData) _OnInitializedRTFData(this);
      }
      if (_AfterInitializeRTFDataObject) _AfterInitializeRTFDataObject(this);
      result = FOwnRTFData.get();
      TakeOwnCursor();
    }
  }
  LinkToRTFData(result);
  return result;
}

bool TZqRTFEngineBasis::HasData() const {
  // A memo counts even before its document has been fetched, so this can be true while
  // BoundRTFData() still returns null.
  return _RTFDataMemo != nullptr || FForeignRTFData != nullptr || FOwnRTFData != nullptr;
}

void TZqRTFEngineBasis::SetRTFDataOrProps(TZqRTFDataCollectionBase* NewRTFData,
                                          TZqRTFProps* NewRTFProps) {
  // Neither: the properties given before are dropped (their owner is
  // freeing them), so a document made later does not attach to them.
  if (NewRTFData == nullptr && NewRTFProps == nullptr) {
    FForeignRTFEngineProps = nullptr;
    return;
  }
  // A document the engine already made takes precedence: the one offered is ignored and nothing
  // changes.
  if (FOwnRTFData && NewRTFData != nullptr) return;
  FForeignRTFData = NewRTFData;
  if (NewRTFData != nullptr && NewRTFProps != nullptr) {
    RaiseAssertion("RTFProps can only be specified with NewRTFData = nil", "ZqRTEDefs", __LINE__);
  }
  FForeignRTFEngineProps = NewRTFProps;
  if (FForeignRTFData != nullptr) LinkToRTFData(FForeignRTFData);
  if (NewRTFProps != nullptr && FOwnRTFData) FOwnRTFData->SetRTFProps(NewRTFProps);
}

void TZqRTFEngineBasis::SetEnvironment(TQuorvexBasicEnviroment* Environment) {
  if (FOwnRTFEngineProps || (FOwnRTFData && Environment != nullptr)) {
    throw Exception("SetEnvironment must be called before any access to RTFData");
  }
  if (ZqDefaultCollectionClass == nullptr) return;
  FOwnRTFData = ZqDefaultCollectionClass(ZqDefaultBlockClass);
  FOwnRTFEngineProps = std::make_unique<TZqRTFProps>(Environment);
  // The engine is not linked here; the first RTFData() call finds this document and does that.
  FOwnRTFData->SetRTFProps(FOwnRTFEngineProps.get());
  if (_OnInitializedRTFData) _OnInitializedRTFData(this);
  TakeOwnCursor();
}

void TZqRTFEngineBasis::TakeOwnCursor() {
  // The cursor of a document the engine made is the engine's until another
  // engine takes it (focus): changes through it then ask this engine's
  // protection and record their undo, also before any focus came.
  TZqRTFDataCursor* cursor = FOwnRTFData ? FOwnRTFData->Cursor() : nullptr;
  if (cursor != nullptr && cursor->RTFEngine() == nullptr) cursor->SetRTFEngine(this);
}

bool TZqRTFEngineBasis::Empty() {
  TZqRTFDataCollectionBase* data = BoundRTFData();
  // Having no document counts as empty, and asking does not create one. Otherwise only the first
  // block decides.
  if (data == nullptr || data->Count() == 0) return true;
  return data->GetItem(0)->Empty();
}

// ====================================================== shown block, cursor

TZqRTFDataBlock* TZqRTFEngineBasis::Body() {
  return RTFData()->Get(zqIsBody, zqraOnAllPages, UnicodeString());
}

void TZqRTFEngineBasis::SetDisplayedText(TZqRTFDataBlock* value) {
  if (value == FDisplayedText) return;
  FDisplayedText = value;
  TZqRTFDataCollectionBase* data = RTFData();
  if (value != nullptr) {
    data->BroadcastToEngines(zqnReformat);
    // Kind and range outlast the block itself. BroadcastMsg uses the kind to show the new body
    // after a replacement, and setting a null block leaves both as they were.
    FLastDisplayTextKind = value->Kind();
    FLastDisplayTextRange = value->Range();
  }
  data->BroadcastToEngines(zqnDisplayedBlockChanged, this, this);
}

TParagraph* TZqRTFEngineBasis::FirstPar() {
  return FDisplayedText != nullptr ? FDisplayedText->_FFirstPar() : nullptr;
}

void TZqRTFEngineBasis::SetFirstPar(TParagraph* value) {
  if (FDisplayedText == nullptr) return;
  FDisplayedText->SetFirstPar(value);
}

TParagraph* TZqRTFEngineBasis::LastPar() {
  if (FDisplayedText == nullptr) return nullptr;
  TParagraph* par = FDisplayedText->LastPar();
  if (par != nullptr && par->HasChildren()) {
    if (TParagraph* inner = par->LastInnerChild()) par = inner;
  }
  return par;
}

TZqRTFDataCursor* TZqRTFEngineBasis::Cursor() { return RTFData()->Cursor(); }

TZqPrintParameter* TZqRTFEngineBasis::PrintParameter() { return RTFData()->PrintParameter(); }

TZqRTFDataBlock* TZqRTFEngineBasis::CursorOnText() {
  TZqRTFDataCollectionBase* data = BoundRTFData();
  return data != nullptr ? data->Cursor()->RTFData() : nullptr;
}

void TZqRTFEngineBasis::SetCursorOnText(TZqRTFDataBlock* value) {
  RTFData()->Cursor()->SetRTFData(value);
}

IZqRTFEngine* TZqRTFEngineBasis::CursorInRTFEngine() {
  TZqRTFDataCollectionBase* data = BoundRTFData();
  return data != nullptr ? data->Cursor()->RTFEngine() : nullptr;
}

// Moves the cursor from a block such as a footnote back to the body. False means there was nothing
// to leave: no block, the shown block, or the body itself.
bool TZqRTFEngineBasis::ExitEditor() {
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  TZqRTFDataBlock* block = cursor->RTFData();
  if (block == nullptr || block == FDisplayedText || block->Kind() == zqIsBody) return false;
  TZqRTFDataBlock* body = data->Get(zqIsBody, zqraOnAllPages, UnicodeString());
  if (block->Kind() == zqIsFootnote) {
    TZqTextObj* ref = block->_ParentTxtObject;
    cursor->SetRTFData(body);
    try {
      TParagraph* par = ref != nullptr ? ref->ParentPar() : nullptr;
      // Only a reference in the body gives a valid target. If it stands at position 7, the cursor
      // goes to 8, just behind it.
      if (par != nullptr && par->RTFDataBlock() == body) {
        cursor->MoveTo(par, par->PositionOfObject(ref) + 1);
      }
    } catch (const Exception&) {
      // The cursor stays at the start of the body.
    }
  } else {
    cursor->SetRTFData(body);
  }
  cursor->GetCharAttr(tsIgnore);
  return true;
}

// ============================================================ painted objects

void TZqRTFEngineBasis::AddDrawRect(const RECT& aRect, TZqObject* obj) {
  if (obj == nullptr) return;
  obj->SetUsedInMemo(this);
  auto entry = std::make_unique<TZqDrawRect>();
  entry->r = aRect;
  entry->obj = obj;
  FDrawRects.push_back(std::move(entry));
}

void TZqRTFEngineBasis::RemoveDrawRect(TObject* obj) {
  // Runs backwards so that erasing an entry does not shift those still to be visited; an object
  // painted in several places loses all its entries.
  for (size_t i = FDrawRects.size(); i-- > 0;) {
    TZqObject* entry = FDrawRects[i]->obj;
    if (static_cast<TObject*>(entry) != obj) continue;
    if (entry != nullptr) entry->SetUsedInMemo(nullptr);
    FDrawRects.erase(FDrawRects.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TZqRTFEngineBasis::ClearDrawRects(bool pause) {
  (void)pause;
  for (const auto& entry : FDrawRects) {
    if (entry->obj != nullptr) entry->obj->SetUsedInMemo(nullptr);
  }
  FDrawRects.clear();
}

// Keeps the first count entries and drops the rest. With entries A, B, A, C and count 2, C loses
// its reference to the engine, but A keeps it because its first entry stays. A count of 0 drops
// everything; a negative one, or one not below the list's size, changes nothing.
void TZqRTFEngineBasis::DropDrawRectsFrom(int32_t count) {
  if (count < 0 || count >= DrawRectCount()) return;
  for (size_t i = static_cast<size_t>(count); i < FDrawRects.size(); ++i) {
    TZqObject* obj = FDrawRects[i]->obj;
    if (obj == nullptr) continue;
    const bool kept = std::any_of(
        FDrawRects.begin(), FDrawRects.begin() + count,
        [obj](const std::unique_ptr<TZqDrawRect>& entry) { return entry->obj == obj; });
    if (!kept) obj->SetUsedInMemo(nullptr);
  }
  FDrawRects.erase(FDrawRects.begin() + count, FDrawRects.end());
}

// Gives null for an index out of range. Entries are allocated singly, so a returned pointer
// survives additions to the list, but not the removal of its entry.
TZqDrawRect* TZqRTFEngineBasis::DrawRects(int32_t index) const {
  if (index < 0 || index >= DrawRectCount()) return nullptr;
  return FDrawRects[static_cast<size_t>(index)].get();
}
