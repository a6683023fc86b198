// The pages a quick layout after typing leaves behind the last page the
// window may show: laid out a few at a time while the user pauses, and
// all at once before anything is to see or use them.
#include <algorithm>
#include <cstdint>

#include "platform/rtl/types.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// How long typing must pause before the first step runs, the wait between
// steps (milliseconds), and the pages one step lays out: a step takes
// under a millisecond on text of ordinary paragraphs.
constexpr UINT kLayoutRestPause = 30;
constexpr UINT kLayoutRestNextStep = 1;
constexpr int32_t kLayoutRestPagesPerStep = 16;

// The shown body when it has pages left for later.
TZqRTFDataBlock* BlockWithRest(TZqRTFEnginePaint& memo) {
  if (!memo.HasData()) return nullptr;
  TZqRTFDataBlock* block = memo.DisplayedText();
  if (block == nullptr || block->FLayoutRestFrom < 0) return nullptr;
  return block;
}

}  // namespace

int32_t ZqLastPageInReachOfViews(TZqRTFDataCollectionBase* data, const TZqRTFDataBlock* block) {
  int32_t last = -1;
  const TZqRTFEngineList& engines = data->RTFEngines();
  for (int32_t i = 0; i < engines.Count(); ++i) {
    const auto* engine = dynamic_cast<const TZqRTFEnginePaint*>(engines.Items(i));
    // Page pictures in thumbnail size are painted late; they lay out what
    // they reach themselves.
    if (engine == nullptr || engine->DisplayedText() != block ||
        engine->FLayoutMode == zqThumbNailView) {
      continue;
    }
    last = std::max(last, engine->LastPageInReach());
  }
  return last;
}

void TZqCustomRtfEdit::ScheduleLayoutRest(bool pause) {
  if (FNowDestroy || !HandleAllocated()) return;
  ZqEditorTimerService().Start(Handle(), ZqLayoutRestTimerId,
                               pause ? kLayoutRestPause : kLayoutRestNextStep);
}

void TZqCustomRtfEdit::LayoutRestStep() {
  if (HandleAllocated()) ZqEditorTimerService().Stop(Handle(), ZqLayoutRestTimerId);
  if (FNowDestroy) return;
  TZqRTFDataBlock* block = BlockWithRest(*FMemo);
  if (block == nullptr) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // A layout of the whole text on its way does it all; a locked editor or
  // document, and a layout of typing still to come, wait.
  if (data->NeedsReformat()) return;
  if (FLocked > 0 || data->Locked() >= 1 || PendingUpdate(16) || FNowReformat) {
    ScheduleLayoutRest(true);
    return;
  }
  const int32_t from = block->FLayoutRestFrom;
  RunLayout([&] { data->LayOutPagesLeft(block, from + kLayoutRestPagesPerStep - 1); });
  if (block->FLayoutRestFrom >= 0) ScheduleLayoutRest(false);
}

bool TZqCustomRtfEdit::FinishLayoutRest() {
  if (FNowDestroy) return false;
  TZqRTFDataBlock* block = BlockWithRest(*FMemo);
  if (block == nullptr) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data->Locked() >= 1) return false;
  if (HandleAllocated()) ZqEditorTimerService().Stop(Handle(), ZqLayoutRestTimerId);
  RunLayout([&] { data->LayOutPagesLeft(block, MaxInt); });
  return true;
}

void TZqCustomRtfEdit::AnnounceLayoutRestStep(TZqRTFDataBlock* block) {
  if (FNowDestroy || block == nullptr || !FMemo->HasData() || FMemo->DisplayedText() != block) {
    return;
  }
  // The pages in view stand where they stood, unless the step laid the
  // whole text out again: only what moved is painted again. Page pictures
  // in thumbnail size reach the pages the step laid out, and what it
  // changed there can no longer be told: they are painted anew.
  ShowPagesLaidOut(FMemo->FLayoutMode == zqThumbNailView ? TZqRTFEnginePaint::TZqDeskView{}
                                                         : FMemo->DeskInView(),
                   nullptr, true, false);
  // The number of pages may have changed; the caret is placed again once
  // every page is laid out.
  StartUpdate(19, 0);
  if (block->FLayoutRestFrom < 0 && Focused()) StartUpdate(10, 0);
}

void TZqCustomRtfEdit::ShowPagesLaidOut(const TZqRTFEnginePaint::TZqDeskView& before,
                                        TParagraph* Par, bool takePages, bool showCursor) {
  if (takePages) {
    // Taking the pages anew places them on the desk, and drops the double
    // buffer when a page moved, also one out of view; where the pages in
    // view stand as before, InvalidateMovedLines keeps it.
    FMemo->InitializePaintPages();
    if (before.Valid) FMemo->_DBufferIsValid = true;
    if (showCursor && Focused()) FMemo->ShowCursor();
  }
  if (!FMemo->InvalidateMovedLines(before, Par)) {
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
}
