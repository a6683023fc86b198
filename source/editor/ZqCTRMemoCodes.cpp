// Paired text objects: the pairs that enclose a position, lists of the
// objects of a type, moving to, selecting, renaming, loading and saving the
// text between a pair, and inserting new pairs and single objects.
#include <algorithm>
#include <cmath>

#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"

namespace {

// Types numbered above 15 have no place in the 16-bit set.
bool TypeIn(TZqTextObjType type, const TZqTextObjTypes& types) {
  return static_cast<int32_t>(type) <= 15 && types.Contains(type);
}

// With all set the name is not looked at; otherwise the comparison ignores case.
bool NamePasses(const TZqTextObj* obj, bool all, const UnicodeString& name) {
  return all || SameText(obj->Name(), name);
}

}  // namespace

// ============================================================ enclosing

TZqTextObj* TZqCustomRtfEdit::OpenCodes(int32_t X, int32_t Y, TZqTextObjList* list,
                                        const TZqTextObjTypes& CheckedCodes, int32_t MaxCount) {
  if (!FMemo->HasData()) return nullptr;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  // A miss has to end here: the overload below takes a null paragraph as a request to start from
  // the cursor, so passing one on would search from the wrong place.
  if (!GetLineFromXY(X, Y, par, pos) || par == nullptr) return nullptr;
  return OpenCodes(par, pos, list, CheckedCodes, MaxCount);
}

// Walks backwards from the position through the preceding paragraphs and keeps a count of closings
// still waiting for their opening. An opening met while the count is zero encloses the position.
// With "[a [b] c|" the inner closing raises depth to 1, the inner opening lowers it to 0 and is
// skipped, and the outer opening is the result. The list is filled from the innermost pair
// outwards, and the return value is the innermost opening or null. A MaxCount of 0 or less sets no
// limit.
TZqTextObj* TZqCustomRtfEdit::OpenCodes(TParagraph* par, int32_t posinpar, TZqTextObjList* list,
                                        const TZqTextObjTypes& CheckedCodes, int32_t MaxCount) {
  if (!FMemo->HasData()) return nullptr;
  if (par == nullptr) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor == nullptr) return nullptr;
    par = cursor->active_paragraph;
    // The position passed in is ignored together with the null paragraph; both values come from
    // the cursor, so they belong to each other.
    posinpar = cursor->active_posinpar;
  }
  if (par == nullptr) return nullptr;
  TZqTextObj* result = nullptr;
  // One counter serves all the checked types, so the result relies on pairs of different types
  // nesting and not overlapping. It is carried across paragraphs, because a pair may close in a
  // later paragraph than it opens.
  int32_t depth = 0;
  // The character at the start position itself is not looked at.
  int32_t from = std::clamp(posinpar, 0, par->CharCount) - 1;
  for (TParagraph* p = par; p != nullptr; p = p->prev()) {
    // Earlier paragraphs are searched from their last character. An empty one gives -1, which
    // skips the inner loop.
    if (p != par) from = p->CharCount - 1;
    if (!p->HasObjects(false, CheckedCodes)) continue;
    for (int32_t i = from; i >= 0; --i) {
      if (!p->IsCharObject(i)) continue;
      TZqTextObj* obj = p->GetObjectRef(i);
      // Single objects and types outside the set must not touch depth, or the openings and
      // closings counted would no longer match up.
      if (obj == nullptr || !obj->Mode().Contains(zqobjUsedPairwise) ||
          !TypeIn(obj->ObjType(), CheckedCodes)) {
        continue;
      }
      if (obj->Mode().Contains(zqobjIsClosing)) {
        ++depth;
      } else if (obj->Mode().Contains(zqobjIsOpening)) {
        if (depth > 0) {
          --depth;
          continue;
        }
        if (result == nullptr) result = obj;
        // Without a list the innermost opening is all the caller can receive, so the walk need not
        // go on to the start of the text.
        if (list == nullptr) return result;
        list->Add(obj);
        if (MaxCount > 0 && list->Count() >= MaxCount) return result;
      }
    }
  }
  return result;
}

// A type above 15 leaves the set empty. TypeIn then rejects every object, so the result is null
// and the list gains nothing.
TZqTextObj* TZqCustomRtfEdit::OpenCodesAtCP(TZqTextObjList* list, TZqTextObjType Code) {
  TZqTextObjTypes codes;
  if (static_cast<int32_t>(Code) <= 15) codes.Include(Code);
  return OpenCodes(nullptr, 0, list, codes, 0);
}

TZqTextObj* TZqCustomRtfEdit::OpenCodesAtCP(TZqTextObjList* list, const TZqTextObjTypes& Codes) {
  return OpenCodes(nullptr, 0, list, Codes, 0);
}

// The nesting depth is the number of openings the backward walk collects. With the cursor inside
// two nested pairs of this type the list gets two entries; outside such pairs the result is 0.
int32_t TZqCustomRtfEdit::OpenCodesAtCPDepth(TZqTextObjType Code) {
  TZqTextObjList list;
  OpenCodesAtCP(&list, Code);
  return list.Count();
}

// Passing no list makes the search stop at the innermost pair. A null paragraph means the cursor
// position here too.
TZqTextObj* TZqCustomRtfEdit::OpenCodeAt(TParagraph* par, int32_t posinpar,
                                         const TZqTextObjTypes& CheckedCodes) {
  return OpenCodes(par, posinpar, nullptr, CheckedCodes, 0);
}

TZqTextObj* TZqCustomRtfEdit::OpenCodeAt(int32_t X, int32_t Y,
                                         const TZqTextObjTypes& CheckedCodes) {
  return OpenCodes(X, Y, nullptr, CheckedCodes, 0);
}

TZqTextObj* TZqCustomRtfEdit::CodeInsideOf(float X, float Y, TZqTextObjType objtype,
                                           TParagraph*& par, int32_t& pos_in_par) {
  // Rounded to the nearest pixel; out-of-range or undefined values find
  // nothing.
  if (!std::isfinite(X) || !std::isfinite(Y) || std::fabs(X) > 1e9F || std::fabs(Y) > 1e9F) {
    // The output parameters are reset as well, so a caller does not go on with values from an
    // earlier call.
    par = nullptr;
    pos_in_par = 0;
    return nullptr;
  }
  // std::lround rounds halves away from zero, so 10.5 becomes 11 and -10.5 becomes -11. The limit
  // of 1e9 tested above lies below the largest int32_t, about 2.147e9, which keeps the casts in
  // range.
  return CodeInsideOf(static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y)),
                      objtype, par, pos_in_par);
}

TZqTextObj* TZqCustomRtfEdit::CodeInsideOf(int32_t X, int32_t Y, TZqTextObjType objtype) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  return CodeInsideOf(X, Y, objtype, par, pos);
}

// ================================================================ lists

bool TZqCustomRtfEdit::GetCodeTags(TZqTextObjList& list, TZqTextObjType Code,
                                   const UnicodeString& AName, bool GlobalSearch) {
  // The list is not cleared, neither here nor later, and the result tells whether it holds entries
  // at the end. Entries that the caller put in before therefore count as well, even when no search
  // takes place.
  if (!FMemo->HasData() || static_cast<int32_t>(Code) > 15) return list.Count() > 0;
  // This exact spelling, upper case included, switches the name filter off. Any other text is
  // compared with the object names.
  const bool all = AName == u"*ALL*";
  const TZqTextObjTypes codes{Code};
  TParagraph* p = nullptr;
  if (GlobalSearch) {
    TZqRTFDataCollectionBase* data = FMemo->RTFData();
    if (data->Count() > 0 && data->GetItem(0) != nullptr) p = data->GetItem(0)->FirstPar();
  } else if (TZqRTFDataBlock* block = ActiveText(); block != nullptr) {
    p = block->FirstPar();
  }
  // A global search follows globalnext from the first paragraph of the first data block; otherwise
  // the walk follows Next from the start of the active text.
  for (; p != nullptr; p = GlobalSearch ? p->globalnext() : p->Next()) {
    if (!p->HasObjects(false, codes)) continue;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) continue;
      TZqTextObj* obj = p->GetObjectRef(i);
      if (obj == nullptr || obj->ObjType() != Code) continue;
      // Single objects and openings become entries of their own. A closing adds no entry but is
      // attached to the one with the same tag, which works because the forward walk meets the
      // opening first.
      if (!obj->Mode().Contains(zqobjUsedPairwise)) {
        if (NamePasses(obj, all, AName)) list.Add(obj);
      } else if (obj->Mode().Contains(zqobjIsOpening)) {
        if (NamePasses(obj, all, AName)) list.Add(obj);
      } else if (obj->Mode().Contains(zqobjIsClosing)) {
        // The opening entry of a filtered-out pair is missing: nothing
        // to attach to.
        const int32_t at = list.IndexOfTagBackwards(obj->Tag());
        if (at >= 0) list.SetAClosing(at, obj);
      }
    }
  }
  return list.Count() > 0;
}

// The caller owns the returned list. It is empty, not null, when nothing matches.
std::unique_ptr<TZqTextObjList> TZqCustomRtfEdit::CodeListTags(TZqTextObjType Code,
                                                               const UnicodeString& AName,
                                                               bool GlobalSearch) {
  auto list = std::make_unique<TZqTextObjList>();
  GetCodeTags(*list, Code, AName, GlobalSearch);
  return list;
}

// Asks the paragraphs and not the objects, so names play no part, and the walk ends at the first
// paragraph that holds the type. With startpar given the search begins there instead of at the
// start of the text, while GlobalSearch still decides how it goes on from one paragraph to the
// next.
bool TZqCustomRtfEdit::CodeExistInText(TZqTextObjType Code, bool GlobalSearch,
                                       TParagraph* startpar) {
  if (!FMemo->HasData() || static_cast<int32_t>(Code) > 15) return false;
  TParagraph* p = startpar;
  if (p == nullptr) {
    if (GlobalSearch) {
      TZqRTFDataCollectionBase* data = FMemo->RTFData();
      if (data->Count() > 0 && data->GetItem(0) != nullptr) p = data->GetItem(0)->FirstPar();
    } else if (TZqRTFDataBlock* block = ActiveText(); block != nullptr && !block->Empty()) {
      p = block->FirstPar();
    }
  }
  const TZqTextObjTypes codes{Code};
  for (; p != nullptr; p = GlobalSearch ? p->globalnext() : p->Next()) {
    if (p->HasObjects(false, codes)) return true;
  }
  return false;
}

// ============================================================ locating

bool TZqCustomRtfEdit::CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar,
                                  const UnicodeString& AName, TZqTextObjType Code,
                                  const TZqTextObjModes& CmpModes,
                                  const TZqCodeLocateOptions& LocateOptions,
                                  const UnicodeString& CmpStr2) {
  if (!FMemo->HasData()) return false;
  return FMemo->RTFData()->CodeLocate(ResultPar, ResultPosInPar, AName, Code, CmpModes,
                                      LocateOptions, CmpStr2);
}

bool TZqCustomRtfEdit::CodeMoveTo(const UnicodeString& AName, TZqTextObjType Code,
                                  const TZqTextObjModes& CmpModes,
                                  const TZqCodeLocateOptions& LocateOptions) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  // The cursor is moved only after a successful search, so a miss leaves it where it was.
  if (!CodeLocate(par, pos, AName, Code, CmpModes, LocateOptions) || par == nullptr) return false;
  FMemo->Cursor()->MoveTo(par, pos, true);
  return true;
}

bool TZqCustomRtfEdit::CodeSelect(const UnicodeString& AName, TZqTextObjType Code, bool OnlyText,
                                  bool StopAtParEnd, const TZqCodeLocateOptions& LocateOptions) {
  if (!FMemo->HasData()) return false;
  return FMemo->RTFData()->CodeSelect(AName, Code, OnlyText, StopAtParEnd, LocateOptions);
}

// Accepts either object of a pair. With the opening at 3 and the closing at 8 of one paragraph,
// the selection runs from 4 to 8 without the tags and from 3 to 9 with them, since an end position
// lies behind the last selected character.
bool TZqCustomRtfEdit::CodeSelectText(TZqTextObj* StartTag, bool IncludingTags) {
  if (StartTag == nullptr || !FMemo->HasData()) return false;
  if (StartTag->IsEndTag()) StartTag = StartTag->StartTag();
  // Tested a second time because a closing object may have no opening to go back to.
  if (StartTag == nullptr) return false;
  TZqTextObj* closing = StartTag->EndTag();
  if (closing == nullptr || StartTag->ParentPar() == nullptr || closing->ParentPar() == nullptr) {
    return false;
  }
  TParagraph* spar = StartTag->ParentPar();
  TParagraph* epar = closing->ParentPar();
  const int32_t spos = StartTag->ParentPosInPar() + (IncludingTags ? 0 : 1);
  const int32_t epos = closing->ParentPosInPar() + (IncludingTags ? 1 : 0);
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // The old selection goes first; then the cursor is put at the start and the new selection is
  // anchored there before it is extended to the end.
  cursor->HideSelection();
  cursor->MoveTo(spar, spos, false);
  cursor->SelectFromHere(spar, spos);
  return cursor->SelectToHere(epar, epos, false, true);
}

// ============================================================= renaming

int32_t TZqCustomRtfEdit::CodeRename(TZqTextObjType objtype, const UnicodeString& OldName,
                                     const UnicodeString& NewName, bool FromAllBlocks,
                                     bool CaseSensitive) {
  if (!FMemo->HasData()) return 0;
  TZqRTFDataBlock* only = nullptr;
  if (!FromAllBlocks) {
    only = FMemo->DisplayedText();
    // This must not fall through: a null block handed to LoopAllObj stands for the whole document,
    // so names in other blocks would be changed too.
    if (only == nullptr) return 0;
  }
  int32_t renamed = 0;
  FMemo->RTFData()->LoopAllObj(
      nullptr,
      [&](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*, TZqTextObj* obj, TParagraph*) {
        if (obj == nullptr || obj->ObjType() != objtype) return;
        const bool same = CaseSensitive ? obj->Name() == OldName : SameText(obj->Name(), OldName);
        if (!same) return;
        obj->SetName(NewName);
        // Counts objects and not pairs: when an opening and its closing are both visited and both
        // match, they add two.
        ++renamed;
      },
      only);
  if (renamed > 0) SaveChanging();
  return renamed;
}

// ===================================================== embedded text

bool TZqCustomRtfEdit::CodeLoadSaveEmbeddedText(TStream* Stream, const UnicodeString& format,
                                                bool SaveText, const UnicodeString& AName,
                                                TZqTextObjType Code,
                                                const TZqCodeLocateOptions& LocateOptions) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  // Asking for an opening object makes pos the place of the start tag, on which the pos + 1 used
  // below for the start of the enclosed text depends.
  if (!CodeLocate(par, pos, AName, Code, TZqTextObjModes{zqobjIsOpening}, LocateOptions) ||
      par == nullptr) {
    return false;
  }
  TZqTextObj* opening = par->GetObjectRef(pos);
  TZqTextObj* closing = opening != nullptr ? opening->EndTag() : nullptr;
  if (closing == nullptr || closing->ParentPar() == nullptr) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (SaveText) {
    if (Stream == nullptr) return false;
    // The range starts behind the opening and ends before the closing, so neither tag is written.
    // With the tags at 2 and 7 of one paragraph the section runs from 3 to 7.
    return data->SaveSectionToStream(par, closing->ParentPar(), pos + 1, closing->ParentPosInPar(),
                                     *Stream, format, {});
  }
  // Loading changes the text: the program's change is announced (and may
  // be refused) like any other.
  if (!SaveChanging()) return false;
  // The marker is dropped before the text changes, because a stored paragraph and position could
  // be out of date once the old text is deleted. Both the normal path and the handler return to
  // it.
  const int32_t marker = cursor->DropMarker();
  try {
    cursor->HideSelection();
    cursor->MoveTo(par, pos + 1, false);
    cursor->ClearTextInbetween(par, pos + 1, closing->ParentPar(), closing->ParentPosInPar(), true,
                               false);
    // Without a stream the old text is still cleared, so loading from null empties the pair.
    if (Stream != nullptr) data->LoadFromStream(*Stream, format, true);
  } catch (...) {
    cursor->GotoMarker(true, marker);
    DelayedReformat();
    throw;
  }
  cursor->GotoMarker(true, marker);
  DelayedReformat();
  if (LocateOptions.Contains(zqStartAtCursorPosition)) {
    // The closing object is asked for again, since its position has shifted with the loaded text.
    // The cursor ends up behind it, and a caller that continues from the cursor starts after this
    // pair.
    if (TZqTextObj* now = opening->EndTag(); now != nullptr && now->ParentPar() != nullptr) {
      cursor->MoveTo(now->ParentPar(), now->ParentPosInPar() + 1, false);
    }
  }
  return true;
}

// ============================================================ inserting

TZqTextObj* TZqCustomRtfEdit::InputCode(TZqTextObjType Code, const UnicodeString& AName,
                                        const UnicodeString& Command,
                                        const TZqInputCodeOptions& Options) {
  // A refused change leaves everything as it was.
  if (!Changing()) return nullptr;
  // From here on every path has to reach finish, which ends the undo level and switches protection
  // back on. That is why the body check sits inside the try block and does not return early.
  StartUndolevel();
  FMemo->DisableProtection();
  // Stays null until the body is known to exist; finish takes that as the sign that there is no
  // insert mode to restore.
  TZqRTFDataCursor* cursor = nullptr;
  bool wasInserting = true;
  TZqTextObj* result = nullptr;
  const auto finish = [&] {
    DelayedReformat();
    EndUndolevel();
    FMemo->EnableProtection();
    if (cursor != nullptr) cursor->FInserting = wasInserting;
    ChangeApplied();
  };
  try {
    if (CheckHasBody()) {
      cursor = FMemo->Cursor();
      wasInserting = cursor->FInserting;
      // Tabs and paragraph breaks typed by the steps must push the following text along and not
      // overwrite it.
      cursor->FInserting = true;
      result = InputCodeSteps(Code, AName, Command, Options);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

// Runs in the frame that InputCode sets up. It first settles a start and an end position,
// collapsed or around the selection, then adds the optional paragraph and tabs, inserts both tags,
// and finally drops markers and places the cursor. The positions are adjusted by hand after each
// insertion. Returns the opening object, or null when there is no place for it.
TZqTextObj* TZqCustomRtfEdit::InputCodeSteps(TZqTextObjType Code, const UnicodeString& AName,
                                             const UnicodeString& Command,
                                             const TZqInputCodeOptions& Options) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TParagraph* spar = nullptr;
  int32_t spos = 0;
  TParagraph* epar = nullptr;
  int32_t epos = 0;
  bool wrap = false;
  const bool selected =
      cursor->IsSelected(true) && cursor->block_s_par != nullptr && cursor->block_e_par != nullptr;
  // Deleting wins over wrapping when both options are given. With neither, a selection is cleared
  // in the last branch.
  if (Options.Contains(zqinpDeleteSelectedText) && selected) {
    cursor->ClearSelection(false, false, true);
    spar = epar = cursor->active_paragraph;
    spos = epos = cursor->active_posinpar;
  } else if (Options.Contains(zqinpWrapSelectedText) && selected) {
    // Both ends are read before the selection is hidden, as they are taken from it.
    spar = cursor->GetBlockStart(spos);
    epar = cursor->GetBlockEnd(epos);
    cursor->HideSelection();
    cursor->MoveTo(spar, spos, false);
    wrap = true;
  } else {
    if (cursor->IsSelected(true)) cursor->ClearSelection(false, false, true);
    TParagraph* par = cursor->active_paragraph;
    int32_t pos = cursor->active_posinpar;
    // Into the first cell of a table or row.
    while (par != nullptr && par->IsTable() && par->ChildPar() != nullptr) {
      par = par->ChildPar();
      pos = 0;
    }
    if (par != nullptr) pos = std::clamp(pos, 0, par->CharCount);
    spar = epar = par;
    spos = epos = pos;
    if (par != nullptr && (par != cursor->active_paragraph || pos != cursor->active_posinpar)) {
      cursor->MoveTo(par, pos, false);
    }
  }
  if (spar == nullptr || epar == nullptr) return nullptr;

  if (Options.Contains(zqinpNewParagraph) && static_cast<int32_t>(Code) <= 15 &&
      spar->HasObjects(false, TZqTextObjTypes{Code})) {
    // Two breaks leave an empty paragraph between the text before and after the cursor: "ab|cd"
    // becomes "ab", "" and "cd". The cursor then stands before "cd", and the MoveBack(1) further
    // down takes it into the empty paragraph.
    InputStringW(u"\r\r");
    TParagraph* cp = cursor->active_paragraph;
    if (Options.Contains(zqinpAutoTabs) && cp != nullptr && cp->CharCount > 0) {
      TZqTextObj* first = cp->GetObjectRef(0);
      if (first != nullptr && first->ObjType() == Code && first->IsEndTag()) {
        // The pair that closes at the start of this paragraph still counts as open here, so one is
        // subtracted to line the closing up with its opening: a depth of 3 gives 2 tabs. Stepping
        // back after each tab keeps the cursor at the paragraph start.
        const int32_t tabs = OpenCodesAtCPDepth(zqobjCode) - 1;
        for (int32_t i = 0; i < tabs; ++i) {
          InputStringW(u"\t");
          cursor->MoveBack(1);
        }
      }
    }
    cursor->MoveBack(1);
    spar = epar = cursor->active_paragraph;
    spos = epos = 0;
    // The range has collapsed to the new empty paragraph, so there is no text left to select
    // between the tags.
    wrap = false;
    if (spar == nullptr) return nullptr;
  }
  if (Options.Contains(zqinpAutoTabs) && spos == 0) {
    const int32_t tabs = OpenCodesAtCPDepth(zqobjCode);
    if (tabs > 0) {
      cursor->MoveTo(spar, spos, false);
      for (int32_t i = 0; i < tabs; ++i) InputStringW(u"\t");
      // Measures how far the cursor really moved. For a wrap from 0 to 5 in one paragraph, two
      // tabs move the end to 7 and the start to 2; an end in another paragraph is not shifted.
      const int32_t typed = cursor->active_paragraph == spar ? cursor->active_posinpar - spos : 0;
      if (epar == spar) epos += typed;
      spar = cursor->active_paragraph;
      spos = cursor->active_posinpar;
      if (!wrap) {
        epar = spar;
        epos = spos;
      }
    }
  }

  // The tags go in through the object list, which records nothing: the
  // paragraphs that take them are kept for the step InputCode opened.
  if (data->CursorRecordsUndo()) {
    data->UndoBufferSaveTo(spar, zquReplaceParText, zqutInsertObject);
    if (epar != spar) data->UndoBufferSaveTo(epar, zquReplaceParText, zqutInsertObject);
  }
  TZqObjectEnv* env = data->ObjectEnv();
  TZqTextObj* opening = env->InsertClass(u"", 0, 0, zqobjOpening, spar, spos);
  if (opening == nullptr) return nullptr;
  // The opening object takes up one character position, so an end in the same paragraph moves by
  // one. Wrapping 1 to 3 of "abcd" puts the opening at 1 and the closing at 4.
  if (epar == spar) ++epos;
  opening->_SetObjType(Code);
  opening->SetName(AName);
  opening->SetSource(Command);
  opening->NewTag();
  TZqTextObj* closing = env->InsertClass(u"", 0, 0, zqobjClosing, epar, epos);
  if (closing != nullptr) {
    closing->_SetObjType(Code);
    closing->SetName(AName);
    // The shared tag is what ties the two objects together; GetCodeTags, for one, finds the
    // opening of a closing through it.
    closing->SetTag(opening->Tag());
    // From here epos is the position behind the closing object, 5 in the example above. The marker
    // and cursor code below counts on that.
    ++epos;
  }

  _InputCodeMarker = 0;
  if (Options.Contains(zqinpDropMarkersOutside)) {
    cursor->DropMarkerAt(spar, spos);
    _InputCodeMarker = cursor->DropMarkerAt(epar, epos);
  } else if (Options.Contains(zqinpDropMarkersInside)) {
    cursor->DropMarkerAt(spar, spos + 1);
    // Inside means behind the opening and before the closing, 2 and 4 in the example. Only the
    // second marker is kept in the member.
    _InputCodeMarker = cursor->DropMarkerAt(epar, std::max(0, epos - 1));
  }

  if (wrap && closing != nullptr) {
    if (Options.Contains(zqinpPlaceCursorAfterStart)) {
      cursor->MoveTo(spar, spos + 1, false);
    } else {
      cursor->MoveTo(epar, epos, false);
    }
    cursor->SelectFromHere(spar, spos + 1);
    // Selects the enclosed text without its tags: 2 to 4 in the example, which is "bc".
    cursor->SelectToHere(epar, epos - 1, false, true);
  } else if (Options.Contains(zqinpPlaceCursorAfterStart) || closing == nullptr) {
    // With no closing object there is no end of the pair to go to, so the cursor goes behind the
    // opening whatever the options say.
    cursor->MoveTo(spar, spos + 1, false);
  } else {
    cursor->MoveTo(epar, epos, false);
  }
  return opening;
}

TZqTextObj* TZqCustomRtfEdit::InputSingleCode(TZqTextObjType Code, const UnicodeString& AName,
                                              const UnicodeString& Command) {
  if (!CheckHasBody()) return nullptr;
  // A refused change leaves everything as it was.
  if (!Changing()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqTextObj* obj = nullptr;
  try {
    // A selection is replaced by the new object.
    if (cursor->IsSelected(true)) cursor->ClearSelection(false, false, true);
    obj = FMemo->RTFData()->ObjectEnv()->InsertClass(u"", 0, 0, zqobjSingle);
    if (obj != nullptr) {
      obj->_SetObjType(Code);
      obj->SetName(AName);
      obj->SetSource(Command);
    }
  } catch (...) {
    // An announced change has to be completed even when the insertion throws, so the handler makes
    // the same two calls as the normal path.
    DelayedReformat();
    ChangeApplied();
    throw;
  }
  DelayedReformat();
  ChangeApplied();
  return obj;
}

TZqTextObj* TZqCustomRtfEdit::InputTextProtection(const TZqInputCodeOptions& Options) {
  TZqTextObj* result = InputCode(zqobjTextProtection, u"", u"", Options);
  if (result != nullptr) {
    // The present modes are read and extended, because setting a fresh set would drop the flags
    // that make the object an opening. The closing object is left as it is.
    TZqTextObjModes modes = result->Mode();
    modes.Include(zqobjWithinProtected);
    result->SetMode(modes);
  }
  return result;
}
