// The report merge as a component: its template and result documents, the
// template's document variables, its evaluator, the group stack levels and
// the events and steps that the walk (ZqRTEReportMerge.cpp) calls.
#include "source/merge/ZqRTEReport.h"

#include <cstdlib>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"

namespace {

// The getters, the setters and AttachSource share these keys. Under another name, texts that a
// template already carries would no longer be found.
constexpr const char16_t* kInitCodeVar = u"InitCode";
constexpr const char16_t* kDataBasesVar = u"Databases";

}  // namespace

// ===================================================== group stack levels

TZqTextCombineStack::TZqTextCombineStack(TZqSuperMerge* Engine) : FEngine(Engine) {}

TZqTextCombineStack::~TZqTextCombineStack() = default;

// The comparison matters: resetting a unique_ptr to the pointer it already holds would free the
// object and keep a dangling pointer. With it, a caller may hand back the same object after an
// event that left it alone.
void TZqTextCombineStack::SetParProps(TParagraphProperty* Value) {
  if (Value != FParProps.get()) FParProps.reset(Value);
}

// Passing the current object back is harmless for the same reason as in SetParProps; passing nil
// frees the object held so far.
void TZqTextCombineStack::SetDataObject(TObject* Value) {
  if (Value != FDataObject.get()) FDataObject.reset(Value);
}

TZqRTFDataBlock* TZqTextCombineStack::SourceText() const {
  return FEngine != nullptr ? FEngine->SourceText() : nullptr;
}

namespace {

// A paragraph without a band object, or with an object of another class there, gives nil just like
// a nil paragraph.
TZqBand* ExistingBand(const TParagraph* par) {
  if (par == nullptr) return nullptr;
  return dynamic_cast<TZqBand*>(par->ParagraphObjFind(ZqBandParagraphObjType));
}

}  // namespace

TZqBand* TZqTextCombineStack::GroupBand() const { return ExistingBand(CurrentGroup); }

TZqBand* TZqTextCombineStack::Band() const { return ExistingBand(CurrentBand); }

void TZqTextCombineStack::Abort() {
  for (TZqTextCombineStack* level = this; level != nullptr; level = level->Next) {
    level->FAbort = true;
  }
}

// ============================================================ the merge

TZqSuperMerge::TZqSuperMerge(TComponent* aOwner)
    : TZqAbstractSuperMerge(aOwner),
      FRTFProps(std::make_unique<TZqRTFProps>(nullptr)),
      FBands(std::make_unique<TZqBandManager>(this)),
      FFields(std::make_unique<TZqReporterFieldsCollection>(this, this)) {}

// The template can outlive the merge, and its band painter calls into this object, so it is
// detached first. Clearing the evaluator cancels the free notification that would otherwise still
// name this merge.
TZqSuperMerge::~TZqSuperMerge() {
  DetachSource();
  FreeStack();
  SetEvalEngine(nullptr);
}

// The hooks are cleared only while they are still this merge's own; if another merge has attached
// to the same template since, its hooks stay. FSource itself is not reset.
void TZqSuperMerge::DetachSource() {
  if (FSource == nullptr) return;
  if (FSource->_InternalSuperMerge == this) {
    FSource->_InternalSuperMerge = nullptr;
    FSource->InternalPaintBand = nullptr;
  }
}

// Texts set before there was a template are carried into it here: an InitCode assigned earlier is
// written to the document variables when the template arrives.
void TZqSuperMerge::AttachSource() {
  if (FSource == nullptr) return;
  FSource->_InternalSuperMerge = this;
  AttachBandPainter();
  // A template that already carries its texts keeps them when the merge
  // has none of its own.
  if (TZqRTFExtraDataCollection* vars = FSource->RTFVariables(); vars != nullptr) {
    if (!FDataBases.empty()) vars->SetString(kDataBasesVar, FDataBases);
    if (!FInitCode.empty()) vars->SetString(kInitCodeVar, FInitCode);
  }
}

void TZqSuperMerge::SetSourceDest(TObject* aSource, TObject* aDest) {
  auto* source = dynamic_cast<TZqRTFDataCollection*>(aSource);
  auto* dest = dynamic_cast<TZqRTFDataCollection*>(aDest);
  // A dynamic_cast gives nil both for a nil argument and for a wrong class, so the original
  // pointers are tested too. Both arguments are checked before anything changes, so a failed call
  // leaves the former template and result in place.
  if ((aSource != nullptr && source == nullptr) || (aDest != nullptr && dest == nullptr)) {
    throw EInvalidCast(u"Invalid class typecast");
  }
  // This must run before FSource is overwritten, since it works on the former template.
  DetachSource();
  FSource = source;
  FDestination = dest;
  AttachSource();
}

void TZqSuperMerge::SetSource(TZqRTFDataCollection* x) {
  FSource = x;
  AttachSource();
}

// The template's variable wins over the merge's own text whenever the template has variables, even
// if that variable is empty.
UnicodeString TZqSuperMerge::InitCode() const {
  if (FSource != nullptr && FSource->RTFVariables() != nullptr) {
    return FSource->RTFVariables()->GetString(kInitCodeVar);
  }
  return FInitCode;
}

// The merge keeps its own copy besides the template's, so that AttachSource can write the text
// into the next template as well.
void TZqSuperMerge::SetInitCode(const UnicodeString& Value) {
  FInitCode = Value;
  if (FSource != nullptr && FSource->RTFVariables() != nullptr) {
    FSource->RTFVariables()->SetString(kInitCodeVar, Value);
  }
}

UnicodeString TZqSuperMerge::DataBases() const {
  if (FSource != nullptr && FSource->RTFVariables() != nullptr) {
    return FSource->RTFVariables()->GetString(kDataBasesVar);
  }
  return FDataBases;
}

// An empty Value overwrites the text of the current template, whereas AttachSource skips an empty
// text and leaves the template's own.
void TZqSuperMerge::SetDataBases(const UnicodeString& Value) {
  FDataBases = Value;
  if (FSource != nullptr && FSource->RTFVariables() != nullptr) {
    FSource->RTFVariables()->SetString(kDataBasesVar, Value);
  }
}

// Free notifications follow the reference: the old evaluator stops reporting to this merge, and
// the new one reports its end to Notification, which clears FEvalEngine.
void TZqSuperMerge::SetEvalEngine(TZqCustomEvalEngine* Value) {
  if (Value == FEvalEngine) return;
  if (FEvalEngine != nullptr) FEvalEngine->RemoveFreeNotification(this);
  FEvalEngine = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TZqSuperMerge::Notification(TComponent* AComponent, TOperation Operation) {
  TZqAbstractSuperMerge::Notification(AComponent, Operation);
  // An evaluator that goes away leaves no dangling reference behind; a
  // later formula then fails with the missing-evaluator error.
  if (Operation == opRemove && AComponent == FEvalEngine) FEvalEngine = nullptr;
}

void TZqSuperMerge::EnterBand() {
  if (BandChangeNotifier) BandChangeNotifier(this);
  if (OnEnterBand) OnEnterBand(this);
}

void TZqSuperMerge::LeaveBand() {
  if (OnLeaveBand) OnLeaveBand(this);
  if (BandChangeNotifier) BandChangeNotifier(this);
}

bool TZqSuperMerge::InsideGroup(const UnicodeString& GroupAliasName) const {
  if (FSource == nullptr || FSource->Cursor() == nullptr) return false;
  TParagraph* par = FSource->Cursor()->active_paragraph;
  if (par == nullptr) return false;
  if (GroupAliasName.empty()) return true;
  // The walk starts at the cursor's own paragraph and does not ask for a group paragraph, so the
  // alias of a band mark counts too.
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    TZqBand* band = ZqReportBand(p);
    if (band != nullptr && WideCompareText(band->Alias, GroupAliasName) == 0) return true;
  }
  return false;
}

// ------------------------------------------------------------ the stack

TZqTextCombineStack* TZqSuperMerge::StackLevel(int32_t Index) const {
  if (Index < 0 || Index >= StackDepth()) return nullptr;
  return FLevels[static_cast<size_t>(Index)].get();
}

// The new level starts with the outer level's positions and destination, while counters, page
// break requests and the data object start afresh. Its paragraph properties are a copy, so changes
// made at the inner level do not reach the outer one.
TZqTextCombineStack* TZqSuperMerge::PushLevel() {
  TZqTextCombineStack* outer = Stack();
  auto level = std::make_unique<TZqTextCombineStack>(this);
  TZqRTFProps* props = FDestination != nullptr ? FDestination->RTFProps() : FRTFProps.get();
  auto parProps = std::make_unique<TParagraphProperty>(props);
  if (outer != nullptr) {
    level->CurrentGroup = outer->CurrentGroup;
    level->CurrentBand = outer->CurrentBand;
    level->CurrentParagraph = outer->CurrentParagraph;
    level->DestRTFData = outer->DestRTFData;
    if (outer->ParProps() != nullptr) parProps->Assign(outer->ParProps());
    level->Previous = outer;
    // The plain pointer stays valid after the move into FLevels, and when that vector grows,
    // because only the owning pointers move and not the levels themselves.
    outer->Next = level.get();
  }
  level->SetParProps(parProps.release());
  FLevels.push_back(std::move(level));
  return FLevels.back().get();
}

void TZqSuperMerge::PopLevel() {
  if (FLevels.empty()) return;
  FLevels.pop_back();
  // The level just freed was the new top's inner neighbour; Abort follows Next and would otherwise
  // run into freed memory.
  if (!FLevels.empty()) FLevels.back()->Next = nullptr;
}

void TZqSuperMerge::FreeStack() {
  while (!FLevels.empty()) PopLevel();
}

// The request is a flag on the current top level only, so outer levels do not see it and it is
// gone once that level is popped.
void TZqSuperMerge::PageBreakAtGroupEnd() {
  if (TZqTextCombineStack* top = Stack(); top != nullptr) top->PagebreakAtGroupEnd = true;
}

void TZqSuperMerge::PagebreakAfterThisGroup() {
  if (TZqTextCombineStack* top = Stack(); top != nullptr) top->PagebreakAfterThisGroup = true;
}

// ------------------------------------------------------------- the steps

void TZqSuperMerge::PostProcessBandData(TZqBand* Band, TParagraph* StartPar, TParagraph* EndPar) {
  if (OnPostProcessBandData) OnPostProcessBandData(this, Band, StartPar, EndPar);
}

// Abort is only ever raised here, never cleared, so the caller must set it to false beforehand.
// Without a band nothing is touched.
void TZqSuperMerge::PrepareBand(int32_t Kind, TZqBand* Band, bool& Abort,
                                TParagraphProperty*& ParProps, int32_t Count) {
  (void)Kind;
  if (Band == nullptr) return;
  if (!CheckBandConditions(Band, Count)) {
    Abort = true;
    return;
  }
  // Every style other than header and footer goes to OnPrepareText. All three choices are members
  // of one type, so the reference binds to the handler itself without copying it.
  const TZqPrepareBand& handler = Band->Style() == zqmHeader   ? OnPrepareHeader
                                  : Band->Style() == zqmFooter ? OnPrepareFooter
                                                               : OnPrepareText;
  if (handler) handler(this, Band, Count, ParProps, Abort);
}

TZqMMInsertTextContentsClass TZqSuperMerge::GetContentsClass() {
  return [](TZqRTFDataCollectionBase* collection) {
    return std::make_unique<TZqMMInsertTextContents>(collection);
  };
}

// ProcessGroup comes in with the caller's default and is set to false here only for a hidden band
// or failed conditions; the event may change it as well. Formulas run after the event, so they see
// what the handler has prepared.
void TZqSuperMerge::DoBeforeProcessGroup(TZqBand* Band, int32_t Count, bool& IsLastRun,
                                         bool& ProcessGroup, TObject*& CustomData) {
  if (Band == nullptr) return;
  if (Band->ShowOnPage() == zqmHide || !CheckBandConditions(Band, Count)) {
    ProcessGroup = false;
    return;
  }
  if (BeforeProcessGroup)
    BeforeProcessGroup(this, Band, Count, CustomData, ProcessGroup, IsLastRun);
  // This stands before the ProcessGroup test, so a group that the handler refuses at its first run
  // still has its variables cleared.
  if (Count == 1) Band->VarClearAllValues();
  if (!ProcessGroup) return;
  for (int32_t i = 0; i < Band->VarCount(); ++i) {
    // The last argument tells a repeat from the start: false for run 1, true from run 2 on.
    Band->VarGet(i)->RunFormulas(Band, this, Count > 1);
  }
}

void TZqSuperMerge::DoAfterProcessGroupData(TZqBand* Band, TObject*& CustomData, bool& Abort) {
  if (AfterProcessGroupData) AfterProcessGroupData(this, Band, CustomData, Abort);
}

void TZqSuperMerge::DoAfterProcessGroup(TZqBand* Band, TObject*& CustomData, bool& Abort) {
  if (AfterProcessGroup) AfterProcessGroup(this, Band, CustomData, Abort);
}

// Borders are compared as running sums of cell widths, not cell by cell. With a snap value of 15,
// a row above of 1000 and 2000 and a new row of 1010 and 1985, the first cell becomes 1000 (10
// off). The second border then lies at 2985 against 3000, and a difference of 15 is no longer
// below the limit, so that cell stays.
void TZqSuperMerge::AdjustRowColumnWidths(TParagraph* Row) {
  if (Row == nullptr) return;
  if (Options.Contains(zqFixAllColumnWidth)) Row->FixAllCellWidths(0);
  if (Options.Contains(zqDontSnapColWidths) || ColumnWidthSnapValue <= 0) return;
  TParagraph* previous = Row->PrevPar();
  // Borders can only be paired with a table row directly before this one that has the same number
  // of cells.
  if (previous == nullptr || previous->ParagraphType() != zqIsTableRow ||
      previous->ChildrenCount() != Row->ChildrenCount()) {
    return;
  }
  // The right borders of both rows, cell by cell.
  int32_t previousRight = 0;
  int32_t right = 0;
  for (TParagraph *above = previous->ChildPar(), *cell = Row->ChildPar();
       above != nullptr && cell != nullptr; above = above->NextPar(), cell = cell->NextPar()) {
    // Merged cells keep their widths and only move the running sums on; a missing width counts as
    // 0.
    if (above->HasProp(paprColMerge) || cell->HasProp(paprColMerge)) {
      previousRight += above->AGetDef(ZqAT_COLWIDTH, 0);
      right += cell->AGetDef(ZqAT_COLWIDTH, 0);
      continue;
    }
    int32_t aboveWidth = 0;
    int32_t width = 0;
    // Without a stored width in both cells, no border further right can be computed, so the rest
    // of the row stays as it is.
    if (!above->AGet(ZqAT_COLWIDTH, aboveWidth) || !cell->AGet(ZqAT_COLWIDTH, width)) break;
    previousRight += aboveWidth;
    const int32_t newRight = right + width;
    // The width is measured from this row's own left edge of the cell, so an earlier border that
    // did not snap is made up for: with 2985 on the left and 4000 above, the cell becomes 1015.
    // The test for a positive width below keeps a cell from vanishing.
    const int32_t snapped = previousRight - right;
    if (newRight != previousRight && std::abs(newRight - previousRight) < ColumnWidthSnapValue &&
        snapped > 0) {
      cell->ASet(ZqAT_COLWIDTH, snapped);
      right = previousRight;
    } else {
      right = newRight;
    }
  }
}

void TZqSuperMerge::Invalidate() {
  if (FSource != nullptr) FSource->BroadcastToEngines(1000);
}

// The search climbs from the cursor's paragraph, itself included, so with nested groups the
// innermost one is used.
TParagraph* TZqSuperMerge::InsertParAtrEndOfGroup() {
  if (FSource == nullptr || FSource->Cursor() == nullptr) return nullptr;
  TZqRTFDataCursor* cursor = FSource->Cursor();
  TParagraph* group = cursor->active_paragraph;
  while (group != nullptr && group->ParagraphType() != zqIsReportGroup) group = group->ParentPar();
  if (group == nullptr || group->RTFDataBlock() == nullptr) return nullptr;
  TParagraph* par = group->RTFDataBlock()->InsertParEx(group, false, zqIsSTDPar);
  FSource->ReformatAll(false);
  cursor->active_paragraph = par;
  // The old offset belonged to the paragraph the cursor has left; the new one is empty, so only 0
  // fits.
  cursor->active_posinpar = 0;
  return par;
}

// FSource must be set. The painter holds a plain pointer to this merge, which is why DetachSource
// has to clear it before the merge goes.
void TZqSuperMerge::AttachBandPainter() {
  FSource->InternalPaintBand = [this](TZqRTFDataCollectionBase* Sender, TZqRTFEngineBasis* Memo,
                                      TCanvas* toCanvas, TParagraph* Par, RECT& r,
                                      TZqPaintBandMode PaintBandMode, uint64_t PaintModes) {
    PaintBand(Sender, Memo, toCanvas, Par, r, PaintBandMode, PaintModes);
  };
}
