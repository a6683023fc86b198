/*
 * Holds two independent helpers for text objects and sample text. The first is an ordered list of
 * entries, each pairing filters with event handlers; Find walks it and returns the entry that fits
 * a given object. The second appends filler paragraphs at the cursor's paragraph and then puts
 * cursor and selection back where they were, also when an insertion fails.
 */
#include "source/engine/ZqTextObjectClasses.h"

#include "platform/rtl/random.h"
#include "platform/rtl/strutils.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

// ================================================================ entries

void TZqTextObjectClass::Assign(const TPersistent* Source) {
  // Copies filters, handlers and tags alike, so a copy reacts just as its source does; a new field
  // has to be added here or copies lose it. Other source types are left to the base class.
  const auto* src = dynamic_cast<const TZqTextObjectClass*>(Source);
  if (src == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  FObjClassName = src->FObjClassName;
  FObjTypeRequired = src->FObjTypeRequired;
  FObjModesExcluded = src->FObjModesExcluded;
  FOnObjectClassCheckMatch = src->FOnObjectClassCheckMatch;
  FOnObjectClassMouseDown = src->FOnObjectClassMouseDown;
  FOnObjectClassMouseUp = src->FOnObjectClassMouseUp;
  FOnObjectClassMouseMove = src->FOnObjectClassMouseMove;
  FOnObjectClassCalcSize = src->FOnObjectClassCalcSize;
  FOnObjectClassPaint = src->FOnObjectClassPaint;
  FOnObjectClassPaintBackground = src->FOnObjectClassPaintBackground;
  FOnObjectClassGetText = src->FOnObjectClassGetText;
  FTag = src->FTag;
  FObjName = src->FObjName;
  FObjTag = src->FObjTag;
  FComment = src->FComment;
}

UnicodeString TZqTextObjectClass::GetDisplayName() const {
  // A comment is cut to 80 characters and takes precedence over the class name.
  if (!FComment.empty()) return FComment.substr(0, 80);
  return u"Object Class: " + FObjClassName;
}

// The filters are joined by "and". An empty class or object name lets anything through, but an
// empty set of required types accepts nothing.
bool TZqTextObjectClass::Accepts(const TZqTextObj* TextObj) const {
  if (TextObj == nullptr) return false;
  const TZqTextObjType type = TextObj->ObjType();
  if (static_cast<int>(type) > 15 || !FObjTypeRequired.Contains(type)) return false;
  // The product is the intersection of the two sets, so a single excluded mode is enough to refuse
  // the object.
  if (!(TextObj->Mode() * FObjModesExcluded).Empty()) return false;
  // CompareText ignores case, so "MyObj" and "MYOBJ" are the same class name.
  if (!FObjClassName.empty() && CompareText(FObjClassName, TextObj->ClassName()) != 0) {
    return false;
  }
  return FObjName.empty() || TextObj->NameIs(FObjName);
}

TZqTextObjectClassCollection::TZqTextObjectClassCollection(TZqTextObjectClasses* Owner)
    : TCollection(&NewCollectionItem<TZqTextObjectClass>, Owner), FZqTextObjectClasses(Owner) {}

TZqTextObjectClasses::TZqTextObjectClasses(TComponent* aOwner)
    : TComponent(aOwner), FItems(std::make_unique<TZqTextObjectClassCollection>(this)) {}

// The first fitting entry wins, so narrow entries must stand before general ones. A null object
// passes no filter and gives null.
TZqTextObjectClass* TZqTextObjectClasses::Find(TObject* Editor, TZqRTFEngineBasis* Memo,
                                               TZqTextObj* TextObj) {
  for (int32_t i = 0; i < FItems->Count(); ++i) {
    TZqTextObjectClass* entry = FItems->Items(i);
    if (!entry->Accepts(TextObj)) continue;
    if (!entry->FOnObjectClassCheckMatch) return entry;
    // The answer starts as false: a check handler that leaves it alone refuses the object, and the
    // search goes on with the next entry.
    bool match = false;
    entry->FOnObjectClassCheckMatch(Editor, Memo, entry, TextObj, match);
    if (match) return entry;
  }
  return nullptr;
}

// ============================================================ sample text

const char16_t* const ZqSampleWords[56] = {
    u"",           u"lorem",       u"ipsum",      u"ed",          u"ut",         u"perspiciatis",
    u"unde",       u"omnis",       u"iste",       u"natus",       u"error",      u"sit",
    u"voluptatem", u"accusantium", u"doloremque", u"laudantium,", u"totam",      u"rem",
    u"aperiam,",   u"eaque",       u"ipsa",       u"quae",        u"ab",         u"illo",
    u"inventore",  u"veritatis",   u"et",         u"quasi",       u"architecto", u"beatae",
    u"vitae",      u"dicta",       u"sunt",       u"explicabo",   u"nemo",       u"enim",
    u"ipsam",      u"voluptatem",  u"quia",       u"voluptas",    u"sit",        u"aspernatur",
    u"aut",        u"odit",        u"fugit,",     u"sed",         u"quia",       u"consequuntur",
    u"magni",      u"dolores",     u"eos",        u"qui",         u"ratione",    u"voluptatem",
    u"sequi",      u"nesciunt"};

// Each number in Words makes one run of text; the first is appended to the current paragraph and
// the later ones get new paragraphs. Returns the paragraph it started in, even for an empty list,
// or null without a document.
TParagraph* InsertSampleText(TZqRTFDataCollectionBase* RTFData, const std::vector<int32_t>& Words,
                             uint32_t CharAttrIndex) {
  if (RTFData == nullptr) return nullptr;
  TZqRTFDataCursor* cursor = RTFData->Cursor();
  // Text goes in at the end of paragraphs, which pushes markers standing
  // there along; a position whose paragraph is still the marker's is put
  // back as it was.
  const TParagraph* cursorPar = cursor->active_paragraph;
  const int32_t cursorPos = cursor->active_posinpar;
  int32_t selStartPos = 0;
  int32_t selEndPos = 0;
  // The paragraphs and offsets are noted and the markers dropped while the selection still stands,
  // before HideSelection.
  const TParagraph* selStartPar = cursor->GetBlockStart(selStartPos);
  const TParagraph* selEndPar = cursor->GetBlockEnd(selEndPos);
  const bool reverse = cursor->block_reverse;
  const int32_t cursorMarker = cursor->DropMarker();
  const int32_t startMarker = cursor->DropMarkerAtSelStart();
  const int32_t endMarker = cursor->DropMarkerAtSelEnd();
  const bool hadSelection = cursor->HideSelection();

  TParagraph* first = nullptr;
  // Shared by the normal and the failing path. It works on copies of the marker records, so
  // correcting an offset does not alter the cursor's own markers.
  auto restore = [&] {
    const TZqDroppedTextMarkers* s = cursor->Marker(startMarker);
    const TZqDroppedTextMarkers* e = cursor->Marker(endMarker);
    TZqDroppedTextMarkers start = s != nullptr ? *s : TZqDroppedTextMarkers{};
    TZqDroppedTextMarkers end = e != nullptr ? *e : TZqDroppedTextMarkers{};
    // A selection starting at offset 5 in a paragraph of 5 characters would have its marker pushed
    // behind the new text; it goes back to 5. If the marker now stands in another paragraph, its
    // own offset is kept.
    if (start.ThePar != nullptr && start.ThePar == selStartPar) start.posinpar = selStartPos;
    if (end.ThePar != nullptr && end.ThePar == selEndPar) end.posinpar = selEndPos;
    cursor->GotoMarker(false, cursorMarker);
    if (cursor->active_paragraph != nullptr && cursor->active_paragraph == cursorPar) {
      cursor->MoveTo(cursor->active_paragraph, cursorPos);
    }
    // Start and end are in text order, while a reversed selection keeps its later end in block_s,
    // hence the swap.
    if (hadSelection && start.ThePar != nullptr && end.ThePar != nullptr) {
      cursor->block_s_par = reverse ? end.ThePar : start.ThePar;
      cursor->block_s_posinpar = reverse ? end.posinpar : start.posinpar;
      cursor->block_e_par = reverse ? start.ThePar : end.ThePar;
      cursor->block_e_posinpar = reverse ? start.posinpar : end.posinpar;
      cursor->block_reverse = reverse;
    }
    cursor->CollectMarker(cursorMarker);
  };
  try {
    TParagraph* par = cursor->active_paragraph;
    // Without a current paragraph the text goes into a new one at the end of the body.
    if (par == nullptr) {
      TZqRTFDataBlock* body = RTFData->Get(zqIsBody, zqraOnAllPages, UnicodeString());
      par = body->AppendNewPar(false, zqIsSTDPar);
    }
    first = par;
    // Runs on across the paragraphs, so a later paragraph continues in the index table instead of
    // repeating the words of the first.
    size_t w = 0;
    for (size_t entry = 0; entry < Words.size(); ++entry) {
      const int32_t n = Words[entry];
      par->Insert(par->CharCount, u"Lorem ", CharAttrIndex);
      par->Insert(par->CharCount, u"ipsum ", CharAttrIndex);
      // For n = 3 two words follow "Lorem ipsum ", the first ending in a blank and the second in a
      // full stop; for n below 2 none follows.
      for (int32_t k = 2; k <= n; ++k) {
        // Table indexes come first and random ones once they run out. Random(54) yields 0 to 53,
        // so the added one gives 1 to 54, inside the 56 entries and past entry 0. Values in the
        // index table must not exceed 54.
        const int32_t j =
            (w < ZqSampleWordIndexes.size() ? ZqSampleWordIndexes[w] : Random(54)) + 1;
        ++w;
        UnicodeString word = ZqSampleWords[j];
        word += k == n ? u"." : u" ";
        par->Insert(par->CharCount, word, CharAttrIndex);
      }
      // A paragraph is added between entries but not after the last, which would leave an empty
      // one behind.
      if (entry + 1 < Words.size()) par = par->AppendNewPar(false);
    }
  } catch (...) {
    // Cursor and selection are put back before the error goes on to the caller; text inserted so
    // far stays.
    restore();
    throw;
  }
  restore();
  return first;
}
