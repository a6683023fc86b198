// Pairs of text objects (an opening and a closing object, matched by their
// tag or by nesting) and the embedded text between them.
#include <algorithm>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqTextObj.h"

// Positions of the two object characters themselves; the embedded text lies strictly between them.
// FindPair fills it, and the contents are meaningful only when that answered true.
struct TZqTextObj::TPairEnds {
  TParagraph* startPar = nullptr;
  int32_t startPos = 0;
  TParagraph* endPar = nullptr;
  int32_t endPos = 0;
};

namespace {

// EmbeddedText leaves out character codes up to this one, but EmbeddedTextWidthAndLength still
// counts them.
constexpr char16_t kLastObjectCode = 8;

// Visits the characters strictly between the two ends, paragraph by
// paragraph in tree order; boundary() runs between two paragraphs.
template <typename Visit, typename Boundary>
void WalkBetween(TParagraph* startPar, int32_t startPos, TParagraph* endPar, int32_t endPos,
                 Visit&& visit, Boundary&& boundary) {
  // Starts behind the opening object. From position 2 in a paragraph of 5 characters to position 3
  // in the next one, the walk visits 3 and 4, calls boundary(), then visits 0, 1 and 2.
  int32_t from = startPos + 1;
  for (TParagraph* p = startPar; p != nullptr;) {
    const int32_t to = p == endPar ? endPos : p->CharCount;
    for (int32_t i = std::max(from, 0); i < to; ++i) {
      if (!visit(p, i)) return;
    }
    if (p == endPar) return;
    p = p->Next();
    if (p == nullptr) return;
    boundary();
    from = 0;
  }
}

}  // namespace

// A null HostPar starts the search at this object's own position; otherwise it starts at HostPar
// and Index. Index is changed only when a partner is found.
TParagraph* TZqTextObj::FindPartner(TParagraph* HostPar, int32_t& Index, bool forward) const {
  // Forward from an opening object, backward from a closing one: objects of
  // the own half nest one level deeper, the other half at depth 1 answers.
  const TZqTextObjMode own = forward ? zqobjIsOpening : zqobjIsClosing;
  const TZqTextObjMode partner = forward ? zqobjIsClosing : zqobjIsOpening;
  // Without a tag the partner is found by counting nested pairs, which needs to know which half
  // this object is. A tag is enough by itself.
  if (FTag == 0 && !FObjMode.Contains(own)) return nullptr;
  TParagraph* par = HostPar;
  int32_t pos = Index;
  if (par == nullptr && !OwnPosition(par, pos)) return nullptr;
  int32_t depth = 1;
  while (forward ? par->LocateNextChar(par, pos) : par->LocatePrevChar(par, pos)) {
    const TZqTextObj* obj = par->GetObjectRef(pos);
    if (obj == nullptr || obj == this) continue;
    if (FTag != 0) {
      // The nearest other object with the same tag is the partner, whatever its type or mode, so
      // tagged pairs may overlap.
      if (obj->FTag != FTag) continue;
    } else {
      // Only objects of the same type count for nesting. Searching forward over an inner pair, its
      // opening object raises depth to 2 and its closing one lowers it to 1, so the next closing
      // object is the partner.
      if (obj->FObjType != FObjType) continue;
      if (obj->FObjMode.Contains(own)) {
        ++depth;
        continue;
      }
      if (!obj->FObjMode.Contains(partner)) continue;
      if (depth > 1) {
        --depth;
        continue;
      }
    }
    Index = pos;
    return par;
  }
  return nullptr;
}

TParagraph* TZqTextObj::GetEndTag(TParagraph* HostPar, int32_t& Index) const {
  return FindPartner(HostPar, Index, true);
}

TZqTextObj* TZqTextObj::EndTag() const {
  int32_t pos = 0;
  TParagraph* par = GetEndTag(nullptr, pos);
  return par != nullptr ? par->GetObjectRef(pos) : nullptr;
}

TParagraph* TZqTextObj::GetStartTag(TParagraph* HostPar, int32_t& Index) const {
  return FindPartner(HostPar, Index, false);
}

TZqTextObj* TZqTextObj::StartTag() const {
  int32_t pos = 0;
  TParagraph* par = GetStartTag(nullptr, pos);
  return par != nullptr ? par->GetObjectRef(pos) : nullptr;
}

// An object with both modes is treated as the opening one. With neither mode the answer is false,
// even if a tag would lead to a partner.
bool TZqTextObj::FindPair(TPairEnds& ends) const {
  if (FObjMode.Contains(zqobjIsOpening)) {
    if (!OwnPosition(ends.startPar, ends.startPos)) return false;
    ends.endPos = 0;
    ends.endPar = GetEndTag(nullptr, ends.endPos);
    return ends.endPar != nullptr;
  }
  if (FObjMode.Contains(zqobjIsClosing)) {
    if (!OwnPosition(ends.endPar, ends.endPos)) return false;
    ends.startPos = 0;
    ends.startPar = GetStartTag(nullptr, ends.startPos);
    return ends.startPar != nullptr;
  }
  return false;
}

// Paragraphs are joined by a line feed. An empty result can mean an empty pair or no pair at all.
UnicodeString TZqTextObj::EmbeddedText() const {
  TPairEnds ends;
  UnicodeString text;
  if (!FindPair(ends)) return text;
  WalkBetween(
      ends.startPar, ends.startPos, ends.endPar, ends.endPos,
      [&](TParagraph* p, int32_t i) {
        if (p->CharItem[i] > kLastObjectCode) text.push_back(p->CharItem[i]);
        return true;
      },
      [&] { text.push_back(u'\n'); });
  return text;
}

// Len is zeroed even on failure, but Width is then left untouched. Len adds one per paragraph
// boundary and includes object codes, so it can exceed the length of EmbeddedText: "ab" plus an
// object code, then "c" in the next paragraph, gives 5 against 4.
bool TZqTextObj::EmbeddedTextWidthAndLength(int32_t& Width, int32_t& Len) const {
  Len = 0;
  TPairEnds ends;
  if (!FindPair(ends)) return false;
  int32_t width = 0;
  WalkBetween(
      ends.startPar, ends.startPos, ends.endPar, ends.endPos,
      [&](TParagraph* p, int32_t i) {
        ++Len;
        // Characters without an entry in CharPos count in Len but add no width.
        if (static_cast<size_t>(i) < p->CharPos.size()) width += p->CharPos[i].Width;
        return true;
      },
      [&] { ++Len; });
  Width = width;
  return true;
}

int32_t TZqTextObj::EmbeddedTextLength() const {
  int32_t width = 0;
  int32_t len = 0;
  EmbeddedTextWidthAndLength(width, len);
  return len;
}

// Answers the first match in text order, including objects nested in other pairs; the visitor
// returns false to end the walk there.
TZqTextObj* TZqTextObj::GetContainedObject(const TZqTextObjTypes& OfTypes) const {
  TPairEnds ends;
  if (!FindPair(ends)) return nullptr;
  TZqTextObj* found = nullptr;
  WalkBetween(
      ends.startPar, ends.startPos, ends.endPar, ends.endPos,
      [&](TParagraph* p, int32_t i) {
        TZqTextObj* obj = p->GetObjectRef(i);
        if (obj != nullptr && OfTypes.Contains(obj->FObjType)) found = obj;
        return found == nullptr;
      },
      [] {});
  return found;
}
