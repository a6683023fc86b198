// The editor's window follows its engine: painting the desk, fitting the
// engine to the window, the scroll bars, and the layout commands that the
// delayed-update cycle runs.
#include <algorithm>
#include <cmath>

#include "platform/graphics/canvas.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

// ================================================================ painting

void TZqCustomRtfEdit::Paint() {
  if (FNowDestroy) return;
  // The engine paints its buffer again when it is no longer valid.
  TZqPaintDesktopModes modes;
  if (Focused()) modes.Include(zqDrawFocusOptional);
  FMemo->PaintDesktop(&Canvas(), ClientWidth(), ClientHeight(), modes, nullptr);
  if (OnPaint) OnPaint(this);
}

// ========================================================== layout commands

bool TZqCustomRtfEdit::CheckHasBody() {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data == nullptr) return false;
  if (FMemo->DisplayedText() == nullptr) {
    FMemo->SetDisplayedText(FMemo->Body());
    FNeedInitRTFData = true;
  }
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  bool result = false;
  if (cursor != nullptr) {
    if (cursor->RTFData() == nullptr && FMemo->DisplayedText() != nullptr) {
      cursor->EnterBlock(FMemo->DisplayedText());
    }
    if (cursor->active_paragraph == nullptr && cursor->RTFData() != nullptr) {
      if (TParagraph* first = cursor->RTFData()->FirstPar(); first != nullptr) {
        cursor->MoveTo(first, 0, false);
        StartUpdate(1, 0);
        StartUpdate(3, 0);
      }
    }
    result = cursor->active_paragraph != nullptr;
  }
  StartUpdate(7, 0);
  return result;
}

void TZqCustomRtfEdit::ReformatAll(bool InitializeAll, bool RepaintMemo,
                                   TZqAbstractRTFDataBlockFormatter* ReformatProcedure) {
  if (FLocked > 0) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (FMemo->Body() != nullptr) {
    data->NeedRenumber = true;
    data->NeedReformat(true);
    FMemo->ReformatAll(InitializeAll, false, ReformatProcedure);
    data->NeedReformat(false);
    if (RepaintMemo) {
      FMemo->_DBufferIsValid = false;
      FMemo->Repaint();
      Invalidate();
    }
  }
  TZqRTFDataBlock* shown = FMemo->DisplayedText();
  if (shown == nullptr || !data->Verify(shown)) {
    TZqRTFDataBlock* body = FMemo->Body();
    if (body == nullptr) throw Exception("The text has no body yet");
    FMemo->SetDisplayedText(body);
  }
  StartUpdate(19, 0);
}

void TZqCustomRtfEdit::TableMakeCellWidthPC(bool AlsoSetTableWidthPC) {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  bool anyTable = false;
  const TTextHeader& header = data->Header();
  const int32_t textWidth = header.PageWidth() - header.LeftMargin() - header.RightMargin();
  for (int32_t b = 0; b < data->Count(); ++b) {
    TZqRTFDataBlock* block = data->GetItem(b);
    if (block == nullptr) continue;
    for (TParagraph* par = block->FirstPar(); par != nullptr; par = par->Next()) {
      if (par->ParagraphType() != zqIsTable) continue;
      anyTable = true;
      par->FixAllRightCellWidths(true, 0, true);
      if (!AlsoSetTableWidthPC) continue;
      const int32_t boxWidth = par->AGetDef(ZqAT_BoxWidth, 0);
      if (boxWidth == 0) continue;
      par->ADel(ZqAT_BoxWidth);
      int32_t w = textWidth;
      if (TParagraph* parentCell = par->ParentPar(); parentCell != nullptr) {
        w = parentCell->CellWidthTwips();
      }
      if (w <= 0) continue;
      const long pc = std::lround(static_cast<double>(boxWidth) / w * 10000.0);
      par->ASet(ZqAT_BoxWidth_PC, static_cast<int32_t>(std::min<long>(pc, 10000)));
    }
  }
  if (anyTable) DelayedReformat();
}

void TZqCustomRtfEdit::ApplyDefaultFontToDocument() {
  if (!FFont || !FFont->Active() || !FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data->ANSITextAttr() != nullptr) FFont->AssignTo(data->ANSITextAttr());
  if (data->DefaultAttr() != nullptr) FFont->AssignTo(data->DefaultAttr());
}
