// The embedded object of a text object: registration with the list that
// owns it, loading from files, streams, graphics and the binary form, and
// sizes taken from the contents.
#include <algorithm>
#include <filesystem>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

// The length test comes first, so a text shorter than the prefix answers false. The comparison
// ignores case: "ADD:logo=x" matches "add:".
bool StartsWithText(const UnicodeString& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() &&
         SameText(std::u16string_view(s).substr(0, prefix.size()), prefix);
}

// Answers the last extension without its dot: "a/b.tar.gz" gives "gz", and a name without an
// extension gives an empty text, which must not reach front().
UnicodeString ExtensionOf(const UnicodeString& fileName) {
  UnicodeString ext = Utf8Decode(std::filesystem::path(Utf8Encode(fileName)).extension().string());
  if (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
  return ext;
}

// The list an object embedded into a text object of doc belongs to, and
// the holder of that list.
std::vector<TZqObject*>& OwnerList(TZqRTFDataCollectionBase* doc, TObject*& holder) {
  // The document's format option decides on each call which list is used, so the holder is handed
  // back together with the list for the caller to record as owner.
  if ((doc->FormatOptionsEx() & zqfStoreZqObjectsInRTFDataProps) != 0) {
    TZqRTFProps* props = doc->RTFProps();
    ZQ_ASSERT(props != nullptr, "TZqRTFProps was not assigned!");
    holder = props;
    return props->ReferencedObjects();
  }
  holder = doc;
  return doc->ReferencedObjects();
}

// Can be called again for the same object: one that is already listed is not added twice and keeps
// its recorded owner.
void Register(TZqObject* obj, TZqRTFDataCollectionBase* doc) {
  TObject* holder = nullptr;
  std::vector<TZqObject*>& list = OwnerList(doc, holder);
  if (std::find(list.begin(), list.end(), obj) == list.end()) {
    list.push_back(obj);
    obj->SetOwnedBy(holder);
  }
  // Only an unset parent is filled in; an object that already names a data collection keeps it.
  if (obj->ParentDataCollection() == nullptr) obj->SetParentDataCollection(doc);
}

// Takes an object out of the list it was registered in (before it is
// freed after a failed load).
void Unregister(TZqObject* obj) {
  // Goes by the owner recorded in the object, not by the document's format option. The object is
  // neither freed nor does it lose its parent data collection; freeing stays with the caller.
  if (auto* doc = dynamic_cast<TZqRTFDataCollectionBase*>(obj->OwnedBy())) {
    auto& list = doc->ReferencedObjects();
    list.erase(std::remove(list.begin(), list.end(), obj), list.end());
  } else if (auto* props = dynamic_cast<TZqRTFProps*>(obj->OwnedBy())) {
    auto& list = props->ReferencedObjects();
    list.erase(std::remove(list.begin(), list.end(), obj), list.end());
  }
  obj->SetOwnedBy(nullptr);
}

}  // namespace

// The paragraph's document wins. FDataCollection counts when the object is detached, and also when
// its paragraph has no document.
TZqRTFDataCollectionBase* TZqTextObj::ObjectDocument() const {
  TZqRTFDataCollectionBase* doc =
      FParentParObj != nullptr ? FParentParObj->RTFDataCollection() : nullptr;
  return doc != nullptr ? doc : FDataCollection;
}

void TZqTextObj::RegisterObject(TZqObject* obj) {
  TZqRTFDataCollectionBase* doc =
      FParentParObj != nullptr ? FParentParObj->RTFDataCollection() : nullptr;
  if (doc == nullptr) {
    // Checked before anything changes, so a refusal leaves the lists and the previous link as they
    // were.
    ZQ_ASSERT(FDataCollection != nullptr, "Cannot attach a TZqObject to an unlinked TZqTextObj!");
    // A detached text object keeps its objects in its document's own list.
    auto& list = FDataCollection->ReferencedObjects();
    if (std::find(list.begin(), list.end(), obj) == list.end()) {
      list.push_back(obj);
      obj->SetOwnedBy(FDataCollection);
    }
    if (obj->ParentDataCollection() == nullptr) obj->SetParentDataCollection(FDataCollection);
  } else {
    Register(obj, doc);
  }
  // Stored last, once the object is listed, because ObjRef answers nil for an attached object
  // whose link is not in the document's list.
  FObjRef = obj;
}

// Passing nil only drops the link; the former object stays in its list and is not freed. Otherwise
// registration runs first, so type and mode remain unchanged when it raises.
void TZqTextObj::SetObjRef(TZqObject* obj) {
  if (obj == nullptr) {
    FObjRef = nullptr;
    return;
  }
  RegisterObject(obj);
  // Only the unset type becomes an image; a type chosen earlier is kept.
  if (FObjType == zqobjCustom) FObjType = zqobjImage;
  if (SameText(std::u16string_view(obj->ClassName()), u"TZqORTFTextBox")) {
    FObjMode.Exclude(zqobjObjectUnderText);
  }
}

TZqObject* TZqTextObj::ObjRef() const {
  if (FObjRef == nullptr) return nullptr;
  TZqRTFDataCollectionBase* doc =
      FParentParObj != nullptr ? FParentParObj->RTFDataCollection() : nullptr;
  // Without a document there is no list to check against, so the stored link is answered as it is.
  if (doc == nullptr) return FObjRef;
  if ((doc->FormatOptionsEx() & zqfStoreZqObjectsInRTFDataProps) != 0) {
    TZqRTFProps* props = doc->RTFProps();
    ZQ_ASSERT(props != nullptr && props->VerifyWPObject(FObjRef),
              "The object is not in the RTFProps list");
    return FObjRef;
  }
  const auto& list = doc->ReferencedObjects();
  // Compares addresses only and never reads through the link, so a stale link answers nil instead
  // of being followed.
  return std::find(list.begin(), list.end(), FObjRef) != list.end() ? FObjRef : nullptr;
}

void TZqTextObj::ForgetEngineDrawRects() {
  TZqRTFDataCollectionBase* doc = ObjectDocument();
  // The link is verified before UsedInMemo reads through it.
  if (FObjRef == nullptr || doc == nullptr || !doc->VerifyZqObject(FObjRef)) return;
  if (IZqRTFEngine* engine = FObjRef->UsedInMemo()) {
    engine->RemoveDrawRect(FObjRef);
    FObjRef->SetUsedInMemo(nullptr);
  }
}

void TZqTextObj::CopyEmbeddedObject(const TZqTextObj& source, TZqRTFDataCollectionBase* target) {
  TZqObject* obj = source.ObjRef();
  if (obj == nullptr || target == nullptr) return;
  if (source.ObjectDocument() == target) {
    // Both text objects now point at one object, already listed for this document. The link is set
    // directly, so the type and mode changes of SetObjRef do not happen here.
    FObjRef = obj;
    return;
  }
  // The pointer holds the copy until SetObjRef returns; if registration raises, the copy is freed
  // here.
  std::unique_ptr<TZqObject> copy = obj->CreateCopy(target);
  SetObjRef(copy.get());
  copy.release();  // the target's list owns it now
}

// ================================================================ loading

bool TZqTextObj::LoadObjFromFile(const UnicodeString& FileName,
                                 TZqRTFDataCollectionBase* DataCollection) {
  // Needs no file, and whatever follows the colon is ignored.
  if (StartsWithText(FileName, u"clear:")) {
    TZqObject* obj = ObjRef();
    return obj != nullptr && obj->ClearSubImages();
  }
  UnicodeString file = FileName;
  UnicodeString prefix;
  if (StartsWithText(FileName, u"add:")) {
    const UnicodeString rest = FileName.substr(4);
    const size_t eq = rest.find(u'=');
    if (eq == UnicodeString::npos || ObjRef() == nullptr) return false;
    // The file name is replaced by its extension for the stream loader: "add:logo=pics/a.png"
    // opens "pics/a.png" and passes on "add:logo=png".
    prefix = u"add:" + rest.substr(0, eq) + u"=";
    file = rest.substr(eq + 1);
  }
  // All failures become false here, including the exception LoadObjFromStream throws when it finds
  // no document.
  try {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(Utf8Encode(file)), ec)) {
      return false;
    }
    TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
    return LoadObjFromStream(prefix + ExtensionOf(file), &stream, DataCollection);
  } catch (...) {
    return false;
  }
}

bool TZqTextObj::LoadObjFromStream(const UnicodeString& FileExt, TStream* Stream,
                                   TZqRTFDataCollectionBase* DataCollection) {
  if (Stream == nullptr) return false;
  TZqRTFDataCollectionBase* doc = DataCollection;
  // The argument wins over the paragraph's document. FDataCollection is not consulted, so a
  // detached object needs the argument. This is settled before "clear:" is looked at, so that
  // command needs a document too.
  if (doc == nullptr && FParentParObj != nullptr) doc = FParentParObj->RTFDataCollection();
  if (doc == nullptr) throw Exception(u"TZqTextObj must be embedded in TParagraph!");
  if (StartsWithText(FileExt, u"clear:")) {
    TZqObject* obj = ObjRef();
    return obj != nullptr && obj->ClearSubImages();
  }
  UnicodeString ext = FileExt;
  UnicodeString subName;
  const bool add = StartsWithText(FileExt, u"add:");
  if (add) {
    const UnicodeString rest = FileExt.substr(4);
    const size_t eq = rest.find(u'=');
    if (ObjRef() == nullptr) return false;
    // Without "=" the whole rest is the sub-image's name and the extension stays empty.
    subName = eq == UnicodeString::npos ? rest : rest.substr(0, eq);
    ext = eq == UnicodeString::npos ? UnicodeString() : rest.substr(eq + 1);
  } else {
    std::replace(ext.begin(), ext.end(), u'/', u'\\');
  }
  // The search starts at the second character, so ".png" is left alone while "photo.old.jpg" is
  // cut to "jpg".
  if (ext.size() > 1 && ext.find(u'.', 1) != UnicodeString::npos) {
    ext = ext.substr(ext.rfind(u'.') + 1);
  }
  // Reading starts at the beginning, wherever the caller left the stream.
  Stream->SetPosition(0);
  std::unique_ptr<TZqObject> obj = ZqObjectForExtension(doc, ext);
  if (!obj) return false;
  try {
    obj->SetFileExtension(ext);
    obj->LoadFromStream(*Stream);
    // The new object goes to the current embedded one; this text object's link, type and size stay
    // as they are.
    if (add) return ObjRef()->AddSubImage(subName, std::move(obj));
  } catch (...) {
    return false;
  }
  return AdoptLoadedObject(std::move(obj), doc, false);
}

bool TZqTextObj::LoadObjFromGraphic(const TGraphic* Graphic,
                                    TZqRTFDataCollectionBase* DataCollection) {
  TZqRTFDataCollectionBase* doc = DataCollection;
  if (doc == nullptr && FParentParObj != nullptr) doc = FParentParObj->RTFDataCollection();
  if (doc == nullptr) throw Exception(u"TZqTextObj must be embedded in TParagraph!");
  std::unique_ptr<TZqObject> obj = ZqObjectForGraphic(doc, Graphic);
  if (!obj) return false;
  try {
    obj->AssignBitmap(Graphic);
  } catch (...) {
    return false;
  }
  // Unlike the stream loader, this replaces type and size even when they were already set.
  return AdoptLoadedObject(std::move(obj), doc, true);
}

bool TZqTextObj::AdoptLoadedObject(std::unique_ptr<TZqObject> obj, TZqRTFDataCollectionBase* doc,
                                   bool takeContentsSize) {
  TZqObject* registered = nullptr;
  try {
    Register(obj.get(), doc);
    // Set only after Register has returned, so the handler below knows whether there is a list
    // entry to undo.
    registered = obj.get();
    FObjRef = registered;
    if (takeContentsSize) {
      _SetObjType(zqobjImage);
      SetWidth(obj->ContentsWidth());
      SetHeight(obj->ContentsHeight());
    } else {
      if (FObjType == zqobjCustom) FObjType = zqobjImage;
      // One missing side replaces both: a size of 0 x 300 becomes the full natural size, not a
      // scaled one.
      if (Width() == 0 || Height() == 0) {
        SetWidth(obj->ContentsWidth());
        SetHeight(obj->ContentsHeight());
      }
    }
    // From here the list is the only owner; until now the pointer could still free the object
    // after an error.
    obj.release();
    if (FParentParObj != nullptr) {
      FParentParObj->prop.Include(paprMustInit);
      if (TZqRTFDataCollectionBase* d = FParentParObj->RTFDataCollection()) d->ReformatAll(false);
    }
    return true;
  } catch (...) {
    // An object that failed after it was linked leaves no trace: unlinked
    // first, then freed.
    if (registered != nullptr && obj) {
      if (FObjRef == registered) FObjRef = nullptr;
      Unregister(registered);
    }
    return false;
  }
}

namespace {

TZqObject* LoadBinaryInto(TZqTextObj& txt, TZqRTFDataCollectionBase* doc,
                          const UnicodeString& objclassname, TStream* Source,
                          const UnicodeString& ext) {
  // The class is looked up before an object is made, so an unknown name answers nil and the
  // current link is untouched.
  if (doc == nullptr || ZqGlobalEnviroment() == nullptr ||
      ZqGlobalEnviroment()->GetZqObjectForExtension(doc, objclassname) == nullptr) {
    return nullptr;
  }
  std::unique_ptr<TZqObject> obj = ZqObjectForExtension(doc, objclassname);
  if (!obj) return nullptr;
  if (!ext.empty()) obj->SetFileExtension(ext);
  obj->LoadVCL(Source, txt.Mode().Contains(zqobjCreateAutoName));
  // Must precede the release: if loading or registering raises, the pointer still frees the
  // object. The caller receives a link to an object the list owns, and must not free it.
  txt.SetObjRef(obj.get());
  return obj.release();
}

}  // namespace

TZqObject* TZqTextObj::LoadVCLBinary(const UnicodeString& objclassname, TStream* Source) {
  return LoadBinaryInto(*this, ObjectDocument(), objclassname, Source, UnicodeString());
}

TZqObject* TZqTextObj::LoadVCLBase64(const UnicodeString& objclassname, const AnsiString& Source) {
  TMemoryStream data;
  // Four Base64 characters carry three bytes, and the extra 3 cover an incomplete last group: 10
  // characters reserve 2 * 3 + 3 = 9 bytes.
  data.SetCapacity(static_cast<int64_t>(Source.size() / 4 * 3 + 3));
  ZqBase64DecodeStream(std::string_view(Source), data);
  // Decoding leaves the position behind the data, so it is rewound before reading.
  data.SetPosition(0);
  return LoadVCLDecoded(objclassname, &data);
}

TZqObject* TZqTextObj::LoadVCLDecoded(const UnicodeString& objclassname, TStream* Source) {
  // Stays empty for other classes, and LoadBinaryInto then sets no file extension.
  UnicodeString ext;
  if (SameText(objclassname, u"JPEG")) {
    ext = u"JPG";
  } else if (SameText(objclassname, u"GIF")) {
    ext = u"GIF";
  } else if (SameText(objclassname, u"PNG")) {
    ext = u"PNG";
  }
  return LoadBinaryInto(*this, ObjectDocument(), objclassname, Source, ext);
}

// ============================================================ predicates

bool TZqTextObj::IsImage(bool OrTextBox) const {
  // The type alone is not enough: an image whose object is missing or no longer listed answers
  // false.
  if (FObjType != zqobjImage) return false;
  TZqObject* obj = ObjRef();
  if (obj == nullptr) return false;
  return OrTextBox || !SameText(std::u16string_view(obj->ClassName()), u"TZqORTFTextBox");
}

bool TZqTextObj::IsBitmap() const {
  TZqObject* obj = FObjType == zqobjImage ? ObjRef() : nullptr;
  return obj != nullptr && obj->IsBitmap();
}

// ================================================================= sizes

bool TZqTextObj::GetWHFromContents(double factor) {
  TZqObject* obj = FObjType == zqobjImage ? ObjRef() : nullptr;
  if (obj == nullptr) return false;
  int32_t cw = 0, ch = 0;
  obj->GetContentsWH(cw, ch, false);
  const int32_t w = static_cast<int32_t>(Round(cw * factor));
  const int32_t h = static_cast<int32_t>(Round(ch * factor));
  // Both sides must be within the tolerance. With contents of 1000 x 500 and factor 0.5, a current
  // size of 503 x 246 is kept, since it differs from 500 x 250 by 3 and 4. The 64-bit difference
  // cannot overflow.
  if (std::abs(static_cast<int64_t>(w) - Width()) <= 5 &&
      std::abs(static_cast<int64_t>(h) - Height()) <= 5) {
    return false;
  }
  SetWidth(w);
  SetHeight(h);
  if (FParentParObj != nullptr) {
    // An object placed relative to the paragraph or page spares the paragraph its
    // re-initialisation, but the reformat is requested either way.
    if (!FObjMode.Contains(zqobjRelativeToParagraph) && !FObjMode.Contains(zqobjRelativeToPage)) {
      FParentParObj->prop.Include(paprMustInit);
    }
    FParentParObj->prop.Include(paprMustReformat);
    if (TZqRTFDataCollectionBase* doc = FParentParObj->RTFDataCollection()) doc->NeedReformat(true);
  }
  return true;
}

bool TZqTextObj::ScaleWHScreen(int32_t dw, int32_t dh, int32_t res) {
  // Starting from the natural size keeps earlier scaling from adding up. Without an embedded
  // object the current size is scaled instead.
  if (TZqObject* obj = ObjRef()) {
    int32_t cw = 0, ch = 0;
    obj->GetContentsWH(cw, ch, false);
    SetWidth(cw);
    SetHeight(ch);
  }
  // Pixels become twips, 1440 to the inch: 200 pixels at 96 dots per inch are 3000. With res at 0
  // or below, dw and dh are passed on unconverted.
  if (res > 0) {
    if (dw > 0) dw = MulDiv(dw, 1440, res);
    if (dh > 0) dh = MulDiv(dh, 1440, res);
  }
  return ScaleWH(dw, dh);
}
