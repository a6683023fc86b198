/*
 * Finds the text block behind a text object; IsTextObjInBlock compares the one GetTextObjBlock
 * finds.
 */
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqTextObj.h"

bool GetTextObjBlock(TZqTextObj* txtobj, TZqRTFDataBlock*& block) {
  block = nullptr;
  TZqObject* obj = txtobj != nullptr ? txtobj->ObjRef() : nullptr;
  if (obj != nullptr) block = obj->GetRTFDataBlock();
  return block != nullptr;
}

bool IsTextObjInBlock(TZqTextObj* txtobj, TZqRTFDataBlock* block) {
  TZqRTFDataBlock* own = nullptr;
  // A null block never matches, since success needs a non-null own.
  return GetTextObjBlock(txtobj, own) && own == block;
}
