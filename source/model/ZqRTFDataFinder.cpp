// The text finder of a cursor.
#include "source/model/ZqRTFDataFinder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/strutils.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

// Searches a cursor's text block forwards or backwards for a pattern, keeps the match as two
// paragraph and offset pairs, and moves, selects, reads or replaces from there. Next and prev
// first shift the start position past the previous match, then FindAgain runs the directional
// search and stores both ends. A null start paragraph stands for the edge of the block. The other
// methods put the ends in text order through OrderedMatch before using them. The finder registers
// with the document as a reference holder, so ParagraphsGoing can drop pointers before their
// paragraphs vanish.
TZqTextFinder::TZqTextFinder(TZqRTFDataCursor* Owner)
    : FCursor(Owner),
      FCharAttr(std::make_unique<TZqOwnedCharAttrInterface>(
          Owner != nullptr ? Owner->Owner() : nullptr, nullptr)),
      FFoundCharAttr(std::make_unique<TZqFoundTextAttrInterface>(
          Owner, [this](TZqFoundRange& range) {
            // Without both ends there is no range to report. Otherwise the ends are handed over in
            // text order, which is why Backwards can be false whatever the direction of the
            // search.
            if (FFindPar == nullptr || FEndFindPar == nullptr) return false;
            OrderedMatch(range.FindPar, range.FindPosInPar, range.EndFindPar,
                         range.EndFindPosInPar);
            range.Backwards = false;
            return true;
          })) {
  if (Owner != nullptr && Owner->Owner() != nullptr) Owner->Owner()->ReferenceHolders().Add(this);
}

TZqTextFinder::~TZqTextFinder() {
  // Undoes the registration made in the constructor, so the document keeps no pointer to a finder
  // that is gone. The cursor and its document must still be alive here.
  if (FCursor != nullptr && FCursor->Owner() != nullptr)
    FCursor->Owner()->ReferenceHolders().Remove(this);
}

void TZqTextFinder::ParagraphsGoing(const TZqGoingParagraphs& going) {
  // Losing either end makes the whole match meaningless, so both ends go together. The next search
  // then starts from the edge of the block, as if nothing had been found.
  if (going.Holds(FFindPar) || going.Holds(FEndFindPar)) {
    FFindPar = nullptr;
    FEndFindPar = nullptr;
    FFindPosInPar = 0;
    FEndFindPosInPar = 0;
    FDidFind = false;
  }
  // With EndPar null, PastLimit no longer stops anything, so losing this paragraph lifts the
  // search limit.
  if (going.Holds(EndPar)) {
    EndPar = nullptr;
    EndPosInPar = 0;
  }
}

TZqRTFDataBlock* TZqTextFinder::Block() const {
  return FCursor != nullptr ? FCursor->RTFData() : nullptr;
}

// Collects the blocks of the listed kinds in document order. Null items and other kinds are
// skipped, and the pointers stay owned by the document.
std::vector<TZqRTFDataBlock*> TZqTextFinder::Texts(const TZqRTFDataCollectionBase& doc) {
  std::vector<TZqRTFDataBlock*> texts;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    if (block == nullptr) continue;
    switch (block->Kind()) {
      case zqIsBody:
      case zqIsHeader:
      case zqIsFooter:
      case zqIsFootnote:
      case zqIsOwnerSelected:
        texts.push_back(block);
        break;
      default:
        break;
    }
  }
  return texts;
}

// ============================================================ positions

void TZqTextFinder::Clear() {
  FFindPar = nullptr;
  FFindPosInPar = 0;
  FEndFindPar = nullptr;
  FEndFindPosInPar = 0;
  FBackwards = false;
  // ToStart resets the same positions but leaves these attributes as they are, and it may also
  // give the cursor a block.
  FFoundCharAttr->Clear();
  FDidFind = false;
}

void TZqTextFinder::ToStart() {
  // A cursor that has no block yet is pointed at the body; a block already chosen is kept, so the
  // search restarts within that block.
  if (Block() == nullptr && FCursor != nullptr && FCursor->Owner() != nullptr) {
    TZqRTFDataBlock* body = FCursor->Owner()->Find(zqIsBody, zqraOnAllPages, 0, u"");
    if (body != nullptr) FCursor->SetRTFData(body);
  }
  FFindPar = nullptr;
  FFindPosInPar = 0;
  FEndFindPar = nullptr;
  FEndFindPosInPar = 0;
  FBackwards = false;
  FDidFind = false;
}

void TZqTextFinder::ToEnd() {
  // ToStart has to come first: it picks a block if there is none, and it clears the found end and
  // the direction, which are set afterwards.
  ToStart();
  SetFoundPosition(TZqRTFDataCursor::kMaxPos);
  FBackwards = true;
}

// Returns -1 without a block, and 0 while no paragraph is held, which matches SetFoundPosition
// storing 0 as a null paragraph.
int32_t TZqTextFinder::FoundPosition() const {
  TZqRTFDataBlock* block = Block();
  if (block == nullptr) return -1;
  if (FFindPar == nullptr) return 0;
  return block->GetPosition(FFindPar, FFindPosInPar);
}

void TZqTextFinder::SetFoundPosition(int32_t value) {
  TZqRTFDataBlock* block = Block();
  // Position 0 is kept as a null paragraph, which FindAgain reads as the first paragraph going
  // forwards and the last one going backwards. The found end is not touched here.
  if (value == 0 || block == nullptr) {
    FFindPar = nullptr;
    FFindPosInPar = 0;
    return;
  }
  int32_t pos = 0;
  FFindPar = block->SetPosition(value, pos);
  FFindPosInPar = FFindPar != nullptr ? pos : 0;
}

void TZqTextFinder::SetPosition(int32_t value) {
  // Moves both ends to one place, giving an empty match. Next and prev then both continue from
  // exactly this position instead of from the end of an older match.
  SetFoundPosition(value);
  FEndFindPar = FFindPar;
  FEndFindPosInPar = FFindPosInPar;
}

bool TZqTextFinder::InBlock(const TZqRTFDataBlock* block, const TParagraph* par) const {
  if (par == nullptr || block == nullptr) return false;
  // A finder of a document hears of every paragraph that goes, so a
  // paragraph it still holds is alive and its block link tells; without a
  // document the block is walked.
  if (FCursor != nullptr && FCursor->Owner() != nullptr) return par->RTFDataBlock() == block;
  return block->Validate(par);
}

TParagraph* TZqTextFinder::FoundParagraph() const {
  // Yields null when the held paragraph belongs to another block than the one the cursor is in
  // now.
  return InBlock(Block(), FFindPar) ? FFindPar : nullptr;
}

void TZqTextFinder::SetFoundParagraph(TParagraph* par) {
  FFindPar = par;
  FFindPosInPar = 0;
}

// Copies the two ends out in text order without changing the stored ones. If just one end is null,
// or neither paragraph can be reached from the other, they come out as stored, so callers must
// check for null themselves. With different paragraphs the walk may run to the end of the block.
void TZqTextFinder::OrderedMatch(TParagraph*& s, int32_t& spos, TParagraph*& e,
                                 int32_t& epos) const {
  s = FFindPar;
  spos = FFindPosInPar;
  e = FEndFindPar;
  epos = FEndFindPosInPar;
  bool swap = false;
  if (s == e) {
    swap = epos < spos;
  } else if (s != nullptr && e != nullptr) {
    // e lies before s when walking forwards from e reaches s.
    for (TParagraph* p = e->Next(); p != nullptr; p = p->Next()) {
      if (p == s) {
        swap = true;
        break;
      }
    }
  }
  if (swap) {
    std::swap(s, e);
    std::swap(spos, epos);
  }
}

int32_t TZqTextFinder::FoundLength() const {
  if (FFindPar == nullptr || FEndFindPar == nullptr) return 0;
  if (FFindPar == FEndFindPar) return std::abs(FEndFindPosInPar - FFindPosInPar);
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  // Each paragraph break counts as one character, like the '\r' in FoundText. With 10 characters
  // in the first paragraph, a start at 7 and an end at 2 in the next, this gives 10 - 7 + 1 = 4,
  // and 4 + 2 = 6.
  int32_t len = s->CharCount - spos + 1;
  for (TParagraph* p = s->Next(); p != nullptr && p != e; p = p->Next()) len += p->CharCount + 1;
  return len + epos;
}

UnicodeString TZqTextFinder::FoundText() const {
  UnicodeString result;
  if (FFindPar == nullptr || FEndFindPar == nullptr) return result;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  for (TParagraph* p = s; p != nullptr; p = p->Next()) {
    // The offsets may be out of date if the text was edited since the find, so they are clamped to
    // the paragraph; the end is also kept from falling before the start.
    const int32_t from = std::clamp(p == s ? spos : 0, 0, p->CharCount);
    const int32_t to = std::clamp(p == e ? epos : p->CharCount, from, p->CharCount);
    result.append(p->CharItem.data() + from, static_cast<size_t>(to - from));
    // Leaving before the push keeps a break out of the result after the last paragraph.
    if (p == e) break;
    result.push_back(u'\r');
  }
  return result;
}

// ============================================================ matching

bool TZqTextFinder::SameChar(char16_t a, char16_t b) const {
  if (a == b) return true;
  if (CaseSensitive) return false;
  auto upper = [](char16_t c) -> char16_t {
    if (c > 254) return WideUpperChar(c);
    const UnicodeString u = UpperCase(std::u16string_view(&c, 1));
    // If the conversion gives nothing back, the character stands for itself.
    return u.empty() ? c : u[0];
  };
  return upper(a) == upper(b);
}

bool TZqTextFinder::AcceptedByFilter(TParagraph* par, int32_t from, int32_t to) const {
  const TZqCharAttr& filter = FCharAttr->CA();
  // An empty filter accepts any range, even an empty one. With a filter set, an empty range is
  // refused, since it has no character that could carry the attributes.
  if (filter.Mask() == 0) return true;
  if (par == nullptr || to <= from) return false;
  TZqRTFProps* props = FCursor != nullptr ? FCursor->RTFProps() : nullptr;
  if (props == nullptr || props->Attributes() == nullptr) return false;
  TZqCharAttr ca;
  bool haveLast = false;
  uint32_t last = 0;
  bool ok = false;
  for (int32_t i = from; i < to; ++i) {
    const uint32_t index = par->GetCharAttr(i);
    // Neighbouring characters often share an attribute index, so the lookup is repeated just when
    // the index changes. haveLast is needed because a first character with index 0 would equal the
    // initial value of last and be refused unchecked.
    if (!haveLast || index != last) {
      ca = TZqCharAttr();
      props->Attributes()->GetCharAttr(index, ca);
      ok = ZqCharAttrContains(ca, filter);
      haveLast = true;
      last = index;
    }
    if (!ok) return false;
  }
  return true;
}

bool TZqTextFinder::StopsRun(TParagraph* par, int32_t i) const {
  // An endChar of 0 turns this stop off. The three stops are independent, and the first that
  // applies ends a wildcard run.
  if (endChar != 0 && par->CharItem[i] == endChar) return true;
  if (EndAtSpace && (par->CharItem[i] == u' ' || par->IsCharObject(i))) return true;
  return EndAtWord && par->IsWordDelimiter(i);
}

bool TZqTextFinder::PastLimit(TParagraph* par, int32_t i) {
  // EndPosInPar is exclusive: with 5, the character at 4 can still be matched and reaching 5
  // aborts. FAbort then stays set, which lets nested MatchFrom calls unwind, until FindAgain
  // clears it.
  if (EndPar != nullptr && par == EndPar && i >= EndPosInPar) FAbort = true;
  return FAbort;
}

// Matches the pattern from index k against the paragraph from offset p, calling itself for what
// follows a wildcard. done receives the end of a complete match and may refuse it, in which case a
// wildcard goes on to try a longer run. A match never crosses a paragraph break.
bool TZqTextFinder::MatchFrom(TParagraph* par, size_t k, int32_t p,
                              const std::function<bool(int32_t)>& done) {
  const UnicodeString& pat = FFindString;
  while (k < pat.size()) {
    if (WildCard != 0 && pat[k] == WildCard) {
      // A wildcard at the end of the pattern has no following character to look for, so it takes
      // everything up to a stop or the end of the paragraph.
      if (k + 1 == pat.size()) {
        int32_t end = p;
        while (end < par->CharCount && !StopsRun(par, end)) {
          if (PastLimit(par, end)) return false;
          ++end;
        }
        return done(end);
      }
      const char16_t following = pat[k + 1];
      for (int32_t i = p; i < par->CharCount; ++i) {
        if (PastLimit(par, i)) return false;
        // The run cannot pass a stop, so the rest of the pattern has to match right here. With
        // EndAtSpace, "a* b" on "ax b" stops at offset 2, where " b" matches.
        if (StopsRun(par, i)) return MatchFrom(par, k + 1, i, done);
        // The shortest run is tried first. For "a*c" on "abcbc" from 0, the end 3 is offered
        // first, and 5 follows if done refuses it.
        if (SameChar(par->CharItem[i], following) && MatchFrom(par, k + 1, i, done)) return true;
        if (FAbort) return false;
      }
      return false;
    }
    if (p >= par->CharCount || PastLimit(par, p) || !SameChar(par->CharItem[p], pat[k])) {
      return false;
    }
    ++k;
    ++p;
  }
  return done(p);
}

bool TZqTextFinder::SearchForwards(TParagraph* par, int32_t pos) {
  const bool wild = WildCard != 0 && FFindString.find(WildCard) != UnicodeString::npos;
  // Just the first paragraph is entered at pos; later ones are searched from their first
  // character.
  for (TParagraph* p = par; p != nullptr; p = p->Next(), pos = 0) {
    for (int32_t c = std::max(pos, 0); c < p->CharCount; ++c) {
      if (PastLimit(p, c)) return false;
      int32_t matchEnd = -1;
      const bool hit = MatchFrom(p, 0, c, [&](int32_t end) {
        // A wildcard alone can match nothing when it meets a stop at once. Accepting that empty
        // match would leave Next at the same position, and the replace loops would not end.
        if (wild && end <= c) return false;
        // The neighbours on both sides must be delimiters. At the edges of a paragraph the offsets
        // asked about are -1 and CharCount. A pattern with a wildcard skips this test.
        if (!wild && WholeWord && !(p->IsWordDelimiter(c - 1) && p->IsWordDelimiter(end))) {
          return false;
        }
        if (!AcceptedByFilter(p, c, end)) return false;
        matchEnd = end;
        return true;
      });
      if (FAbort) return false;
      if (hit && matchEnd >= 0) {
        FFindPar = p;
        FFindPosInPar = c;
        FEndFindPar = p;
        FEndFindPosInPar = matchEnd;
        return true;
      }
    }
    // Needed when EndPosInPar lies at or past the end of the paragraph: the loop over characters
    // then never reaches the limit, and the search would run on into the next paragraph.
    if (EndPar != nullptr && p == EndPar) return false;
  }
  return false;
}

bool TZqTextFinder::SearchBackwards(TParagraph* par, int32_t pos) {
  const int32_t len = static_cast<int32_t>(FFindString.size());
  for (TParagraph* p = par; p != nullptr; p = p->prev()) {
    if (p != par) pos = p->CharCount - 1;
    // d is the last character of a candidate, and the lower bound keeps its start from going
    // negative. With d = 4 and a pattern of 3, the candidate covers offsets 2 to 4 and is stored
    // with the exclusive end 5.
    for (int32_t d = std::min(pos, p->CharCount - 1); d >= len - 1; --d) {
      const int32_t s = d - len + 1;
      bool same = true;
      for (int32_t k = len - 1; k >= 0 && same; --k) {
        same = SameChar(p->CharItem[s + k], FFindString[k]);
      }
      if (!same) continue;
      if (WholeWord && !(p->IsWordDelimiter(d + 1) && p->IsWordDelimiter(s - 1))) continue;
      const int32_t end = std::min(d + 1, p->CharCount);
      if (!AcceptedByFilter(p, s, end)) continue;
      FFindPar = p;
      FFindPosInPar = s;
      FEndFindPar = p;
      FEndFindPosInPar = end;
      return true;
    }
  }
  return false;
}

bool TZqTextFinder::FindAgain() {
  // The old end and the abort flag are cleared before anything can fail. After a failure the start
  // stays where it was and there is no end, so FoundLength gives 0 and SetFoundText does nothing.
  FDidFind = false;
  FEndFindPar = nullptr;
  FEndFindPosInPar = 0;
  FAbort = false;
  TZqRTFDataBlock* block = Block();
  if (block == nullptr || FFindString.empty()) return false;
  TParagraph* par = FFindPar;
  int32_t pos = FFindPosInPar;
  // A start left over from another block is refused, since walking from it would search text the
  // cursor is not in.
  if (par != nullptr && !InBlock(block, par)) return false;
  bool found;
  if (FBackwards) {
    if (par == nullptr) {
      par = block->LastPar();
      pos = par != nullptr ? par->CharCount - 1 : 0;
    } else if (pos > 0) {
      // The search takes pos as the last character of a candidate, so it begins one before the
      // stored offset. A match starting at 5 is followed by candidates ending with character 4,
      // and the two cannot overlap.
      pos = std::min(pos, par->CharCount) - 1;
    } else {
      // Nothing precedes offset 0, so the search goes on in the previous paragraph. If that one is
      // empty, pos becomes -1 and the search passes over it.
      par = par->prev();
      pos = par != nullptr ? par->CharCount - 1 : 0;
    }
    found = par != nullptr && SearchBackwards(par, pos);
  } else {
    if (par == nullptr) {
      par = block->FirstPar();
      pos = 0;
    }
    found = par != nullptr && SearchForwards(par, pos);
  }
  // Must follow the search, because the range callback given in the constructor reads the ends
  // stored by it.
  if (found) FFoundCharAttr->ReadCharAttr(true);
  return found;
}

bool TZqTextFinder::Next(std::u16string_view pattern) {
  // An empty pattern repeats the search with the last one.
  if (!pattern.empty()) FFindString = UnicodeString(pattern);
  if (FEndFindPar != nullptr) {
    TParagraph* s;
    TParagraph* e;
    int32_t spos;
    int32_t epos;
    OrderedMatch(s, spos, e, epos);
    // Continues after the previous match, so matches do not overlap: "aa" in "aaa" is found at 0,
    // and the next search begins at 2.
    FFindPar = e;
    FFindPosInPar = epos;
  }
  FBackwards = false;
  return FDidFind = FindAgain();
}

bool TZqTextFinder::prev(std::u16string_view pattern) {
  if (!pattern.empty()) FFindString = UnicodeString(pattern);
  if (FEndFindPar != nullptr) {
    TParagraph* s;
    TParagraph* e;
    int32_t spos;
    int32_t epos;
    OrderedMatch(s, spos, e, epos);
    // The counterpart of Next: the search goes on before the start of the previous match.
    FFindPar = s;
    FFindPosInPar = spos;
  }
  FBackwards = true;
  return FDidFind = FindAgain();
}

// ============================================================ the cursor

bool TZqTextFinder::MoveToFoundPositionStart() {
  if (FFindPar == nullptr || FCursor == nullptr) return false;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  return FCursor->MoveTo(s, spos, true);
}

bool TZqTextFinder::MoveToFoundPositionEnd() {
  if (FFindPar == nullptr || FEndFindPar == nullptr || FCursor == nullptr) return false;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  return FCursor->MoveTo(e, epos, true);
}

void TZqTextFinder::SelectText() {
  if (FCursor == nullptr || FFindPar == nullptr) return;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  // With no end or an empty match there is nothing to select, so the cursor is just moved.
  if (e == nullptr || spos == epos) {
    FCursor->MoveTo(s, spos, true);
    return;
  }
  // A match that spans paragraphs leaves both selection and cursor unchanged.
  if (s != e) return;
  FCursor->HideSelection();
  FCursor->SpeedSelectFromTo(s, spos, e, epos);
  // The earlier value is put back after the move, so a caller that had already set the flag keeps
  // it set.
  const bool disabled = FCursor->FDisableTextSelection;
  FCursor->FDisableTextSelection = true;
  FCursor->MoveTo(e, epos, true);
  FCursor->FDisableTextSelection = disabled;
}

int32_t TZqTextFinder::DropMarkerAtFoundPosition(int32_t Offset) {
  if (FCursor == nullptr || FFindPar == nullptr) return -1;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  // Offset counts from the start of the match and may be negative. The result is held inside that
  // paragraph: a start at 8 with -10 gives 0.
  return FCursor->DropMarkerAt(s, std::clamp(spos + Offset, 0, s->CharCount));
}

// ============================================================ replacing

bool TZqTextFinder::IsProtectedRange(TParagraph* par, int32_t from, int32_t to) const {
  IZqRTFEngine* engine = FCursor != nullptr ? FCursor->RTFEngine() : nullptr;
  // Without an engine, with NotingIsProtected above 0 or with an empty ProtectedProp, no character
  // counts as protected and the scan is skipped.
  if (engine == nullptr || engine->NotingIsProtected() > 0 || engine->ProtectedProp().Empty()) {
    return false;
  }
  for (int32_t i = from; i < to; ++i) {
    if (engine->IsProtected(par, i, false).Contains(zqNoDeleteChar)) return true;
  }
  return false;
}

void TZqTextFinder::SetFoundText(std::u16string_view text) {
  // There is no return value, so callers read this flag to tell a refusal from a replacement. It
  // is reset on each call so an earlier refusal does not linger.
  FWasProtected = false;
  if (FFindPar == nullptr || FEndFindPar == nullptr || FCursor == nullptr) return;
  TParagraph* s;
  TParagraph* e;
  int32_t spos;
  int32_t epos;
  OrderedMatch(s, spos, e, epos);
  spos = std::clamp(spos, 0, s->CharCount);
  const int32_t newLen = static_cast<int32_t>(text.size());
  IZqRTFEngine* engine = FCursor->RTFEngine();
  TZqRTFDataCollectionBase* doc = FCursor->Owner();
  if (s == e) {
    epos = std::clamp(epos, spos, s->CharCount);
    if (IsProtectedRange(s, spos, epos)) {
      FWasProtected = true;
      return;
    }
    if (engine != nullptr && doc != nullptr && engine->EditOptions().Contains(zqActivateUndo)) {
      // The undo copy has to be taken while the paragraph still holds the old text.
      doc->UndoBufferSaveTo(s, zquReplaceParText, zqutReplace);
    }
    // Read before the deletion, which would bring a different character to spos. At the end of the
    // paragraph there is no character to ask, so the index for that position is used.
    const uint32_t attr = spos < s->CharCount ? s->GetCharAttr(spos) : s->GetCharAttrIndexAt(spos);
    const int32_t oldLen = epos - spos;
    if (oldLen > 0) s->DeleteChars(spos, oldLen);
    const int32_t delta = newLen - oldLen;
    // Keeps the search limit on the same text. Replacing 3 characters with 5 moves a limit at 10
    // to 12; without this, a repeated replace would stop too early or too late.
    if (EndPar == s && EndPosInPar >= epos) EndPosInPar += delta;
    // In a reversed selection the later end is held in the block_s fields, so that pair is the one
    // to shift.
    int32_t& selEnd = FCursor->block_reverse ? FCursor->block_s_posinpar : FCursor->block_e_posinpar;
    TParagraph* selEndPar = FCursor->block_reverse ? FCursor->block_s_par : FCursor->block_e_par;
    if (selEndPar == s && selEnd >= spos) selEnd = std::max(spos, selEnd + delta);
    s->prop.Include(paprMustInit);
    s->prop.Include(paprMustReformat);
    if (newLen > 0) s->Insert(spos, text, attr);
  } else {
    // Protected text stops the deletion part way; then nothing is inserted,
    // since the old text is not gone.
    // Protected text anywhere in the match refuses the whole replacement,
    // as within one paragraph.
    for (TParagraph* p = s; p != nullptr; p = p->Next()) {
      if (IsProtectedRange(p, p == s ? spos : 0, p == e ? std::min(epos, p->CharCount)
                                                         : p->CharCount)) {
        FWasProtected = true;
        return;
      }
      if (p == e) break;
    }
    // The new text takes the attribute of the first matched character, as
    // within one paragraph; it is read while the match still exists.
    const uint32_t attr = spos < s->CharCount ? s->GetCharAttr(spos) : s->GetCharAttrIndexAt(spos);
    FCursor->SectionIsProtected = false;
    if (!FCursor->ClearTextInbetween(s, spos, e, epos, true, false)) return;
    // Some or all of the text went: the old end may no longer exist.
    FEndFindPar = s;
    FEndFindPosInPar = spos;
    if (FCursor->SectionIsProtected) {
      FWasProtected = true;
      return;
    }
    s->prop.Include(paprMustInit);
    s->prop.Include(paprMustReformat);
    if (newLen > 0) s->Insert(spos, text, attr);
  }
  FFindPar = s;
  FFindPosInPar = spos;
  // The match now covers the new text, so Next continues behind it and does not search the
  // inserted text again. Going backwards, prev continues from the start alone.
  if (!FBackwards) {
    FEndFindPar = s;
    FEndFindPosInPar = spos + newLen;
  }
}

TZqTextObj* TZqTextFinder::SetFoundImage(TZqObject* imageobj) {
  if (FFindPar == nullptr || FEndFindPar == nullptr) return nullptr;
  // The image occupies a single placeholder character, so the match is first replaced by it; the
  // object is then attached at the same offset.
  SetFoundText(u"\x01");
  if (FWasProtected) return nullptr;
  TParagraph* par = FFindPar;
  const int32_t pos = FFindPosInPar;
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(zqobjImage);
  // The paragraph takes over ownership below, so the plain pointer is fetched before the move.
  TZqTextObj* result = obj.get();
  par->SetObjectRef(pos, std::move(obj));
  if (imageobj != nullptr) {
    result->SetObjRef(imageobj);
    result->SetWidth(imageobj->WidthTW());
    result->SetHeight(imageobj->HeightTW());
  }
  return result;
}

int32_t TZqTextFinder::ReplaceAll(std::u16string_view Source, std::u16string_view Dest) {
  // Replaces from the current position onwards, while ReplaceAllW begins at the start of the
  // block. Both put FDidFind back, because their last Next always ends in a failed search.
  const bool didFind = FDidFind;
  int32_t count = 0;
  while (Next(Source)) {
    SetFoundText(Dest);
    // A refused match keeps its ends, so the following Next steps over it and it is not counted.
    if (FWasProtected) continue;
    // The search resumes after the inserted text, so a Dest containing Source is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa" with a count of 2.
    FEndFindPar = FFindPar;
    FEndFindPosInPar = FFindPosInPar + static_cast<int32_t>(Dest.size());
    ++count;
  }
  FDidFind = didFind;
  return count;
}

int32_t TZqTextFinder::ReplaceAllW(std::u16string_view Source, std::u16string_view Dest) {
  const bool didFind = FDidFind;
  int32_t count = 0;
  ToStart();
  while (Next(Source)) {
    SetFoundText(Dest);
    if (!FWasProtected) ++count;
  }
  FDidFind = didFind;
  return count;
}

// ============================================================ the cursor's find

bool TZqRTFDataCursor::Find(std::u16string_view FindStr, bool FindNext, bool MoveToEnd) {
  // Without FindNext the search restarts at the top of the block; with it, the search continues
  // behind the last match. When nothing is found, the cursor stays where it was.
  if (!FindNext) FFinder->ToStart();
  if (!FFinder->Next(FindStr)) return false;
  return MoveToEnd ? FFinder->MoveToFoundPositionEnd() : FFinder->MoveToFoundPositionStart();
}
