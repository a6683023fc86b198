/*
 * Tracks the character attributes in force while the objects of a text are walked in order. An
 * opening object with a style pushes the current record together with its tag and then applies its
 * styles. A closing object pops only when its tag equals the one on top, which restores the record
 * from before the opening. For a paragraph, the stack is cleared, the base record is built from
 * document defaults and paragraph styles, and the objects before a position are then fed through
 * it.
 */
#include "source/model/ZqCharAttrStack.h"

#include <algorithm>

#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

void TZqCharAttrStack::Push() {
  // Both vectors grow by the same step and share cacount as their fill level. Pop only lowers the
  // count, so the room is reused: the 11th nested entry is the one that raises the capacity from
  // 10 to 20.
  if (cacount == Capacity()) {
    castack.resize(castack.size() + kGrowBy);
    castackids.resize(castackids.size() + kGrowBy);
  }
  castack[static_cast<size_t>(cacount)] = ca;
  // Overwrites an id left by an earlier entry in this slot. Handle puts in the tag after pushing,
  // while a direct Push keeps 0.
  castackids[static_cast<size_t>(cacount)] = 0;
  ++cacount;
}

bool TZqCharAttrStack::Pop() {
  if (cacount < 1) return false;
  --cacount;
  ca = castack[static_cast<size_t>(cacount)];
  return true;
}

void TZqCharAttrStack::Clear() {
  cacount = 0;
  ca = TZqCharAttr();
  FUsed = false;
}

TZqTextStyle* TZqCharAttrStack::NamedStyle(const TZqTextObj& obj, bool codeChecksParStyles) const {
  TZqRTFProps* props = FCollection != nullptr ? FCollection->RTFProps() : nullptr;
  if (props == nullptr) return nullptr;
  TZqRTFStyleCollection* styles = props->ParStyles();
  // Code objects are looked up by their own name, so this comes before the test that requires a
  // style name and a parent paragraph.
  if (codeChecksParStyles && obj.ObjType() == zqobjCode) {
    return styles->FindTextStyle(obj.Name(), UnicodeString(), ZqStyleUsedByAll);
  }
  if (obj.StyleName().empty() || obj.ParentPar() == nullptr) return nullptr;
  switch (obj.ObjType()) {
    case zqobjHyperlink:
    case zqobjBookmark:
      // The style name is first tried as a variant of "A", then as a style of its own.
      if (TZqTextStyle* style = styles->FindTextStyle(u"A", obj.StyleName(), ZqStyleUsedByAll)) {
        return style;
      }
      return styles->FindTextStyle(obj.StyleName(), UnicodeString(), ZqStyleUsedByAll);
    case zqobjSPANStyle:
      return styles->FindTextStyle(obj.StyleName(), u"SPAN", ZqStyleUsedByAll);
    default:
      return styles->FindTextStyle(obj.StyleName(), UnicodeString(), ZqStyleUsedByAll);
  }
}

bool TZqCharAttrStack::Handle(const TZqTextObj* txtobj) {
  if (txtobj == nullptr) return false;
  const bool codeChecksParStyles = FCollection != nullptr && (FCollection->FormatOptionsEx2() &
                                                              zqfCodeObjectCheckParStyles) != 0;
  // An opening object without any style is not pushed. Its closing partner then finds a different
  // tag on top, or an empty stack, and changes nothing.
  const bool opens = txtobj->Mode().Contains(zqobjIsOpening) &&
                     (txtobj->Style() != nullptr || !txtobj->StyleName().empty() ||
                      (codeChecksParStyles && txtobj->ObjType() == zqobjCode));
  if (!opens) {
    // The count is tested because TopID answers 0 for an empty stack, which would match an object
    // whose tag is 0.
    if (txtobj->Mode().Contains(zqobjIsClosing) && cacount > 0 && TopID() == txtobj->Tag()) {
      return Pop();
    }
    return false;
  }
  // The record is saved even when nothing applies, so that the closing
  // partner finds its entry on top.
  Push();
  castackids[static_cast<size_t>(cacount - 1)] = txtobj->Tag();
  bool changed = false;
  if (TZqTextStyle* style = NamedStyle(*txtobj, codeChecksParStyles)) {
    style->AGetCharProps(ca, true, true);
    changed = true;
  }
  // The object's own style is applied after the named one, to the same record.
  if (TZqTextStyle* own = txtobj->Style()) {
    own->AGetCharProps(ca, true, true);
    changed = true;
  }
  return changed;
}

void TParagraph::AGetBaseAndSpan(TZqCharAttrStack& stack, int32_t posinpar) {
  stack.Clear();
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (data != nullptr) stack.ca = data->ANSITextAttr()->CA();
  bool found = AGetStyleCharAttr(stack.ca, true, false);
  // When the paragraph's style gives nothing and its parent is a table row, the row is tried next
  // and then the parent of the row. The search stops at the first that supplies attributes.
  if (!found && FParentPar != nullptr && FParentPar->FParagraphType == zqIsTableRow) {
    found = FParentPar->AGetStyleCharAttr(stack.ca, true, false);
    if (!found && FParentPar->FParentPar != nullptr) {
      found = FParentPar->FParentPar->AGetStyleCharAttr(stack.ca, true, false);
    }
  }
  if (found) stack.SetUsed(true);
  // The base record is complete at this point, so leaving early skips only the span objects.
  if ((FormatOptions() & zqDontUseSPANStyles) != 0 || prop.Contains(paprIgnoreSPANStyles) ||
      FTextObjectRefs.empty()) {
    return;
  }
  // The index array may run beyond the text; no object lies there.
  const int32_t indexed = std::min(static_cast<int32_t>(_CharObjectIndex.size()), CharCount);
  // The position is exclusive and clamped: with 20 indexed characters, -3 walks none and 50 walks
  // 20. An object exactly at posinpar is not yet applied.
  const int32_t end = std::min(std::max(posinpar, 0), indexed);
  bool changed = false;
  for (int32_t i = 0; i < end; ++i) {
    // Handle must stay on the left of the operator. On the right it would be skipped once changed
    // is true, and later openings and closings would be missed.
    if (TZqTextObj* obj = GetObjectRef(i)) changed = stack.Handle(obj) || changed;
  }
  // A paragraph without span styles is not walked again.
  if (!changed && end >= indexed) prop.Include(paprIgnoreSPANStyles);
}
