// Bulk clean-ups of the active text, typically after a mail merge or a
// plain-text import: deleting or hiding paragraphs that meet a condition,
// joining lines into paragraphs, and cutting empty paragraphs and white
// space at the start and end of the text.
//
// With the editor's undo on, a clean-up stores the whole text once, right
// before its first change, and records nothing else: one undo gives the
// text back, and a run that changes nothing adds no undo step.
#include <algorithm>
#include <string_view>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

constexpr char16_t kSpace = 32;
constexpr char16_t kNoBreakSpace = 160;
constexpr char16_t kTab = 9;

bool IsStandard(const TParagraph* p) {
  return p != nullptr && p->ParagraphType() == zqIsSTDPar && !p->prop.Contains(paprIsTable);
}

// A space, no-break space or tab: what the joins cut at a line's start.
bool IsBlankChar(char16_t c) { return c == kSpace || c == kNoBreakSpace || c == kTab; }

// The number of leading spaces, no-break spaces and tabs.
int32_t LeadingBlanks(const TParagraph* p) {
  int32_t n = 0;
  while (n < p->CharCount && IsBlankChar(p->CharItem[static_cast<size_t>(n)])) ++n;
  return n;
}

// Longer than two characters, the first three each a space or a no-break
// space: a line that starts a paragraph of its own.
bool StartsWithThreeSpaces(const TParagraph* p) {
  if (p == nullptr || p->CharCount <= 2) return false;
  for (size_t i = 0; i < 3; ++i) {
    const char16_t c = p->CharItem[i];
    if (c != kSpace && c != kNoBreakSpace) return false;
  }
  return true;
}

TZqTextObjTypes FieldTypes(bool FieldsToo) {
  return FieldsToo ? TZqTextObjTypes{zqobjMergeField} : TZqTextObjTypes{};
}

// The undo side of one clean-up: the text is stored before the first change
// (when the editor's undo is on) and recording is off until the end.
class TCleanUpUndo {
public:
  explicit TCleanUpUndo(TZqCustomRtfEdit* editor)
      : FData(editor->Memo()->RTFData()), FStore(editor->EditOptions().Contains(zqActivateUndo)) {
    FData->UndoDisable();
  }
  ~TCleanUpUndo() { FData->UndoEnable(); }
  TCleanUpUndo(const TCleanUpUndo&) = delete;
  TCleanUpUndo& operator=(const TCleanUpUndo&) = delete;

  // Called before each change; stores the text the first time.
  void Touch() {
    if (FTouched) return;
    FTouched = true;
    if (!FStore) return;
    FData->UndoEnable();
    FData->UndoStoreComplete();
    FData->UndoDisable();
  }
  bool Touched() const { return FTouched; }

private:
  TZqRTFDataCollectionBase* FData;
  bool FStore;
  bool FTouched = false;
};

// A text never ends up without paragraphs.
void KeepOneParagraph(TZqRTFDataBlock* block) {
  if (block->_FFirstPar() == nullptr) block->AppendNewPar(true);
}

TParagraph* LastTopLevel(TZqRTFDataBlock* block) {
  TParagraph* p = block->_FFirstPar();
  return p != nullptr ? p->LastSibling() : nullptr;
}

}  // namespace

bool TZqCustomRtfEdit::OnlyWhiteSpace(TParagraph* par, bool FieldsToo) {
  return !par->IsNonSpace(FieldTypes(FieldsToo), true);
}

// ======================================================= deleting by test

bool TZqCustomRtfEdit::DeleteParWithCondition(const TZqCheckParagraph& Condition) {
  if (!Condition || !FMemo->HasData()) return false;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return false;
  bool deleted = false;
  {
    TCleanUpUndo undo(this);
    auto test = [&](TParagraph* p) { return Condition(this, p); };
    auto remove = [&](TParagraph* p) {
      undo.Touch();
      p->DeleteParagraph();
      deleted = true;
    };
    auto clear = [&](TParagraph* cell) {
      if (cell->CharCount == 0) return;
      undo.Touch();
      cell->ClearText(false);
      deleted = true;
    };
    TParagraph* p = LastTopLevel(block);
    while (p != nullptr) {
      TParagraph* before = p->PrevPar();
      if (p->ParagraphType() == zqIsSTDPar) {
        if (test(p)) remove(p);
      } else if (p->ParagraphType() == zqIsTable) {
        TParagraph* row = p->LastChild();
        while (row != nullptr) {
          TParagraph* rowBefore = row->PrevPar();
          if (row->ParagraphType() == zqIsTableRow) {
            bool every = true;
            for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
              if (cell->HasChildren()) {
                TParagraph* child = cell->LastChild();
                while (child != nullptr) {
                  TParagraph* childBefore = child->PrevPar();
                  if (child->ParagraphType() == zqIsSTDPar) {
                    if (test(child)) {
                      remove(child);
                    } else {
                      every = false;
                    }
                  }
                  child = childBefore;
                }
                if (test(cell)) {
                  const bool joins = cell->HasChildren() && !cell->ChildPar()->IsTable();
                  if (cell->CharCount > 0 || joins) undo.Touch();
                  clear(cell);
                  if (joins) {
                    cell->DeleteParagraphEnd();
                    deleted = true;
                  }
                } else {
                  every = false;
                }
              } else if (test(cell)) {
                clear(cell);
              } else {
                every = false;
              }
            }
            if (every) remove(row);
          }
          row = rowBefore;
        }
        if (p->ChildPar() == nullptr) remove(p);
      }
      p = before;
    }
    if (deleted) KeepOneParagraph(block);
  }
  if (deleted) {
    SetCPPosition(0);
    DelayedReformat();
  }
  return deleted;
}

bool TZqCustomRtfEdit::DeleteParWithEmptyFields() {
  return DeleteParWithCondition([](TObject*, TParagraph* par) {
    return par->HasObjects(false, {zqobjMergeField}) &&
           !par->IsNonSpace(TZqTextObjTypes{zqobjMergeField}, true);
  });
}

bool TZqCustomRtfEdit::DeleteParWithText(const UnicodeString& FindText) {
  FFindInParText = FindText;
  return DeleteParWithCondition([this](TObject*, TParagraph* par) {
    return par->HasTextW(FFindInParText, false, false);
  });
}

bool TZqCustomRtfEdit::HideParWithCondition(const TZqCheckParagraph& Condition,
                                            bool DontShowOther) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return false;
  bool hidden = false;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() != zqIsSTDPar) continue;
    TParOneParStates state = p->State();
    if (Condition && Condition(this, p)) {
      state.Include(zqstHidden);
      hidden = true;
    } else if (!DontShowOther) {
      state.Exclude(zqstHidden);
    }
    p->SetState(state);
  }
  return hidden;
}

// ============================================================ joining lines

void TZqCustomRtfEdit::DeleteParagraphBreaks(const TZqDeleteParagraphBreakModes& Mode) {
  if (!FMemo->HasData()) return;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool withSelection = Mode.Contains(zqWorkWithSelection);
  TParagraph* first = nullptr;
  TParagraph* last = nullptr;
  // The selection as linear start and length, kept up to date through the
  // changes inside it.
  int32_t selStart = 0;
  int32_t selLength = 0;
  TParagraph* selFirst = nullptr;
  int32_t selFirstPos = 0;
  if (withSelection) {
    TParagraph* s = cursor->block_s_par;
    TParagraph* e = cursor->block_e_par;
    int32_t sp = cursor->block_s_posinpar;
    if (s == nullptr || e == nullptr || s == e || !GetSelPosLen(selStart, selLength)) return;
    // The two ends in text order.
    bool sFirst = false;
    for (TParagraph* q = e->PrevPar(); q != nullptr; q = q->PrevPar()) {
      if (q == s) sFirst = true;
    }
    if (!sFirst) {
      bool eFirst = false;
      for (TParagraph* q = s->PrevPar(); q != nullptr; q = q->PrevPar()) {
        if (q == e) eFirst = true;
      }
      // Ends that are no siblings of one chain: nothing to join.
      if (!eFirst) return;
      std::swap(s, e);
      sp = cursor->block_e_posinpar;
    }
    first = s;
    last = e->PrevPar();
    selFirst = s;
    selFirstPos = sp;
  } else {
    first = block->_FFirstPar();
    last = LastTopLevel(block);
  }
  if (first == nullptr || last == nullptr) return;

  // Characters removed at (par, pos) and inserted: the selection follows.
  auto removed = [&](TParagraph* par, int32_t pos, int32_t count) {
    if (!withSelection || count <= 0) return;
    if (par == selFirst && pos < selFirstPos) {
      const int32_t before = std::min(count, selFirstPos - pos);
      selStart -= before;
      selFirstPos -= before;
      selLength -= count - before;
    } else {
      selLength -= count;
    }
  };
  {
    TCleanUpUndo undo(this);
    auto cutLeading = [&](TParagraph* par) {
      const int32_t n = LeadingBlanks(par);
      if (n == 0) return;
      undo.Touch();
      par->DeleteChars(0, n);
      removed(par, 0, n);
    };
    TParagraph* p = last;
    while (p != nullptr) {
      if (IsStandard(p)) {
        if (Mode.Contains(zqDeleteDoubleSpaceBetweenWord)) {
          int32_t i = LeadingBlanks(p);
          while (i < p->CharCount) {
            if (p->CharItem[static_cast<size_t>(i)] != kSpace) {
              ++i;
              continue;
            }
            int32_t run = 0;
            while (i + run < p->CharCount && p->CharItem[static_cast<size_t>(i + run)] == kSpace) {
              ++run;
            }
            if ((run == 2 || run == 3) && i + run < p->CharCount) {
              undo.Touch();
              p->DeleteChars(i + 1, run - 1);
              removed(p, i + 1, run - 1);
              i += 1;
            } else {
              i += run;
            }
          }
        }
        TParagraph* next = p->NextPar();
        bool join = IsStandard(next);
        if (Mode.Contains(zqKeepLogicalPar) && OnlyWhiteSpace(p, false)) {
          if (Mode.Contains(zqKeepIfStartWith3SPC)) {
            if (StartsWithThreeSpaces(next)) {
              // This line and the one before stay as they are.
              TParagraph* q = p->PrevPar();
              if (p == first || q == nullptr || q == first) break;
              p = q->PrevPar();
              continue;
            }
            TParagraph* q = p->PrevPar();
            join = join && (q == nullptr || OnlyWhiteSpace(q, false));
          } else {
            join = false;
          }
        } else if (Mode.Contains(zqKeepIfStartWith3SPC) && StartsWithThreeSpaces(next)) {
          join = false;
        }
        if (join) {
          if (Mode.Contains(zqDeleteTrailingSpaces)) cutLeading(next);
          const int32_t end = p->CharCount;
          const bool nextHasText = next->CharCount > 0;
          const uint32_t attr = end > 0 ? p->GetCharAttr(end - 1) : p->GetFirstCharAttr();
          undo.Touch();
          if (p->DeleteParagraphEnd()) {
            bool inserted = false;
            if (end > 0) {
              if (Mode.Contains(zqReplaceWithNL)) {
                p->Insert(end, std::u16string_view(u"\n"), attr);
                inserted = true;
              } else if (Mode.Contains(zqReplaceWithSPC) && nextHasText) {
                p->Insert(end, std::u16string_view(u" "), attr);
                inserted = true;
              }
            }
            // The paragraph end went; a character took its place or not.
            if (!inserted) removed(p, end, 1);
          }
        }
      }
      if (p == first || p->PrevPar() == nullptr) {
        if (IsStandard(p) && Mode.Contains(zqDeleteTrailingSpaces)) cutLeading(p);
        break;
      }
      p = p->PrevPar();
    }
  }
  if (withSelection) SetSelPosLen(selStart, std::max(selLength, 0), true);
  DelayedReformat();
}

// ================================================ the start and end of text

bool TZqCustomRtfEdit::DeleteTrailingSpace(bool EmptyFieldsToo, bool KeepPageBreakAtEnd) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  bool deleted = false;
  bool cut = false;
  {
    TCleanUpUndo undo(this);
    TParagraph* p = LastTopLevel(block);
    while (p != nullptr && p->ParagraphType() == zqIsSTDPar) {
      TParagraph* before = p->PrevPar();
      const bool stays = !OnlyWhiteSpace(p, EmptyFieldsToo) ||
                         (KeepPageBreakAtEnd && p->prop.Contains(paprNewPage)) ||
                         (before == nullptr && p->NextPar() == nullptr);
      if (!stays) {
        undo.Touch();
        p->DeleteParagraph();
        deleted = true;
        p = before;
        continue;
      }
      int32_t end = p->CharCount;
      while (end > 0 && p->IsSpace(end - 1) && p->GetObjectRef(end - 1) == nullptr) --end;
      if (end < p->CharCount) {
        undo.Touch();
        p->DeleteChars(end, p->CharCount - end);
        cut = true;
        if (cursor->active_paragraph == p && cursor->active_posinpar > end) {
          cursor->active_posinpar = end;
          ShowCursor();
        }
      }
      break;
    }
  }
  // A cut paragraph is laid out anew too: its lines still counted the
  // characters that went.
  if (deleted || cut) DelayedReformat();
  return deleted;
}

bool TZqCustomRtfEdit::DeleteLeadingSpace(bool EmptyFieldsToo, bool InFirstPar) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return false;
  bool deleted = false;
  {
    TCleanUpUndo undo(this);
    TParagraph* p = block->_FFirstPar();
    // The last paragraph stays, so that the text keeps one.
    while (p != nullptr && p->ParagraphType() == zqIsSTDPar && p->NextPar() != nullptr &&
           OnlyWhiteSpace(p, EmptyFieldsToo)) {
      TParagraph* next = p->NextPar();
      undo.Touch();
      p->DeleteParagraph();
      deleted = true;
      p = next;
    }
    if (InFirstPar && p != nullptr && p->ParagraphType() == zqIsSTDPar) {
      int32_t n = 0;
      while (n < p->CharCount && p->IsSpace(n) && p->GetObjectRef(n) == nullptr) ++n;
      if (n > 0) {
        undo.Touch();
        p->DeleteChars(0, n);
        deleted = true;
      }
    }
  }
  SetCPPosition(0);
  if (deleted) DelayedReformat();
  return deleted;
}

void TZqCustomRtfEdit::DeletePage(int32_t index) {
  if (!FMemo->HasData()) return;
  FMemo->DeletePage(index);
}
