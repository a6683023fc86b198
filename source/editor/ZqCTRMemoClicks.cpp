// Single and double clicks on the pages: events, hyperlinks, header and
// footer activation and the selections of a double click; the page-hover
// links; the jump to the next item of a kind; the image placement
// shortcuts.
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoClickWatch.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

// The hyperlink under the last mouse point, or a marked web link there;
// true when an event was fired.
bool HyperlinkLookup(TZqCustomRtfEdit& editor) {
  // Without a handler there is nothing to fire, so the lookup answers false and the caller goes on
  // with its own handling of the click.
  if (!editor.HyperLinkEvent) return false;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  // par and pos are filled by reference and used again below, where no link object was found but a
  // marked web link may stand at that place.
  TZqTextObj* link =
      editor.CodeInsideOf(editor.FClientMouseX, editor.FClientMouseY, zqobjHyperlink, par, pos);
  bool handled = false;
  if (link != nullptr) {
    // The member names the link while its event runs, so a handler can ask which one fired. It is
    // cleared after a throw as well as after a normal return; otherwise it would keep pointing at
    // an object the handler may have deleted.
    editor.FHyperlinkObj = link;
    try {
      editor.DoHyperlinkEvent(link);
    } catch (...) {
      editor.FHyperlinkObj = nullptr;
      throw;
    }
    handled = true;
  }
  editor.FHyperlinkObj = nullptr;
  // A web link is plain text without an object, so DoHyperlinkEvent cannot serve it. The event is
  // fired directly and gets the same text as both of its strings.
  if (link == nullptr && par != nullptr &&
      editor.Memo()->ViewOptionsEx().Contains(zqUnderlineWebLinks)) {
    const UnicodeString web = editor.GetWebLinkAt(par, pos);
    if (!web.empty()) {
      editor.HyperLinkEvent(&editor, web, web, 0);
      handled = true;
    }
  }
  return handled;
}

// A null object answers false, so the results of object lookups can be passed in unchecked.
bool IsMergeField(const TZqTextObj* obj) {
  return obj != nullptr && obj->ObjType() == zqobjMergeField;
}

}  // namespace

// ================================================================= events

void TZqCustomRtfEdit::DoClickPage() {
  if (OnClickPage) OnClickPage(this, FMousePage);
}

void TZqCustomRtfEdit::DoHyperlinkEvent(TZqTextObj* obj) {
  if (!HyperLinkEvent || obj == nullptr) return;
  HyperLinkEvent(this, obj->EmbeddedText(), obj->Source(), 0);
}

// Ignore goes through by reference: a handler that sets it stops ProcessClick from looking for a
// link and from taking the keyboard.
void TZqCustomRtfEdit::DoClickEvent(int32_t PageNo, int32_t X, int32_t Y, bool& Ignore) {
  if (OnClick) OnClick(this, PageNo, X, Y, Ignore);
}

void TZqCustomRtfEdit::DoClickCreateHeaderFooter(TZqPagePropertyKind Kind,
                                                 TZqPagePropertyRange& Range) {
  if (OnClickCreateHeaderFooter) OnClickCreateHeaderFooter(this, Kind, Range);
}

// ================================================================= clicks

void TZqCustomRtfEdit::ProcessClick(int32_t PageNo, int32_t X, int32_t Y) {
  bool ignore = false;
  DoClickEvent(PageNo, X, Y, ignore);
  // A link that fired counts as an ignored click, so the focus is not pulled back from whatever
  // the link's handler opened.
  if (!ignore && FOneClickHyperlink) ignore = HyperlinkLookup(*this);
  // The press gave the keyboard to the editor. A click decided later (its
  // watch for a second press ended by the timer, a key or a move) leaves
  // the keyboard where it is now: a dialog or a box that took it since
  // the press keeps it, however late the decision comes.
  if (!ignore && !Focused() && !ZqDecidingWatchedClick(this)) SetFocus();
}

// Flags is a set of bits: 1 skips OnDblClick, 2 skips the hyperlink lookup, 4 lets the selection
// go on after a drag, and 8 turns the last argument of SelectWord to false. With 0 all the steps
// run, and a drag ends them before the selection.
void TZqCustomRtfEdit::ProcessDblClick(int32_t PageNo, int32_t X, int32_t Y, uint8_t Flags) {
  bool ignore = false;
  if ((Flags & 1) == 0 && OnDblClick) OnDblClick(this, PageNo, X, Y, ignore);
  if (ignore || EditOptionsEx().Contains(zqDisableSelection)) return;

  // A double click in a margin beside no text activates the page's header
  // or footer, making one when asked to.
  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;
  if (FMouseNoParFound && FMousePage >= 0 && data != nullptr) {
    const bool create = EditOptionsEx().Contains(zqDblClickCreateHeaderFooter);
    // The handler gets this range by reference and may change it. Whatever it leaves other than
    // zqraIgnored makes data->Get deliver a block, so a handler can choose a range even where the
    // creating option is off and the start value is zqraIgnored.
    TZqPagePropertyRange range = create ? zqraOnAllPages : zqraIgnored;
    TZqRTFDataBlock* block = nullptr;
    TZqPagePropertyKind kind = zqIsBody;
    bool ask = false;
    if (FMouseMarginArea == zqTopMargin) {
      kind = zqIsHeader;
      block = FMemo->GetRTFBlockOnPaintPage(kind, FMousePage);
      ask = block == nullptr;
    } else if (FMouseMarginArea == zqBottomMargin) {
      kind = zqIsFooter;
      block = FMemo->GetRTFBlockOnPaintPage(kind, FMousePage);
      ask = block == nullptr && create;
    }
    if (ask) {
      DoClickCreateHeaderFooter(kind, range);
      if (range != zqraIgnored) block = data->Get(kind, range, UnicodeString());
    }
    if (block != nullptr) SetActiveText(block);
  }

  // A double click that fired a link ends here and selects nothing.
  if ((Flags & 2) == 0 && HyperlinkLookup(*this)) return;

  // The cursor is fetched after SetActiveText and the link events, since both can change where it
  // stands.
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr) return;
  TParagraph* cp = cursor->active_paragraph;

  // Report groups fold and unfold in their left strip.
  if (cp != nullptr && cp->ParagraphType() == zqIsReportGroup && FMouseX < 300 &&
      data != nullptr && data->PaintBandHandled()) {
    // Folding is a flag of the group's paragraph, so the layout has to be made anew before the
    // repaint shows it. The return keeps the same double click from selecting a word as well.
    if (cp->prop.Contains(paprIsCollapsed)) {
      cp->prop.Exclude(paprIsCollapsed);
    } else {
      cp->prop.Include(paprIsCollapsed);
    }
    ReformatAll(false, false);
    Repaint();
    return;
  }

  // SelectWordAtXY sets bit 4 in both of its calls, so a drag that happened before cannot stop it.
  if (FLastMouseWasDrag && (Flags & 4) == 0) return;

  // The selection zone beside the text: page, row or cell, line, paragraph.
  if (FMouseClickFrameBorder.Contains(zqClickLeftMargin) ||
      FMouseClickFrameBorder.Contains(zqClickRightMargin)) {
    if (EditOptions().Contains(zqSelectPageOnDblClick)) {
      FMemo->SetSelectedPage(FMousePage);
    } else if (TableRow() != nullptr) {
      // The selection grows with repeated double clicks: the first one takes the cell, and the
      // next one finds a selection and takes the row.
      if (cursor->IsSelected()) {
        cursor->SelectThisRow();
      } else {
        cursor->SelectThisCell();
      }
    } else {
      int32_t spos = 0;
      int32_t epos = 0;
      TParagraph* spar = cursor->GetBlockStart(spos);
      TParagraph* epar = cursor->GetBlockEnd(epos);
      // The same growth outside tables: a selection that lies within the active paragraph becomes
      // the whole paragraph. With no selection, or one that reaches into other paragraphs, the
      // line is taken.
      if (cursor->IsSelected() && spar == cursor->active_paragraph &&
          epar == cursor->active_paragraph) {
        cursor->SelectParagraph();
      } else {
        cursor->SelectLine();
      }
    }
    return;
  }

  // A merge field is selected as one object.
  if (!EditOptionsEx2().Contains(zqDisableDoubleclickSelectsMarker) &&
      !FMemo->ProtectedProp().Contains(ppAllExceptForEditFields)) {
    // The object under the mouse comes first and the field around the cursor second. An end tag is
    // exchanged for its start tag, which stands for the whole field when it is selected.
    TZqTextObj* field = cursor->FTextObjectUnderMouse;
    if (IsMergeField(field)) {
      if (field->IsEndTag()) field = field->StartTag();
    } else {
      field = FieldAtCP(false);
    }
    // The test for a position above 0 keeps the lookup of the object before the cursor from asking
    // for index -1.
    if (field == nullptr && FMemo->_sf && cp != nullptr && cursor->active_posinpar > 0) {
      TZqTextObj* before = cp->GetObjectRef(cursor->active_posinpar - 1);
      if (IsMergeField(before) && before->IsEndTag()) field = before;
    }
    if (IsMergeField(field)) {
      cursor->MoveTo(field, false, false);
      cursor->SetSelectedObject(field);
      return;
    }
  }

  cursor->SelectWord(cursor->active_paragraph, cursor->active_posinpar, (Flags & 8) == 0);
}

bool TZqCustomRtfEdit::SelectWordAtXY(int32_t X, int32_t Y, bool Extend) {
  // This call sets FMousePage, FMouseX and FMouseY, which the next line passes on in place of the
  // raw point. A negative result means that no page lies there.
  if (CalcMousePageAtXY(X, Y, false) < 0) return false;
  // 5 is 1 + 4: no OnDblClick and no stop after a drag. 13 adds 8, which passes false to
  // SelectWord when Extend is not asked for.
  ProcessDblClick(FMousePage, FMouseX, FMouseY, Extend ? 5 : 13);
  return true;
}

bool TZqCustomRtfEdit::DoPageHoverClick(TObject* obj) {
  if (!EditOptionsEx().Contains(zqTriggerOpenDialogForSectionProps)) return false;
  auto* link = dynamic_cast<TZqPageHoverRects*>(obj);
  if (link == nullptr || link->fdestmode != zqSectionLink) return false;
  auto* section = dynamic_cast<TZqRTFSectionProps*>(link->fdest);
  if (section == nullptr) return false;
  // The dialog finds its section through this member. It is set while the dialog runs and cleared
  // on both ways out, so a later dialog does not meet a stale section.
  _CurrentSection = section;
  bool result = false;
  try {
    result = OpenDialog(zqdiaSectionPageSetup, UnicodeString());
  } catch (...) {
    _CurrentSection = nullptr;
    throw;
  }
  _CurrentSection = nullptr;
  return result;
}

// ================================================================== jumps

namespace {

// One step of the character walk through the cursor's text; false when it
// runs off the end.
bool StepForward(TParagraph*& par, int32_t& pos) {
  // Positions run from 0 to CharCount inclusive, the last one standing behind the last character.
  // In a paragraph of 3 characters the walk visits 3 before it goes to position 0 of the next
  // paragraph.
  if (pos < par->CharCount) {
    ++pos;
    return true;
  }
  TParagraph* next = par->Next();
  // At the end of the text par and pos keep their values.
  if (next == nullptr) return false;
  par = next;
  pos = 0;
  return true;
}

bool StepBack(TParagraph*& par, int32_t& pos) {
  if (pos > 0) {
    --pos;
    return true;
  }
  TParagraph* prev = par->prev();
  if (prev == nullptr) return false;
  par = prev;
  pos = prev->CharCount;
  return true;
}

// Walks from the cursor until Test accepts a position.
template <class TTest>
bool CharacterWalk(TParagraph*& par, int32_t& pos, bool Previous, TTest Test) {
  // The step comes before the test, so the starting position itself is not tested and a repeated
  // jump moves on from the last hit. Test is also called with pos equal to CharCount and has to
  // cope with it.
  while (Previous ? StepBack(par, pos) : StepForward(par, pos)) {
    if (Test(par, pos)) return true;
  }
  return false;
}

// The next (previous) paragraph after From in text order whose test holds.
template <class TTest>
TParagraph* ParagraphWalk(TParagraph* From, bool Previous, TTest Test) {
  for (TParagraph* p = Previous ? From->prev() : From->Next(); p != nullptr;
       p = Previous ? p->prev() : p->Next()) {
    // Going forward, the paragraphs inside From are passed over: from an outer table the walk does
    // not stop at a table nested in one of its cells.
    if (!Previous && p->HasParent(From)) continue;
    if (Test(p)) return p;
  }
  return nullptr;
}

bool ObjectKindFor(TZqMoveItemMode Mode, TZqTextObjType& Type) {
  switch (Mode) {
    case zqMoveBookmark: Type = zqobjBookmark; return true;
    case zqMoveImage: Type = zqobjImage; return true;
    case zqMoveHyperlink: Type = zqobjHyperlink; return true;
    case zqMoveAnnotation: Type = zqobjAnnotation; return true;
    case zqMoveField: Type = zqobjMergeField; return true;
    case zqMoveFootnote: Type = zqobjFootnote; return true;
    // Type stays untouched for the other modes, and CPMoveToItem goes on to its table and break
    // branches.
    default: return false;
  }
}

}  // namespace

bool TZqCustomRtfEdit::CPMoveToItem(TZqMoveItemMode Mode, bool Previous) {
  // "Next item" repeats the last kind searched. The second test ends the recursion when that kind
  // is itself zqMoveNextItem; the call then matches no branch below and answers false.
  if (Mode == zqMoveNextItem && FLastMoveToItem != zqMoveNextItem) {
    return CPMoveToItem(FLastMoveToItem, Previous);
  }
  FLastMoveToItem = Mode;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return false;

  if (Mode == zqMoveHeader || Mode == zqMoveFooter) {
    const TZqPagePropertyKind kind = Mode == zqMoveHeader ? zqIsHeader : zqIsFooter;
    TZqRTFDataBlock* active = ActiveText();
    // When another kind of text is active, the first block found in any range but the named and
    // ignored ones is activated. When the wanted kind is active already, MovePosition goes on to
    // the next layer. Previous plays no part in either case.
    if (active != nullptr && active->Kind() != kind && FMemo->HasData()) {
      TZqPagePropertyRanges ranges;
      for (int r = 0; r < ZqPagePropertyRangeCount; ++r) {
        const auto range = static_cast<TZqPagePropertyRange>(r);
        if (range != zqraNamed && range != zqraIgnored) ranges.Include(range);
      }
      TZqRTFDataBlock* block = FMemo->RTFData()->FindAny(TZqPagePropertyKinds{kind}, ranges);
      if (block == nullptr) return false;
      SetActiveText(block);
      return true;
    }
    return MovePosition(zqmNextLayer, false);
  }

  // The walks change these copies; the cursor itself moves only after a hit.
  TParagraph* par = cursor->active_paragraph;
  int32_t pos = cursor->active_posinpar;
  bool found = false;
  TZqTextObjType objType = zqobjCustom;
  if (Mode == zqMoveHighlight) {
    found = CharacterWalk(par, pos, Previous, [](TParagraph* p, int32_t at) {
      // The walk also stops behind the last character, where there is no attribute to read, so
      // both bounds are tested before the bit.
      return at < p->CharCount && static_cast<size_t>(at) < p->CharAttr.size() &&
             (p->CharAttr[static_cast<size_t>(at)] & (1u << 30)) != 0;
    });
  } else if (ObjectKindFor(Mode, objType)) {
    found = CharacterWalk(par, pos, Previous, [objType](TParagraph* p, int32_t at) {
      TZqTextObj* obj = p->GetObjectRef(at);
      // End tags are skipped, so an item with a start and an end tag is met once, at its start.
      if (obj == nullptr || obj->ObjType() != objType || obj->IsEndTag()) return false;
      return objType != zqobjImage || obj->IsImage();
    });
  } else if (Mode == zqMoveTable) {
    TParagraph* from = par;
    // The climb goes on to the top and each table found replaces the one before, so from ends as
    // the outermost table. Starting there, the walk leaves the whole nest behind.
    for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
      if (p->ParagraphType() == zqIsTable) from = p;
    }
    par = ParagraphWalk(from, Previous,
                        [](TParagraph* p) { return p->ParagraphType() == zqIsTable; });
    pos = 0;
    found = par != nullptr;
  } else if (Mode == zqMovePagebreak || Mode == zqMoveSectionBreak) {
    const TParOneProp flag = Mode == zqMovePagebreak ? paprNewPage : paprNewSection;
    // A break is a flag of the paragraph that begins after it, so the cursor goes to position 0 of
    // that paragraph.
    par = ParagraphWalk(par, Previous, [flag](TParagraph* p) { return p->prop.Contains(flag); });
    pos = 0;
    found = par != nullptr;
  }
  if (!found || par == nullptr) return false;
  cursor->MoveTo(par, pos, false, true);
  return true;
}

// ================================================================= images

void TZqCustomRtfEdit::SetImageMode(TZqSetImageMode Mode) {
  TZqTextObj* obj = SelectedObject();
  if (obj == nullptr) return;
  bool reformat = false;
  auto wrapAs = [&](TTextObjWrap wrap) {
    // An object placed like a character is anchored to its paragraph before it gets a wrap. One
    // anchored to a paragraph or page already keeps its anchor.
    if (obj->PositionMode() == zqotChar) obj->SetPositionMode(zqotPar);
    obj->SetWrap(wrap);
    reformat = true;
  };
  switch (Mode) {
    case zqImgShowDialog:
      OpenDialog(zqdiaImageProperties, UnicodeString());
      break;
    case zqImgAsCharacter:
      obj->SetPositionMode(zqotChar);
      break;
    case zqImgAutoWrapLeftOrRightPar:
      obj->SetWrap(zqwrAutomatic);
      obj->SetPositionMode(zqotPar);
      break;
    case zqImgAutoWrapLeftAndRightPar:
      obj->SetWrap(zqwrBoth);
      obj->SetPositionMode(zqotPar);
      break;
    case zqImgNoWrapPage:
      obj->SetWrap(zqwrNone);
      obj->SetPositionMode(zqotPage);
      break;
    case zqImgAutoWrapLeftAndRightPage:
      obj->SetWrap(zqwrBoth);
      obj->SetPositionMode(zqotPage);
      break;
    case zqImgToggleUnderText: {
      TZqTextObjModes mode = obj->Mode();
      if (mode.Contains(zqobjObjectUnderText)) {
        mode.Exclude(zqobjObjectUnderText);
      } else {
        mode.Include(zqobjObjectUnderText);
      }
      obj->SetMode(mode);
      reformat = true;
      break;
    }
    case zqImgWrapLeft: wrapAs(zqwrLeft); break;
    case zqImgWrapRight: wrapAs(zqwrRight); break;
    case zqImgWrapBoth: wrapAs(zqwrBoth); break;
    case zqImgWrapNone: wrapAs(zqwrNone); break;
    case zqImgAnchorPar:
    case zqImgAnchorPage: {
      const TTextObjType target = Mode == zqImgAnchorPar ? zqotPar : zqotPage;
      // An anchor that is set already costs no new layout.
      if (obj->PositionMode() != target) {
        obj->SetPositionMode(target);
        reformat = true;
      }
      break;
    }
  }
  if (reformat) ReformatAll(false, true);
}
