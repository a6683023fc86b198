#include "source/model/ZqParagraphObj.h"

TCustomParagraphObj::TCustomParagraphObj(int32_t Typ) : FParagraphObjTyp(Typ) {}

std::unique_ptr<TCustomParagraphObj> TCustomParagraphObj::NewInstance() const {
  return std::make_unique<TCustomParagraphObj>(FParagraphObjTyp);
}

std::unique_ptr<TCustomParagraphObj> TCustomParagraphObj::CreateCopy() const {
  std::unique_ptr<TCustomParagraphObj> copy = NewInstance();
  copy->FParagraphObjTyp = FParagraphObjTyp;
  copy->FPosition = FPosition;
  copy->SetAsString(AsString());
  return copy;
}

bool TCustomParagraphObj::CheckPopup(TZqRTFEngineBasis* Engine, TParagraph* Par, TZqVirtPage* aPage,
                                     int32_t LineNr, TZqPopupParagraphObjRect& r) {
  // The anchor lies on a laid-out line of a page; the base object offers
  // no popup of its own, so it only names itself.
  (void)Engine;
  (void)Par;
  (void)aPage;
  (void)LineNr;
  r.ParagraphObj = this;
  return false;
}
