/*
 * Loads a picture named by a document through its data collection, or keeps the image object with
 * a name and fallback size.
 */
#include "source/formats/common/ZqLinkedPictures.h"

#include "source/formats/common/ZqSafeNames.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

bool ZqLoadLinkedPicture(TZqCustomTextReader& Reader, TZqTextObj* Obj, const UnicodeString& Name) {
  if (Obj == nullptr || Reader.FRTFDataCollection == nullptr) return false;
  if (Reader.FClipboardOperation || Reader.FLoadPath.empty() || !IsSafeRelativeName(Name)) {
    return false;
  }
  // Success needs both a true answer and an object that now holds a reference.
  return Reader.FRTFDataCollection->RequestHTTPImage(&Reader, Reader.FLoadPath, Name, Obj) &&
         Obj->ObjRefRaw() != nullptr;
}

void ZqKeepMissingPicture(TZqTextObj* Obj, const UnicodeString& Name) {
  if (Obj == nullptr) return;
  if (!Name.empty()) Obj->SetSource(Name);
  // Each side is checked alone: width 600 without a height gives 600 by 180.
  if (Obj->Width() <= 0) Obj->SetWidth(kZqMissingPictureSize);
  if (Obj->Height() <= 0) Obj->SetHeight(kZqMissingPictureSize);
}
