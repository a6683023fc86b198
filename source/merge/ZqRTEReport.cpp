// The report merge: its template and result documents, its evaluator and
// its band and field lists.
#include "source/merge/ZqRTEReport.h"

#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"

TZqSuperMerge::TZqSuperMerge(TComponent* aOwner)
    : TZqAbstractSuperMerge(aOwner),
      FBands(std::make_unique<TZqBandManager>(this)),
      FFields(std::make_unique<TZqReporterFieldsCollection>(this, this)) {}

TZqSuperMerge::~TZqSuperMerge() {
  if (FSource != nullptr && FSource->_InternalSuperMerge == this) {
    FSource->_InternalSuperMerge = nullptr;
  }
  SetEvalEngine(nullptr);
}

void TZqSuperMerge::SetSource(TZqRTFDataCollection* x) {
  FSource = x;
  if (x != nullptr) x->_InternalSuperMerge = this;
}

void TZqSuperMerge::SetEvalEngine(TZqCustomEvalEngine* Value) {
  if (Value == FEvalEngine) return;
  if (FEvalEngine != nullptr) FEvalEngine->RemoveFreeNotification(this);
  FEvalEngine = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TZqSuperMerge::Notification(TComponent* AComponent, TOperation Operation) {
  TZqAbstractSuperMerge::Notification(AComponent, Operation);
  // An evaluator that goes away leaves no dangling reference behind.
  if (Operation == opRemove && AComponent == FEvalEngine) FEvalEngine = nullptr;
}

void TZqSuperMerge::EnterBand() {
  if (OnEnterBand) OnEnterBand(this);
}

void TZqSuperMerge::LeaveBand() {
  if (OnLeaveBand) OnLeaveBand(this);
}

bool TZqSuperMerge::InsideGroup(const UnicodeString& GroupAliasName) const {
  if (FSource == nullptr || FSource->Cursor() == nullptr) return false;
  TParagraph* par = FSource->Cursor()->active_paragraph;
  if (par == nullptr) return false;
  if (GroupAliasName.empty()) return true;
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    TZqBand* band = ZqReportBand(p);
    if (band != nullptr && WideCompareText(band->Alias, GroupAliasName) == 0) return true;
  }
  return false;
}
