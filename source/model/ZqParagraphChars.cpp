// Characters of a paragraph: the parallel arrays, inserting, deleting,
// copying and moving characters with their attribute entries and objects,
// joining paragraphs, and the emptiness tests.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/rtl/codepages.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Trim uses this test and so stops at a line break, which IsWhiteSpace would count as blank.
bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Code units below 9 stand for objects.
constexpr char16_t kLastObjectCode = 8;

}  // namespace

// ================================================================ arrays

void TParagraph::SetCapacity(int32_t max) {
  if (CharMax >= max + 1) return;
  const size_t oldSize = CharItem.size();
  CharMax = max + 1;
  CharItem.resize(static_cast<size_t>(CharMax), 0);
  if (!CharPos.empty()) CharPos.resize(static_cast<size_t>(CharMax));
  TZqRTFProps* props = RTFProps();
  if (props == nullptr || !props->NoAttrUse) {
    const size_t oldAttr = CharAttr.size();
    CharAttr.resize(static_cast<size_t>(CharMax));  // new entries are 0
    if (CharCount > 0) {
      const uint32_t last = CharAttr[static_cast<size_t>(CharCount - 1)];
      // Room behind the old arrays takes the entry of the last character. With 5 characters, old
      // sizes of 6 and room for 8, entries 6 to 8 are copies of entry 4, while entry 5 stays as it
      // was.
      const size_t from = std::max({oldAttr, oldSize, static_cast<size_t>(CharCount + 1)});
      CharAttr.Fill(from, CharAttr.size(), last);
    }
  }
}

namespace {

// Gives back the room behind the size, unless it is little: a few spare
// places are cheaper than copying the array for them.
template <class Vector>
void ShrinkArray(Vector& v) {
  // For size 80 the limit is 80 / 8 + 8 = 18: a capacity of 98 stays, 99 is given back.
  if (v.capacity() - v.size() > v.size() / 8 + 8) v.shrink_to_fit();
}

}  // namespace

void TParagraph::Optimize() {
  CharMax = CharCount + 1;
  const size_t n = static_cast<size_t>(CharMax);
  CharItem.resize(n, 0);
  ShrinkArray(CharItem);
  if (!CharAttr.empty()) {
    CharAttr.resize(n);
    CharAttr.shrink_to_fit();
  }
  if (!CharPos.empty()) {
    CharPos.resize(n);
    CharPos.shrink_to_fit();
  }
  if (!_CharObjectIndex.empty()) {
    // The index array may have been shorter or longer than the text; here it gets the same length
    // as the others, with 0 in new places.
    _CharObjectIndex.resize(n, 0);
    ShrinkArray(_CharObjectIndex);
  }
}

// Has to succeed before entries are written, since CharAttr may still be empty. False means that
// the document keeps no attributes and the caller must leave the array alone.
bool TParagraph::NeedAttr() {
  TZqRTFProps* props = RTFProps();
  if (props != nullptr && props->NoAttrUse) return false;
  if (CharAttr.size() < static_cast<size_t>(CharMax))
    CharAttr.resize(static_cast<size_t>(CharMax));  // new entries are 0
  return true;
}

// Opens a gap of count places at from. The caller has reserved the room with SetCapacity and
// raises CharCount itself afterwards; the gap still holds old values until it is filled. The
// object indexes are not moved here, InsertCore opens their gap separately.
void TParagraph::ShiftRight(int32_t from, int32_t count) {
  const size_t n = static_cast<size_t>(CharCount - from);
  if (n == 0 || count <= 0) return;
  std::memmove(&CharItem[from + count], &CharItem[from], n * sizeof(char16_t));
  if (!CharAttr.empty()) CharAttr.Move(from + count, from, n);
  if (!CharPos.empty()) CharPos.Move(from + count, from, n);
}

// Expects from + count to be at most CharCount and leaves lowering CharCount to the caller. With
// 10 characters, from 3 and count 2, characters 5 to 9 move to 3 to 7, and places 8 and 9 are
// zeroed.
void TParagraph::ShiftLeft(int32_t from, int32_t count) {
  // Characters from + count .. CharCount - 1 move to from; the freed tail
  // is zeroed.
  const int32_t moved = CharCount - from - count;
  if (moved > 0) {
    const size_t n = static_cast<size_t>(moved);
    std::memmove(&CharItem[from], &CharItem[from + count], n * sizeof(char16_t));
    if (!CharAttr.empty()) CharAttr.Move(from, from + count, n);
    if (!CharPos.empty()) CharPos.Move(from, from + count, n);
  }
  // The index array may end before or after the text; its entries of the
  // deleted range go, so that it shrinks as insertions make it grow.
  const size_t indexCount = _CharObjectIndex.size();
  if (static_cast<size_t>(from) < indexCount) {
    const size_t last = std::min(indexCount, static_cast<size_t>(from + count));
    _CharObjectIndex.erase(_CharObjectIndex.begin() + from,
                           _CharObjectIndex.begin() + static_cast<std::ptrdiff_t>(last));
  }
  const int32_t tail = std::max(from, CharCount - count);
  std::fill(CharItem.begin() + tail, CharItem.begin() + CharCount, 0);
  if (!CharAttr.empty()) CharAttr.Fill(tail, CharCount, 0u);
  if (!CharPos.empty()) CharPos.Fill(tail, CharCount, TZqCharPos());
}

// ============================================================= insertion

int32_t TParagraph::InsertCore(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex,
                               bool full) {
  const int32_t len = static_cast<int32_t>(t.size());
  // The undo record is made first, while the paragraph still holds the old text.
  if (full && UndoActive()) RecordUndo(zquReplaceParText, zqutInput, Index);
  SetCapacity(CharCount + len);
  Index = std::clamp(Index, 0, CharCount);
  if (full && !CharAttr.empty()) {
    // These are still the old positions, so the loop meets the characters on both sides of the
    // insertion point before the shift moves them.
    for (int32_t i = Index - 1; i <= Index + 1; ++i) {
      if (i >= 0 && i < CharCount) CharAttr.Set(i, CharAttr[i] & ~ZqCharFlagsAroundEdit);
    }
  }
  // If the index array ends at or before Index, no later entry has to move and it may stay short.
  if (!_CharObjectIndex.empty() && Index < static_cast<int32_t>(_CharObjectIndex.size())) {
    _CharObjectIndex.insert(_CharObjectIndex.begin() + Index, static_cast<size_t>(len), 0u);
  }
  if (full) {
    if (TZqRTFDataCursor* cursor = MarkerCursor()) {
      bool anyLeft = false;
      for (int32_t id = 1; id <= cursor->MarkerCount(); ++id) {
        TZqDroppedTextMarkers* marker = cursor->Marker(id);
        if (marker->ThePar != this) continue;
        // A marker exactly at Index moves along and so stands behind the inserted text.
        if (marker->posinpar >= Index) marker->posinpar += len;
        anyLeft = true;
      }
      // Only a paragraph that no marker points into loses the flag.
      if (!anyLeft) prop.Exclude(paprHasDroppedMarker);
    }
  }
  // Called before the shift, while the arrays and CharCount still describe the old text.
  if (full) ZqDropCapCharsInserted(this, Index, len);
  ShiftRight(Index, len);
  for (int32_t i = 0; i < len; ++i) CharItem[Index + i] = t[static_cast<size_t>(i)];
  if (!CharAttr.empty()) CharAttr.Fill(Index, Index + len, CharAttrIndex);
  if (!CharPos.empty()) CharPos.Fill(Index, Index + len, TZqCharPos());
  CharCount += len;
  LengthChanged();
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
  if (full) ParChanged();
  return Index + len;
}

int32_t TParagraph::Insert(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex) {
  return InsertCore(Index, t, CharAttrIndex, true);
}

int32_t TParagraph::InsertQuickly(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex) {
  return InsertCore(Index, t, CharAttrIndex, false);
}

int32_t TParagraph::Insert(int32_t Index, std::unique_ptr<TZqTextObj> TxtObject, char16_t ObjChar,
                           uint32_t CharAttrIndex) {
  // Clamped here as well as in InsertCore, because SetObjectIndex below has to hit the very place
  // where the character went.
  const int32_t at = std::clamp(Index, 0, CharCount);
  const int32_t after = InsertCore(at, std::u16string_view(&ObjChar, 1), CharAttrIndex, true);
  if (TxtObject) {
    // An index above 0 means the object was taken in. Otherwise TxtObject keeps it and destroys it
    // on return, and the character stays without an object.
    const int32_t index = TxtObject->Attach(this);
    if (index > 0) {
      (void)TxtObject.release();  // the object table owns it now
      SetObjectIndex(at, static_cast<uint32_t>(index));
    }
  }
  // InsertCore gave notice before the object was attached, so it is given again now that the
  // object is in place.
  ParChanged();
  return after;
}

// Empties the text and frees its objects but leaves the attribute entries in place; InsertCore
// overwrites the ones it needs. With ChildrenToo the nested paragraphs and the template links go
// as well.
void TParagraph::ClearText(bool ChildrenToo) {
  std::fill(CharItem.begin(), CharItem.end(), 0);
  CharCount = 0;
  LengthChanged();
  _CharObjectIndex.clear();
  for (size_t slot = 0; slot < FTextObjectRefs.size(); ++slot) {
    if (FTextObjectRefs[slot]) FreeObjectAt(slot);
  }
  FTextObjectRefs.clear();
  CharPos.clear();
  FRTLCarets.reset();
  prop.Include(paprMustReformat);
  if (!ChildrenToo) return;
  // A table that has this attribute takes over the value of its first child, which has to be read
  // before the children are let go below.
  if (prop.Contains(paprIsTable) && FChildPar != nullptr && AHasAttrib(ZqAT_SpaceBetween)) {
    int32_t value = 0;
    if (FChildPar->AGet(ZqAT_SpaceBetween, value)) ASet(ZqAT_SpaceBetween, value);
  }
  SetTemplatePar(nullptr);
  SetSourceTemplate(nullptr);
  SetChildPar(nullptr);
}

// ============================================================ plain text

uint8_t TParagraph::GetANSIChar(int32_t pos_in_par) const {
  // The position behind the last character reads as a carriage return and stands for the paragraph
  // end. Characters that do not fit a byte give 255, as 0x20AC does.
  if (pos_in_par == CharCount) return 13;
  if (pos_in_par < 0 || pos_in_par > CharCount) return 0;
  const char16_t c = CharItem[pos_in_par];
  return c > 255 ? 255 : static_cast<uint8_t>(c);
}

void TParagraph::SetANSIChar(int32_t pos_in_par, char16_t x) {
  if (pos_in_par >= 0 && pos_in_par < CharCount) CharItem[pos_in_par] = x;
}

// Object characters are left out, so a position in the result can lie before the matching position
// in the paragraph.
UnicodeString TParagraph::WideText() const {
  UnicodeString text;
  text.reserve(static_cast<size_t>(CharCount));
  for (int32_t i = 0; i < CharCount; ++i) {
    if (CharItem[i] > kLastObjectCode) text.push_back(CharItem[i]);
  }
  return text;
}

void TParagraph::SetWideText(const UnicodeString& text) {
  // Recorded before ClearText, since the old text is gone afterwards.
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutDeleteText);
  ClearText(false);
  Insert(0, text, 0);
}

AnsiString TParagraph::ANSIText() const {
  AnsiString text;
  text.reserve(static_cast<size_t>(CharCount));
  for (int32_t i = 0; i < CharCount; ++i) {
    const uint8_t low = static_cast<uint8_t>(CharItem[i] & 0xFF);
    if (low > kLastObjectCode) text.push_back(static_cast<char>(low));
  }
  return text;
}

void TParagraph::SetANSIText(const AnsiString& text) {
  // The bytes are read in the active code page of the system, so the same string can give other
  // characters on another machine.
  SetWideText(CodePageToUnicode(GetACP(), text));
}

// An empty text or an object at the end gives DefaultChar and deletes nothing, so no object can
// lose its character here.
char16_t TParagraph::LastChar(bool DeleteIt, char16_t DefaultChar) {
  if (CharCount == 0 || IsCharObject(CharCount - 1)) return DefaultChar;
  const int32_t last = CharCount - 1;
  const char16_t c = CharItem[last];
  if (DeleteIt) {
    CharItem[last] = 0;
    if (!CharAttr.empty()) CharAttr.Set(last, 0);
    CharCount = last;
    LengthChanged();
  }
  return c;
}

// ===================================================== copying and moving

void TParagraph::CopyChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex) {
  if (Dest == nullptr || SourceIndex < 0 || SourceIndex >= CharCount) return;
  // Character, entry and object are fetched before the insertion, because Dest may be this
  // paragraph and its positions shift then.
  const char16_t c = CharItem[SourceIndex];
  uint32_t entry = CharAttr.empty() ? 0 : CharAttr[SourceIndex];
  // Entries index the cache of the document properties; another document
  // gets the same attributes under its own index.
  if (Dest->RTFProps() != RTFProps()) entry = Dest->TranslateCharAttr(*this, entry);
  const TZqTextObj* obj = GetObjectRef(SourceIndex);
  DestIndex = std::clamp(DestIndex, 0, Dest->CharCount);
  Dest->Insert(DestIndex, std::u16string_view(&c, 1), entry);
  // The copy gets an object of its own, so that deleting one character leaves the other's object
  // alone.
  if (obj != nullptr) Dest->SetObjectIndex(DestIndex, Dest->AttachCopyOf(*obj));
}

// Between paragraphs a move is a copy and a deletion. Within one paragraph the object itself is
// kept and only its character is taken out and put back.
void TParagraph::MoveChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex) {
  if (Dest == nullptr || SourceIndex < 0 || SourceIndex >= CharCount) return;
  if (Dest != this) {
    CopyChar(SourceIndex, Dest, DestIndex);
    DeleteChar(SourceIndex);
    return;
  }
  const char16_t c = CharItem[SourceIndex];
  const uint32_t entry = CharAttr.empty() ? 0 : CharAttr[SourceIndex];
  const uint32_t objectIndex = GetObjectIndex(SourceIndex);
  // Without its index the object survives the deletion of its character.
  if (objectIndex != 0) _CharObjectIndex[SourceIndex] = 0;
  DeleteChar(SourceIndex);
  // DestIndex counts in the text before the move. Moving character 1 of "abcd" to 3 first leaves
  // "acd", so the target becomes 2 and the result is "acbd".
  if (DestIndex > SourceIndex) --DestIndex;
  DestIndex = std::clamp(DestIndex, 0, CharCount);
  Insert(DestIndex, std::u16string_view(&c, 1), entry);
  if (objectIndex != 0) SetObjectIndex(DestIndex, objectIndex);
}

void TParagraph::CopyText(TParagraph* Dest, int32_t DestIndex) {
  // CharCount is read once for the call, so a paragraph copied into itself is doubled and does not
  // chase its own growing end.
  if (Dest != nullptr) Dest->CopyCharsFrom(this, DestIndex, CharCount);
}

// Inserts copies of the first count characters of source at Index. The returned position counts on
// each copy having been made, so count has to stay within the length of the source.
int32_t TParagraph::CopyCharsFrom(TParagraph* source, int32_t Index, int32_t count) {
  const int32_t start = std::clamp(Index, 0, CharCount);
  for (int32_t i = 0; i < count; ++i) {
    // Copying within one paragraph: the i copies made so far all stand
    // before an original character at or behind the insertion point.
    const int32_t from = source == this && i >= start ? i + i : i;
    source->CopyChar(from, this, start + i);
  }
  return start + count;
}

// ============================================================== deleting

bool TParagraph::AnyCharReferences(uint32_t index) const {
  // The index array can be longer than the text; entries behind the last character must not keep
  // an object alive.
  const size_t end = std::min(_CharObjectIndex.size(), static_cast<size_t>(CharCount));
  for (size_t i = 0; i < end; ++i) {
    if (_CharObjectIndex[i] == index) return true;
  }
  return false;
}

// Removes one character and corrects markers and lines in place, where DeleteChars asks for a new
// format instead. The object goes too, unless another character still refers to it.
bool TParagraph::DeleteChar(int32_t Index) {
  if (Index < 0 || Index >= CharCount) return false;
  if (UndoActive()) {
    try {
      RecordUndo(zquReplaceParText, zqutDeleteText, Index);
    } catch (const Exception&) {
      // A failed undo record does not stop the deletion.
    }
  }
  if (!CharAttr.empty()) {
    if (Index > 0) CharAttr.Set(Index - 1, CharAttr[Index - 1] & ~ZqCharFlagsAroundEdit);
    if (Index + 1 < CharCount)
      CharAttr.Set(Index + 1, CharAttr[Index + 1] & ~ZqCharFlagsAroundEdit);
  }
  if (TZqRTFDataCursor* cursor = MarkerCursor()) {
    bool anyLeft = false;
    for (int32_t id = 1; id <= cursor->MarkerCount(); ++id) {
      TZqDroppedTextMarkers* marker = cursor->Marker(id);
      if (marker->ThePar != this) continue;
      // A marker at Index stays, now in front of the following character; those behind it move one
      // to the left.
      if (marker->posinpar > Index) --marker->posinpar;
      anyLeft = true;
    }
    if (!anyLeft) prop.Exclude(paprHasDroppedMarker);
  }
  // The index has to be read before the shift, which removes its entry.
  const uint32_t objectIndex = GetObjectIndex(Index);
  ZqDropCapCharsDeleted(this, Index, 1);
  ShiftLeft(Index, 1);
  --CharCount;
  LengthChanged();
  // Asked after the shift and the new CharCount, so that the deleted character is no longer
  // counted as a reference.
  if (objectIndex != 0 && !AnyCharReferences(objectIndex)) DeleteZqTextObj(objectIndex);
  for (TLine& line : Lines) {
    // Deleting character 5 shortens a line over 4 to 6 to length 2 and moves a line starting at 7
    // to 6. Lines that end before Index stay as they are.
    if (line.CharStart > Index) {
      --line.CharStart;
    } else if (Index < line.CharStart + line.CharPLen) {
      --line.CharPLen;
    }
  }
  prop.Include(paprMustInit);
  ParChanged();
  return true;
}

bool TParagraph::DeleteChars(int32_t Index, int32_t Count) {
  if (Index >= CharCount || Count < 1) return false;
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutDeleteText, Index);
  Index = std::max(Index, 0);
  Count = std::min(Count, CharCount - Index);
  ZqDropCapCharsDeleted(this, Index, Count);
  ShiftLeft(Index, Count);
  CharCount -= Count;
  LengthChanged();
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
  if (TZqRTFDataCursor* cursor = MarkerCursor()) {
    for (int32_t id = 1; id <= cursor->MarkerCount(); ++id) {
      TZqDroppedTextMarkers* marker = cursor->Marker(id);
      if (marker->ThePar != this || marker->posinpar <= Index) continue;
      // Markers inside the deleted range fall to its start. With Index 4 and Count 3, a marker at
      // 9 goes to 6 and one at 5 goes to 4.
      marker->posinpar = marker->posinpar >= Index + Count ? marker->posinpar - Count : Index;
    }
  }
  // Runs after the shift, when the index entries of the deleted range are gone. This replaces the
  // single check that DeleteChar makes for its one object.
  OptimizeObjectRefs();
  ParChanged();
  return true;
}

// Cuts blanks and tabs at both ends and joins away empty paragraphs there. Each join can fail, for
// instance before a table, and its loop then has to stop, as the same condition would hold
// forever.
void TParagraph::Trim() {
  while (CharCount > 0 && IsBlankOrTab(CharItem[0])) DeleteChar(0);
  while (CharCount == 0 && FChildPar != nullptr) {
    if (!DeleteParagraphEnd()) break;
  }
  // The last child is fetched anew in each pass, because a join removes it and may leave another
  // one last.
  while (TParagraph* last = LastChild()) {
    while (last->CharCount > 0 && IsBlankOrTab(last->CharItem[last->CharCount - 1])) {
      last->DeleteChar(last->CharCount - 1);
    }
    if (last->CharCount > 0) break;
    // An empty last child is removed by joining it to the paragraph in front: its previous
    // sibling, or this paragraph if it is the only child.
    TParagraph* joiner = last->FPrevPar != nullptr ? last->FPrevPar : this;
    if (!joiner->DeleteParagraphEnd()) break;
  }
  while (CharCount > 0 && IsBlankOrTab(CharItem[CharCount - 1])) DeleteChar(CharCount - 1);
}

// =============================================================== joining

void TParagraph::AppendCharsOf(TParagraph& source) {
  // An empty paragraph has no characters whose entries count, so it takes the loaded entry of the
  // source before anything else.
  if (CharCount == 0) FLoadedCharAttr = source.FLoadedCharAttr;
  if (source.CharCount == 0) return;
  // The stored positions and carets describe the old text and are dropped, so that only the other
  // arrays have to be joined.
  CharPos.clear();
  FRTLCarets.reset();
  const int32_t at = CharCount;
  const int32_t n = source.CharCount;
  SetCapacity(at + n);
  if (!source.FTextObjectRefs.empty()) {
    // The live objects of the source move into free slots of this table
    // (or behind it); 32-bit indexes keep every moved index valid however
    // large the table grows.
    std::vector<uint32_t> newIndex(source.FTextObjectRefs.size() + 1, 0);
    size_t freeSlot = 0;
    for (size_t slot = 0; slot < source.FTextObjectRefs.size(); ++slot) {
      std::unique_ptr<TZqTextObj>& moved = source.FTextObjectRefs[slot];
      if (!moved) continue;
      while (freeSlot < FTextObjectRefs.size() && FTextObjectRefs[freeSlot]) ++freeSlot;
      if (freeSlot == FTextObjectRefs.size()) FTextObjectRefs.emplace_back();
      moved->FParentParObj = this;
      FTextObjectRefs[freeSlot] = std::move(moved);
      newIndex[slot + 1] = static_cast<uint32_t>(freeSlot + 1);
    }
    if (_CharObjectIndex.size() < static_cast<size_t>(at + n)) {
      _CharObjectIndex.resize(static_cast<size_t>(at + n), 0);
    }
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t index = source.GetObjectIndex(i);
      _CharObjectIndex[static_cast<size_t>(at + i)] = index < newIndex.size() ? newIndex[index] : 0;
    }
    source._CharObjectIndex.clear();
    source.FTextObjectRefs.clear();
  } else if (!_CharObjectIndex.empty()) {
    // The array may reach behind the text with leftover entries; they are zeroed so that none of
    // the appended characters picks up an old object.
    const size_t end = std::min(_CharObjectIndex.size(), static_cast<size_t>(at + n));
    std::fill(_CharObjectIndex.begin() + std::min(static_cast<size_t>(at), end),
              _CharObjectIndex.begin() + end, 0u);
  }
  std::copy_n(source.CharItem.begin(), n, CharItem.begin() + at);
  if (!CharAttr.empty() && !source.CharAttr.empty()) {
    for (int32_t i = 0; i < n; ++i) CharAttr.Set(at + i, source.CharAttr[i]);
  }
  CharCount = at + n;
  LengthChanged();
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
}

// Takes the paragraph whose text was just appended out of the tree and frees it. The offset is the
// length from before the append, so a marker at 3 in the joined text with offset 10 moves to 13.
void TParagraph::RemoveJoined(TParagraph* joined, int32_t offset) {
  // Markers keep their place in the text, now in this paragraph.
  TZqRTFDataCursor* cursor = joined->MarkerCursor();
  if (cursor != nullptr) {
    for (int32_t id = 1; id <= cursor->MarkerCount(); ++id) {
      TZqDroppedTextMarkers* marker = cursor->Marker(id);
      if (marker->ThePar != joined) continue;
      marker->ThePar = this;
      marker->posinpar += offset;
      prop.Include(paprHasDroppedMarker);
    }
    joined->prop.Exclude(paprHasDroppedMarker);
  }
  // Its children take its place in front of its following siblings, so
  // that joining never drops nested text.
  if (TParagraph* children = joined->FChildPar) {
    // The link is cut first, so that freeing the joined paragraph does not take its children
    // along.
    joined->FChildPar = nullptr;
    TParagraph* last = children;
    for (TParagraph* c = children; c != nullptr; c = c->FNextPar) {
      c->FParentPar = joined->FParentPar;
      last = c;
    }
    // The chain becomes joined, its children, then the old next sibling. Unlinking joined
    // afterwards closes the gap in front of the children.
    last->FNextPar = joined->FNextPar;
    if (joined->FNextPar != nullptr) joined->FNextPar->FPrevPar = last;
    joined->FNextPar = children;
    children->FPrevPar = joined;
  }
  joined->UnlinkParagraph();
  FreeChain(joined);
}

// Joins the following paragraph to this one and tells whether it did; Trim relies on that to end
// its loops. For a table, or a standard paragraph with children, the candidate is the first child,
// otherwise the next sibling. A table is not joined, and ParChanged is called either way.
bool TParagraph::DeleteParagraphEnd() {
  TZqRTFDataBlock* block = RTFDataBlock();
  bool result = false;
  TParagraph* joined = nullptr;
  if (prop.Contains(paprIsTable) || (FParagraphType == zqIsSTDPar && FChildPar != nullptr)) {
    if (FChildPar != nullptr && !FChildPar->IsTable()) joined = FChildPar;
  } else if (FNextPar != nullptr && !FNextPar->IsTable() && block != nullptr &&
             (AGetDefInherited(ZqAT_ParFlags, 0) & 0x10) == 0) {
    const bool differentStyles = BaseStyleNr() != FNextPar->BaseStyleNr();
    if ((FormatOptionsEx() & zqfDontCombineDifferentStylePars) == 0 || !differentStyles) {
      joined = FNextPar;
    }
  }
  if (joined != nullptr) {
    const bool undoWas = block != nullptr && block->ActivateUNDO();
    if (undoWas) {
      // Two records are needed, one for the text of this paragraph and one for the paragraph that
      // will vanish. Recording is then switched off, so that the steps of the join add none of
      // their own.
      RecordUndo(zquReplaceParText, zqutDeleteText);
      joined->RecordUndo(zquInsertPar, zqutDeleteText);
      block->SetActivateUNDO(false);
    }
    try {
      const int32_t offset = CharCount;
      AppendCharsOf(*joined);
      RemoveJoined(joined, offset);
    } catch (...) {
      // Recording has to come back on after a failure as well, or later edits would go unrecorded.
      if (undoWas) block->SetActivateUNDO(true);
      throw;
    }
    if (undoWas) block->SetActivateUNDO(true);
    result = true;
  }
  ParChanged();
  return result;
}

// ======================================================== emptiness tests

bool TParagraph::IsEmpty(bool IgnoreWhiteSpace, const TZqTextObjTypes& IgnoredOpenObjectTypes,
                         const TZqTextObjTypes& IgnoredClosingObjectTypes) const {
  // No characters means empty even if there are children; they count only once there is text.
  // IsEmptyWithEmptyChildren looks into the nested paragraphs.
  if (CharCount == 0) return true;
  if (FChildPar != nullptr) return false;
  for (int32_t i = 0; i < CharCount; ++i) {
    if (const TZqTextObj* obj = GetObjectRef(i)) {
      // Opening and closing objects have a list each, so a caller can ignore the end of a pair and
      // still count its start.
      const TZqTextObjTypes& ignored =
          obj->Mode().Contains(zqobjIsClosing) ? IgnoredClosingObjectTypes : IgnoredOpenObjectTypes;
      if (!ignored.Contains(obj->ObjType())) return false;
    } else if (!IgnoreWhiteSpace || !IsWhiteSpace(CharItem[i])) {
      return false;
    }
  }
  return true;
}

bool TParagraph::IsEmptyWithEmptyChildren() const {
  for (const TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) {
    if (p->CharCount > 0) return false;
  }
  return true;
}

// For the container types listed, a child is content enough. For other types children are not
// looked at, so the result speaks of this paragraph's own text.
bool TParagraph::Empty(const TZqTextObjTypes& ExceptForObjects, bool ExceptForWhiteSpace,
                       bool IgnoreClosingTagsOnly) const {
  switch (FParagraphType) {
    case zqIsTable:
    case zqIsTableRow:
    case zqIsXMLTopLevel:
    case zqIsXMLSubLevel:
    case zqIsReportGroup:
      if (FChildPar != nullptr) return false;
      break;
    default:
      break;
  }
  if (!FTextObjectRefs.empty()) {
    for (int32_t i = 0; i < CharCount; ++i) {
      if (const TZqTextObj* obj = GetObjectRef(i)) {
        if (!ExceptForObjects.Contains(obj->ObjType())) return false;
        if (IgnoreClosingTagsOnly && !obj->Mode().Contains(zqobjIsClosing)) return false;
      } else if (!ExceptForWhiteSpace || CharItem[i] > 32) {
        return false;
      }
    }
    return true;
  }
  for (int32_t i = 0; i < CharCount; ++i) {
    if (!ExceptForWhiteSpace || !IsWhiteSpace(CharItem[i])) return false;
  }
  return true;
}

// Codes from 9 to 32 do not count as content. Codes up to 8 count if an object stands behind them
// that is not on the ignored list.
bool TParagraph::IsNonSpace(const TZqTextObjTypes& IgnoredObjTypes, bool IgnoreChildren) const {
  if (!IgnoreChildren && FChildPar != nullptr) return true;
  for (int32_t i = 0; i < CharCount; ++i) {
    const char16_t c = CharItem[i];
    if (c > 32) return true;
    if (c <= kLastObjectCode) {
      const TZqTextObj* obj = GetObjectRef(i);
      if (obj != nullptr && !IgnoredObjTypes.Contains(obj->ObjType())) return true;
    }
  }
  return false;
}

bool TParagraph::ContainsText(const TZqTextObjTypes& IgnoreObjects) const {
  for (const TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (const TZqTextObj* obj = p->GetObjectRef(i)) {
        if (!IgnoreObjects.Contains(obj->ObjType())) return true;
      } else if (!IsWhiteSpace(p->CharItem[i])) {
        return true;
      }
    }
    // A merged cell shows the text of the cell where its span starts, so that one is searched too.
    // The test for start != p keeps the call from running into itself.
    if (p->prop.Contains(paprIsTable) && p->prop.Contains(paprRowMerge)) {
      const TParagraph* start = p->StartSpan();
      if (start != p && start->ContainsText(IgnoreObjects)) return true;
    }
  }
  return false;
}
