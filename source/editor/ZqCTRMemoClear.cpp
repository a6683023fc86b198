// Clearing the document or its body, headers and footers, sections, and
// laying the whole text out again.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"

// ================================================================ clearing

void TZqCustomRtfEdit::Clear() { ClearEx(false, false, false); }

void TZqCustomRtfEdit::ClearEx(bool DontClearStyles, bool DontResetPageSize,
                               bool ResetWritingAttr) {
  if (!FMemo->HasData()) return;
  FMemo->ClearPaintPages();
  DoUpdateState(zqBeforeClear);
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (ResetWritingAttr && data->DefaultAttr() != nullptr) data->DefaultAttr()->Clear();
  TZqRTFProps* props = data->RTFProps();
  TZqRTFStyleCollection* styles = props != nullptr ? props->ParStyles() : nullptr;
  if (DontClearStyles && styles != nullptr && props->AttachedRTFDataCount() <= 1) {
    // The properties are this document's alone: the styles go with the
    // rest and come back from their style sheet.
    const UnicodeString sheet = styles->GetZqCSS();
    data->Clear(true, !DontResetPageSize);
    styles->SetZqCSS(sheet, false, ZqStyleUsedByAll);
  } else {
    // Shared properties keep their styles for the other documents.
    data->Clear(!DontClearStyles, !DontResetPageSize);
  }
  if (ResetWritingAttr) ApplyDefaultFontToDocument();
  FMemo->ScrollToY(0);
  FMemo->_DBufferIsValid = false;
  if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) {
    cursor->HideSelection();
    cursor->active_paragraph = nullptr;
    cursor->active_posinpar = 0;
  }
  DoUpdateState(zqAfterClear);
  Invalidate();
  SetFocusValues(LastFocusedEditor != nullptr && LastFocusedEditor == this);
}

void TZqCustomRtfEdit::ClearBody() {
  if (!FMemo->HasData()) return;
  TZqRTFDataBlock* body = FMemo->Body();
  if (body == nullptr) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor != nullptr && cursor->RTFData() == body) {
    cursor->HideSelection();
    cursor->active_paragraph = nullptr;
    cursor->active_posinpar = 0;
  }
  body->Clear(false);
  if (TParagraph* first = body->_FFirstPar(); first != nullptr) first->AClear();
  if (cursor != nullptr && cursor->RTFData() == body && body->_FFirstPar() != nullptr) {
    cursor->active_paragraph = body->_FFirstPar();
    cursor->active_posinpar = 0;
  }
  FMemo->ScrollToY(0);
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

// ==================================================== headers and footers

namespace {

// Puts a source into the header or footer block of a range.
void AssignSpecialText(TZqCustomRtfEdit& editor, TZqPagePropertyKind Kind, TPersistent* Source,
                       TZqPagePropertyRange Range) {
  if (!editor.Memo()->HasData()) return;
  TZqRTFDataCollectionBase* data = editor.Memo()->RTFData();
  if (Source == nullptr) {
    data->DeleteText(Kind, Range, 0);
  } else if (auto* other = dynamic_cast<TZqCustomRtfEdit*>(Source)) {
    TZqRTFDataBlock* text = other->Memo()->HasData() ? other->ActiveText() : nullptr;
    TZqRTFDataBlock* block = data->Get(Kind, Range, UnicodeString());
    if (text != block) block->Assign(text);
  } else if (auto* lines = dynamic_cast<TStrings*>(Source)) {
    data->Get(Kind, Range, UnicodeString())->SetLines(*lines);
  } else {
    throw EConvertError(u"Cannot assign a " + Source->ClassName() + u" to a TZqRTFDataBlock");
  }
  editor.StartUpdate(1, 0);
}

}  // namespace

void TZqCustomRtfEdit::AssignToHeader(TPersistent* Source, TZqPagePropertyRange Range) {
  AssignSpecialText(*this, zqIsHeader, Source, Range);
}

void TZqCustomRtfEdit::AssignToFooter(TPersistent* Source, TZqPagePropertyRange Range) {
  AssignSpecialText(*this, zqIsFooter, Source, Range);
}

void TZqCustomRtfEdit::ClearHeaderFooter() {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  for (int32_t i = data->Count() - 1; i >= 0; --i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block == nullptr || (block->Kind() != zqIsHeader && block->Kind() != zqIsFooter)) continue;
    if (FMemo->DisplayedText() == block) FMemo->SetDisplayedText(FMemo->Body());
    data->DeleteRTFData(block);
  }
  StartUpdate(1, 0);
}

// ================================================================ sections

namespace {

// Nothing stands before the paragraph in its block.
bool FirstInBlock(const TParagraph* par) {
  for (const TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->PrevPar() != nullptr) return false;
  }
  return true;
}

}  // namespace

TZqRTFSectionProps* TZqCustomRtfEdit::InputSection(const TZqRTFSectionPropsSelect& Select,
                                                   const TZqInputSectionMode& Mode) {
  if (!FMemo->HasData() || FMemo->Body() == nullptr || !Changing()) return nullptr;
  if (!CheckHasBody()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  TParagraph* holder = par->SectionHolder();
  // Asked before anything changes: a refused break leaves the text as it
  // was (no paragraph put in, no page break).
  if (!holder->CanStartSection()) return nullptr;
  // A paragraph that starts a section keeps it with its properties; the
  // new section is an empty one before it. Only the body's own paragraphs
  // get one there.
  const bool startsSection = holder->prop.Contains(paprNewSection) && holder->SectionID != 0;
  if (startsSection && holder->ParentPar() != nullptr) return nullptr;
  const bool createAtStart = Mode.Contains(zqCreateParAtStartOfText) && par->PrevPar() == nullptr &&
                             par->ParentPar() == nullptr;
  // No page can break before the first paragraph of the text.
  if (Mode.Contains(zqStartNewPage) && !createAtStart && FirstInBlock(holder)) return nullptr;

  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const bool undo = !Mode.Contains(zqWithoutUNDO);
  // The paragraphs put in, the page break and the section are one step.
  if (undo) data->StartUndolevel();
  struct TUndoLevel {
    TZqRTFDataCollectionBase* Data;
    bool On;
    ~TUndoLevel() {
      if (On) Data->EndUndolevel();
    }
  } undoLevel{data, undo};
  TParagraph* created = nullptr;
  if (createAtStart) {
    TZqRTFDataBlock* block = par->RTFDataBlock();
    created = block->InsertParEx(par, true);
    if (undo) data->UndoBufferSaveTo(created, zquDeletePar, zqutAny);
    ReformatAll(false, true);
  }
  TParagraph* target = holder;
  if (startsSection) {
    target = created;
    if (target == nullptr) {
      target = holder->RTFDataBlock()->InsertParEx(holder, true);
      if (undo) data->UndoBufferSaveTo(target, zquDeletePar, zqutAny);
    }
  }
  const bool fresh = target == created || startsSection;
  if (Mode.Contains(zqStartNewPage) && !target->prop.Contains(paprNewPage)) {
    if (undo && !fresh) {
      data->UndoBufferSaveTo(target, zquUpdatePROP, zqutAny);
      // The layout hands the page break of a table's first row to the
      // table: the table's properties go back with the step as well.
      TParagraph* table = target->ParagraphType() == zqIsTableRow ? target->ParentPar() : nullptr;
      if (table != nullptr) data->UndoBufferSaveTo(table, zquUpdatePROP, zqutAny);
    }
    target->prop.Include(paprNewPage);
  }
  TZqRTFSectionProps* section = target->StartNewSection(undo && !fresh);
  if (section != nullptr) {
    // The new section starts from the document's page, so that the values
    // it defines from here on are that page's until they are changed.
    section->Clear();
    section->Setselect(Select);
  }
  ReformatAll(false, true);
  return section;
}

TZqRTFSectionProps* TZqCustomRtfEdit::ActiveSection() {
  if (!CheckHasBody()) return nullptr;
  TParagraph* par = FMemo->Cursor()->active_paragraph;
  return par != nullptr ? par->CurrentSection() : nullptr;
}

TZqRTFSectionProps* TZqCustomRtfEdit::AppendAsSection(TZqCustomRtfEdit* FromEditor,
                                                      const TZqAppendAsSectionOptions& Options) {
  if (FromEditor == nullptr || !FMemo->HasData() || !FromEditor->Memo()->HasData()) return nullptr;
  return FMemo->RTFData()->AppendAsSection(FromEditor->Memo()->RTFData(), Options);
}

void TZqCustomRtfEdit::ClearSections() {
  if (!FMemo->HasData()) return;
  FMemo->RTFData()->ClearSectionProps();
  DelayedReformat();
}

// ================================================================== layout

void TZqCustomRtfEdit::ReformatAll(bool InitializeAll, bool RepaintMemo,
                                   TZqAbstractRTFDataBlockFormatter* ReformatProcedure) {
  if (FLocked > 0 || !FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // A layout that failed is not repeated while nothing changed (the text
  // loaded is laid out by two codes, and zooming asks for another); the
  // pages laid out so far stay. Measuring every paragraph afresh is a
  // change of its own.
  if (FMemo->Body() != nullptr && (InitializeAll || !RepeatsFailedLayout())) {
    data->NeedRenumber = true;
    data->NeedReformat(true);
    RunLayout([&] { FMemo->ReformatAll(InitializeAll, false, ReformatProcedure); });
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

bool TZqCustomRtfEdit::RecalcText(bool pars, bool fields) {
  if (!FMemo->HasData()) return false;
  const bool result = FMemo->RTFData()->RecalcText(pars, fields);
  DelayedReformat();
  return result;
}
