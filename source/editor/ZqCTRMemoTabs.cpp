// Tab stops of the selected paragraphs or of the cursor paragraph.

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"

namespace {

// The selection's interface with a selection, else the writing one; nil
// without a document.
TZqAbstractCharParAttrInterface* TabTarget(TZqCustomRtfEdit& edit) {
  if (edit.IsSelected()) return edit.SelectedTextAttr();
  if (edit.WritingAttr() == nullptr) return nullptr;
  // The cursor enters the body first, so the stops reach a paragraph.
  edit.CheckHasBody();
  return edit.WritingAttr();
}

}  // namespace

bool TZqCustomRtfEdit::TabstopAdd(int32_t PosInTwips, TTabKind Kind, TTabFill FillMode,
                                  int32_t FillColor) {
  TZqAbstractCharParAttrInterface* target = TabTarget(*this);
  if (target == nullptr || !SaveChanging()) return false;
  return target->TabstopAdd(PosInTwips, Kind, FillColor, FillMode);
}

bool TZqCustomRtfEdit::TabstopDelete(int32_t PosInTwips) {
  TZqAbstractCharParAttrInterface* target = TabTarget(*this);
  if (target == nullptr || !SaveChanging()) return false;
  return target->TabstopDelete(PosInTwips);
}

void TZqCustomRtfEdit::TabstopClear() {
  TZqAbstractCharParAttrInterface* target = TabTarget(*this);
  if (target == nullptr || !SaveChanging()) return;
  target->TabstopClear();
}
