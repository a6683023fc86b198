// The caches of a block as holders of references: the last paragraph, the
// position memo, the paragraph-number cache, the formatter's and the text
// box bracket's paragraph, the last attribute sweep's source and the text
// object that owns a text-box block.
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqVirtPage.h"

void TZqRTFDataBlock::TreeChanged() {
  FLastGetPositionPar = nullptr;
  FLastGetPositionPos = 0;
  old_sPar = nullptr;
  old_FPar = nullptr;
  old_FirstLevelNr = 0;
  old_SecondLevelNr = 0;
}

void TZqRTFDataBlock::ParagraphsGoing(const TZqGoingParagraphs& going) {
  if (going.Block() == this || going.Holds(FLastGetPositionPar) || going.Holds(old_sPar) ||
      going.Holds(old_FPar)) {
    TreeChanged();
  }
  if (going.Holds(FLastPar)) FLastPar = nullptr;
  // Laid-out lines keep their paragraphs; they stay as skipped lines until
  // the next layout.
  FStandardPage->ForgetParagraphs(going);
  for (int32_t i = 0; i < FPageList->Count(); ++i) FPageList->Get(i)->ForgetParagraphs(going);
  if (going.Holds(FCurrentFormatPar)) {
    FCurrentFormatPar = nullptr;
    FCurrentFormatPosInPar = 0;
  }
  if (going.Holds(FLockTextBoxChangeEventFor)) FLockTextBoxChangeEventFor = nullptr;
  if (going.HoldsStyle(FFixCharAttrInterfaceLast_Source)) {
    FFixCharAttrInterfaceLast_Source = nullptr;
    FFixCharAttrInterfaceLast_B = 0;
    FFixCharAttrInterfaceLast_new_a = 0;
    FFixCharAttrInterfaceLast_Key.clear();
  }
}

void TZqRTFDataBlock::TextObjectGoing(const TZqTextObj* obj) {
  if (_ParentTxtObject == obj) _ParentTxtObject = nullptr;
  FStandardPage->ForgetTextObject(obj);
  for (int32_t i = 0; i < FPageList->Count(); ++i) FPageList->Get(i)->ForgetTextObject(obj);
}
