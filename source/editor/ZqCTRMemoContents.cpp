// The table of contents: generated lines between two "__TOC__" merge
// fields, one per heading (or bookmarked paragraph), each with the text, a
// dotted right tab and a reference that shows the page number.
#include <algorithm>
#include <memory>

#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUndoTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Used both to find an existing contents field and to name a new pair, so a later run finds what
// an earlier one made.
const UnicodeString kTocName = u"__TOC__";

// Undoes in reverse order what the contents table switched for its run:
// undo recording, protection and the insert mode.
class TContentsRun {
public:
  TContentsRun(TZqRTFEnginePaint* memo, bool undo) : FMemo(memo), FUndo(undo) {
    TZqRTFDataCollectionBase* doc = FMemo->RTFData();
    if (FUndo) {
      doc->UndoStreamStart(zqutInsertObject);
      doc->UndoDisable();
    }
    FMemo->DisableProtection();
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    // The previous mode is kept, since it may have been off and the destructor has to put back
    // that value.
    FInserting = cursor->FInserting;
    cursor->FInserting = true;
  }
  ~TContentsRun() {
    FMemo->Cursor()->FInserting = FInserting;
    FMemo->EnableProtection();
    if (FUndo) {
      TZqRTFDataCollectionBase* doc = FMemo->RTFData();
      doc->UndoEnable();
      doc->UndoStreamEnd();
    }
  }
  // A copy would run the destructor a second time and switch undo and protection back twice.
  TContentsRun(const TContentsRun&) = delete;
  TContentsRun& operator=(const TContentsRun&) = delete;

private:
  TZqRTFEnginePaint* FMemo;
  bool FUndo;
  bool FInserting = true;
};

}  // namespace

// Finds or creates the field pair, empties it, then walks the paragraphs and writes one line at
// the cursor for each that qualifies. The cursor stays at the end of the generated text
// throughout, as the lines are written there while the scan moves on separately. Returns the
// number of entries, and 0 as well when the field cannot be set up.
int32_t TZqCustomRtfEdit::CreateTableOfContents(const UnicodeString& AName,
                                                const UnicodeString& BookMarkId,
                                                const TZqCreateTableOfContentsMode& Mode,
                                                TParagraph* StopPar, const UnicodeString& TitleText,
                                                TParagraph* FirstPar) {
  if (!CheckHasBody()) return 0;
  // Start value for the numbers in generated bookmark names; it goes up with each name, so the
  // names of one run differ.
  uint32_t counter = GetTickCount();
  TZqRTFDataCollectionBase* doc = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  int32_t entries = 0;
  {
    TContentsRun run(FMemo.get(), EditOptions().Contains(zqActivateUndo));

    // Where the contents go: the existing "__TOC__" field, else a new one
    // at the cursor.
    TParagraph* tocPar = nullptr;
    int32_t tocPos = 0;
    const bool found =
        doc->CodeLocate(tocPar, tocPos, kTocName, zqobjMergeField, TZqTextObjModes{zqobjIsOpening},
                        TZqCodeLocateOptions{zqCompareName}) &&
        tocPar != nullptr;
    cursor->HideSelection();
    if (found) cursor->MoveTo(tocPar, tocPos, false);
    cursor->WritingTextAttr()->ReadCharAttr(true);
    const uint32_t A = cursor->WritingTextAttr()->GetCharAttr();
    TZqTextObj* newOpening = nullptr;
    if (!found) {
      TParagraph* par = cursor->active_paragraph;
      if (par == nullptr) return 0;
      const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
      // The closing field is not inserted until all lines are written, so that they come to lie
      // between the two.
      newOpening = par->InsertNewObject(pos, zqobjMergeField, true, false, A);
      if (newOpening == nullptr) return 0;
      newOpening->SetName(kTocName);
      newOpening->SetSource(AName);
      TZqTextObjModes modes = newOpening->Mode();
      modes.Include(zqobjUsedPairwise);
      modes.Include(zqobjIsOpening);
      newOpening->SetMode(modes);
      newOpening->NewTag();
      cursor->MoveTo(par, pos + 1, false);
    } else {
      // The old contents: the text between the two fields.
      TZqTextObj* opening = tocPar->GetObjectRef(tocPos);
      int32_t endPos = 0;
      TParagraph* endPar = opening != nullptr ? opening->GetEndTag(nullptr, endPos) : nullptr;
      // Without the closing field there is no known end to the old contents, and nothing may be
      // deleted.
      if (endPar == nullptr) return 0;
      cursor->MoveTo(tocPar, tocPos + 1, false);
      // Fields that stand side by side, say at 4 and 5, enclose nothing: 5 is not greater than 4 +
      // 1, and the clearing is skipped.
      if (endPar != tocPar || endPos > tocPos + 1) {
        cursor->SelectToHere(endPar, endPos, false, true);
        cursor->ClearSelection(false, true, true);
      }
      cursor->HideSelection();
    }

    TParagraph* contentsStart = cursor->active_paragraph;
    if (!TitleText.empty()) FMemo->InsertWideString(TitleText, false);
    // The break is written before the next entry and not after the last one. The title, if there
    // is one, is thus separated from the first entry in the same way as the entries from each
    // other.
    bool pendingBreak = !TitleText.empty();

    // Objects go straight into the contents paragraph at the cursor, with
    // the attributes of the field.
    auto insertAtCursor = [&](TZqTextObjType type, bool paired, bool closing) -> TZqTextObj* {
      TParagraph* par = cursor->active_paragraph;
      const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
      TZqTextObj* obj = par->InsertNewObject(pos, type, paired, closing, A);
      cursor->MoveTo(par, pos + 1, false);
      return obj;
    };
    auto typeText = [&](const UnicodeString& text) {
      if (!text.empty()) FMemo->InsertWideString(text, false);
    };

    // Kept outside the lambda, so a bookmarked paragraph that is no heading and has no number
    // level of its own is indented like the entry before it.
    int32_t level = 1;
    auto process = [&](TParagraph* P) {
      int32_t value = 0;
      bool heading = false;
      TZqTextObj* B = nullptr;
      if (Mode.Contains(zqtocUseParIsOutline)) {
        heading = P->AGetInherited(ZqAT_ParIsOutline, value) && value > 0;
      } else if (Mode.Contains(zqtocUseOUTLINELEVEL)) {
        if (P->AGetInherited(ZqAT_NumberLevel, value)) {
          if (value > 0) {
            heading = true;
          } else {
            level = value;
          }
        }
      }
      if (heading) {
        level = 1;
        if (TZqTextStyle* base = P->ABaseStyle()) {
          int32_t baseLevel = 0;
          if (base->AGet(ZqAT_NumberLevel, baseLevel) && baseLevel > 0) level = baseLevel;
        }
        B = BookmarkFirstObjInPar(P);
        if (B == nullptr && Mode.Contains(zqtocCreateOutlineBookmarks)) {
          const UnicodeString name = BookMarkId + IntToStr(counter);
          ++counter;
          TZqTextObj* opening = P->InsertNewObject(0, zqobjBookmark, true, false, A);
          if (opening != nullptr) {
            opening->SetName(name);
            opening->NewTag();
            // CharCount already includes the opening here: for "Intro" the opening goes to 0, the
            // count rises from 5 to 6, and the closing at 6 encloses the whole text.
            TZqTextObj* closing = P->InsertNewObject(P->CharCount, zqobjBookmark, true, true, A);
            if (closing != nullptr) {
              closing->SetName(name);
              closing->SetTag(opening->Tag());
            }
            B = opening;
          }
        }
      } else {
        // In outline mode only headings count. In the other modes a paragraph that is no heading
        // still gets an entry when it has a bookmark.
        if (Mode.Contains(zqtocUseParIsOutline)) return;
        B = BookmarkFirstObjInPar(P);
      }
      if (B == nullptr) return;
      // The id may stand anywhere in the name, and its case matters. Bookmarks created above pass,
      // as their names begin with it.
      if (!BookMarkId.empty() && B->Name().find(BookMarkId) == UnicodeString::npos) return;

      if (pendingBreak) FMemo->InputString(u"\r", false, 0);
      TZqTextObj* link = nullptr;
      if (Mode.Contains(zqtocCreateHyperlinks)) {
        link = insertAtCursor(zqobjHyperlink, true, false);
        if (link != nullptr) link->SetSource(B->Name());
      }
      if (Mode.Contains(zqtocLocateTextAfterBookmark)) {
        TParagraph* after = P->NextPar();
        UnicodeString text;
        if (after != nullptr) {
          // Leading blanks of the entry go (the line may already hold the
          // field's opening object).
          bool empty = true;
          for (int32_t i = 0; i < after->CharCount; ++i) {
            const char16_t c = after->CharItem[i];
            // Tabs and lower control characters are dropped wherever they stand, as a tab inside
            // the text would use up the tab stop meant for the page number. Blanks are dropped
            // only at the front.
            if (c <= 9) continue;
            if (empty && c <= 32) continue;
            text += c;
            empty = false;
          }
        }
        typeText(text);
      } else {
        typeText(B->EmbeddedText());
      }
      ++entries;
      typeText(u"\t");
      TParagraph* line = cursor->active_paragraph;
      // The indent grows by 360 per level: level 1 gives 0 and level 3 gives 720. The lower bound
      // of 1 keeps it from going negative.
      line->ASet(ZqAT_IndentLeft, (std::max(level, 1) - 1) * 360);
      line->ADel(ZqAT_IndentFirst);
      // Here the link starts behind the tab and covers just the page number. If the link around
      // the entire line is already open, no second one is started.
      if (Mode.Contains(zqtocCreateHyperlinkNumbers) && link == nullptr) {
        link = insertAtCursor(zqobjHyperlink, true, false);
        if (link != nullptr) link->SetSource(B->Name());
      }
      TZqRTFSectionProps* section = line->CurrentSection();
      if (section == nullptr) section = doc->GetPageProps(line);
      if (section == nullptr) section = doc->GetSectionProps(0);
      if (section != nullptr) {
        // A page width of 12240 with margins of 1440 on both sides puts the tab at 9000. Widths of
        // zero or less get no tab stop.
        const int32_t width =
            section->PageWidth() - section->LeftMargin() - section->RightMargin() - 360;
        if (width > 0) line->TabstopAdd(width, tkRight, tkDots, 0);
      }
      UnicodeString refName = B->Name();
      for (char16_t& c : refName) {
        if (c <= 32) c = u'_';
      }
      if (TZqTextObj* ref = insertAtCursor(zqobjReference, false, false)) ref->SetName(refName);
      if (link != nullptr) {
        link->SetCParam(1108);
        link->NewTag();
        // Inserted after the reference, so the page number is part of the link.
        if (TZqTextObj* closing = insertAtCursor(zqobjHyperlink, true, true)) {
          closing->SetSource(B->Name());
          closing->SetTag(link->Tag());
        }
      }
      pendingBreak = true;
    };

    // The paragraphs to scan: the top-level chain (with the cells of tables
    // when asked), the generated lines skipped.
    TParagraph* P = FirstPar;
    if (P == nullptr && cursor->RTFData() != nullptr) P = cursor->RTFData()->FirstPar();
    while (P != nullptr) {
      if (P == contentsStart) {
        // Jumps from the first generated line to the one being written, so the contents do not
        // list themselves. That last line is also kept out of process by the test further down.
        P = cursor->active_paragraph->FirstLevelPar();
        if (P == nullptr) break;
      }
      if (P->IsTable()) {
        if (Mode.Contains(zqtocAlsoProcessTables)) {
          for (TParagraph* row = P->ChildPar(); row != nullptr; row = row->NextPar()) {
            for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
              process(cell);
            }
          }
        }
      } else if (P != contentsStart && P != cursor->active_paragraph) {
        process(P);
      }
      // Tested after the paragraph has been handled, so StopPar itself can still yield an entry.
      if (P == StopPar) break;
      P = P->NextPar();
    }

    if (pendingBreak) FMemo->InputString(u"\r", false, 0);
    // An existing field already has its closing object; only a new opening needs one, with the
    // same tag.
    if (newOpening != nullptr) {
      if (TZqTextObj* closing = insertAtCursor(zqobjMergeField, true, true)) {
        closing->SetName(kTocName);
        closing->SetSource(AName);
        TZqTextObjModes modes = closing->Mode();
        modes.Include(zqobjUsedPairwise);
        modes.Include(zqobjIsClosing);
        closing->SetMode(modes);
        closing->SetTag(newOpening->Tag());
      }
    }
  }
  // The block above has ended, so undo recording, protection and the insert mode are back before
  // the text is formatted again.
  FMemo->_DBufferIsValid = false;
  ReformatAll(false, true);
  return entries;
}
