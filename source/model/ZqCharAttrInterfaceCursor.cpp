/*
 * Reads and changes attributes at one text position, over a selection or found range, and for the
 * text about to be typed. The position interface writes straight into the paragraph, or inside a
 * batch collects character codes in FUpdateCA and stores them once at the outermost EndUpdate. The
 * selection interface turns changes into TZqTextStyleApplyRec records in StyleChanges;
 * ApplyRoutine passes the queue to ApplyChanges, which the found-text and typing interfaces
 * override to change the target. Reading goes the other way: ReadCharAttr walks the selected
 * paragraphs and runs and leaves in sty and ca what they have in common, kept until FNeedReadCA
 * asks for a new pass.
 */
#include "source/model/ZqCharAttrInterfaceCursor.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Upper limit for the value of a character code. Batch writes and RecordStep raise ERangeError
// above it, while the typing interface skips such a record.
constexpr int32_t kMaxCharValue = 65535;

TZqAttrCache* CacheOf(TZqRTFProps* props) {
  return props != nullptr ? props->Attributes() : nullptr;
}

// A word carries more than the cache index, so the other bits are masked off before the lookup.
// Without a cache the result is an empty record.
TZqCharAttr RecordOf(TZqRTFProps* props, uint32_t word) {
  TZqCharAttr ca;
  if (TZqAttrCache* cache = CacheOf(props)) cache->GetCharAttr(word & ZqCharAttrIndexMask, ca);
  return ca;
}

// Gives a bare index. A caller that replaces part of an attribute word has to join the word's
// remaining bits again itself.
uint32_t IndexOf(TZqRTFProps* props, const TZqCharAttr& ca) {
  TZqAttrCache* cache = CacheOf(props);
  return cache != nullptr ? static_cast<uint32_t>(cache->GetIndex(ca)) : 0;
}

bool UndoActive(TZqRTFDataCursor* cursor) {
  return cursor != nullptr && cursor->RTFEngine() != nullptr &&
         cursor->RTFEngine()->EditOptions().Contains(zqActivateUndo);
}

// The broadcast goes through the owner, so a cursor without one notifies nobody.
void NotifyReformat(TZqRTFDataCursor* cursor) {
  if (cursor == nullptr || cursor->Owner() == nullptr) return;
  cursor->Owner()->BroadcastToEngines(zqnReformat);
  cursor->Owner()->BroadcastToEngines(zqnRepaint);
}

// What a, b and c mean depends on the operation: zqCharASet takes the value in a and the code in
// c, zqStyleAInc takes the offset in a, the code in b and the minimum in c.
TZqTextStyleApplyRec Rec(int32_t a, uint32_t b, int32_t c, TZqTextStyleApplyRecOp op) {
  TZqTextStyleApplyRec r;
  r.AValue = a;
  r.BValue = b;
  r.CValue = c;
  r.Op = op;
  return r;
}

// Joins the elements into one mask for codes 6 and 7; elements without a bit there add 0 and so
// are dropped silently.
int32_t ElementBits(const TOneWrtStyles& elements) {
  int32_t bits = 0;
  for (int32_t e = 0; e <= afsUserdefined; ++e) {
    if (elements.Contains(static_cast<TOneWrtStyle>(e))) bits |= ZqStyleElementBit(e);
  }
  return bits;
}

}  // namespace

// ================================================ the character at the cursor

TZqCursorCharAttrInterface::TZqCursorCharAttrInterface(TZqRTFDataCursor* Cursor, int32_t posinpar,
                                                       TParagraph* WorkPar)
    : FCursor(Cursor), FWorkPar(WorkPar), FWorkPos(posinpar) {}

// A non-null WorkPar pins the interface to posinpar in that paragraph and turns undo off; with
// nullptr it follows the cursor and posinpar is not used. An open batch is not reset: what it has
// collected is written at the position in force at the outermost EndUpdate, so move between
// batches only.
void TZqCursorCharAttrInterface::SetPos(TZqRTFDataCursor* Cursor, TParagraph* WorkPar,
                                        int32_t posinpar) {
  FCursor = Cursor;
  FWorkPar = WorkPar;
  FWorkPos = posinpar;
}

TParagraph* TZqCursorCharAttrInterface::WorkPar() const {
  if (FWorkPar != nullptr) return FWorkPar;
  return FCursor != nullptr ? FCursor->active_paragraph : nullptr;
}

// Has to choose its source by the same test as WorkPar, otherwise a position would be applied to a
// paragraph it does not belong to.
int32_t TZqCursorCharAttrInterface::WorkPos() const {
  if (FWorkPar != nullptr) return FWorkPos;
  return FCursor != nullptr ? FCursor->active_posinpar : 0;
}

// The target of paragraph-level changes. With FModifyCellsOnly set, a cursor inside a table cell
// addresses the cell instead of the paragraph; character codes and tabstops stay with WorkPar.
TParagraph* TZqCursorCharAttrInterface::AttrPar() const {
  if (FWorkPar != nullptr) return FWorkPar;
  TParagraph* par = FCursor != nullptr ? FCursor->active_paragraph : nullptr;
  if (par != nullptr && FModifyCellsOnly && par->Cell() != nullptr) return par->Cell();
  return par;
}

// The position behind the last character is not in the text: with 5 characters, 0 to 4 pass and 5
// fails. An empty paragraph has no valid position, which is why the writers handle it separately.
bool TZqCursorCharAttrInterface::InText() const {
  TParagraph* par = WorkPar();
  const int32_t pos = WorkPos();
  return par != nullptr && pos >= 0 && pos < par->CharCount;
}

// Work on a pinned paragraph leaves no undo entries; only changes made through the cursor do.
bool TZqCursorCharAttrInterface::UndoWanted() const {
  return FWorkPar == nullptr && UndoActive(FCursor);
}

// Has to run before the change, since it hands over the paragraph as it stands. FCursor needs no
// test of its own because UndoWanted has already answered false for null.
void TZqCursorCharAttrInterface::SaveUndo(TParagraph* par, TZqUndoType typ) {
  if (par != nullptr && UndoWanted() && FCursor->Owner() != nullptr) {
    FCursor->Owner()->UndoBufferSaveTo(par, typ, zqutChangeAttributes);
  }
}

// The common frame for paragraph changes: find the target, save undo, change, then mark. The
// lambda runs at once and is never called with null. Pass mustInit as true when the paragraph has
// to be flagged with paprMustInit after the change.
template <class Change>
void TZqCursorCharAttrInterface::ChangePar(TZqUndoType typ, bool mustInit, Change&& change) {
  TParagraph* par = AttrPar();
  if (par == nullptr) return;
  SaveUndo(par, typ);
  change(par);
  if (mustInit) par->prop.Include(paprMustInit);
}

TZqRTFProps* TZqCursorCharAttrInterface::RTFProps() {
  return FCursor != nullptr ? FCursor->RTFProps() : nullptr;
}

bool TZqCursorCharAttrInterface::IsObject() {
  return InText() && WorkPar()->IsCharObject(WorkPos());
}

TZqTextObj* TZqCursorCharAttrInterface::GetObject() {
  return InText() ? WorkPar()->GetObjectRef(WorkPos()) : nullptr;
}

// Outside the text the answer is 0, the same as for a character without attributes.
uint32_t TZqCursorCharAttrInterface::GetCharAttr() {
  return InText() ? WorkPar()->GetCharAttr(WorkPos()) : 0;
}

// Value replaces the whole word, including the bits outside the index, so a caller must pass those
// along if they are to survive.
void TZqCursorCharAttrInterface::SetCharAttr(uint32_t Value) {
  TParagraph* par = WorkPar();
  if (par == nullptr) return;
  if (InText()) {
    // NeedAttr has to succeed before CharAttr may be indexed.
    if (par->NeedAttr()) par->CharAttr.Set(static_cast<size_t>(WorkPos()), Value);
  } else if (par->CharCount == 0 && WorkPos() >= par->CharCount) {
    // An empty paragraph's own mark is saved with it: a change of its own.
    if (par->LoadedCharAttr() != Value) SaveUndo(par, zquReplaceParText);
    par->SetLoadedCharAttr(Value);
  }
}

// Reads the stored word, not FUpdateCA, so values written in an open batch show up only after its
// EndUpdate.
bool TZqCursorCharAttrInterface::ReadValue(int32_t code, int32_t& value) {
  if (!InText() || code < ZqFirstCharCode || code > ZqLastCharCode) return false;
  const TZqCharAttr ca = RecordOf(RTFProps(), GetCharAttr());
  if (!ca.Has(code)) return false;
  value = ca.Value(code);
  return true;
}

// Loads the record a batch works on, at the first character change and not in BeginUpdate. FReadCA
// therefore also tells EndUpdate whether the batch has anything to write.
void TZqCursorCharAttrInterface::ReadUpdateCA() {
  if (FReadCA) return;
  TParagraph* par = WorkPar();
  uint32_t word = 0;
  if (InText()) {
    word = par->GetCharAttr(WorkPos());
  } else if (par != nullptr && par->CharCount == 0) {
    word = par->LoadedCharAttr();
  }
  FUpdateCA = RecordOf(RTFProps(), word);
  FReadCA = true;
}

// Codes 1 to 16 belong to the character and any other code goes to the paragraph. Outside a batch
// the character gets a new index immediately; inside one only FUpdateCA changes.
void TZqCursorCharAttrInterface::WriteValue(int32_t code, int32_t value) {
  TParagraph* par = WorkPar();
  if (par == nullptr) return;
  // A batch in an empty paragraph collects for its empty-paragraph entry.
  const bool emptyBatch = FLocked > 0 && par->CharCount == 0 && WorkPos() == 0;
  if (!InText() && !emptyBatch) return;
  if (code >= ZqFirstCharCode && code <= ZqLastCharCode) {
    if (FLocked == 0) {
      TZqAttrCache* cache = CacheOf(RTFProps());
      if (cache != nullptr && par->NeedAttr()) {
        const size_t at = static_cast<size_t>(WorkPos());
        par->CharAttr.Set(at, cache->GetNewIndex(par->CharAttr[at], code, value));
      }
    } else {
      ReadUpdateCA();
      // Checked before the record is touched, so 65536 raises and leaves FUpdateCA as it was.
      if (value > kMaxCharValue) throw ERangeError("Value too large for a char attr");
      if (value < 0) {
        FUpdateCA.Remove(code);
      } else {
        FUpdateCA.Set(code, value);
      }
    }
  } else {
    // Paragraph codes are not collected: they take effect right away, even in a batch.
    par->ASet(code, value);
  }
  par->prop.Include(paprMustInit);
}

// Character codes go through WriteValue as -1 and so join an open batch; codes above 16 are
// deleted from the paragraph at once.
void TZqCursorCharAttrInterface::DeleteValue(int32_t code) {
  if (code <= ZqLastCharCode) {
    WriteValue(code, -1);
  } else if (TParagraph* par = WorkPar()) {
    par->ADel(code);
    par->prop.Include(paprMustInit);
  }
  // Inside a batch the notification is left out, so a row of deletions does not trigger a reformat
  // for each one.
  if (FCursor != nullptr && FLocked == 0) NotifyReformat(FCursor);
}

// Works on FUpdateCA in a batch and on the stored word otherwise. As in WriteValue, an empty
// paragraph is accepted only inside a batch, because it has no character word to change directly.
void TZqCursorCharAttrInterface::SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) {
  TParagraph* par = WorkPar();
  if (par == nullptr) return;
  const bool emptyBatch = FLocked > 0 && par->CharCount == 0 && WorkPos() == 0;
  if (!InText() && !emptyBatch) return;
  if (FLocked > 0) {
    ReadUpdateCA();
    ZqMergeCharStyles(FUpdateCA, ZqSTY_mask, ZqSTY_on);
  } else if (par->NeedAttr()) {
    const size_t at = static_cast<size_t>(WorkPos());
    const uint32_t word = par->CharAttr[at];
    TZqCharAttr ca = RecordOf(RTFProps(), word);
    ZqMergeCharStyles(ca, ZqSTY_mask, ZqSTY_on);
    // Only the index part is exchanged. Assigning the result of IndexOf alone would wipe the other
    // bits of the word.
    par->CharAttr.Set(at, (word & ~ZqCharAttrIndexMask) | IndexOf(RTFProps(), ca));
  }
  par->prop.Include(paprMustInit);
}

// Only the outermost call drops the record of an earlier batch; a nested call must keep what has
// been collected so far.
void TZqCursorCharAttrInterface::BeginUpdate() {
  if (FLocked == 0) FReadCA = false;
  ++FLocked;
}

// Answers true only when the outermost level closes and a record was written. For two BeginUpdate
// calls, one WriteValue in the text and two EndUpdate calls, the first EndUpdate gives false and
// the second true. A surplus call is ignored, so FLocked cannot fall below 0.
bool TZqCursorCharAttrInterface::EndUpdate() {
  if (FLocked == 0) return false;
  --FLocked;
  if (FLocked > 0 || !FReadCA) return false;
  FReadCA = false;
  TParagraph* par = WorkPar();
  if (InText() && par->NeedAttr()) {
    // Saved here, once for the whole batch, while CharAttr still holds the old word.
    SaveUndo(par, zquReplaceParText);
    const size_t at = static_cast<size_t>(WorkPos());
    par->CharAttr.Set(at,
                      (par->CharAttr[at] & ~ZqCharAttrIndexMask) | IndexOf(RTFProps(), FUpdateCA));
    return true;
  }
  if (par != nullptr && par->CharCount == 0) {
    // An empty paragraph's own mark is saved with it: a change of its own.
    SaveUndo(par, zquReplaceParText);
    par->SetLoadedCharAttr(IndexOf(RTFProps(), FUpdateCA));
    return true;
  }
  return false;
}

void TZqCursorCharAttrInterface::Clear() {
  TParagraph* par = WorkPar();
  if (FWorkPar == nullptr && FCursor != nullptr) FWorkPos = FCursor->active_posinpar;
  // Tested before SaveUndo, so clearing a paragraph that has no attributes leaves no undo entry.
  if (par == nullptr || !par->HasAttr()) return;
  SaveUndo(par, zquReplaceParText);
  // Sets the whole word to 0, the bits outside the index included.
  if (FLocked == 0 && InText()) par->CharAttr.Set(static_cast<size_t>(WorkPos()), 0);
  FReadCA = false;
  FUpdateCA = TZqCharAttr();
}

void TZqCursorCharAttrInterface::ASet(int32_t code, int32_t value) {
  // A value the paragraph has in effect already (its own, its style's, or
  // none where none means 0) is no change: nothing is written.
  if (TParagraph* par = AttrPar()) {
    int32_t present = 0;
    par->AGetInherited(code, present);
    if (present == value) return;
  }
  // Not held back by BeginUpdate. If the style gives 240, setting 240 has already returned above,
  // while setting 0 gets here and is written, because 240 is in effect.
  ChangePar(zquUpdateAttr, true, [&](TParagraph* par) { par->ASet(code, value); });
}

bool TZqCursorCharAttrInterface::AGet(int32_t code, int32_t& value) {
  TParagraph* par = AttrPar();
  return par != nullptr && par->AGet(code, value);
}

// True means that there is a paragraph to ask, not that it has a style; styleNr is set to 0 when
// there is none.
bool TZqCursorCharAttrInterface::AGetBaseStyle(int32_t& styleNr) {
  TParagraph* par = AttrPar();
  styleNr = par != nullptr ? par->BaseStyleNr() : 0;
  return par != nullptr;
}

void TZqCursorCharAttrInterface::ASetBaseStyle(int32_t styleNr) {
  ChangePar(zquUpdateBaseStyle, false, [&](TParagraph* par) { par->ASetBaseStyle(styleNr); });
}

void TZqCursorCharAttrInterface::AInc(int32_t code, int32_t offset, int32_t minValue) {
  ChangePar(zquUpdateAttr, true, [&](TParagraph* par) { par->AInc(code, offset, minValue); });
}

void TZqCursorCharAttrInterface::ASetColor(int32_t code, TColor value) {
  ChangePar(zquUpdateAttr, false, [&](TParagraph* par) { par->ASetColor(code, value); });
}

void TZqCursorCharAttrInterface::ASetAdd(int32_t code, int32_t value) {
  ChangePar(zquUpdateAttr, true, [&](TParagraph* par) { par->ASetAdd(code, value); });
}

void TZqCursorCharAttrInterface::ASetDel(int32_t code, int32_t value) {
  ChangePar(zquUpdateAttr, true, [&](TParagraph* par) { par->ASetDel(code, value); });
}

void TZqCursorCharAttrInterface::ASetNeutral(int32_t code, int32_t value) {
  ChangePar(zquUpdateAttr, true, [&](TParagraph* par) { par->ASetNeutral(code, value); });
}

// Hides the non-virtual ADel of TZqAbstractCharAttrInterface. Called through that base class, ADel
// ends in DeleteValue instead and treats codes up to 16 as character codes.
void TZqCursorCharAttrInterface::ADel(int32_t code) {
  ChangePar(zquUpdateAttr, true, [&](TParagraph* par) { par->ADel(code); });
}

void TZqCursorCharAttrInterface::SetStyle(int32_t parStyleNr, bool clearParStyles,
                                          bool clearCharStyles) {
  ChangePar(zquUpdateBaseStyle, true,
            [&](TParagraph* par) { par->SetStyle(parStyleNr, clearParStyles, clearCharStyles); });
}

int32_t TZqCursorCharAttrInterface::GetStyle() {
  TParagraph* par = AttrPar();
  return par != nullptr ? par->BaseStyleNr() : 0;
}

int32_t TZqCursorCharAttrInterface::TabstopCount() {
  TParagraph* par = WorkPar();
  return par != nullptr ? par->TabstopCount() : 0;
}

// The paragraph takes its output arguments in another order (kind, fill, colour), so keep the two
// lists apart when editing. Without a paragraph only value is set, to 0.
void TZqCursorCharAttrInterface::TabstopGet(int32_t nr, int32_t& value, int32_t& fillColor,
                                            TTabFill& fillMode, TTabKind& kind) {
  value = 0;
  if (TParagraph* par = WorkPar()) par->TabstopGet(nr, value, kind, fillMode, fillColor);
}

bool TZqCursorCharAttrInterface::TabstopAdd(int32_t value, TTabKind kind, int32_t fillColor,
                                            TTabFill fillMode) {
  TParagraph* par = WorkPar();
  if (par == nullptr) return false;
  // Undo is saved only while no paragraph is pinned, and then the active paragraph is the same one
  // that par points to. The other tabstop changes rely on this as well.
  SaveUndo(FCursor != nullptr ? FCursor->active_paragraph : nullptr, zquUpdateAttr);
  return par->TabstopAdd(value, kind, fillMode, fillColor);
}

bool TZqCursorCharAttrInterface::TabstopDelete(int32_t value) {
  TParagraph* par = WorkPar();
  if (par == nullptr) return false;
  SaveUndo(FCursor != nullptr ? FCursor->active_paragraph : nullptr, zquUpdateAttr);
  return par->TabstopDelete(value);
}

void TZqCursorCharAttrInterface::TabstopMove(int32_t oldValue, int32_t newValue) {
  TParagraph* par = WorkPar();
  if (par == nullptr) return;
  SaveUndo(FCursor != nullptr ? FCursor->active_paragraph : nullptr, zquUpdateAttr);
  par->TabstopMove(oldValue, newValue);
}

void TZqCursorCharAttrInterface::TabstopClear() {
  TParagraph* par = WorkPar();
  if (par == nullptr) return;
  SaveUndo(FCursor != nullptr ? FCursor->active_paragraph : nullptr, zquUpdateAttr);
  par->TabstopClear();
}

// =========================================================== the selection

TZqSelectedTextAttrInterface::TZqSelectedTextAttrInterface(TZqRTFDataCursor* Cursor)
    : FAssignedCursor(Cursor),
      // Bound to the document's properties when the attributes are read.
      FSelectedTabArray(std::make_unique<TZqTextStyle>(nullptr)),
      sty(std::make_unique<TZqTextStyle>(nullptr)) {}

TZqSelectedTextAttrInterface::~TZqSelectedTextAttrInterface() = default;

TZqRTFProps* TZqSelectedTextAttrInterface::RTFProps() {
  return FAssignedCursor != nullptr ? FAssignedCursor->RTFProps() : nullptr;
}

// Appends only. The order of the queue is the order in which the records are handed on, so a later
// record can build on an earlier one.
void TZqSelectedTextAttrInterface::Queue(std::initializer_list<TZqTextStyleApplyRec> recs) {
  StyleChanges.insert(StyleChanges.end(), recs.begin(), recs.end());
}

void TZqSelectedTextAttrInterface::QueueApply(std::initializer_list<TZqTextStyleApplyRec> recs) {
  Queue(recs);
  ApplyRoutine();
}

// Every change of the selection ends here. In a batch it returns at once and leaves queue and
// style bits to pile up until EndUpdate or Apply.
void TZqSelectedTextAttrInterface::ApplyRoutine() {
  if (FLocked > 0 && !FApplyMode) return;
  // The collected bits are queued behind all other records, additions before removals, so a bit in
  // both sets ends up off: with AddStyles 3 and DelStyles 2, code 7 goes from 0 to 3 and then to
  // 1.
  if (AddStyles != 0) {
    Queue({Rec(0, AddStyles, ZqAT_CharStyleON, zqCharAAdd)});
    AddStyles = 0;
  }
  if (DelStyles != 0) {
    Queue({Rec(0, DelStyles, ZqAT_CharStyleON, zqCharASub)});
    DelStyles = 0;
  }
  ApplyChanges();
  // In apply mode the queue is kept, so the same changes can be applied once more, for example to
  // another selection.
  if (!FApplyMode) StyleChanges.clear();
  // The text has changed, so the next getter must gather its attributes anew.
  FNeedReadCA = true;
  if (!FReformatNotRequired) NotifyReformat(FAssignedCursor);
}

// The step that descendants replace to send the queue elsewhere. It must leave StyleChanges alone,
// since ApplyRoutine decides whether the queue is kept.
void TZqSelectedTextAttrInterface::ApplyChanges() {
  if (StyleChanges.empty() || FAssignedCursor == nullptr) return;
  FAssignedCursor->ApplyChangesRec(true, true, zqRecordForUndo, StyleChanges, -1);
}

// Leaves apply mode, so changes are held back again, but keeps records that are already queued.
void TZqSelectedTextAttrInterface::BeginUpdate() {
  ++FLocked;
  FApplyMode = false;
}

bool TZqSelectedTextAttrInterface::EndUpdate() {
  if (FLocked == 0) return false;
  --FLocked;
  // After Apply inside the batch FApplyMode is set and the changes are done already; applying here
  // would do them twice.
  if (FLocked > 0 || FApplyMode) return false;
  ApplyRoutine();
  return true;
}

// Applies the queue even inside a batch. Apply mode lasts until BeginUpdate or Clear, and until
// then each further change sends the whole kept queue again, earlier records included.
void TZqSelectedTextAttrInterface::Apply() {
  FApplyMode = true;
  ApplyRoutine();
}

// Drops what was read and what is queued. The selected text keeps its attributes, and FLocked is
// untouched, so an open batch still needs its EndUpdate.
void TZqSelectedTextAttrInterface::Clear() {
  FNeedReadCA = true;
  FApplyMode = false;
  FUpdateCA = TZqCharAttr();
  AddStyles = 0;
  DelStyles = 0;
  StyleChanges.clear();
}

// ----------------------------------------------------------------- reading

void TZqSelectedTextAttrInterface::SortTabs() {
  // Tabstops gathered from several paragraphs arrive in no particular order, so both lists are
  // sorted once the walk is over.
  sty->TabStopSort();
  FSelectedTabArray->TabStopSort();
}

// Narrows sty to what the paragraphs seen so far share. The first paragraph is copied whole, and
// each later one strikes out what it does not have in common. Tabstops found in only some
// paragraphs move to FSelectedTabArray.
void TZqSelectedTextAttrInterface::ParagraphStep(TParagraph* P) {
  // Null marks the start of a walk. ReadCharAttr has to reset the pointer first, or sty would keep
  // the settings of the previous selection.
  if (FDoCharAttrCallbackLastCheckedPar == nullptr) {
    sty->Assign(static_cast<const TZqTextStyle*>(P));
    sty->TabstopAssign(P);
    sty->ASetBaseStyle(P->BaseStyleNr());
    FSelectedTabArray->TabstopClear();
    FBaseStyleIsDifferent = false;
  } else if (P != FDoCharAttrCallbackLastCheckedPar) {
    if (!P->TabstopEqual(sty.get())) {
      // Runs backwards because TabstopDelete shifts the entries behind the deleted one. With tabs
      // at 720 and 1440 in sty and 720 and 2880 in P, 1440 moves to the differing tabs and 720
      // stays.
      for (int32_t i = sty->TabstopCount() - 1; i >= 0; --i) {
        int32_t pos;
        TTabKind kind;
        TTabFill fill;
        int32_t color;
        sty->TabstopGet(i, pos, kind, fill, color);
        if (P->TabstopFind(pos) >= 0) continue;
        FSelectedTabArray->TabstopAdd(pos, kind, fill, color);
        sty->TabstopDelete(pos);
      }
      // The opposite direction: tabs that only P has, 2880 in the example above.
      if (FAddAllDiffTabs) {
        for (int32_t i = 0; i < P->TabstopCount(); ++i) {
          int32_t pos;
          TTabKind kind;
          TTabFill fill;
          int32_t color;
          P->TabstopGet(i, pos, kind, fill, color);
          if (sty->TabstopFind(pos) < 0) FSelectedTabArray->TabstopAdd(pos, kind, fill, color);
        }
      }
    }
    sty->ADeleteDifferentSettings(P);
    // The flag is needed besides the 0, because 0 alone could not be told from paragraphs that all
    // have no base style.
    if (sty->BaseStyleNr() != P->BaseStyleNr()) {
      sty->ASetBaseStyle(0);
      FBaseStyleIsDifferent = true;
    }
  }
  // Numbering is a union, not an intersection: one numbered paragraph is enough. Outlines are
  // reported only together with a number style.
  if (P->AGetDef(ZqAT_NumberStyle, 0) > 0) {
    FNumbering.Include(zqHasNumbers);
    if (P->AGetDef(ZqAT_NumberLevel, 0) > 0) FNumbering.Include(zqHasOutlines);
  }
  FDoCharAttrCallbackLastCheckedPar = P;
}

// Merges one run of equal attributes into ca. The first run with a record of its own is the basis,
// filled up from its paragraph, and later runs can only remove from it.
void TZqSelectedTextAttrInterface::RecordStep(uint32_t W, TParagraph* P) {
  // Codes looked up in the paragraph as whole values. The style codes 6 and 7 are missing here
  // because they are merged bit by bit further down.
  static constexpr int32_t kCompared[] = {1, 2, 3, 4, 8, 9, 10, 11, 14};
  auto parValue = [P](int32_t code, int32_t& value) {
    // Takes the value in effect for the paragraph, its style's included. Negative values count as
    // 0, and values above 65535 raise rather than being cut to fit.
    if (!P->AGetInherited(code, value)) return false;
    if (value > kMaxCharValue) throw ERangeError("Value too large for a char attr");
    value = std::max(value, 0);
    return true;
  };
  const uint32_t index = W & ZqCharAttrIndexMask;
  if (FGetFirstAttr) {
    if (index != 0) ca = RecordOf(RTFProps(), index);
    for (int32_t code : kCompared) {
      int32_t v;
      // A code locked by an earlier run without a record, but absent from this record, is not
      // filled in again; it stays unset.
      if (index != 0 && (ca.Has(code) || (ca_locked & TZqCharAttr::Bit(code)) != 0)) continue;
      if (parValue(code, v)) ca.Set(code, v);
    }
    int32_t on = 0;
    int32_t mask = 0;
    P->AGetInherited(ZqAT_CharStyleON, on);
    P->AGetInherited(ZqAT_CharStyleMask, mask);
    if (on != 0 || mask != 0) {
      const int32_t caMask = ca.Has(ZqAT_CharStyleMask) ? ca.Value(ZqAT_CharStyleMask) : 0;
      const int32_t caOn = ca.Has(ZqAT_CharStyleON) ? ca.Value(ZqAT_CharStyleON) : 0;
      // Bits the character has decided win, and the paragraph supplies the rest. With a character
      // mask of 1, nothing on, and 3 for both paragraph codes, on becomes 2 and the mask 3: bit 1
      // stays off although the paragraph switches it on.
      ca.Set(ZqAT_CharStyleON, (caOn | (on & ~caMask)) & 0xFFFF);
      ca.Set(ZqAT_CharStyleMask, (caMask | on | mask) & 0xFFFF);
    }
    // Remembers which codes had a value, so that a code missing from ca later can be recognised as
    // mixed rather than never set.
    ca_locked |= ca.Mask();
    // A run with index 0 does not end the first phase, so the next run is still taken as a basis.
    if (index != 0) FGetFirstAttr = false;
    return;
  }
  TZqCharAttr other;
  // Later text without a record of its own is compared by the document's default attributes.
  if (index == 0) {
    TZqRTFDataCollectionBase* owner =
        FAssignedCursor != nullptr ? FAssignedCursor->Owner() : nullptr;
    if (owner != nullptr && owner->ANSITextAttr() != nullptr) other = owner->ANSITextAttr()->CA();
  } else {
    other = RecordOf(RTFProps(), index);
  }
  TZqAttrCache::RemoveDifferentProps(ca, other);
  for (int32_t code : kCompared) {
    int32_t v;
    if (ca.Has(code) && parValue(code, v) && v != ca.Value(code)) ca.Remove(code);
  }
}

// Rebuilds sty, ca, the differing tabs and FNumbering from the selection. Without force it answers
// from the last pass until FNeedReadCA is set. When there is no cursor or block it returns false,
// with ca already emptied.
bool TZqSelectedTextAttrInterface::ReadCharAttr(bool force) {
  if (!force && !FNeedReadCA) return true;
  // Both styles were created without properties and need the document's before they take over
  // settings.
  sty->SetRTFProps(RTFProps());
  FSelectedTabArray->SetRTFProps(RTFProps());
  FNumbering = {};
  ca = TZqCharAttr();
  ca_locked = 0;
  FGetFirstAttr = true;
  TZqRTFDataCursor* cursor = FAssignedCursor;
  if (cursor == nullptr) return false;
  int32_t spos;
  int32_t epos;
  TParagraph* s = cursor->GetBlockStart(spos);
  TParagraph* e = cursor->GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return false;
  FDoCharAttrCallbackLastCheckedPar = nullptr;
  TParagraph* par = cursor->active_paragraph;
  // The active paragraph is the starting point, unless the selection ends in front of its first
  // character: a block drawn down to position 0 of the next paragraph contains nothing of that
  // paragraph.
  if (par != nullptr && !(par == e && epos < 1)) {
    FAddAllDiffTabs = par->Cell() == nullptr;
    ParagraphStep(par);
  } else {
    FAddAllDiffTabs = false;
  }
  cursor->CallForSelectedText(
      this, {zqReportUniqueCharAttr, zqDontReportEmptyLastPar},
      [this](TObject*, TParagraph* Par, bool IsParent, int32_t, int32_t, bool&) {
        // Parents are reported along with the paragraphs inside them, but must not narrow the
        // common settings.
        if (!IsParent) ParagraphStep(Par);
      },
      [this](TObject*, uint32_t& word, TParagraph* Par, int32_t, bool&) { RecordStep(word, Par); },
      nullptr, nullptr);
  FNeedReadCA = false;
  IZqRTFEngine* engine = cursor->RTFEngine();
  TZqRTFDataCollectionBase* owner = cursor->Owner();
  if ((engine == nullptr ||
       !engine->EditOptionsEx().Contains(zqDontInitSelTextAttrWithDefaultFont)) &&
      owner != nullptr && owner->ANSITextAttr() != nullptr) {
    for (int32_t code :
         {ZqAT_CharFont, ZqAT_CharFontSize, ZqAT_CharColor, ZqAT_CharBGColor, ZqAT_CharCharset}) {
      int32_t v;
      // A locked code that is absent from ca differs within the selection. Giving it the default
      // would present a mixed value as a common one.
      if (ca.Has(code) || (ca_locked & TZqCharAttr::Bit(code)) != 0) continue;
      if (owner->ANSITextAttr()->ReadValue(code, v)) ca.Set(code, v);
    }
  }
  SortTabs();
  return true;
}

// False covers both a code that is set nowhere and one on which the selected runs disagree.
bool TZqSelectedTextAttrInterface::ReadValue(int32_t code, int32_t& value) {
  if (!ReadCharAttr(false) || code < ZqFirstCharCode || code > ZqLastCharCode) return false;
  if (!ca.Has(code)) return false;
  value = ca.Value(code);
  return true;
}

bool TZqSelectedTextAttrInterface::AGet(int32_t code, int32_t& value) {
  return ReadCharAttr(false) && sty->AGet(code, value);
}

// Asks the shared settings first, then the shared base style, and last the active paragraph. For a
// setting that differs within the selection the active paragraph's value can therefore be the
// answer.
bool TZqSelectedTextAttrInterface::AGetInherited(int32_t code, int32_t& value) {
  value = 0;
  if (!ReadCharAttr(false)) return false;
  if (sty->AGet(code, value)) return true;
  if (TZqTextStyle* base = sty->RTFProps() != nullptr ? sty->ABaseStyle() : nullptr) {
    if (base->AGetInherited(code, value)) return true;
  }
  TParagraph* par = FAssignedCursor != nullptr ? FAssignedCursor->active_paragraph : nullptr;
  return par != nullptr && par->AGetInherited(code, value);
}

int32_t TZqSelectedTextAttrInterface::TabstopCount() {
  return ReadCharAttr(false) ? sty->TabstopCount() : 0;
}

void TZqSelectedTextAttrInterface::TabstopGet(int32_t nr, int32_t& value, int32_t& fillColor,
                                              TTabFill& fillMode, TTabKind& kind) {
  value = 0;
  if (ReadCharAttr(false)) sty->TabstopGet(nr, value, kind, fillMode, fillColor);
}

// Does not start a read, unlike TabstopCount. Call ReadCharAttr or a getter that uses it first, or
// the list of the last pass is reported.
int32_t TZqSelectedTextAttrInterface::TabstopDiffCount() {
  return FSelectedTabArray->TabstopCount();
}

void TZqSelectedTextAttrInterface::TabstopDiffGet(int32_t nr, int32_t& value, int32_t& fillColor,
                                                  TTabFill& fillMode, TTabKind& kind) {
  value = 0;
  FSelectedTabArray->TabstopGet(nr, value, kind, fillMode, fillColor);
}

// False also when the selected paragraphs have different base styles; GetStyle gives 0 in that
// case and reads nothing anew.
bool TZqSelectedTextAttrInterface::AGetBaseStyle(int32_t& styleNr) {
  styleNr = 0;
  if (!ReadCharAttr(false) || FBaseStyleIsDifferent) return false;
  styleNr = sty->BaseStyleNr();
  return true;
}

int32_t TZqSelectedTextAttrInterface::GetStyle() { return sty->BaseStyleNr(); }

// ----------------------------------------------------------------- writing

void TZqSelectedTextAttrInterface::WriteValue(int32_t code, int32_t value) {
  // 0 is a value to store; only negative values turn into a deletion.
  if (value >= 0) {
    QueueApply({Rec(value, 0, code, zqCharASet)});
  } else {
    QueueApply({Rec(0, 0, code, zqCharADel)});
  }
}

void TZqSelectedTextAttrInterface::DeleteValue(int32_t code) {
  // The code picks the level: 16 and below is deleted from the characters, anything above from the
  // paragraphs.
  QueueApply({Rec(0, 0, code, code > ZqLastCharCode ? zqStyleADel : zqCharADel)});
}

// A paragraph setting whatever the code is, so a code from 1 to 16 lands in the paragraph and not
// in the characters, as it would with WriteValue.
void TZqSelectedTextAttrInterface::ASet(int32_t code, int32_t value) {
  QueueApply({Rec(value, 0, code, zqStyleASet)});
}

void TZqSelectedTextAttrInterface::ADel(int32_t code) {
  QueueApply({Rec(0, 0, code, zqStyleADel)});
}

// The two records are laid out differently: paragraphs take the code in BValue and the minimum in
// CValue, characters the reverse.
void TZqSelectedTextAttrInterface::AInc(int32_t code, int32_t offset, int32_t minValue) {
  if (code > ZqLastCharCode) {
    QueueApply({Rec(offset, static_cast<uint32_t>(code), minValue, zqStyleAInc)});
    return;
  }
  // The minimum travels unsigned here, where -1 would turn into 4294967295 and lift every value to
  // the limit.
  if (minValue < 0) throw ERangeError("Value too large for a char attr");
  QueueApply({Rec(offset, static_cast<uint32_t>(minValue), code, zqCharAIncrement)});
}

void TZqSelectedTextAttrInterface::ASetAdd(int32_t code, int32_t value) {
  QueueApply({Rec(0, static_cast<uint32_t>(value), code, zqStyleAAdd)});
}

void TZqSelectedTextAttrInterface::ASetDel(int32_t code, int32_t value) {
  QueueApply({Rec(0, static_cast<uint32_t>(value), code, zqStyleASub)});
}

// Stores the palette index, not the colour. Index 0 stands for no colour, so it deletes the code,
// just as clNone does.
void TZqSelectedTextAttrInterface::ASetColor(int32_t code, TColor value) {
  TZqRTFProps* props = RTFProps();
  if (value == clNone || props == nullptr) {
    ADel(code);
    return;
  }
  const int32_t index = props->AddColor(value);
  if (index == 0) {
    ADel(code);
  } else {
    ASet(code, index);
  }
}

void TZqSelectedTextAttrInterface::ASetNeutral(int32_t code, int32_t value) {
  if (value == 0) {
    ADel(code);
  } else {
    ASet(code, value);
  }
}

void TZqSelectedTextAttrInterface::ASetBaseStyle(int32_t styleNr) {
  QueueApply({Rec(styleNr, 0, 0, zqStyleASetBaseStyle)});
}

void TZqSelectedTextAttrInterface::SetStyle(int32_t parStyleNr, bool clearParStyles,
                                            bool clearCharStyles) {
  // Bit 1 clears paragraph settings and bit 2 character settings, so asking for both sends 3.
  const uint32_t m = (clearParStyles ? 1u : 0u) | (clearCharStyles ? 2u : 0u);
  QueueApply({Rec(parStyleNr, m, 0, zqSetStyle)});
}

// The mask goes into AValue and the bits to switch on into CValue, unlike zqCharAAdd and
// zqCharASub, which carry their bits in BValue.
void TZqSelectedTextAttrInterface::SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) {
  QueueApply({Rec(ZqSTY_mask, 0, ZqSTY_on, zqCharAMask)});
}

// Only gathers the bit; in a batch, several calls become a single zqCharAAdd record.
void TZqSelectedTextAttrInterface::IncludeStyle(int32_t element) {
  AddStyles |= static_cast<uint32_t>(ZqStyleElementBit(element));
  ApplyRoutine();
}

void TZqSelectedTextAttrInterface::IncludeStyles(const TOneWrtStyles& elements) {
  // Queued ahead of the style bits, so a special underline mode is gone when the plain underline
  // is switched on, all in one pass.
  if (elements.Contains(afsUnderline)) Queue({Rec(0, 0, ZqAT_UnderlineMode, zqCharADel)});
  AddStyles |= static_cast<uint32_t>(ElementBits(elements));
  ApplyRoutine();
}

void TZqSelectedTextAttrInterface::ExcludeStyle(int32_t element) {
  DelStyles |= static_cast<uint32_t>(ZqStyleElementBit(element));
  ApplyRoutine();
  // Mode and colour mean nothing without the underline. Outside a batch this makes three separate
  // applications; enclose the call in BeginUpdate and EndUpdate to have one.
  if (element == afsUnderline) {
    DeleteValue(ZqAT_UnderlineMode);
    DeleteValue(ZqAT_UnderlineColor);
  }
}

void TZqSelectedTextAttrInterface::ExcludeStyles(const TOneWrtStyles& elements) {
  DelStyles |= static_cast<uint32_t>(ElementBits(elements));
  ApplyRoutine();
  if (elements.Contains(afsUnderline)) {
    DeleteValue(ZqAT_UnderlineMode);
    DeleteValue(ZqAT_UnderlineColor);
  }
}

// If any of the given bits is on in the whole selection, those bits go off and the others stay as
// they are; only when none is on are all switched on. With 5 on and 6 given, 4 is switched off and
// 2 is not switched on.
void TZqSelectedTextAttrInterface::ToggleCharstyle(int32_t ZqSTY_code) {
  int32_t on = 0;
  if (!ReadValue(ZqAT_CharStyleON, on)) on = 0;
  const int32_t bits = on & ZqSTY_code;
  if (bits != 0) {
    DelStyles |= static_cast<uint32_t>(bits);
    ApplyRoutine();
    if ((bits & ZqStyleElementBit(afsUnderline)) != 0) {
      DeleteValue(ZqAT_UnderlineMode);
      DeleteValue(ZqAT_UnderlineColor);
    }
  } else {
    AddStyles |= static_cast<uint32_t>(ZqSTY_code & 0xFFFF);
    ApplyRoutine();
  }
}

bool TZqSelectedTextAttrInterface::TabstopAdd(int32_t value, TTabKind kind, int32_t fillColor,
                                              TTabFill fillMode) {
  // Packs three values into one number: kind 1, fill 2 and colour 3 give 1 + 16 + 192 = 209. Kind
  // and fill must both stay below 8, or they run into the next field.
  const uint32_t flags = static_cast<uint32_t>(kind) + static_cast<uint32_t>(fillMode) * 8 +
                         static_cast<uint32_t>(fillColor) * 64;
  QueueApply({Rec(value, flags, 0, zqTabSet)});
  // Tells only that the change was accepted; in a batch it has not been applied yet.
  return true;
}

bool TZqSelectedTextAttrInterface::TabstopDelete(int32_t value) {
  QueueApply({Rec(value, 0, 0, zqTabDel)});
  return true;
}

void TZqSelectedTextAttrInterface::TabstopMove(int32_t oldValue, int32_t newValue) {
  QueueApply({Rec(oldValue, 0, newValue, zqTabMove)});
}

void TZqSelectedTextAttrInterface::TabstopClear() { QueueApply({Rec(0, 0, 0, zqTabClear)}); }

void TZqSelectedTextAttrInterface::ClearAttr(bool ParAttr, bool CharAttr) {
  // Both records are queued before the one ApplyRoutine call, so clearing paragraphs and
  // characters is a single application.
  if (ParAttr) Queue({Rec(0, 0, 0, zqClearParAttr)});
  if (CharAttr) Queue({Rec(0, 0, 0, zqClearCharAttr)});
  ApplyRoutine();
}

void TZqSelectedTextAttrInterface::ClearAttrOverride() {
  QueueApply({Rec(0, 0, 0, zqClearParAttrOverride), Rec(0, 0, 0, zqClearCharAttrOverride)});
}

void TZqSelectedTextAttrInterface::SetCAFSStyle(uint32_t AddStyle, uint32_t DelStyle) {
  if (AddStyle == 0 && DelStyle == 0) return;
  if (AddStyle != 0) Queue({Rec(0, AddStyle, 0, zqAddCAFS)});
  if (DelStyle != 0) Queue({Rec(0, DelStyle, 0, zqDelCAFS)});
  ApplyRoutine();
}

void TZqSelectedTextAttrInterface::AutoIndentFirst(int32_t DefaultValue) {
  QueueApply({Rec(DefaultValue, 0, 0, zqAutoIndent)});
}

void TZqSelectedTextAttrInterface::SetNumberIndent() {
  QueueApply({Rec(0, 0, 0, zqSetNumberIndent)});
}

void TZqSelectedTextAttrInterface::IncNumberingLevel() {
  // The indent record must come second, as it is to follow the new level. CValue 0 is the minimum
  // of the increment, which keeps DecNumberingLevel from going below 0.
  QueueApply({Rec(1, ZqAT_NumberLevel, 0, zqStyleAInc), Rec(0, 0, 0, zqSetNumberIndent)});
}

void TZqSelectedTextAttrInterface::DecNumberingLevel() {
  QueueApply({Rec(-1, ZqAT_NumberLevel, 0, zqStyleAInc), Rec(0, 0, 0, zqSetNumberIndent)});
}

void TZqSelectedTextAttrInterface::IncIndent() { QueueApply({Rec(1, 0, 0, zqIncIndent)}); }

void TZqSelectedTextAttrInterface::DecIndent() { QueueApply({Rec(-1, 0, 0, zqIncIndent)}); }

void TZqSelectedTextAttrInterface::SelParSetZqSS(const AnsiString& text) {
  // The record has no room for text, so the string waits in the document's properties until the
  // record is applied. There is one such place only: a second call in the same batch replaces the
  // text of the first.
  if (TZqRTFProps* props = RTFProps()) props->FCurrentZqCSS = text;
  QueueApply({Rec(0, 0, 0, zqParSetZQCSS)});
}

// ========================================================== the found text

TZqFoundTextAttrInterface::TZqFoundTextAttrInterface(TZqRTFDataCursor* Cursor,
                                                     TMatchRange MatchRange)
    : TZqSelectedTextAttrInterface(Cursor), FMatchRange(std::move(MatchRange)) {}

// Asks FMatchRange anew on each call and delivers the bounds in text order. On false the outputs
// are not set.
bool TZqFoundTextAttrInterface::Range(TParagraph*& s, int32_t& spos, TParagraph*& e,
                                      int32_t& epos) const {
  TZqFoundRange range;
  if (!FMatchRange || !FMatchRange(range) || range.FindPar == nullptr ||
      range.EndFindPar == nullptr) {
    return false;
  }
  s = range.FindPar;
  spos = range.FindPosInPar;
  e = range.EndFindPar;
  epos = range.EndFindPosInPar;
  // Paragraphs and positions have to be swapped together: a backward match from position 9 to 4
  // comes out as 4 to 9.
  if (range.Backwards) {
    std::swap(s, e);
    std::swap(spos, epos);
  }
  return true;
}

// Gathers character runs only; paragraph settings are not collected and document defaults not
// filled in. A new match is not noticed here, so pass force after the match has moved.
bool TZqFoundTextAttrInterface::ReadCharAttr(bool force) {
  if (!force && !FNeedReadCA) return true;
  sty->SetRTFProps(RTFProps());
  ca = TZqCharAttr();
  ca_locked = 0;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  if (FAssignedCursor == nullptr || !Range(s, spos, e, epos)) return false;
  FGetFirstAttr = true;
  FAssignedCursor->CallForSelectedText(
      this, {zqReportUniqueCharAttr}, nullptr,
      [this](TObject*, uint32_t& word, TParagraph* Par, int32_t, bool&) { RecordStep(word, Par); },
      nullptr, nullptr, s, e, spos, epos);
  FNeedReadCA = false;
  return true;
}

// Without a match nothing is applied, and outside apply mode ApplyRoutine then drops the queue all
// the same.
void TZqFoundTextAttrInterface::ApplyChanges() {
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  if (StyleChanges.empty() || FAssignedCursor == nullptr || !Range(s, spos, e, epos)) return;
  FAssignedCursor->ApplyChangesRec(true, true, zqRecordForUndo, StyleChanges, -1, s, e, spos, epos);
}

// ================================================== the text about to be typed

TZqCurrentWritingmodeAttrInterface::TZqCurrentWritingmodeAttrInterface(TZqRTFDataCursor* Cursor)
    : TZqSelectedTextAttrInterface(Cursor) {}

namespace {
TZqOwnedCharAttrInterface* DefaultAttrOf(TZqRTFDataCursor* cursor) {
  return cursor != nullptr && cursor->Owner() != nullptr ? cursor->Owner()->DefaultAttr() : nullptr;
}
}  // namespace

uint32_t TZqCurrentWritingmodeAttrInterface::GetCharAttr() {
  TZqOwnedCharAttrInterface* def = DefaultAttrOf(FAssignedCursor);
  return def != nullptr ? def->GetCharAttr() : 0;
}

void TZqCurrentWritingmodeAttrInterface::SetCharAttr(uint32_t index) {
  if (TZqOwnedCharAttrInterface* def = DefaultAttrOf(FAssignedCursor)) def->SetCharAttr(index);
}

// Acts on the default attributes directly, past the queue, so an open batch of this interface does
// not hold it back.
void TZqCurrentWritingmodeAttrInterface::ToggleCharstyle(int32_t ZqSTY_code) {
  if (TZqOwnedCharAttrInterface* def = DefaultAttrOf(FAssignedCursor)) {
    def->ToggleCharstyle(ZqSTY_code);
  }
}

void TZqCurrentWritingmodeAttrInterface::Clear() {
  TZqSelectedTextAttrInterface::Clear();
  if (TZqOwnedCharAttrInterface* def = DefaultAttrOf(FAssignedCursor)) def->Clear();
}

// Copies the default attributes and the active paragraph's settings on each call instead of
// relying on FNeedReadCA; force is only handed on. A default record implies a cursor, so the
// latter is not tested again.
bool TZqCurrentWritingmodeAttrInterface::ReadCharAttr(bool force) {
  TZqOwnedCharAttrInterface* def = DefaultAttrOf(FAssignedCursor);
  if (def == nullptr) return false;
  def->ReadCharAttr(force);
  ca = def->CA();
  TParagraph* par = FAssignedCursor->active_paragraph;
  if (par == nullptr) return false;
  sty->SetRTFProps(RTFProps());
  sty->Assign(static_cast<const TZqTextStyle*>(par));
  sty->ASetBaseStyle(par->BaseStyleNr());
  FNumbering = {};
  if (sty->AGetDef(ZqAT_NumberStyle, 0) > 0) {
    FNumbering.Include(zqHasNumbers);
    if (sty->AGetDef(ZqAT_NumberLevel, 0) > 0) FNumbering.Include(zqHasOutlines);
  }
  SortTabs();
  return true;
}

// Own settings come first, then the chain of the paragraph's style. The result of ReadCharAttr is
// ignored, so sty may still hold earlier settings when there was nothing to read.
bool TZqCurrentWritingmodeAttrInterface::AGetInherited(int32_t code, int32_t& value) {
  value = 0;
  ReadCharAttr(false);
  if (sty->AGet(code, value)) return true;
  TParagraph* par = FAssignedCursor != nullptr ? FAssignedCursor->active_paragraph : nullptr;
  if (par == nullptr) return false;
  TZqTextStyle* base = par->ABaseStyle();
  return base != nullptr && base->AGetInherited(code, value);
}

// Splits the queue between two targets: paragraph records change the active paragraph, character
// records the default attributes that new text receives. The document's existing characters are
// not walked.
void TZqCurrentWritingmodeAttrInterface::ApplyChanges() {
  if (StyleChanges.empty() || FAssignedCursor == nullptr) return;
  bool charChanges = false;
  bool parChanges = false;
  // Character operations are recognised by their place in the enumeration, so a new one has to
  // stand between zqCharAClear and zqCharAIncrement. zqClearCharAttr counts for both targets.
  for (const TZqTextStyleApplyRec& r : StyleChanges) {
    if (r.Op == zqClearCharAttr) {
      charChanges = parChanges = true;
    } else if ((r.Op >= zqCharAClear && r.Op <= zqCharAIncrement) ||
               r.Op == zqClearCharAttrOverride) {
      charChanges = true;
    } else {
      parChanges = true;
    }
  }
  TParagraph* par = FAssignedCursor->active_paragraph;
  TZqRTFDataCollectionBase* owner = FAssignedCursor->Owner();
  if (parChanges && par != nullptr) {
    // ApplyRoutine tests this after the call, so a paragraph change gets its reformat
    // notification.
    FReformatNotRequired = false;
    if (UndoActive(FAssignedCursor) && owner != nullptr) {
      owner->StartUndolevel();
      owner->UndoBufferSaveTo(par, zquUpdateAttr, zqutChangeAttributes);
      owner->EndUndolevel();
    }
    par->AApplyRecs(StyleChanges);
    par->prop.Include(paprMustInit);
  }
  TZqOwnedCharAttrInterface* def = DefaultAttrOf(FAssignedCursor);
  if (!charChanges || def == nullptr) return;
  // The default attributes keep values up to 65534.
  constexpr int32_t kMaxDefaultValue = 65534;
  def->BeginUpdate();
  try {
    for (const TZqTextStyleApplyRec& r : StyleChanges) {
      if (r.Op == zqCharAClear || r.Op == zqClearCharAttr) {
        def->Clear();
        continue;
      }
      const int32_t code = r.CValue;
      if (code < ZqFirstCharCode || code > ZqLastCharCode || r.AValue > kMaxCharValue) continue;
      const int32_t bits = static_cast<int32_t>(r.BValue & 0xFFFF);
      switch (r.Op) {
        case zqCharASet:
          // Lowers the one value that passes the check above but is too large here: 65535 is
          // stored as 65534.
          def->WriteValue(code, std::min(r.AValue, kMaxDefaultValue));
          break;
        case zqCharADel:
          def->WriteValue(code, -1);
          break;
        case zqCharAAdd:
        case zqCharASub: {
          int32_t old = 0;
          def->ReadValue(code, old);
          def->WriteValue(code, r.Op == zqCharAAdd ? (old | bits) : (old & ~bits));
          // Removed bits join the mask as well, so they count as defined off instead of undefined.
          // From 3 on, removing 2 leaves 1 on, and 2 is in the mask.
          if (code == ZqAT_CharStyleON) {
            int32_t mask = 0;
            def->ReadValue(ZqAT_CharStyleMask, mask);
            def->WriteValue(ZqAT_CharStyleMask, mask | bits);
          }
          break;
        }
        case zqCharAMask:
          def->SetCharStyles(r.AValue, r.CValue);
          break;
        case zqCharAIncrement: {
          // The starting value comes from the default attributes, else from the document's
          // defaults, else it is 0.
          int32_t current = 0;
          if (!def->ReadValue(code, current) && owner != nullptr &&
              owner->ANSITextAttr() != nullptr) {
            owner->ANSITextAttr()->ReadValue(code, current);
          }
          // A size nobody gives counts from 11 points.
          if (code == ZqAT_CharFontSize && current == 0) current = 1100;
          // Added in 64 bits so that a large offset cannot overflow. For an unset size, -200 with
          // minimum 600 gives 900, while -600 gives 500 and is raised to 600.
          int64_t value = static_cast<int64_t>(current) + r.AValue;
          if (value < static_cast<int64_t>(r.BValue)) value = r.BValue;
          def->WriteValue(code,
                          static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxDefaultValue)));
          break;
        }
        // Paragraph operations can get here when their CValue happens to lie in 1 to 16, such as
        // the minimum of zqStyleAInc; they were dealt with at the paragraph.
        default:
          break;
      }
    }
  } catch (...) {
    // Closes the batch before the exception goes on, otherwise the shared default attributes would
    // stay locked for later users.
    def->EndUpdate();
    throw;
  }
  def->EndUpdate();
}
