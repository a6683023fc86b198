// The answers an engine gives about fields and order unless it knows
// better: both are read from the paragraph tree.
#include <set>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqTextObj.h"

// Reading backwards, a closing object is met before its opening one, so its tag is kept to cancel
// that opening. With openings 1 and 2 and closing 2 before the position, 2 cancels out and object
// 1 is returned. The character at posinpar itself is not looked at.
TZqTextObj* ZqOpenCodeAt(TParagraph* Par, int32_t posinpar, TZqTextObjType ObjType) {
  if (Par == nullptr) return nullptr;
  std::set<intptr_t> closed;
  int32_t pos = std::min(posinpar, Par->CharCount);
  for (TParagraph* p = Par; p != nullptr; p = p->prev(), pos = p != nullptr ? p->CharCount : 0) {
    for (int32_t i = pos - 1; i >= 0; --i) {
      TZqTextObj* obj = p->GetObjectRef(i);
      if (obj == nullptr || obj->ObjType() != ObjType) continue;
      if (obj->Mode().Contains(zqobjIsClosing)) {
        closed.insert(obj->Tag());
      } else if (obj->Mode().Contains(zqobjIsOpening)) {
        if (closed.erase(obj->Tag()) == 0) return obj;
      }
    }
  }
  return nullptr;
}

int32_t ZqParListedBefore(TParagraph* Par1, int32_t pos1, TParagraph* Par2, int32_t pos2) {
  if (Par1 == nullptr || Par2 == nullptr) return 0;
  if (Par1 == Par2) return pos2 > pos1 ? 1 : pos2 < pos1 ? 2 : 0;
  for (TParagraph* p = Par1->Next(); p != nullptr; p = p->Next()) {
    if (p == Par2) return 1;
  }
  // Only a second walk from Par2 tells "after" (2) from paragraphs that do not reach each other
  // (0).
  for (TParagraph* p = Par2->Next(); p != nullptr; p = p->Next()) {
    if (p == Par1) return 2;
  }
  return 0;
}
