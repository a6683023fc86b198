// Copying paragraphs from another editor to the end of this one's text:
// the whole text (as a new page or section, joining tables), the
// paragraphs of one id, and the other editor's cursor paragraph.
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// The paragraph and every paragraph inside it get the id and the
// protection.
void MarkSubtree(TParagraph* par, int32_t id, bool ProtectedFlag) {
  par->ASet(ZqAT_ParID, id);
  if (ProtectedFlag) {
    par->ASet(ZqAT_ParProtected, 1);
  } else {
    par->ADel(ZqAT_ParProtected);
  }
  for (TParagraph* child = par->ChildPar(); child != nullptr; child = child->NextPar()) {
    MarkSubtree(child, id, ProtectedFlag);
  }
}

// Appends a copy of source (and moves source on) behind after (the last
// paragraph when nil); answers the copy's top-level paragraph, the table
// for a row. Passing the last result on spares a walk over the whole text
// for every copy.
TParagraph* AppendCopy(TZqRTFDataBlock* block, TParagraph*& source, TParagraph* after) {
  TParagraph* copy = block->AppendParCopy(source, {}, after);
  while (copy->ParentPar() != nullptr) copy = copy->ParentPar();
  return copy;
}

}  // namespace

TZqRTFDataBlock* TZqCustomRtfEdit::AppendSourceText(TZqCustomRtfEdit* Source) {
  SaveChanging();
  if (Source == nullptr || !Source->Memo()->HasData()) return nullptr;
  TZqRTFDataBlock* text = Source->ActiveText();
  if (text == nullptr || !FMemo->HasData() || !CheckHasBody()) return nullptr;
  return text;
}

void TZqCustomRtfEdit::CursorToTextEnd() {
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  TZqRTFDataCursor* cursor = block != nullptr ? FMemo->Cursor() : nullptr;
  if (cursor != nullptr && block->_FFirstPar() != nullptr) {
    if (cursor->RTFData() != block) cursor->EnterBlock(block);
    TParagraph* last = block->LastPar();
    // The end of the text is inside the last cell of a closing table.
    while (last->HasChildren()) last = last->LastChild();
    cursor->HideSelection();
    cursor->active_paragraph = last;
    cursor->active_posinpar = last->CharCount;
  }
  DelayedReformat();
}

TZqRTFSectionProps* TZqCustomRtfEdit::FastAppendText(TZqCustomRtfEdit* Source, bool AsNewSection,
                                                     const TZqFastAppendTextMode& Mode) {
  if (Source == this) throw Exception("Cannot use FastAppendText with same Object!");
  TZqRTFDataBlock* from = AppendSourceText(Source);
  if (from == nullptr || from->_FFirstPar() == nullptr) return nullptr;
  TZqRTFDataBlock* block = ActiveText();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFSectionProps* result = nullptr;
  // The source's last paragraph carries the mark only while it is copied:
  // the source itself stays as it was.
  TParagraph* sourceLast = from->LastPar();
  const bool markedBefore = sourceLast->prop.Contains(paprCanRemoveInAppend);
  try {
    if (Mode.Contains(zqReuseLastPar)) sourceLast->prop.Include(paprCanRemoveInAppend);
    TParagraph* source = from->FirstPar();
    bool combined = false;
    if (Mode.Contains(zqCombineTableIfPossible) && source->ParagraphType() == zqIsTable &&
        !block->Empty()) {
      TParagraph* target = block->LastPar();
      if (target->ParagraphType() != zqIsTable && target->CharCount == 0 &&
          !target->HasChildren() && target->PrevPar() != nullptr) {
        target = target->PrevPar();
      }
      if (target->ParagraphType() == zqIsTable) {
        for (TParagraph* row = source->ChildPar(); row != nullptr; row = row->NextPar()) {
          target->AppendChild(block->CopySubtreeOf(row));
        }
        combined = true;
      }
    }
    if (!combined) {
      TZqFastAppendTextMode mode = Mode;
      if (block->Empty()) {
        block->Clear(true);
        mode.Exclude(zqCreateNewPage);
      }
      TParagraph* first = nullptr;
      TParagraph* last = nullptr;
      while (source != nullptr) {
        last = AppendCopy(block, source, last);
        if (first == nullptr) first = last;
      }
      const bool follows = first != nullptr && first->PrevPar() != nullptr;
      if (first != nullptr && mode.Contains(zqCreateNewPage) && follows) {
        first->prop.Include(paprNewPage);
      }
      if (first != nullptr && AsNewSection) {
        if (follows) {
          // Nil where the active text holds no sections (a note, a header).
          result = first->StartNewSection(false);
        } else {
          result = data->GetSectionProps(0);
        }
      }
    }
  } catch (...) {
    if (!markedBefore) sourceLast->prop.Exclude(paprCanRemoveInAppend);
    CursorToTextEnd();
    throw;
  }
  if (!markedBefore) sourceLast->prop.Exclude(paprCanRemoveInAppend);
  CursorToTextEnd();
  return result;
}

void TZqCustomRtfEdit::FastAppendTextParID(TZqCustomRtfEdit* Source, int32_t id,
                                           bool ProtectedFlag) {
  TZqRTFDataBlock* from = AppendSourceText(Source);
  if (from == nullptr) return;
  TZqRTFDataBlock* block = ActiveText();
  try {
    TParagraph* last = nullptr;
    for (TParagraph* source = from->_FFirstPar(); source != nullptr;) {
      last = AppendCopy(block, source, last);
      MarkSubtree(last, id, ProtectedFlag);
    }
  } catch (...) {
    CursorToTextEnd();
    throw;
  }
  CursorToTextEnd();
}

void TZqCustomRtfEdit::FastAppendTextWithParID(TZqCustomRtfEdit* Source, int32_t id) {
  TZqRTFDataBlock* from = AppendSourceText(Source);
  if (from == nullptr) return;
  TZqRTFDataBlock* block = ActiveText();
  try {
    TParagraph* last = nullptr;
    for (TParagraph* source = from->_FFirstPar(); source != nullptr;) {
      int32_t value = 0;
      if (source->AGet(ZqAT_ParID, value) && value == id) {
        last = AppendCopy(block, source, last);
      } else {
        source = source->NextPar();
      }
    }
  } catch (...) {
    CursorToTextEnd();
    throw;
  }
  CursorToTextEnd();
}

bool TZqCustomRtfEdit::FastAppendActiveLine(TZqCustomRtfEdit* Source) {
  if (AppendSourceText(Source) == nullptr) return false;
  TZqRTFDataCursor* sourceCursor = Source->Memo()->Cursor();
  TParagraph* line = sourceCursor != nullptr ? sourceCursor->active_paragraph : nullptr;
  if (line == nullptr) return false;
  TZqRTFDataBlock* block = ActiveText();
  try {
    TParagraph* source = line;
    block->AppendParCopy(source, {});
    if (line->NextPar() != nullptr) sourceCursor->MoveTo(line->NextPar(), 0, false);
  } catch (...) {
    CursorToTextEnd();
    throw;
  }
  CursorToTextEnd();
  ReformatAll(false, false);
  return true;
}
