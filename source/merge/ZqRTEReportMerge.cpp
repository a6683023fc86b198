// Building a report: the walk over the template's groups and bands that
// copies paragraphs into the Destination, repeats groups, places page
// header and footer bands, joins and snaps tables, fills fields and runs
// band code.
#include <cstdlib>

#include "platform/rtl/exceptions.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Builds a report by walking the template paragraph by paragraph and copying what it meets into
// the destination. Execute prepares the destination and runs one TZqReportWalk over the source
// body; Run dispatches on the paragraph type. Marks choose the block that the paragraphs after
// them go to, CopyOne copies and fills fields, and EndOfGroup decides whether a group runs again
// or its stack level is popped. The stack level holds the state of one group, while the walk's
// flags carry section and page breaks forward to the next copy that can take them.
constexpr const char* kReportUnit = "ZqRTEReport";

// A mark only opens a band. The band's content is the run of siblings after it, up to the next
// mark or group, which is what IsGroupOrBand tests for.
bool IsBandMark(const TParagraph* par) {
  const TZqParagraphType type = par->ParagraphType();
  return type == zqIsReportHeaderBand || type == zqIsReportDataBand || type == zqIsReportFooterBand;
}

bool IsGroupOrBand(const TParagraph* par) {
  return par->ParagraphType() == zqIsReportGroup || IsBandMark(par);
}

TZqBand* BandOf(TParagraph* par) { return par != nullptr ? ZqReportBand(par) : nullptr; }

// The Source's section of that id, without making one.
TZqRTFSectionProps* FindSection(TZqRTFDataCollectionBase* doc, int32_t id) {
  for (int32_t i = 0; i < doc->SectionPropertyCount(); ++i) {
    TZqRTFSectionProps* section = doc->GetSectionProperty(i);
    if (section != nullptr && section->SectionID() == id) return section;
  }
  return nullptr;
}

}  // namespace

// One run of the walk; the flags here belong to the whole walk, the rest
// to the stack levels of the merge.
class TZqReportWalk {
public:
  // The body block is looked up once and kept for the whole walk. The field handler captures this,
  // so it must not be used after the walk is gone.
  explicit TZqReportWalk(TZqSuperMerge& Merge)
      : M(Merge),
        FSource(Merge.FSource),
        FDest(Merge.FDestination),
        FBody(Merge.FDestination->Get(zqIsBody, zqraOnAllPages, u"")),
        FContents(Merge.GetContentsClass()),
        FFieldHandler([this](TObject* Sender, const UnicodeString& FieldName,
                             TZqMMInsertTextContents* Contents) {
          M.MergeFieldCallback(Sender, FieldName, Contents);
        }) {}

  void Run(TParagraph* First);

private:
  // ------------------------------------------------------------- code
  bool BandCode() const { return M.UseEvalEngine.Contains(zqeBandCode); }
  bool StartAsCondition() const { return M.UseEvalEngine.Contains(zqeUseBandStartAsCondition); }
  // The failure flag is dropped here. Callers compare the band's failed-run number with the
  // merge's run number before they evaluate.
  bool Evaluate(const UnicodeString& Code, bool Default) {
    bool failed = false;
    return M.EvaluateFormula(nullptr, Code, failed, Default);
  }
  // Band code runs with zqeBandCode unless it failed in this run.
  bool RunCode(const UnicodeString& Code, int32_t FailedRun, bool Default) {
    // Execute raises the run number, so code that failed in run 3 is skipped for the rest of run 3
    // and tried again in run 4.
    if (!BandCode() || FailedRun == M.FRunNumber) return Default;
    return Evaluate(Code, Default);
  }
  void RunPrepareCode(TZqBand* Band) {
    if (Band != nullptr) RunCode(Band->PrepareCode, Band->PrepareCodeFailedRun, true);
  }
  void RunFinishCode(TZqBand* Band) {
    if (Band != nullptr) RunCode(Band->FinishCode, Band->FinishCodeFailedRun, true);
  }

  // ---------------------------------------------------------- events
  bool Prepare(TZqTextCombineStack* L, int32_t Kind, TZqBand* Band, bool Abort, int32_t Count) {
    // Kind is 1 for a page header mark, 2 for a page footer mark and 0 for data marks and the
    // bands of a group. The call can put another property object into props; the level takes it
    // over only then, and ApplyProps merges it into the copies that follow.
    TParagraphProperty* props = L->ParProps();
    M.PrepareBand(Kind, Band, Abort, props, Count);
    if (props != L->ParProps()) L->SetParProps(props);
    return Abort;
  }
  void BeforeGroup(TZqTextCombineStack* L, TZqBand* Band, bool& ProcessGroup) {
    // The handler works on a local pointer that is written back afterwards, so a data object it
    // replaces is the one the later events of this level get.
    TObject* data = L->DataObject();
    M.DoBeforeProcessGroup(Band, L->Count, L->IsLastRun, ProcessGroup, data);
    L->SetDataObject(data);
  }
  // Returns the flag as the handler left it; EndOfGroup reads it as "that was the last run".
  bool AfterGroupData(TZqTextCombineStack* L, TZqBand* Band, bool Abort) {
    TObject* data = L->DataObject();
    M.DoAfterProcessGroupData(Band, data, Abort);
    L->SetDataObject(data);
    return Abort;
  }
  bool AfterGroup(TZqTextCombineStack* L, TZqBand* Band, bool Abort) {
    TObject* data = L->DataObject();
    M.DoAfterProcessGroup(Band, data, Abort);
    L->SetDataObject(data);
    return Abort;
  }

  // ----------------------------------------------------------- steps
  // False when the level's current paragraph already is where the walk
  // goes on.
  bool StartGroup(TZqTextCombineStack* L, TParagraph* P);
  void HeaderFooterMark(TZqTextCombineStack* L, TParagraph* P, bool Header);
  void DataMark(TZqTextCombineStack* L, TParagraph* P);
  // True when a new run of a group starts (the walk goes on at its first
  // child).
  bool EndOfGroup();
  bool IsBandActive(TParagraph* Mark, bool DataEdge);
  void OutputBands(TZqTextCombineStack* L, TZqParagraphList* Marks, bool DataEdge);
  void OutputBand(TZqTextCombineStack* L, TParagraph* Mark);
  void CloseBand(TZqTextCombineStack* L);
  void BookmarkPair(TParagraph* A, TParagraph* E, const UnicodeString& Name);
  void SectionAndPageBreak(TParagraph* T);
  TZqRTFDataBlock* HeaderFooterBlock(TZqPagePropertyKind Kind, TZqBand* Band);
  // Copies a paragraph, a table row by row.
  void Copy(TZqTextCombineStack* L, TParagraph* S, bool InBand);
  void CopyOne(TZqTextCombineStack* L, TParagraph* S, bool InBand);
  void ApplyPending(TParagraph* Copy);
  void ApplyProps(TZqTextCombineStack* L, TParagraph* Copy);
  void MergeFields(TZqRTFDataBlock* D, TParagraph* Copy);
  bool TablesDiffer(TParagraph* A, TParagraph* B) const;

  TZqSuperMerge& M;
  TZqRTFDataCollection* FSource;
  TZqRTFDataCollection* FDest;
  TZqRTFDataBlock* FBody;
  TZqMMInsertTextContentsClass FContents;
  TZqMailMergeGetTextEvent FFieldHandler;
  // Whether the group of each level (by depth) is to run.
  std::vector<bool> FProcessGroup;
  // 0 outside all groups, which is how HeaderFooterMark tells page bands from bands of a group.
  // FProcessGroup holds one entry more than this, for the base level.
  int32_t FDepth = 0;
  // One flag for the whole walk: StartGroup clears it, the first content paragraph sets it, and
  // the edge headers and footers of a group depend on it.
  bool FGroupDataSeen = false;
  bool FGroupRunProcessed = false;
  bool FCopyIntoBody = true;
  // Breaks are noted here and in the next flag when the template asks for them, and spent by
  // ApplyPending on the next copy that may carry them.
  bool FPendingNewPage = false;
  bool FPendingSectionStart = false;
  // Remembers the page break after a data band until the next data mark turns it into a pending
  // one.
  bool FDataBandNewPageAfter = false;
  bool FFirstPageHeaderNeeded = false;
  bool FFirstPageFooterNeeded = false;
};

void TZqReportWalk::Run(TParagraph* First) {
  M.FreeStack();
  TZqTextCombineStack* top = M.PushLevel();
  top->CurrentParagraph = First;
  top->DestRTFData = FBody;
  // The base level gets an entry too, so that back() belongs to the current level at any depth.
  FProcessGroup.assign(1, true);
  for (;;) {
    TZqTextCombineStack* L = M.Stack();
    if (L == nullptr || L->CurrentParagraph == nullptr) break;
    TParagraph* P = L->CurrentParagraph;
    bool advance = true;
    switch (P->ParagraphType()) {
      case zqIsReportGroup:
        advance = StartGroup(L, P);
        break;
      case zqIsReportHeaderBand:
        HeaderFooterMark(L, P, true);
        break;
      case zqIsReportFooterBand:
        HeaderFooterMark(L, P, false);
        break;
      case zqIsReportDataBand:
        DataMark(L, P);
        break;
      default:
        if (L->DestRTFData != nullptr) {
          // The header bands wait for the first content paragraph with a destination, so a group
          // that reaches no content puts out none here.
          if (!FGroupDataSeen && L->CurrentGroup != nullptr) {
            OutputBands(L, L->HeaderList(), true);
          }
          FGroupDataSeen = true;
          // Without this option only groups, marks and the paragraphs of group bands raise breaks;
          // an ordinary paragraph's own break sets no pending flag.
          if (M.Options.Contains(zqAllowSectionStartInHeaderFooterBands)) SectionAndPageBreak(P);
          Copy(L, P, false);
        }
        break;
    }
    if (!advance) continue;
    if (EndOfGroup()) continue;
    // StartGroup may have pushed a level and EndOfGroup may have popped some, so the old pointer
    // may no longer be the current level.
    L = M.Stack();
    if (L != nullptr && L->CurrentParagraph != nullptr) {
      L->CurrentParagraph = L->CurrentParagraph->NextPar();
    }
  }
  // The last band of the text ends with it.
  if (TZqTextCombineStack* L = M.Stack(); L != nullptr) CloseBand(L);
  // A first-page block of its own hides the all-pages block on page 1.
  if (FFirstPageFooterNeeded) FDest->Get(zqIsFooter, zqraOnFirstPage, 0);
  if (FFirstPageHeaderNeeded) FDest->Get(zqIsHeader, zqraOnFirstPage, 0);
  // Only the base level may be left now. Anything below it means that a group pushed a level that
  // was not popped.
  M.PopLevel();
  if (M.Stack() != nullptr) RaiseAssertion("Groups are not balanced", kReportUnit, __LINE__);
}

// Closes the band before the group, opens a level for the group and decides whether it runs. A
// group that runs goes on at its first child (false). One that is refused is set to its last
// child, so that EndOfGroup finds its end at once and cleans up in the usual way.
bool TZqReportWalk::StartGroup(TZqTextCombineStack* L, TParagraph* P) {
  CloseBand(L);
  SectionAndPageBreak(P);
  L->DestRTFData = FBody;
  L->CurrentBand = nullptr;
  TZqTextCombineStack* N = M.PushLevel();
  ++FDepth;
  FProcessGroup.push_back(true);
  N->CurrentGroup = P;
  N->CurrentParagraph = P->ChildPar();
  // The preset is a single run: EndOfGroup takes IsLastRun as the end unless a handler or a start
  // code used as condition decides otherwise.
  N->IsLastRun = true;
  N->Copies = 0;
  N->Count = 1;
  FGroupDataSeen = false;
  FCopyIntoBody = true;
  bool processGroup = true;
  TZqBand* band = ZqReportBand(P);
  N->GroupStartCodeResult = false;
  // The start code runs for its effects in either mode, but its result counts only when start
  // codes are used as conditions.
  if (BandCode() && band->StartCodeFailedRun != M.FRunNumber) {
    const bool result = Evaluate(band->StartCode, processGroup);
    if (StartAsCondition()) {
      processGroup = result;
      N->GroupStartCodeResult = result;
    }
  }
  // The handler comes after the start code and is given its verdict, so the handler has the last
  // word.
  BeforeGroup(N, band, processGroup);
  FProcessGroup.back() = processGroup;
  // The group's band marks, and its first child when that is content.
  for (TParagraph* child = P->ChildPar(); child != nullptr; child = child->NextPar()) {
    switch (child->ParagraphType()) {
      case zqIsReportHeaderBand:
        N->HeaderList()->Add(child);
        break;
      case zqIsReportFooterBand:
        N->FooterList()->Add(child);
        break;
      case zqIsReportDataBand:
        N->DataList()->Add(child);
        break;
      default:
        if (child == P->ChildPar()) N->DataList()->Add(child);
        break;
    }
  }
  // The counters return to 0 once per entry into the group, not for each repeated run. OutputBand
  // runs a band's start code only while its counter is 0.
  for (TZqParagraphList* list : {N->HeaderList(), N->FooterList(), N->DataList()}) {
    for (int32_t i = 0; i < list->Count(); ++i) ZqReportBand(list->Get(i))->_SetRunCount(0);
  }
  N->DestRTFData = FBody;
  if (P->HasChildren()) {
    if (processGroup) {
      RunPrepareCode(band);
      N->CurrentParagraph = P->ChildPar();
      FGroupRunProcessed = true;
      return false;
    }
    N->CurrentParagraph = P->LastChild();
    FGroupRunProcessed = false;
    return true;
  }
  // EndOfGroup recognises a group from its children, so a group without any must take its own
  // level off again here.
  AfterGroup(N, band, true);
  M.PopLevel();
  FProcessGroup.pop_back();
  --FDepth;
  return true;
}

// Outside groups the mark turns the following paragraphs into a page header or footer block.
// Inside a group they get no destination, so the walk passes over them and OutputBands copies them
// later.
void TZqReportWalk::HeaderFooterMark(TZqTextCombineStack* L, TParagraph* P, bool Header) {
  CloseBand(L);
  SectionAndPageBreak(P);
  L->CurrentBand = P;
  if (FDepth > 0) {
    // Header and footer content of a group goes out through its lists.
    FCopyIntoBody = true;
    L->DestRTFData = nullptr;
    return;
  }
  // Keeps CopyOne from spending a pending page or section break on a header or footer paragraph;
  // the break waits for the body.
  FCopyIntoBody = false;
  L->StartDestBandPar = nullptr;
  L->EndDestBandPar = nullptr;
  TZqBand* band = ZqReportBand(P);
  // For a mark without parent the DataEdge argument plays no part. The handler gets the result as
  // its preset and can turn it round.
  bool skip = !IsBandActive(P, false);
  skip = Prepare(L, Header ? 1 : 2, band, skip, 0);
  RunPrepareCode(band);
  L->DestRTFData = skip ? nullptr : HeaderFooterBlock(Header ? zqIsHeader : zqIsFooter, band);
}

TZqRTFDataBlock* TZqReportWalk::HeaderFooterBlock(TZqPagePropertyKind Kind, TZqBand* Band) {
  TZqRTFSectionProps* section = M.FCurrentSectionProps;
  // The block is tied to the current section only if that section selects its own headers and
  // footers; otherwise it goes to section 0.
  const int32_t sectionID =
      section != nullptr && section->select().Contains(zqsec_SelectHeaderFooter)
          ? section->SectionID()
          : 0;
  // The two NotFirst kinds write to the ordinary all-pages or odd-pages block and only note here
  // that Run has to provide a first-page block at the end.
  bool& firstPageNeeded = Kind == zqIsHeader ? FFirstPageHeaderNeeded : FFirstPageFooterNeeded;
  TZqPagePropertyRange range = zqraOnAllPages;
  switch (Band->ShowOnPage()) {
    case zqmShowAll:
      range = zqraOnAllPages;
      break;
    case zqmShowOdd:
      range = zqraOnOddPages;
      break;
    case zqmShowEven:
      range = zqraOnEvenPages;
      break;
    case zqmShowFirst:
      range = zqraOnFirstPage;
      break;
    case zqmShowAllNotFirst:
      range = zqraOnAllPages;
      firstPageNeeded = true;
      break;
    case zqmShowOddNotFirst:
      range = zqraOnOddPages;
      firstPageNeeded = true;
      break;
    case zqmHide:
      // Never reached: the usage test turns hidden bands away before.
      return FDest->Get(Kind, zqraNamed, Band->Name, sectionID);
  }
  return FDest->Get(Kind, range, sectionID);
}

void TZqReportWalk::DataMark(TZqTextCombineStack* L, TParagraph* P) {
  CloseBand(L);
  // The break is held over to this point, so a last data band with "new page after" adds no break
  // of its own at the end of the report.
  if (FDataBandNewPageAfter) {
    FPendingNewPage = true;
    FDataBandNewPageAfter = false;
  }
  SectionAndPageBreak(P);
  L->CurrentBand = P;
  L->DestRTFData = FBody;
  FCopyIntoBody = true;
  L->StartDestBandPar = nullptr;
  L->EndDestBandPar = nullptr;
  TZqBand* band = ZqReportBand(P);
  const bool abort = Prepare(L, 0, band, false, L->Count);
  RunPrepareCode(band);
  if (abort) {
    // Without a destination Run skips the content up to the next mark or group. The band's own
    // page options below are then not applied, though a break on the mark itself is already
    // pending.
    L->DestRTFData = nullptr;
    return;
  }
  if (band->Options.Contains(zqpNewPageAfter)) FDataBandNewPageAfter = true;
  if (band->Options.Contains(zqpNewPageBefore)) FPendingNewPage = true;
}

// Loops because the end of an inner group can also be the end of the group around it. It returns
// false where Run should step to the next paragraph.
bool TZqReportWalk::EndOfGroup() {
  for (;;) {
    TZqTextCombineStack* L = M.Stack();
    if (L == nullptr || L->CurrentParagraph == nullptr) return false;
    TParagraph* current = L->CurrentParagraph;
    if (current->NextPar() != nullptr) return false;
    TParagraph* Q = current->ParentPar();
    if (Q == nullptr) return false;
    // The parent is not the group of this level: climb one step and let Run go on after it.
    if (Q->ParagraphType() != zqIsReportGroup || Q != L->CurrentGroup) {
      L->CurrentParagraph = Q;
      return false;
    }
    // A run of the group Q ends here.
    L->DestRTFData = FBody;
    TZqBand* band = ZqReportBand(Q);
    // Copies counts the runs still wanted, including the one that ends. With IsLastRun off and
    // Copies 3, the values at the ends of the runs are 3, 2 and 1, so the third run is the last.
    // With 0 this test never ends the group, and a start code that said yes overrides it.
    bool last = L->IsLastRun || (L->Copies == 1 && !L->GroupStartCodeResult);
    if (band->Options.Contains(zqpNewPageAfter)) L->PagebreakAtGroupEnd = true;
    // A group refused at its start has processed no data, so its data handler is not called.
    if (FGroupRunProcessed) last = AfterGroupData(L, band, last);
    if (last || !L->PagebreakAtGroupEnd) {
      last = AfterGroup(L, band, last);
    } else {
      OutputBands(L, L->FooterList(), false);
      last = AfterGroup(L, band, last);
      if (!last) {
        // Between two runs: a placeholder that the next copy replaces.
        TParagraph* gap = L->DestRTFData->AppendPar(nullptr);
        gap->prop = TParProp{paprMustInit, paprCanRemoveInAppend};
      }
      OutputBands(L, L->HeaderList(), false);
    }
    // CopyOne looks at this flag at the first row of a table, so the next run does not extend the
    // table just written.
    if (band->Options.Contains(zqpDontContinueTable)) M.NeedNewTable = true;
    if (L->Copies > 0) --L->Copies;
    bool processGroup = FProcessGroup.back();
    L->GroupStartCodeResult = false;
    if (BandCode() && band->StartCodeFailedRun != M.FRunNumber) {
      const bool result = Evaluate(band->StartCode, processGroup);
      // As a condition the start code works like a loop test: its result replaces what the run
      // flags and handlers decided, so true starts another run even when Copies has run out.
      if (StartAsCondition()) {
        last = !result;
        L->GroupStartCodeResult = result;
      }
    }
    if (last) {
      processGroup = false;
    } else {
      // Raised before the handler is called, so that it sees the number of the run about to start.
      // It can still refuse that run, and the group then finishes below.
      ++L->Count;
      processGroup = true;
      BeforeGroup(L, band, processGroup);
    }
    FProcessGroup.back() = processGroup;
    if (processGroup) {
      // Another run.
      RunPrepareCode(band);
      L->CurrentParagraph = Q->ChildPar();
      FGroupRunProcessed = true;
      if (L->PagebreakAtGroupEnd) FPendingNewPage = true;
      return true;
    }
    // The group is finished.
    if (L->PagebreakAfterThisGroup || L->PagebreakAtGroupEnd) FPendingNewPage = true;
    RunFinishCode(band);
    CloseBand(L);
    if (FGroupDataSeen) {
      // The page break after the group comes after its footers.
      const bool pendingNewPage = FPendingNewPage;
      // The first footer copy would spend the flag through ApplyPending, so it is taken away and
      // put back after the footers.
      FPendingNewPage = false;
      L->DestRTFData = FBody;
      OutputBands(L, L->FooterList(), true);
      FPendingNewPage = pendingNewPage;
    }
    // The pair spans all runs of the group, since CopyOne sets the start once and moves the end
    // with each copy. Both are null if nothing was copied; OnFinalizeGroup is called even then.
    if (L->StartDestGroupPar != nullptr && L->EndDestGroupPar != nullptr) {
      M.PostProcessBandData(band, L->StartDestGroupPar, L->EndDestGroupPar);
      if (!M.Options.Contains(zqDontCreateBookmarks) && !band->Bookmark.empty()) {
        BookmarkPair(L->StartDestGroupPar, L->EndDestGroupPar, band->Bookmark);
      }
    }
    if (M.OnFinalizeGroup) {
      TObject* data = L->DataObject();
      M.OnFinalizeGroup(&M, band, data);
      L->SetDataObject(data);
    }
    M.PopLevel();
    FProcessGroup.pop_back();
    --FDepth;
    // The loop goes on with the outer level, which must still stand on this group: its next
    // sibling decides whether the outer group ends too.
    if (M.Stack() == nullptr || M.Stack()->CurrentParagraph != Q) {
      RaiseAssertion("stack par has been changed", kReportUnit, __LINE__);
    }
  }
}

// A band in a group appears only at a data edge, and there if it is marked for outside data, or
// for between data while automatic headers and footers are not suppressed. A mark without parent
// only has to be not hidden.
bool TZqReportWalk::IsBandActive(TParagraph* Mark, bool DataEdge) {
  TZqBand* band = BandOf(Mark);
  if (band == nullptr) return false;
  // Evaluated ahead of the other tests, so the code's effects happen even when one of them then
  // turns the band away.
  if (BandCode() && StartAsCondition() && band->StartCodeFailedRun != M.FRunNumber &&
      !Evaluate(band->StartCode, true)) {
    return false;
  }
  if (band->Cond.Contains(zqmUseIfSelected) && !band->Selected()) return false;
  if (Mark->ParentPar() == nullptr) return band->ShowOnPage() != zqmHide;
  if (band->ShowOnPage() == zqmHide) return false;
  return DataEdge && (band->Cond.Contains(zqmOutsideData) ||
                      (!M.SuppressAutomaticHeaderFooter && band->Cond.Contains(zqmBetweenData)));
}

void TZqReportWalk::OutputBands(TZqTextCombineStack* L, TZqParagraphList* Marks, bool DataEdge) {
  for (int32_t i = 0; i < Marks->Count(); ++i) {
    TParagraph* mark = Marks->Get(i);
    if (IsBandActive(mark, DataEdge)) OutputBand(L, mark);
  }
}

// Copies the paragraphs after the mark into the level's current block. The level's band pointers
// are borrowed for this and restored at the end, so a band half copied keeps its own start and
// end.
void TZqReportWalk::OutputBand(TZqTextCombineStack* L, TParagraph* Mark) {
  if (L->DestRTFData == nullptr) return;
  // The band being copied goes on after this one.
  TParagraph* rememberedBand = L->CurrentBand;
  TParagraph* rememberedStart = L->StartDestBandPar;
  TParagraph* rememberedEnd = L->EndDestBandPar;
  L->StartDestBandPar = nullptr;
  L->EndDestBandPar = nullptr;
  FDest->ReportRTFDataList().clear();
  TZqBand* band = ZqReportBand(Mark);
  bool aborted = false;
  TParagraph* next = nullptr;
  for (TParagraph* S = Mark->NextPar(); S != nullptr && !IsGroupOrBand(S); S = next) {
    next = S->NextPar();
    L->CurrentBand = Mark;
    // Asked before each paragraph of the band, not once. An abort keeps the paragraphs already
    // copied, but skips the finish code, the post-processing and the bookmark.
    if (Prepare(L, 0, band, false, 0)) {
      aborted = true;
      break;
    }
    // In a band of three paragraphs the counter goes from 0 to 3, so the start code runs before
    // the first only, and not again until StartGroup resets the counter. As a condition it has
    // already been evaluated by IsBandActive.
    if (band->RunCount() == 0 && !StartAsCondition()) {
      RunCode(band->StartCode, band->StartCodeFailedRun, true);
    }
    band->_SetRunCount(band->RunCount() + 1);
    RunPrepareCode(band);
    SectionAndPageBreak(S);
    Copy(L, S, true);
  }
  if (!aborted) {
    RunFinishCode(band);
    L->CurrentBand = Mark;
    CloseBand(L);
    if (band->Options.Contains(zqpDontContinueTable)) M.NeedNewTable = true;
  }
  L->CurrentBand = rememberedBand;
  L->StartDestBandPar = rememberedStart;
  L->EndDestBandPar = rememberedEnd;
}

// Called wherever a band may end: before a mark or group, after a group and at the end of the
// text. It does nothing if no paragraph was copied since the last call.
void TZqReportWalk::CloseBand(TZqTextCombineStack* L) {
  if (L->CurrentBand != nullptr && L->StartDestBandPar != nullptr && L->EndDestBandPar != nullptr) {
    TZqBand* band = ZqReportBand(L->CurrentBand);
    M.PostProcessBandData(band, L->StartDestBandPar, L->EndDestBandPar);
    if (!M.Options.Contains(zqDontCreateBookmarks) && !band->Bookmark.empty()) {
      BookmarkPair(L->StartDestBandPar, L->EndDestBandPar, band->Bookmark);
    }
  }
  // A band's paragraphs are reported once.
  L->StartDestBandPar = nullptr;
  L->EndDestBandPar = nullptr;
}

void TZqReportWalk::BookmarkPair(TParagraph* A, TParagraph* E, const UnicodeString& Name) {
  // Bookmark objects go into the cells of a row, not the row itself: the opening one into the
  // first cell, the closing one into the innermost last paragraph.
  if (A->ParagraphType() == zqIsTableRow && A->ChildPar() != nullptr) A = A->ChildPar();
  if (E->HasChildren()) E = E->LastInnerChild();
  TZqTextObj* opening = A->InsertNewObject(0, zqobjBookmark, true, false, A->GetFirstCharAttr());
  TZqTextObj* closing = E->AppendNewObject(zqobjBookmark, true, true, E->GetFirstCharAttr());
  // The shared tag is what pairs the two objects; only the opening one carries the name.
  closing->SetTag(opening->NewTag());
  opening->SetName(Name);
}

void TZqReportWalk::SectionAndPageBreak(TParagraph* T) {
  if (T->HasProp(paprNewSection) && T->SectionID != 0) {
    TZqRTFSectionProps* section = FindSection(FSource, T->SectionID);
    // A section that selects nothing is ignored. Otherwise its copy becomes current at once, so
    // page header and footer marks that follow already use it, while the body gets it with the
    // next copy that takes pending breaks.
    if (section != nullptr && !section->select().Empty()) {
      TZqRTFSectionProps* copy = FDest->AddSectionProps();
      copy->Assign(section);
      M.FCurrentSectionProps = copy;
      FPendingSectionStart = true;
    }
  }
  if (T->HasProp(paprNewPage)) FPendingNewPage = true;
}

void TZqReportWalk::Copy(TZqTextCombineStack* L, TParagraph* S, bool InBand) {
  if (S->ParagraphType() != zqIsTable) {
    CopyOne(L, S, InBand);
    return;
  }
  TParagraph* next = nullptr;
  // Rows are copied singly so that CopyOne can add them to a table already in the destination and
  // merge the fields of each row on its own.
  for (TParagraph* row = S->ChildPar(); row != nullptr; row = next) {
    next = row->NextPar();
    CopyOne(L, row, InBand);
    // Code called during the copy, such as AfterCopyParagraph, which is handed the level, can take
    // the destination away; the remaining rows are then dropped.
    if (L->DestRTFData == nullptr) break;
  }
}

// Small differences count as equal. Widths 5000 and 5036 match, 5000 and 5037 do not; percent
// widths may differ by 100, and a missing one counts as 10000, so it matches 9900 but not 9899.
bool TZqReportWalk::TablesDiffer(TParagraph* A, TParagraph* B) const {
  auto differs = [&](int32_t code, int32_t def, int32_t limit, bool orEqual) {
    const int32_t d = std::abs(A->AGetDef(code, def) - B->AGetDef(code, def));
    return orEqual ? d >= limit : d > limit;
  };
  return differs(ZqAT_BoxWidth, 0, 37, true) || differs(ZqAT_BoxWidth_PC, 10000, 100, false) ||
         differs(ZqAT_BoxMarginLeft, 0, 37, true) || differs(ZqAT_BoxMarginRight, 0, 37, true);
}

void TZqReportWalk::CopyOne(TZqTextCombineStack* L, TParagraph* S, bool InBand) {
  TZqRTFDataBlock* D = L->DestRTFData;
  if (D == nullptr) return;
  const bool isRow = S->ParagraphType() == zqIsTableRow;
  TParagraph* sourceTable = isRow ? S->ParentPar() : nullptr;
  TParagraph* after = nullptr;
  // Only the first row of a source table can open a new destination table; the later rows follow
  // it. An empty block has no table to keep apart from.
  if (isRow && S->PrevPar() == nullptr && !D->Empty()) {
    TParagraph* last = D->LastPar();
    const bool newTable = M.Options.Contains(zqCreateIndividualTables) || M.NeedNewTable ||
                          (M.Options.Contains(zqSplitTablesWithDifferentWidths) &&
                           last != nullptr && last->ParagraphType() == zqIsTable &&
                           sourceTable != nullptr && TablesDiffer(last, sourceTable));
    if (newTable) {
      after = D->AppendTable(nullptr);
      if (sourceTable != nullptr) after->Assign(static_cast<const TZqTextStyle*>(sourceTable));
      M.NeedNewTable = false;
    }
  } else if (!isRow && D->Empty() && D->_FFirstPar() != nullptr) {
    // The empty paragraph of a new block gives way to the first copy.
    D->_FFirstPar()->IncludeProp(paprCanRemoveInAppend);
  }
  // Where the band and groups ended before, should the copy go again.
  TParagraph* startBand = L->StartDestBandPar;
  TParagraph* endBand = L->EndDestBandPar;
  std::vector<std::pair<TParagraph*, TParagraph*>> groupEnds;
  // The copy moves the end of each open group, not just the innermost, so the old values of all
  // levels are kept.
  for (TZqTextCombineStack* level = L; level != nullptr; level = level->Previous) {
    groupEnds.emplace_back(level->StartDestGroupPar, level->EndDestGroupPar);
  }

  TParagraph* source = S;
  TParagraph* copy = D->AppendParCopy(source, {}, after);
  if (copy == nullptr) return;
  if (L->StartDestBandPar == nullptr) L->StartDestBandPar = copy;
  L->EndDestBandPar = copy;
  for (TZqTextCombineStack* level = L; level != nullptr; level = level->Previous) {
    if (level->StartDestGroupPar == nullptr) level->StartDestGroupPar = copy;
    level->EndDestGroupPar = copy;
  }
  // The first row of a destination table brings the style of its source table. Rows added to an
  // existing table leave that table's style alone.
  if (isRow && copy->PrevPar() == nullptr && copy->ParentPar() != nullptr &&
      sourceTable != nullptr) {
    copy->ParentPar()->Assign(static_cast<const TZqTextStyle*>(sourceTable));
  }
  // Called before the fields are merged, so the handler still sees the template's fields in the
  // copy.
  if (M.AfterCopyParagraph) {
    M.AfterCopyParagraph(&M, BandOf(L->CurrentBand), L, S, copy);
  }
  if (isRow) M.AdjustRowColumnWidths(copy);

  // Cleared first, so that the tests below see only what the merge of this copy does. Once
  // MergeFields has run, the copy may be touched only if the flag is still false.
  D->_MergeDeletedDestPar = false;
  if (!InBand) {
    // Body copies get their attributes before the merge, band copies after it, so in a band they
    // also reach the text that the fields brought in.
    if (FCopyIntoBody) ApplyPending(copy);
    if (L->ResetCharAttr) copy->ClearCharAttr(false);
    ApplyProps(L, copy);
    MergeFields(D, copy);
  } else {
    ApplyPending(copy);
    TZqBand* band = BandOf(L->CurrentBand);
    if (isRow) {
      ApplyProps(L, copy);
      // A header band with only the between-data condition gives rows marked as header and
      // collapsed; if it also has the outside-data condition, they are marked as header only.
      if (band != nullptr && band->Cond.Contains(zqmBetweenData) &&
          (band->Style() == zqmHeader || band->Style() == zqmFooter)) {
        copy->IncludeProp(band->Style() == zqmHeader ? paprIsHeader : paprIsFooter);
        if (!band->Cond.Contains(zqmOutsideData)) copy->IncludeProp(paprIsCollapsed);
      }
    }
    MergeFields(D, copy);
    if (!D->_MergeDeletedDestPar) {
      if (L->ResetCharAttr) copy->ClearCharAttr(false);
      ApplyProps(L, copy);
    }
  }
  if (D->_MergeDeletedDestPar) {
    // The merge took the copy out: nothing may point to it any more.
    L->StartDestBandPar = startBand;
    L->EndDestBandPar = endBand;
    // The saved pairs were stored from this level outwards, so index and level match as long as
    // the stack is the same as before the merge.
    size_t i = 0;
    for (TZqTextCombineStack* level = L; level != nullptr; level = level->Previous, ++i) {
      level->StartDestGroupPar = groupEnds[i].first;
      level->EndDestGroupPar = groupEnds[i].second;
    }
  }
}

// Each flag is spent on one copy, so several requests raised before it, say from a group's end and
// from a data band's "new page before", give a single page break.
void TZqReportWalk::ApplyPending(TParagraph* Copy) {
  if (FPendingSectionStart) {
    Copy->IncludeProp(paprNewSection);
    if (M.FCurrentSectionProps != nullptr) Copy->SectionID = M.FCurrentSectionProps->SectionID();
    FPendingSectionStart = false;
  }
  if (FPendingNewPage) {
    Copy->IncludeProp(paprNewPage);
    FPendingNewPage = false;
  }
}

void TZqReportWalk::ApplyProps(TZqTextCombineStack* L, TParagraph* Copy) {
  TParagraphProperty* props = L->ParProps();
  if (props == nullptr || (props->_AGetZqAT_Count() == 0 && props->TabstopCount() == 0)) return;
  props->TabstopAssign(Copy);
  Copy->AMerge(props, true);
}

void TZqReportWalk::MergeFields(TZqRTFDataBlock* D, TParagraph* Copy) {
  auto* block = dynamic_cast<TZqRTFDataBlockEd*>(D);
  std::vector<TZqRTFDataBlock*>& boxes = FDest->ReportRTFDataList();
  if (block != nullptr) {
    block->MergeText(&M, FFieldHandler, false, u"", u"", Copy, Copy, FContents, zqobjMergeField,
                     {});
    // Text boxes loaded by the fields have their own fields.
    std::vector<TZqRTFDataBlock*> loaded;
    // The list is taken over into a local one because merging a box can load further boxes, which
    // would change the list during the loop.
    loaded.swap(boxes);
    for (TZqRTFDataBlock* box : loaded) {
      auto* boxBlock = dynamic_cast<TZqRTFDataBlockEd*>(box);
      if (boxBlock == nullptr || boxBlock->Empty()) continue;
      // The flag must go on telling CopyOne about the copied paragraph, so whatever a box's merge
      // does to it is undone.
      const bool deleted = D->_MergeDeletedDestPar;
      boxBlock->MergeText(&M, FFieldHandler, false, u"", u"", boxBlock->FirstPar(), nullptr,
                          FContents, zqobjMergeField, {});
      D->_MergeDeletedDestPar = deleted;
    }
  }
  boxes.clear();
}

// =============================================================== Execute

bool TZqSuperMerge::Execute(bool InitPage) {
  ++FRunNumber;
  FSuspendedFields.clear();
  if (FSource == nullptr || FDestination == nullptr) {
    throw Exception(u"Source or Destination has not been assigned");
  }
  // Without InitPage the destination keeps its content and the report is appended to it.
  if (InitPage) {
    FDestination->Clear(false, true);
    // Both documents may share one property object, which then needs no copying.
    if (FDestination->RTFProps() != nullptr && FSource->RTFProps() != nullptr &&
        FDestination->RTFProps() != FSource->RTFProps()) {
      FDestination->RTFProps()->Assign(FSource->RTFProps());
    }
    FDestination->Header().Assign(&FSource->Header());
    FDestination->Get(zqIsBody, zqraOnAllPages, u"")->Clear(true);
  }
  FSourceText = FSource->Body();
  FCurrentSectionProps = nullptr;
  if (FSourceText == nullptr || FSourceText->Empty()) {
    throw Exception(u"Template Source is empty!");
  }
  if (FSource->ANSITextAttr() != nullptr && FDestination->ANSITextAttr() != nullptr) {
    FDestination->ANSITextAttr()->Assign(FSource->ANSITextAttr());
  }
  // These two settings hold only while the walk runs, so the error path and the normal end both
  // switch them off.
  FDestination->ReportDestination = true;
  FDestination->OptimizeLastPar = true;
  FDestination->ReportRTFDataList().clear();
  try {
    TZqReportWalk walk(*this);
    walk.Run(FSourceText->FirstPar());
    // Trailing blank paragraphs go; one paragraph stays.
    TZqRTFDataBlock* body = FDestination->Get(zqIsBody, zqraOnAllPages, u"");
    // A body of text, blank, blank ends as text alone. The loop stops at a table, at a paragraph
    // with visible content or at the only paragraph left.
    for (TParagraph* last = body->LastPar();
         last != nullptr && last->PrevPar() != nullptr && last->ParagraphType() == zqIsSTDPar &&
         !last->IsNonSpace({}, false);
         last = body->LastPar()) {
      last->DeleteParagraph();
    }
  } catch (...) {
    FDestination->ReportDestination = false;
    FDestination->OptimizeLastPar = false;
    FDestination->ReportRTFDataList().clear();
    throw;
  }
  FDestination->ReportDestination = false;
  FDestination->OptimizeLastPar = false;
  FDestination->SelectBody();
  return true;
}
