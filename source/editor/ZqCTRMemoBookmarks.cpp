// Bookmarks, hyperlinks, span pairs and text fields of the editor: the
// named pairs are found, selected and removed through the code commands.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Bookmarks, hyperlinks and spans are pairs of an opening and a closing object that take up
// character positions in paragraphs; text fields are single objects. Inserting goes through
// InputCode or InsertNewObject, lookups by name or URL go through CodeLocate and CodeSelect with
// kOpening as the wanted mode, and lookups at the cursor go through CodeInsideOf. Methods that
// delete markers unlink the objects first and then let each touched paragraph drop the marked
// characters. Edits made directly here end by clearing _DBufferIsValid and calling
// DelayedReformat, so that the display follows the text.
const TZqTextObjModes kOpening{zqobjIsOpening};

// The opening bookmark object at a position of par, nil otherwise.
TZqTextObj* OpeningBookmarkAt(const TParagraph* par, int32_t pos) {
  TZqTextObj* obj = par->GetObjectRef(pos);
  if (obj == nullptr || obj->ObjType() != zqobjBookmark) return nullptr;
  // Tests for not closing instead of for opening, so a bookmark with neither mode counts as an
  // opening one here.
  if (obj->Mode().Contains(zqobjIsClosing)) return nullptr;
  return obj;
}

}  // namespace

// ================================================================ bookmarks

TZqTextObj* TZqCustomRtfEdit::BookmarkInput(const UnicodeString& AName,
                                            bool PlaceCursorBetweenTags) {
  // The selected text is wrapped by the pair. With PlaceCursorBetweenTags the cursor ends up
  // behind the opening tag, so that text typed next belongs to the bookmark.
  TZqInputCodeOptions options{zqinpWrapSelectedText};
  if (PlaceCursorBetweenTags) options.Include(zqinpPlaceCursorAfterStart);
  return InputCode(zqobjBookmark, AName, UnicodeString(), options);
}

bool TZqCustomRtfEdit::BookmarkSelect(const UnicodeString& AName, bool OnlyText) {
  if (!FMemo->HasData()) return false;
  return FMemo->RTFData()->CodeSelect(AName, zqobjBookmark, OnlyText, false,
                                      TZqCodeLocateOptions{zqCompareName});
}

// Shared search of BookmarkMoveTo and BookmarkFind. par and pos are reset first, and true also
// guarantees a non-null par, so callers may use both without another test; after false they must
// not be used.
bool TZqCustomRtfEdit::LocateBookmark(const UnicodeString& AName, bool DoGlobalSearch,
                                      TParagraph*& par, int32_t& pos) {
  par = nullptr;
  pos = 0;
  if (!FMemo->HasData()) return false;
  TZqCodeLocateOptions options{zqCompareName};
  if (DoGlobalSearch) options.Include(zqGlobalSearch);
  return FMemo->RTFData()->CodeLocate(par, pos, AName, zqobjBookmark, kOpening, options) &&
         par != nullptr;
}

// The selection is hidden once the bookmark is found, so a failed search leaves cursor and
// selection as they were.
bool TZqCustomRtfEdit::BookmarkMoveTo(const UnicodeString& AName, bool DoGlobalSearch) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!LocateBookmark(AName, DoGlobalSearch, par, pos)) return false;
  FMemo->Cursor()->HideSelection();
  return FMemo->Cursor()->MoveTo(par, pos);
}

// Searches from the cursor onwards for the next opening tag, of the given name or, with
// FindAnyName, of any name.
bool TZqCustomRtfEdit::BookmarkMoveToNext(const UnicodeString& AName, bool FindAnyName) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* at = cursor->active_paragraph;
  if (at == nullptr) return false;
  const int32_t atPos = cursor->active_posinpar;
  // A bookmark right at the cursor is the one already reached: the search
  // starts behind it, so that repeated calls walk on.
  bool stepped = false;
  if (OpeningBookmarkAt(at, atPos) != nullptr) {
    // With the cursor on a tag at position 5 the search starts at 6. The field is written
    // directly, without a cursor move, because the step is temporary.
    cursor->active_posinpar = atPos + 1;
    stepped = true;
  }
  TZqCodeLocateOptions options{zqStartAtCursorPosition};
  if (!FindAnyName) options.Include(zqCompareName);
  TParagraph* par = nullptr;
  int32_t pos = 0;
  const bool found =
      FMemo->RTFData()->CodeLocate(par, pos, AName, zqobjBookmark, kOpening, options) &&
      par != nullptr;
  // Put back before the result is tested, so that the cursor is unmoved when nothing was found.
  if (stepped) cursor->active_posinpar = atPos;
  if (!found) return false;
  cursor->HideSelection();
  return cursor->MoveTo(par, pos);
}

// Answers the character position of the opening tag, or -1 when there is no such bookmark. The
// number is relative to the displayed text if the paragraph lies in it, otherwise to the
// paragraph's own block, so a result alone does not tell which block it counts in.
int32_t TZqCustomRtfEdit::BookmarkFind(const UnicodeString& AName, bool DoGlobalSearch) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!LocateBookmark(AName, DoGlobalSearch, par, pos)) return -1;
  // A bookmark outside the displayed text (a header's) counts in its own
  // block.
  if (TZqRTFDataBlock* shown = FMemo->DisplayedText()) {
    const int32_t p = shown->GetPosition(par, pos);
    if (p >= 0) return p;
  }
  TZqRTFDataBlock* own = par->RTFDataBlock();
  return own != nullptr ? own->GetPosition(par, pos) : -1;
}

// Marks matters only when text is true: then the text goes, together with its tags if Marks is
// set. With text false the tags go and the text stays, whatever Marks says.
void TZqCustomRtfEdit::BookmarkDelete(const UnicodeString& AName, bool Marks, bool text) {
  if (!text) {
    BookmarkDeleteMarkers(AName);
    return;
  }
  if (BookmarkSelect(AName, !Marks)) ClearSelection(false, true);
}

// Works in two passes: first every tag is unlinked and its paragraph noted, then each noted
// paragraph removes the characters the tags stood on. A pair that spans two paragraphs puts both
// in pars.
void TZqCustomRtfEdit::BookmarkDeleteMarkers(const UnicodeString& AName) {
  if (!FMemo->HasData()) return;
  TZqTextObjList list;
  GetCodeTags(list, zqobjBookmark, AName, true);
  std::vector<TParagraph*> pars;
  auto drop = [&pars](TZqTextObj* obj) {
    if (obj == nullptr) return;
    // Read before Unlink, while the object still belongs to its paragraph. The find keeps a
    // paragraph from being listed twice when it holds several tags.
    TParagraph* par = obj->ParentPar();
    if (par != nullptr && std::find(pars.begin(), pars.end(), par) == pars.end()) {
      pars.push_back(par);
    }
    // Unlink hands the object over and gone destroys it at the end of the lambda, so obj must not
    // be used after drop.
    std::unique_ptr<TZqTextObj> gone(obj->Unlink());
  };
  for (int32_t i = 0; i < list.Count(); ++i) {
    TZqTextObj* opening = list.GetAItem(i);
    TZqTextObj* closing = list.GetAClosing(i);
    if (closing == nullptr && opening != nullptr && opening->Mode().Contains(zqobjUsedPairwise)) {
      // The partner is fetched through the opening tag, so this has to happen before drop destroys
      // that tag.
      closing = opening->EndTag();
    }
    drop(opening);
    // If the list gives the same object as opening and closing, a second drop would work on a
    // destroyed object.
    if (closing != opening) drop(closing);
  }
  if (pars.empty()) return;
  for (TParagraph* par : pars) par->DeleteMarkedChar(false);
  FMemo->_DBufferIsValid = false;
  DelayedReformat();
}

void TZqCustomRtfEdit::BookmarkDeleteAllMarkers() { BookmarkDeleteMarkers(u"*ALL*"); }

// Compares without regard to case, so "toc" removes "TOC_1" and "Toc2", and an empty NameStart
// matches every bookmark. Opening and closing tags both count, but just those standing in this
// paragraph. Answers whether any was removed.
bool TZqCustomRtfEdit::BookmarkDeleteInPar(const UnicodeString& NameStart, TParagraph* par) {
  if (par == nullptr) return false;
  const UnicodeString start = UpperCase(NameStart);
  // Tags are collected first and unlinked after the scan, so that the loop over the character
  // positions runs on an unchanged paragraph.
  std::vector<TZqTextObj*> going;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr || obj->ObjType() != zqobjBookmark) continue;
    if (UpperCase(obj->Name()).starts_with(start)) going.push_back(obj);
  }
  if (going.empty()) return false;
  for (TZqTextObj* obj : going) std::unique_ptr<TZqTextObj> gone(obj->Unlink());
  par->DeleteMarkedChar(false);
  FMemo->_DBufferIsValid = false;
  DelayedReformat();
  return true;
}

// Fills the list with the names in text order, each with its opening object attached. The objects
// remain part of the document: the pointers must not be used once a bookmark has been deleted.
void TZqCustomRtfEdit::BookmarkGetList(TStrings* list, bool FromAllBlock) {
  if (list == nullptr) return;
  list->Clear();
  if (!FMemo->HasData()) return;
  TParagraph* par = nullptr;
  if (FromAllBlock) {
    TZqRTFDataCollectionBase* doc = FMemo->RTFData();
    TZqRTFDataBlock* first = doc->Count() > 0 ? doc->GetItem(0) : nullptr;
    par = first != nullptr ? first->FirstPar() : nullptr;
  } else if (TZqRTFDataBlock* shown = FMemo->DisplayedText()) {
    par = shown->FirstPar();
  }
  // globalnext leads on beyond the first block, while Next serves the displayed text alone.
  for (; par != nullptr; par = FromAllBlock ? par->globalnext() : par->Next()) {
    // Spares the scan of every character in paragraphs without bookmarks.
    if (!par->HasObjects(false, TZqTextObjTypes{zqobjBookmark})) continue;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      TZqTextObj* obj = OpeningBookmarkAt(par, i);
      if (obj != nullptr && !obj->Name().empty()) list->AddObject(obj->Name(), obj);
    }
  }
}

// Gives the tags themselves instead of names. The list is cleared before the document test, so
// without a document it comes back empty.
void TZqCustomRtfEdit::BookmarkGetList(TZqTextObjList* list, bool FromAllBlock) {
  if (list == nullptr) return;
  list->Clear();
  if (!FMemo->HasData()) return;
  GetCodeTags(*list, zqobjBookmark, u"*ALL*", FromAllBlock);
}

bool TZqCustomRtfEdit::BookmarkAtXY(int32_t X, int32_t Y, TZqTextObj*& Bookmark) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  Bookmark = CodeInsideOf(X, Y, zqobjBookmark, par, pos);
  return Bookmark != nullptr;
}

TZqTextObj* TZqCustomRtfEdit::BookmarkAtCP() {
  if (!FMemo->HasData()) return nullptr;
  return CodeInsideOf(zqobjBookmark);
}

// An empty result can mean no bookmark or a bookmark without a name; BookmarkFirstObjInPar tells
// the two apart.
UnicodeString TZqCustomRtfEdit::BookmarkFirstInPar(TParagraph* par) {
  TZqTextObj* obj = BookmarkFirstObjInPar(par);
  return obj != nullptr ? obj->Name() : UnicodeString();
}

TZqTextObj* TZqCustomRtfEdit::BookmarkFirstObjInPar(TParagraph* par) {
  if (par == nullptr) return nullptr;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (TZqTextObj* obj = OpeningBookmarkAt(par, i)) return obj;
  }
  return nullptr;
}

// Answers an opening or a closing tag, whichever stands at the position, and nil for a position
// outside 0 to CharCount - 1.
TZqTextObj* TZqCustomRtfEdit::BookmarkAtParLin(TParagraph* par, int32_t pos_in_par) {
  if (par == nullptr || pos_in_par < 0 || pos_in_par >= par->CharCount) return nullptr;
  TZqTextObj* obj = par->GetObjectRef(pos_in_par);
  return obj != nullptr && obj->ObjType() == zqobjBookmark ? obj : nullptr;
}

UnicodeString TZqCustomRtfEdit::BookmarkForceInPar(TParagraph* par, const UnicodeString& frmstr) {
  if (par == nullptr || !FMemo->HasData()) return UnicodeString();
  UnicodeString name = BookmarkFirstInPar(par);
  // An existing name is returned without touching text or cursor. Just the first opening bookmark
  // is asked, so if that one has no name, a new pair is made.
  if (!name.empty()) return name;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  cursor->HideSelection();
  cursor->MoveTo(par, 0, false);
  // The whole paragraph is selected so that BookmarkInput wraps it.
  cursor->SelectToHere(par, par->CharCount, false, true);
  TZqTextObj* obj = BookmarkInput(UnicodeString(), false);
  cursor->HideSelection();
  if (obj == nullptr) return UnicodeString();
  // The name can be built only now, since it contains the tag number of the inserted object:
  // frmstr "Mark%d" and tag 7 give "Mark7". The closing tag gets the same name below.
  name = Format(frmstr, {static_cast<int64_t>(obj->Tag())});
  obj->SetName(name);
  if (TZqTextObj* closing = obj->EndTag()) closing->SetName(name);
  return name;
}

// =============================================================== hyperlinks

TZqTextObj* TZqCustomRtfEdit::PairAroundSelection(TZqTextObjType objtype) {
  // Answers the opening tag when the selection is enclosed directly by one pair of objtype, else
  // nil. Equal Tag values prove that the two neighbours belong together and are not the ends of
  // two different pairs. Callers use it to change an existing pair instead of nesting a new one.
  if (!FMemo->HasData()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (!cursor->IsSelected()) return nullptr;
  TZqTextObj* before = cursor->ObjBeforeSelection();
  TZqTextObj* after = cursor->ObjAfterSelection();
  if (before == nullptr || after == nullptr) return nullptr;
  if (before->ObjType() != objtype || after->ObjType() != objtype) return nullptr;
  if (!before->Mode().Contains(zqobjIsOpening) || !after->Mode().Contains(zqobjIsClosing)) {
    return nullptr;
  }
  return before->Tag() == after->Tag() ? before : nullptr;
}

TZqTextObj* TZqCustomRtfEdit::InputHyperlink(const UnicodeString& link, const UnicodeString& URL) {
  if (!FMemo->HasData()) return nullptr;
  // The tags and the text between them are one undo step.
  TZqUndoStep step(FMemo->RTFData(), zqutInsertObject);
  // Without a selection InputCode has nothing to wrap, so the pair is inserted empty and link
  // becomes its text.
  FMemo->Cursor()->HideSelection();
  TZqTextObj* opening =
      InputCode(zqobjHyperlink, UnicodeString(), URL,
                TZqInputCodeOptions{zqinpWrapSelectedText, zqinpPlaceCursorAfterStart});
  if (opening == nullptr) return nullptr;
  if (!link.empty()) FMemo->InsertWideString(link, false);
  // The cursor stands between the tags after the insertion; this steps over the closing one, so
  // that further typing is outside the link.
  FMemo->Cursor()->MoveNext();
  FMemo->_DBufferIsValid = false;
  DelayedReformat();
  return opening;
}

TZqTextObj* TZqCustomRtfEdit::InputHyperlink(const UnicodeString& URL) {
  // A link already around the selection just takes the new URL, on both of its tags.
  if (TZqTextObj* opening = PairAroundSelection(zqobjHyperlink)) {
    opening->SetSource(URL);
    if (TZqTextObj* closing = opening->EndTag()) closing->SetSource(URL);
    SaveChanging();
    FMemo->_DBufferIsValid = false;
    DelayedReformat();
    ChangeApplied();
    return opening;
  }
  return InputCode(zqobjHyperlink, UnicodeString(), URL,
                   TZqInputCodeOptions{zqinpWrapSelectedText, zqinpPlaceCursorAfterStart});
}

TZqTextObj* TZqCustomRtfEdit::InputSpanObjects(TZqAbstractCharAttrInterface* Attributes) {
  TZqTextObj* opening = PairAroundSelection(zqobjSPANStyle);
  if (opening == nullptr) {
    opening = InputCode(zqobjSPANStyle, UnicodeString(), UnicodeString(),
                        TZqInputCodeOptions{zqinpWrapSelectedText, zqinpPlaceCursorAfterStart});
  }
  // Without Attributes the pair is answered as it is, and an existing one keeps its style.
  if (opening != nullptr && Attributes != nullptr) {
    opening->MakeStyle(true);
    TZqTextStyle* style = opening->Style();
    style->ADelAttr(false, true, false);
    // Walks the numeric range of codes, both ends included. Codes for which ReadValue answers
    // false are not set, so the span leaves them open.
    for (int32_t code = ZqAT_CharFont; code <= ZqAT_CharStyleSheet; ++code) {
      int32_t value = 0;
      if (Attributes->ReadValue(code, value)) style->ASet(code, value);
    }
    FMemo->_DBufferIsValid = false;
    DelayedReformat();
  }
  return opening;
}

// link gets the text between the tags and stamp the URL. Both are cleared first, so they are empty
// when the answer is false.
bool TZqCustomRtfEdit::ReadHyperlink(UnicodeString& link, UnicodeString& stamp) {
  link.clear();
  stamp.clear();
  if (!FMemo->HasData()) return false;
  TZqTextObjList list;
  TZqTextObj* opening = OpenCodesAtCP(&list, zqobjHyperlink);
  if (opening == nullptr) return false;
  link = opening->EmbeddedText();
  stamp = opening->Source();
  return true;
}

TZqTextObj* TZqCustomRtfEdit::HyperlinkAtCP() {
  if (!FMemo->HasData()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return nullptr;
  if (TZqTextObj* at = cursor->ObjAtCP(); at != nullptr && at->ObjType() == zqobjHyperlink) {
    // On a closing tag the opening one is answered, because callers such as DeleteHyperlink start
    // from there. A closing tag without a partner is answered itself.
    if (at->Mode().Contains(zqobjIsClosing)) {
      if (TZqTextObj* start = at->StartTag()) return start;
    }
    return at;
  }
  return CodeInsideOf(zqobjHyperlink);
}

// The link is found by its URL, held in the object's source, not by a name.
bool TZqCustomRtfEdit::HyperlinkSelect(const UnicodeString& URL, bool OnlyText) {
  if (!FMemo->HasData()) return false;
  return FMemo->RTFData()->CodeSelect(URL, zqobjHyperlink, OnlyText, false,
                                      TZqCodeLocateOptions{zqCompareSource});
}

// AName is compared with the source of the link, so it has to be the URL.
bool TZqCustomRtfEdit::HyperlinkMoveTo(const UnicodeString& AName) {
  if (!FMemo->HasData()) return false;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!FMemo->RTFData()->CodeLocate(par, pos, AName, zqobjHyperlink, kOpening,
                                    TZqCodeLocateOptions{zqCompareSource}) ||
      par == nullptr) {
    return false;
  }
  FMemo->Cursor()->HideSelection();
  return FMemo->Cursor()->MoveTo(par, pos);
}

void TZqCustomRtfEdit::DeleteHyperlink(bool RemoveText) {
  TZqTextObj* link = HyperlinkAtCP();
  if (link == nullptr) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  cursor->HideSelection();
  if (!cursor->MoveTo(link, false, false)) return;
  if (RemoveText) {
    int32_t index = 0;
    TParagraph* endPar = link->GetEndTag(nullptr, index);
    if (endPar == nullptr) return;
    // index is the position of the closing tag, and one more takes the tag into the selection: a
    // tag at 9 in a paragraph of 10 characters gives the end 10. The minimum keeps the end inside
    // the paragraph.
    cursor->SelectToHere(endPar, std::min(index + 1, endPar->CharCount), false, true);
    ClearSelection(false, true);
  } else {
    // Character 127 is the ASCII delete code, entered as if typed with the cursor at the link's
    // opening tag.
    FMemo->InputString(UnicodeString(1, char16_t(127)), true, 0);
  }
  FMemo->_DBufferIsValid = false;
  DelayedReformat();
}

// Walks the text once from its start and turns each run of visible characters with underline mode
// 6 into a hyperlink, taking hidden text right behind the run as the address. If "Home" is such a
// run and hidden "page2" follows, "page2" is removed and "Home" becomes a link with the source
// "page2". Answers the number of links made.
int32_t TZqCustomRtfEdit::HyperlinkConvertOldQVX3Links(bool OnlyIfHiddenTextWasFound) {
  if (!CheckHasBody()) return 0;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  cursor->HideSelection();
  cursor->SetSelectText(false);
  cursor->SetPosition(0);
  TZqCharAttr ca;
  // The attributes of the character at the cursor (none at a paragraph end).
  auto attrAt = [&](bool& hidden, bool& doubled) {
    hidden = false;
    doubled = false;
    TParagraph* par = cursor->active_paragraph;
    const int32_t pos = cursor->active_posinpar;
    if (par == nullptr || pos < 0 || pos >= par->CharCount) return false;
    // The character's own attributes (not those typing would take there).
    TZqRTFProps* props = par->RTFProps();
    if (props == nullptr) return false;
    ca = TZqCharAttr();
    // A paragraph without an attribute array leaves ca empty: both flags stay false, yet the
    // answer is true because there is a character.
    if (!par->CharAttr.empty()) props->Attributes()->GetCharAttr(par->GetCharAttr(pos), ca);
    // afsHidden is the number of a bit in the style value, hence the shift.
    hidden = ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & (1 << afsHidden)) != 0;
    doubled = ca.Has(ZqAT_UnderlineMode) && ca.Value(ZqAT_UnderlineMode) == 6;
    return true;
  };
  int32_t converted = 0;
  for (;;) {
    bool hidden = false;
    bool doubled = false;
    if (attrAt(hidden, doubled) && doubled && !hidden) {
      // S marks the start of the run and F its end. Markers serve here because the text is edited
      // before the run is selected.
      const int32_t S = cursor->DropMarker();
      // attrAt answers false at a paragraph end, so a run stops there at the latest and a link
      // stays within one paragraph.
      while (attrAt(hidden, doubled) && doubled && !hidden) {
        if (!cursor->CPMoveNext()) break;
      }
      const int32_t F = cursor->DropMarker();
      UnicodeString address;
      bool found = false;
      if (attrAt(hidden, doubled) && hidden) {
        // The address is read from the characters themselves: hidden text
        // is left out of selected text.
        while (attrAt(hidden, doubled) && hidden) {
          TParagraph* par = cursor->active_paragraph;
          const int32_t pos = cursor->active_posinpar;
          // Positions held by objects add nothing to the address, but they are deleted with the
          // rest of the hidden text.
          if (par->GetObjectRef(pos) == nullptr) address += par->CharItem[pos];
          if (!cursor->CPMoveNext()) break;
        }
        TParagraph* endPar = cursor->active_paragraph;
        const int32_t endPos = cursor->active_posinpar;
        // Back to the end of the run, so that the selection covers the hidden address alone and
        // not the link text.
        cursor->GotoMarker(F);
        cursor->SelectToHere(endPar, endPos, false, true);
        cursor->ClearSelection(false, true, true);
        found = true;
      }
      // With OnlyIfHiddenTextWasFound false a run without hidden text is converted too, with an
      // empty address.
      if (found || !OnlyIfHiddenTextWasFound) {
        if (cursor->SelectMarker(S, F)) {
          TZqTextObj* opening = InputCode(zqobjHyperlink, UnicodeString(), address,
                                          TZqInputCodeOptions{zqinpWrapSelectedText});
          int32_t endPos = 0;
          TParagraph* endPar = opening != nullptr ? opening->GetEndTag(nullptr, endPos) : nullptr;
          if (endPar != nullptr) {
            // The link's text with both objects.
            cursor->HideSelection();
            cursor->MoveTo(opening, false, false);
            cursor->SelectToHere(endPar, std::min(endPos + 1, endPar->CharCount), false, true);
            TZqSelectedTextAttrInterface* attr = cursor->SelectedTextAttr();
            // The old marking is removed from text and tags, so a second call does not take the
            // same text for an unconverted link.
            attr->ExcludeStyles(TOneWrtStyles{afsUnderline, afsHidden});
            attr->SetUnderlineMode(0);
            attr->ApplyChanges();
            ++converted;
          }
        }
      }
      cursor->HideSelection();
      // The walk goes on from the end of the run, whether or not a link was made.
      cursor->GotoMarker(F);
      cursor->CollectMarker(S);
    }
    if (!cursor->CPMoveNext()) break;
  }
  cursor->HideSelection();
  // One reformat after the whole walk, and none if nothing was converted.
  if (converted > 0) ReformatAll(false, true);
  return converted;
}

// ============================================================== text fields

TZqTextObj* TZqCustomRtfEdit::InputTextField(TZqTextFieldType Typ, const UnicodeString& FieldMask,
                                             const UnicodeString& FieldParams) {
  // The order must match the values of TZqTextFieldType, which serve as index: 0 gives PAGE, 4
  // gives DATE, 7 gives FORMCHECKBOX. A new type needs its name at the same place here.
  static const char16_t* const kNames[] = {u"PAGE", u"NEXTPAGE", u"PRIORPAGE",    u"NUMPAGES",
                                           u"DATE", u"TIME",     u"SECTIONPAGES", u"FORMCHECKBOX"};
  const auto index = static_cast<size_t>(Typ);
  // A value beyond the table, such as 8, is refused. A negative one becomes a huge size_t and is
  // refused as well.
  if (index >= std::size(kNames)) return nullptr;
  return InputTextFieldName(kNames[index], FieldMask, FieldParams);
}

TZqTextObj* TZqCustomRtfEdit::InputTextFieldName(const UnicodeString& FieldName,
                                                 const UnicodeString& FieldMask,
                                                 const UnicodeString& FieldParams) {
  // The body is ensured first, so that there is a place for the object to go.
  if (!CheckHasBody()) return nullptr;
  TZqObjectEnv* objects = TextObjects();
  if (objects == nullptr) return nullptr;
  // Opened before the insertion, so that undoing the field does not take earlier typing with it.
  NewUndolevel();
  TZqTextObj* obj = objects->InsertNewObject(zqobjTextObject);
  if (obj == nullptr) return nullptr;
  // The field's kind is held in the name and its mask in the source; both can be set only on the
  // inserted object. Empty FieldParams leave the object's parameters untouched.
  obj->SetName(FieldName);
  obj->SetSource(FieldMask);
  if (!FieldParams.empty()) obj->SetParams(FieldParams);
  FMemo->_DBufferIsValid = false;
  DelayedReformat();
  return obj;
}
