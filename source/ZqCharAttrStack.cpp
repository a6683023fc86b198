/*
 * Tracks the character attributes in force while text objects open and close around text. Handle
 * takes one object at a time: an opening one saves ca on the stack and applies its styles to ca,
 * and the matching closing one restores the saved record. Objects must therefore arrive in text
 * order. Tags pair the two ends.
 */
#include "source/ZqCharAttrStack.h"

#include "source/ZqRTFDataCollectionBase.h"
#include "source/ZqRTFProps.h"
#include "source/ZqRTFStyleCollection.h"
#include "source/ZqTextObj.h"
#include "source/ZqTextStyle.h"

void TZqCharAttrStack::Push() {
  // Both arrays grow together, since one position serves a record and its id.
  if (cacount == Capacity()) {
    castack.resize(castack.size() + kGrowBy);
    castackids.resize(castackids.size() + kGrowBy);
  }
  castack[static_cast<size_t>(cacount)] = ca;
  castackids[static_cast<size_t>(cacount)] = 0;
  ++cacount;
}

// On an empty stack ca stays as it is.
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

// Finds the shared style an object refers to by name, or null. A code object, when the option is
// on, is looked up by its own name, before the checks for a style name and a parent paragraph.
TZqTextStyle* TZqCharAttrStack::NamedStyle(const TZqTextObj& obj, bool codeChecksParStyles) const {
  TZqRTFProps* props = FCollection != nullptr ? FCollection->RTFProps() : nullptr;
  if (props == nullptr) return nullptr;
  TZqRTFStyleCollection* styles = props->ParStyles();
  if (codeChecksParStyles && obj.ObjType() == zqobjCode) {
    return styles->FindTextStyle(obj.Name(), UnicodeString(), ZqStyleUsedByAll);
  }
  if (obj.StyleName().empty() || obj.ParentPar() == nullptr) return nullptr;
  switch (obj.ObjType()) {
    case zqobjHyperlink:
    case zqobjBookmark:
      // The style tied to the A element wins; a style with the bare name is the fallback.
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
  const bool opens = txtobj->Mode().Contains(zqobjIsOpening) &&
                     (txtobj->Style() != nullptr || !txtobj->StyleName().empty() ||
                      (codeChecksParStyles && txtobj->ObjType() == zqobjCode));
  if (!opens) {
    // A closing object whose tag is not on top is ignored, so a stray one cannot remove another
    // object's entry.
    if (txtobj->Mode().Contains(zqobjIsClosing) && cacount > 0 && TopID() == txtobj->Tag()) {
      return Pop();
    }
    return false;
  }
  // The record is saved even when nothing applies, so that the closing
  // partner finds its entry on top.
  Push();
  // Push has already advanced cacount, so the new entry is one below it.
  castackids[static_cast<size_t>(cacount - 1)] = txtobj->Tag();
  bool changed = false;
  if (TZqTextStyle* style = NamedStyle(*txtobj, codeChecksParStyles)) {
    style->AGetCharProps(ca, true, true);
    changed = true;
  }
  // The object's own style is applied after the named one, on the same ca.
  if (TZqTextStyle* own = txtobj->Style()) {
    own->AGetCharProps(ca, true, true);
    changed = true;
  }
  return changed;
}
