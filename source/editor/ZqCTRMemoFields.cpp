// Merge fields and edit fields: inserting, listing, finding and renaming
// them, moving from field to field with focus events, deleting and
// selecting them.
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"

namespace {

// The opening character of a field's display ("«").
constexpr char16_t kFieldMarkerOpen = u'\u00AB';

// The paragraph and position of a placed object.
bool PlaceOf(const TZqTextObj* obj, TParagraph*& par, int32_t& pos) {
  par = obj->ParentPar();
  if (par == nullptr) return false;
  pos = obj->ParentPosInPar();
  // The position counts only if the paragraph really holds this object there; otherwise callers
  // treat the object as not placed.
  return pos >= 0 && par->GetObjectRef(pos) == obj;
}

bool IsMergeStart(const TZqTextObj* obj) {
  // Null is accepted, so callers can pass the result of GetObjectRef straight in.
  return obj != nullptr && obj->ObjType() == zqobjMergeField && obj->IsStartTag();
}

// Calls fn for every text object of the blocks in text order until it
// answers true; answers whether it did.
template <class F>
bool ForEachObject(const std::vector<TZqRTFDataBlock*>& blocks, F&& fn) {
  for (TZqRTFDataBlock* block : blocks) {
    if (block == nullptr) continue;
    for (TParagraph* p = block->_FirstPar(); p != nullptr; p = p->Next()) {
      // The walk relies on live positions: a callback that removed characters would make it skip
      // some. Callers that delete therefore end the walk first or collect the objects and delete
      // afterwards.
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (TZqTextObj* obj = p->GetObjectRef(i); obj != nullptr && fn(obj, p, i)) return true;
      }
    }
  }
  return false;
}

// Every block of the document (bodies first), or only the shown one.
std::vector<TZqRTFDataBlock*> FieldBlocks(TZqCustomRtfEdit& editor, bool FromAllBlocks) {
  std::vector<TZqRTFDataBlock*> blocks;
  TZqRTFDataCollection* data = editor.RTFData();
  if (data == nullptr) return blocks;
  if (!FromAllBlocks) {
    // The displayed text comes first, the active text is the substitute, and with neither the list
    // stays empty.
    TZqRTFDataBlock* shown = editor.Memo()->DisplayedText();
    if (shown == nullptr) shown = editor.ActiveText();
    if (shown != nullptr) blocks.push_back(shown);
    return blocks;
  }
  // The first pass takes the body blocks, the second all others; within a pass the order of the
  // collection is kept. A header placed before the body in the collection thus still comes after
  // it here.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < data->Count(); ++i) {
      TZqRTFDataBlock* block = data->GetItem(i);
      if (block != nullptr && (block->Kind() == zqIsBody) == (pass == 0)) blocks.push_back(block);
    }
  }
  return blocks;
}

// Puts the protection, the insert mode and the undo level back.
struct TFieldInputState {
  TZqRTFEnginePaint* memo;
  TZqRTFDataCursor* cursor;
  TZqRTFDataCollectionBase* data;
  bool undoLevel;
  bool insertingWas;

  TFieldInputState(TZqRTFEnginePaint* aMemo, bool withUndo)
      : memo(aMemo),
        cursor(aMemo->Cursor()),
        data(aMemo->RTFData()),
        undoLevel(withUndo),
        insertingWas(aMemo->Cursor()->FInserting) {
    // Protection is lifted and insert mode forced, so that the tags and the text can go in at a
    // protected place and do not overwrite what follows.
    memo->DisableProtection();
    cursor->FInserting = true;
    if (undoLevel) data->StartUndolevel();
  }
  // There is no destructor to do this, so whoever creates the state must call Finish once on the
  // normal path and on the exception path. Both input methods do so through their finish lambda.
  void Finish() {
    if (undoLevel) data->EndUndolevel();
    memo->EnableProtection();
    cursor->FInserting = insertingWas;
  }
};

}  // namespace

// ============================================================== inserting

TZqTextObj* TZqCustomRtfEdit::InputMergeField(const UnicodeString& FieldName,
                                              const UnicodeString& DisplayText,
                                              const UnicodeString& Command, int32_t format,
                                              int32_t DisplayChar) {
  // A refused change inserts nothing.
  if (!Changing()) return nullptr;
  // Both refusals come before the state is created, so there is nothing to put back on these
  // exits.
  if (!CheckHasBody()) return nullptr;
  // The undo level encloses the tags as well as the display text, so they belong to one step.
  TFieldInputState state(FMemo.get(), true);
  TZqTextObj* result = nullptr;
  bool missingEnd = false;
  // Protection, insert mode and undo level are put back before the change is reported and the
  // reformat is requested.
  auto finish = [&] {
    state.Finish();
    ChangeApplied();
    DelayedReformat();
  };
  try {
    // A selection ends up between the two tags, and the cursor stands behind the start tag
    // afterwards.
    result = InputCode(zqobjMergeField, FieldName, Command,
                       {zqinpWrapSelectedText, zqinpPlaceCursorAfterStart});
    if (result != nullptr) {
      result->SetIParam(format);
      result->SetParams(DisplayText);
      result->SetCParam(DisplayChar);
      TZqTextObj* endTag = result->EndTag();
      if (endTag == nullptr) {
        // The missing tag is just noted here; the exception is raised after finish has run, so
        // that the clean-up happens once.
        missingEnd = true;
      } else {
        TZqRTFDataCursor* cursor = FMemo->Cursor();
        // The wrapped text stays selected: the display text goes behind it.
        cursor->HideSelection();
        cursor->SetSelectText(false);
        if (!DisplayText.empty()) {
          // Behind the wrapped text, inside the field.
          cursor->DisableForms();
          cursor->MoveTo(endTag, true, false);
          cursor->EnableForms();
          InputStringW(DisplayText);
        }
        // The cursor leaves the field, so text typed next does not become part of it. Form
        // handling is off during the move.
        cursor->DisableForms();
        cursor->MoveTo(result->EndTag(), true, true);
        cursor->EnableForms();
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (missingEnd) throw EAssertionFailed("Cannot find end tag!", "ZqCTRMemo", __LINE__);
  return result;
}

TZqTextObj* TZqCustomRtfEdit::InputEditField(const UnicodeString& FieldName,
                                             const UnicodeString& DisplayText, bool PlaceCaret,
                                             const UnicodeString& Command, int32_t format) {
  if (!Changing()) return nullptr;
  // Unlike InputMergeField this does not ask for a body to be provided; without data it inserts
  // nothing.
  if (!FMemo->HasData()) return nullptr;
  // No undo level of its own is opened here.
  TFieldInputState state(FMemo.get(), false);
  TZqTextObj* result = nullptr;
  bool missingEnd = false;
  auto finish = [&] {
    state.Finish();
    ChangeApplied();
    DelayedReformat();
  };
  try {
    // A selection is not wrapped, so the new field holds the display text alone.
    result = InputCode(zqobjMergeField, FieldName, Command, {zqinpPlaceCursorAfterStart});
    if (result != nullptr) {
      result->SetIParam(format);
      result->SetParams(DisplayText);
      result->SetCParam(kFieldMarkerOpen);
      TZqTextObj* endTag = result->EndTag();
      if (endTag == nullptr) {
        missingEnd = true;
      } else {
        TZqTextObjModes mode = result->Mode();
        // Both tags carry the mark that makes this an edit field. In form completion
        // MoveToFieldStep stops just at start tags with this mark, and FieldLocate passes over
        // them when asked to ignore edit fields.
        result->SetMode(mode.Include(zqobjWithinEditable));
        mode = endTag->Mode();
        endTag->SetMode(mode.Include(zqobjWithinEditable));
        TZqRTFDataCursor* cursor = FMemo->Cursor();
        cursor->DisableForms();
        if (!DisplayText.empty()) InputStringW(DisplayText);
        // Without this move the cursor stays behind the display text, inside the field, ready for
        // typing.
        if (!PlaceCaret) cursor->MoveTo(result->EndTag(), true, true);
        cursor->EnableForms();
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (missingEnd) throw EAssertionFailed("Cannot find end tag!", "ZqCTRMemo", __LINE__);
  return result;
}

// ================================================================ listing

UnicodeString TZqCustomRtfEdit::FieldReadText(const UnicodeString& FieldName) {
  // The first field with exactly this name wins, and bodies are searched before other blocks. An
  // empty answer can mean an empty field or none at all; FieldExists tells them apart.
  TZqTextObj* found = nullptr;
  ForEachObject(FieldBlocks(*this, true), [&](TZqTextObj* obj, TParagraph*, int32_t) {
    if (!IsMergeStart(obj) || obj->Name() != FieldName) return false;
    found = obj;
    return true;
  });
  return found != nullptr ? found->EmbeddedText() : UnicodeString();
}

bool TZqCustomRtfEdit::FieldExists(const UnicodeString& FieldName) {
  return ForEachObject(FieldBlocks(*this, true), [&](TZqTextObj* obj, TParagraph*, int32_t) {
    return IsMergeStart(obj) && obj->Name() == FieldName;
  });
}

void TZqCustomRtfEdit::FieldGetNames(TStrings& list, bool FromAllBlock) {
  list.Clear();
  ForEachObject(FieldBlocks(*this, FromAllBlock), [&](TZqTextObj* obj, TParagraph*, int32_t) {
    // Fields without a name are left out. Two fields of the same name are both handed to the list;
    // no duplicates are filtered here.
    if (IsMergeStart(obj) && !obj->Name().empty()) list.Add(obj->Name());
    return false;
  });
}

void TZqCustomRtfEdit::FieldGetList(TZqTextObjList& list, bool FromAllBlock,
                                    const UnicodeString& NameStartWith) {
  list.Clear();
  ForEachObject(FieldBlocks(*this, FromAllBlock), [&](TZqTextObj* obj, TParagraph*, int32_t) {
    // An empty prefix matches every merge field, those without a name included.
    if (IsMergeStart(obj) && obj->Name().starts_with(NameStartWith)) list.Add(obj);
    return false;
  });
}

void TZqCustomRtfEdit::TextObjectsGetList(TZqTextObjList& list, TZqTextObjType ObjTyp,
                                          bool FromAllBlock) {
  list.Clear();
  ForEachObject(FieldBlocks(*this, FromAllBlock), [&](TZqTextObj* obj, TParagraph*, int32_t) {
    // End tags are left out, so a pair appears once, while objects that are not pairs are listed
    // as well.
    if (obj->ObjType() == ObjTyp && !obj->IsEndTag()) list.Add(obj);
    return false;
  });
}

int32_t TZqCustomRtfEdit::FieldRename(const UnicodeString& OldName, const UnicodeString& NewName,
                                      bool FromAllBlocks, bool CaseSensitive) {
  // The count is of fields: a pair whose two tags both carry the name
  // counts once.
  int32_t fields = 0;
  // The counting has to come before the rename, because afterwards the old name can no longer be
  // found.
  ForEachObject(FieldBlocks(*this, FromAllBlocks), [&](TZqTextObj* obj, TParagraph*, int32_t) {
    if (IsMergeStart(obj) &&
        (CaseSensitive ? obj->Name() == OldName : SameText(obj->Name(), OldName))) {
      ++fields;
    }
    return false;
  });
  if (CodeRename(zqobjMergeField, OldName, NewName, FromAllBlocks, CaseSensitive) == 0) return 0;
  return fields;
}

TZqTextObj* TZqCustomRtfEdit::FieldGetInPar(TParagraph* par, int32_t posinpar) {
  if (par == nullptr || posinpar < 0) return nullptr;
  if (TZqTextObj* here = par->GetObjectRef(posinpar);
      here != nullptr && here->ObjType() == zqobjMergeField) {
    // On either tag the answer is the start tag, which carries the name; between the tags the
    // search for the enclosing field below applies.
    return here->IsEndTag() ? here->StartTag() : here;
  }
  return CodeInsideOf(par, posinpar, zqobjMergeField);
}

UnicodeString TZqCustomRtfEdit::FieldGetNameInPar(TParagraph* par, int32_t posinpar) {
  TZqTextObj* field = FieldGetInPar(par, posinpar);
  return field != nullptr ? field->Name() : UnicodeString();
}

bool TZqCustomRtfEdit::FieldAtCP(TZqTextObj* aField) {
  (void)aField;
  return FieldAtCP(FormCompletion()) != nullptr;
}

UnicodeString TZqCustomRtfEdit::CurrentEditField() {
  TZqTextObj* field = FieldAtCP(false);
  return field != nullptr ? field->Name() : UnicodeString();
}

// ================================================================= moving

bool TZqCustomRtfEdit::ParagraphInDocument(const TParagraph* par) {
  if (par == nullptr) return false;
  // The pointer is compared and not followed, so this may be asked about a remembered paragraph
  // that has been deleted meanwhile. The price is a walk through all paragraphs of the document.
  for (TZqRTFDataBlock* block : FieldBlocks(*this, true)) {
    for (TParagraph* p = block->_FirstPar(); p != nullptr; p = p->Next()) {
      if (p == par) return true;
    }
  }
  return false;
}

TZqTextObj* TZqCustomRtfEdit::FieldLocate(const UnicodeString& FieldName,
                                          const UnicodeString& fieldcommand, bool FromStart,
                                          const TZqFieldLocateOptions& Modes) {
  if (!FMemo->HasData()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool dontMove = Modes.Contains(zqlocDontMoveCursor);
  const std::vector<TZqRTFDataBlock*> blocks =
      FieldBlocks(*this, Modes.Contains(zqlocGlobalSearch));
  if (blocks.empty()) return nullptr;
  auto blockIndex = [&](const TParagraph* par) -> size_t {
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (par != nullptr && par->RTFDataBlock() == blocks[i]) return i;
    }
    // An index past the end says that the paragraph is in none of the searched blocks.
    return blocks.size();
  };

  size_t bi = 0;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  // A search that leaves the cursor alone continues from its last hit, provided that paragraph
  // still exists. Starting one position further on keeps it from finding the same field again:
  // after a hit at 4 it resumes at 5.
  if (dontMove && FFieldLocatePar != nullptr && !FromStart &&
      ParagraphInDocument(FFieldLocatePar)) {
    par = FFieldLocatePar;
    pos = FFieldLocatePosInPar + 1;
    bi = blockIndex(par);
  } else if (!FromStart && !dontMove && cursor->active_paragraph != nullptr) {
    // A search that moves the cursor continues behind the cursor instead.
    par = cursor->active_paragraph;
    pos = cursor->active_posinpar + 1;
    bi = blockIndex(par);
  }
  // With no starting point, or one outside the searched blocks, the search begins at the top of
  // the first block and forgets the remembered place.
  if (par == nullptr || bi >= blocks.size()) {
    FFieldLocatePar = nullptr;
    FFieldLocatePosInPar = 0;
    bi = 0;
    par = blocks[0]->_FirstPar();
    pos = 0;
  }

  const bool ignoreEdit = Modes.Contains(zqlocIgnoreEditFields);
  while (true) {
    // The position returns to 0 for each further paragraph; just the first one may be entered in
    // the middle.
    for (; par != nullptr; par = par->Next(), pos = 0) {
      for (; pos < par->CharCount; ++pos) {
        TZqTextObj* obj = par->GetObjectRef(pos);
        if (!IsMergeStart(obj)) continue;
        if (ignoreEdit && obj->Mode().Contains(zqobjWithinEditable)) continue;
        // An empty name or command sets no condition, so with both empty the next merge field is a
        // hit.
        if (!FieldName.empty() && !obj->CompareName(FieldName)) continue;
        if (!fieldcommand.empty() && !obj->CompareSource(fieldcommand)) continue;
        if (!dontMove) {
          cursor->HideSelection();
          cursor->DisableForms();
          cursor->MoveTo(par, pos);
          cursor->EnableForms();
        }
        // The hit is remembered even if the cursor moved, so a later search without cursor
        // movement can continue from here.
        FFieldLocatePar = par;
        FFieldLocatePosInPar = pos;
        return obj;
      }
    }
    // The search goes on to the following blocks but does not wrap round to the start.
    if (++bi >= blocks.size()) return nullptr;
    par = blocks[bi]->_FirstPar();
    pos = 0;
  }
}

bool TZqCustomRtfEdit::MoveToField(const UnicodeString& FieldName, bool from_start) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataBlock* block = cursor->RTFData();
  if (block == nullptr) return false;
  cursor->DisableForms();
  // The marker must be used up on both ways out: a failed search returns to it, a successful one
  // collects it.
  const int32_t marker = cursor->DropMarker();
  TParagraph* found = nullptr;
  int32_t foundPos = 0;
  TParagraph* par = from_start ? block->FirstPar() : cursor->active_paragraph;
  // Without from_start the search includes the cursor's own position, so a field that begins right
  // there is found. MoveToNextField starts one position later.
  int32_t pos = from_start ? 0 : cursor->active_posinpar;
  for (; par != nullptr && found == nullptr; par = par->Next(), pos = 0) {
    for (; pos < par->CharCount; ++pos) {
      if (TZqTextObj* obj = par->GetObjectRef(pos); IsMergeStart(obj) && obj->Name() == FieldName) {
        found = par;
        foundPos = pos;
        break;
      }
    }
  }
  if (found == nullptr) {
    cursor->GotoMarker(true, marker);
    cursor->EnableForms();
    return false;
  }
  // In form completion the cursor goes behind the start tag, into the field: a tag at 7 puts it at
  // 8.
  if (FormCompletion()) ++foundPos;
  cursor->HideSelection();
  cursor->MoveTo(found, foundPos);
  cursor->CollectMarker(marker);
  cursor->EnableForms();
  // The buffer is declared invalid before the repaint, so that the old picture is not used again.
  if (FMemo->EditOptionsEx().Contains(zqRepaintOnFieldMove)) {
    FMemo->_DBufferIsValid = false;
    Repaint();
  }
  cursor->GetCharAttr(tsIgnore);
  if (Locked() == 0) ShowCursor();
  return true;
}

UnicodeString TZqCustomRtfEdit::MoveToNextField(bool from_start) {
  return MoveToFieldStep(false, from_start);
}

UnicodeString TZqCustomRtfEdit::MoveToPreviousField(bool from_end) {
  return MoveToFieldStep(true, from_end);
}

UnicodeString TZqCustomRtfEdit::MoveToFieldStep(bool Backward, bool FromEdge) {
  if (!FMemo->HasData()) return {};
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataBlock* block = cursor->RTFData();
  if (block == nullptr || cursor->active_paragraph == nullptr) return {};
  const bool forms = FormCompletion();
  // In form completion just the editable fields are stops; otherwise every merge field is one.
  auto accepts = [forms](const TZqTextObj* obj) {
    return IsMergeStart(obj) && (!forms || obj->Mode().Contains(zqobjWithinEditable));
  };
  const int32_t marker = cursor->DropMarker();
  cursor->DisableForms();
  UnicodeString result;
  bool reached = false;
  try {
    TZqTextObj* current = FieldAtCP(false);
    bool abort = false;
    // On a forward step the field being left is told first, and its handler can refuse. An abort
    // skips both searches, and the cursor goes back to the marker.
    if (!Backward && current != nullptr) DoEditFieldFocus(current->Name(), false, current, abort);
    TParagraph* foundPar = nullptr;
    int32_t foundPos = 0;
    if (!abort && !Backward) {
      TParagraph* par = FromEdge ? block->FirstPar() : cursor->active_paragraph;
      // Starting behind the cursor keeps a field that begins at the cursor from being found again.
      int32_t pos = FromEdge ? 0 : cursor->active_posinpar + 1;
      for (; par != nullptr && foundPar == nullptr; par = par->Next(), pos = 0) {
        for (; pos < par->CharCount; ++pos) {
          if (accepts(par->GetObjectRef(pos))) {
            foundPar = par;
            foundPos = pos;
            break;
          }
        }
      }
    } else if (!abort) {
      TParagraph* par;
      int32_t pos;
      if (FromEdge) {
        par = block->LastPar();
        // The last paragraph may contain others, and then the text ends in its innermost last
        // child.
        if (par != nullptr && par->HasChildren()) par = par->LastInnerChild();
        // An empty paragraph gives -1 here, so the inner loop below does not run and the search
        // moves to the paragraph before.
        pos = par != nullptr ? par->CharCount - 1 : 0;
      } else if (current != nullptr && PlaceOf(current, par, pos)) {
        --pos;  // before the field the cursor is at or in
      } else {
        par = cursor->active_paragraph;
        pos = cursor->active_posinpar - 1;
      }
      while (par != nullptr && foundPar == nullptr) {
        for (; pos >= 0; --pos) {
          if (accepts(par->GetObjectRef(pos))) {
            foundPar = par;
            foundPos = pos;
            break;
          }
        }
        if (foundPar == nullptr) {
          par = par->prev();
          pos = par != nullptr ? par->CharCount - 1 : 0;
        }
      }
    }
    if (foundPar != nullptr) {
      TZqTextObj* field = foundPar->GetObjectRef(foundPos);
      cursor->HideSelection();
      cursor->MoveTo(foundPar, foundPos);
      abort = false;
      // The enter event is sent when the cursor is already at the field. A refusal leaves reached
      // false, which takes the cursor back to where it started.
      DoEditFieldFocus(field->Name(), true, field, abort);
      if (!abort) {
        result = field->Name();
        // This flag and not the name decides on success, since a field without a name gives an
        // empty result too.
        reached = true;
        if (forms) cursor->MoveTo(foundPar, foundPos + 1);
      }
    }
  } catch (...) {
    // The cursor and the form handling are put back before the exception travels on.
    cursor->GotoMarker(true, marker);
    cursor->EnableForms();
    throw;
  }
  if (!reached) {
    cursor->GotoMarker(true, marker);
    cursor->EnableForms();
    return {};
  }
  cursor->CollectMarker(marker);
  cursor->EnableForms();
  if (FMemo->EditOptionsEx().Contains(zqRepaintOnFieldMove)) {
    FMemo->_DBufferIsValid = false;
    Repaint();
  }
  cursor->GetCharAttr(tsIgnore);
  if (Locked() == 0) ShowCursor();
  return result;
}

void TZqCustomRtfEdit::UpdateFieldAtCP() {
  if (!FMemo->HasData()) return;
  if (!FMemo->EditOptionsEx().Contains(zqAlwaysTriggerFieldFocusEvent) || FormCompletion()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return;
  // Without the keyboard focus no field is current, so an editor that loses the focus also leaves
  // its field.
  TZqTextObj* current = Focused() ? CodeInsideOf(zqobjMergeField) : nullptr;
  const bool hadField = fLastFieldAtCPPar != nullptr;
  if (current != fLastFieldAtCP || (current == nullptr && hadField)) {
    TZqTextObj* old = nullptr;
    // The old field may have been deleted since the last call. Its pointer is therefore just
    // compared, and the field is looked up again from the remembered paragraph and position once
    // that paragraph is known to exist.
    if (hadField && ParagraphInDocument(fLastFieldAtCPPar)) {
      old = CodeInsideOf(fLastFieldAtCPPar, fLastFieldAtCPPos, zqobjMergeField);
    }
    bool abort = false;
    if (old != nullptr && old != current) {
      DoEditFieldFocus(old->Name(), false, old, abort);
      // A refused leave returns the cursor to its last place in the old field. The remembered
      // values stay as they were, so that field still counts as the current one.
      if (abort) {
        cursor->DisableForms();
        cursor->MoveTo(fLastFieldAtCPPar, fLastFieldAtCPPos);
        cursor->EnableForms();
        return;
      }
    }
    if (current != nullptr) {
      if (current != old) DoEditFieldFocus(current->Name(), true, current, abort);
    } else if (hadField && old == nullptr) {
      // The field went away: its leave event carries the name alone.
      TZqTextObj gone;
      // This object lives on the stack for the length of the event, so a handler must not keep the
      // pointer.
      gone._SetObjType(zqobjMergeField);
      gone.SetName(fLastFieldAtCPName);
      DoEditFieldFocus(fLastFieldAtCPName, false, &gone, abort);
    }
  }
  // Stored even if the field is the same as before, so that the place for a refused leave follows
  // the cursor within the field.
  fLastFieldAtCP = current;
  fLastFieldAtCPName = current != nullptr ? current->Name() : UnicodeString();
  fLastFieldAtCPPar = current != nullptr ? cursor->active_paragraph : nullptr;
  fLastFieldAtCPPos = current != nullptr ? cursor->active_posinpar : 0;
}

// ====================================================== deleting, selecting

void TZqCustomRtfEdit::DeleteField(const UnicodeString& AName, bool Contents) {
  if (!FMemo->HasData()) return;
  if (!Changing()) return;
  // This name stands for all merge fields, whatever they are called.
  const bool all = AName == u"*ALL*";
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const int32_t marker = cursor->DropMarker();
  auto finish = [&] {
    cursor->GotoMarker(true, marker);
    ChangeApplied();
    DelayedReformat();
  };
  try {
    if (Contents) {
      // In the current text: tags and contents go.
      const std::vector<TZqRTFDataBlock*> blocks{cursor->RTFData()};
      // Each round searches from the top again, because a deletion can remove nested fields and
      // shift positions found earlier.
      while (true) {
        TZqTextObj* field = nullptr;
        ForEachObject(blocks, [&](TZqTextObj* obj, TParagraph*, int32_t) {
          if (!IsMergeStart(obj) || (!all && obj->Name() != AName)) return false;
          // A start tag without its end marks no range to clear; skipping it lets the search reach
          // the fields behind it.
          if (obj->EndTag() == nullptr) return false;
          field = obj;
          return true;
        });
        if (field == nullptr) break;
        TParagraph* s = nullptr;
        int32_t spos = 0;
        PlaceOf(field, s, spos);
        int32_t epos = 0;
        TParagraph* e = field->GetEndTag(nullptr, epos);
        const TZqRTFDataBlock* block = s->RTFDataBlock();
        cursor->HideSelection();
        // The end is exclusive, so one is added to take the end tag along: with tags at 3 and 9
        // the range runs from 3 to 10. If the clearing is refused the loop has to stop, or it
        // would find the same field again without end.
        if (!cursor->ClearTextInbetween(s, spos, e, epos + 1, block->ActivateUNDO(), true)) break;
      }
    } else {
      // Everywhere: only the tags go, the contents stay as plain text.
      struct TPair {
        TZqTextObj* start;
        TZqTextObj* end;
      };
      // All pairs are collected before anything is deleted, since deleting would shift the
      // characters under the running walk.
      std::vector<TPair> pairs;
      ForEachObject(FieldBlocks(*this, true), [&](TZqTextObj* obj, TParagraph*, int32_t) {
        // Case is ignored in this comparison, while the branch for contents compares exactly.
        if (IsMergeStart(obj) && (all || SameText(obj->Name(), AName))) {
          pairs.push_back({obj, obj->EndTag()});
        }
        return false;
      });
      for (const TPair& pair : pairs) {
        for (TZqTextObj* tag : {pair.end, pair.start}) {
          TParagraph* par = nullptr;
          int32_t pos = 0;
          // The place is looked up just before each deletion, because earlier ones may have moved
          // the tag. A missing end tag is passed over and its start tag still goes.
          if (tag != nullptr && PlaceOf(tag, par, pos)) par->DeleteChar(pos);
        }
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TZqCustomRtfEdit::DeleteFields() { DeleteField(u"*ALL*", false); }

bool TZqCustomRtfEdit::DeleteFieldAtCP() {
  TZqTextObj* field = FieldAtCP(false);
  if (field == nullptr) return false;
  TParagraph* s = nullptr;
  int32_t spos = 0;
  int32_t epos = 0;
  if (!PlaceOf(field, s, spos)) return false;
  TParagraph* e = field->GetEndTag(nullptr, epos);
  if (e == nullptr) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // Protection is lifted for the deletion alone and restored on the exception path too. The exits
  // above come before this line, so they have nothing to restore.
  FMemo->DisableProtection();
  bool result = false;
  try {
    result =
        cursor->ClearTextInbetween(s, spos, e, epos + 1, s->RTFDataBlock()->ActivateUNDO(), true);
  } catch (...) {
    FMemo->EnableProtection();
    throw;
  }
  FMemo->EnableProtection();
  HideSelection();
  DelayedReformat();
  return result;
}

bool TZqCustomRtfEdit::SelectFieldAtCP(bool IncludingTags, bool PlaceCursorBetweenTags) {
  // The flag turns away a nested call that the selecting itself might cause.
  if (FInSelectFieldAtCP || !FMemo->HasData()) return false;
  FInSelectFieldAtCP = true;
  const TZqEditOptions optionsWere = FMemo->FEditOptions;
  // This option would interfere with a selection of the whole field, so it is off for the
  // duration; finish puts the full set of options back.
  FMemo->FEditOptions.Exclude(zqDontSelectCompleteField);
  auto finish = [&] {
    FMemo->FEditOptions = optionsWere;
    FInSelectFieldAtCP = false;
  };
  bool result = false;
  try {
    TZqTextObj* field = FieldAtCP(false);
    TParagraph* s = nullptr;
    int32_t spos = 0;
    int32_t epos = 0;
    TParagraph* e = nullptr;
    // With no field, no valid place or no end tag, e stays null: the selection is left alone and
    // the answer is false.
    if (field != nullptr && PlaceOf(field, s, spos)) e = field->GetEndTag(nullptr, epos);
    if (e != nullptr) {
      TZqRTFDataCursor* cursor = FMemo->Cursor();
      cursor->DisableForms();
      if (PlaceCursorBetweenTags) {
        cursor->HideSelection();
        // Position spos + 1 is right behind the start tag, hence between the tags.
        cursor->MoveTo(s, spos + 1);
      }
      cursor->HideSelection();
      // With tags at 3 and 9, the selection runs from 3 to 10 including them and from 4 to 9
      // without them.
      cursor->SelectFromHere(s, IncludingTags ? spos : spos + 1);
      cursor->SelectToHere(e, IncludingTags ? epos + 1 : epos, false, true);
      cursor->SetSelectText(false);
      cursor->EnableForms();
      if (PlaceCursorBetweenTags) ShowCursor();
      Invalidate();
      result = true;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}
