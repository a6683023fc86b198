// The embedded object base: life cycle, properties, shape parameters, OLE
// streams, sizes, painting and loading from files.
#include "source/model/ZqObject.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/gdi/dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"

TZqPaintObjectProc ZqPaintObjectHook;

namespace {

// Falls back to 96 when no usable resolution is set, as the result is the divisor when pixels are
// turned into twips.
int32_t ScreenPPI() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

// Names enter paths as UTF-8, and LoadFromFile and SaveToFile decode the parts they take out of a
// path the same way.
std::filesystem::path PathOf(const UnicodeString& name) {
  return std::filesystem::path(Utf8Encode(name));
}

}  // namespace

// ========================================================== picture data

TZqReadOleData::TZqReadOleData(TZqRTFProps* props)
    : TZqTextStyle(props), objdata(std::make_unique<TMemoryStream>()) {}

// Empties the stream but keeps the stream object, so the reader can be used for the next object.
void TZqReadOleData::Clear() {
  TZqTextStyle::Clear();
  objdata->Clear();
  objclassname.clear();
  objname.clear();
  objtime.clear();
  objw = 0;
  objh = 0;
}

TZqReadPictData::TZqReadPictData(TZqRTFProps* props)
    : TZqTextStyle(props), pData(std::make_unique<TMemoryStream>()) {
  pData->SetCapacity(FMaxData);
}

void TZqReadPictData::Clear() {
  TZqTextStyle::Clear();
  FLinkName.clear();
  pReading = false;
  HasBinData = false;
  zqextradata.reset();
  // Remembers the largest picture so far and must run before the stream is cleared, when the size
  // is still known. After a picture of 80000 bytes the next one starts with at least that capacity
  // and need not grow the buffer step by step.
  if (pData->Size() > FMaxData) FMaxData = pData->Size();
  pData->Clear();
  pData->SetCapacity(FMaxData);
  pType = zqreadPictUndefined;
  bPixels = 1;
  bPlanes = 1;
  WWidthBytes = 0;
  mMetafile = 0;
  pMetafile = 1;
  w = h = 0;
  pGoalWidth = pGoalHeight = pScaleWidth = pScaleHeight = 0;
  MetaHasBMP = false;
  pHasProps = false;
  pCropL = pCropT = pCropR = pCropB = 0;
  pUnits = 0;
  pUID.clear();
  pTag = 0;
  zqFloatMode = zqFloatX = zqFloatY = zqWrapMode = zqModeMode = zqFrameMode = 0;
  zqDrawAsBitmap = false;
  HasWH = false;
  fRotation = 0;
}

// ============================================================ life cycle

TZqObject::TZqObject(TZqRTFDataCollectionBase* RTFData)
    : TComponent(nullptr), FDataCollection(RTFData) {
  // Derived constructors run after this one; a virtual Initialize would
  // reach only the base here, which is all that runs at this point.
  TZqObject::Initialize();
}

// The document and the shared properties list objects by plain pointer, so each list must drop
// this one before its memory goes.
TZqObject::~TZqObject() {
  ClearOLEStreams();
  // The owner list forgets the object.
  if (auto* doc = dynamic_cast<TZqRTFDataCollectionBase*>(FOwnedBy)) {
    auto& list = doc->ReferencedObjects();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  } else if (auto* props = dynamic_cast<TZqRTFProps*>(FOwnedBy)) {
    auto& list = props->ReferencedObjects();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FOwnedBy = nullptr;
  // A document may list it beside its owner (its own list and the shared
  // properties' list).
  if (FDataCollection != nullptr) {
    // Erasing an object that is not listed changes nothing, so going over the owner's list a
    // second time does no harm.
    auto forget = [this](std::vector<TZqObject*>& list) {
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    };
    forget(FDataCollection->ReferencedObjects());
    if (TZqRTFProps* props = FDataCollection->RTFProps()) forget(props->ReferencedObjects());
  }
  FControl.reset();
  if (FPicture) {
    // An exception that left the destructor would end the program, so it is caught here.
    try {
      FPicture->SetGraphic(nullptr);
    } catch (...) {
      // Freeing goes on whatever the graphic says.
    }
  }
  FPicture.reset();
  FShapeParam.reset();
}

std::unique_ptr<TZqObject> TZqObject::CreateWrapper(TZqRTFDataCollectionBase* RTFData,
                                                    TObject* aControl) {
  (void)aControl;
  return std::make_unique<TZqObject>(RTFData);
}

// A null or empty graphic still gives an object, only one without a picture.
std::unique_ptr<TZqObject> TZqObject::CreateImage(TZqRTFDataCollectionBase* RTFData,
                                                  const TGraphic* aGraphic) {
  auto obj = std::make_unique<TZqObject>(RTFData);
  obj->SetGraphic(aGraphic);
  return obj;
}

// 96 dpi holds until PaintEx or PaintAsBackground records the resolution of the canvas.
void TZqObject::Initialize() {
  FOLEStreams.clear();
  FControl.reset();
  FPicture.reset();
  FCanvasXRes = 96;
  FCanvasYRes = 96;
}

bool TZqObject::SameClassName(const UnicodeString& a, const char16_t* b) {
  return SameText(a, std::u16string_view(b));
}

// Without a new document the copy belongs to the same one as the source. The environment is asked
// for a class first; if it offers none, or one of another name, NewOfSameClass makes the object.
std::unique_ptr<TZqObject> TZqObject::CreateCopy(TZqRTFDataCollectionBase* NewRTFData) {
  TZqRTFDataCollectionBase* target = NewRTFData != nullptr ? NewRTFData : FDataCollection;
  std::unique_ptr<TZqObject> copy;
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    TZqObjectClass cls = env->GetZqObjectForExtension(target, ClassName());
    if (cls != nullptr && cls->Create != nullptr) {
      std::unique_ptr<TObject> made = cls->Create(target);
      if (auto* obj = dynamic_cast<TZqObject*>(made.get())) {
        // The lookup goes by extension and may answer with a different class, so the name is
        // checked on the object made. One that does not match is freed with "made".
        if (SameText(std::u16string_view(obj->ClassName()), std::u16string_view(ClassName()))) {
          // Ownership passes from the TObject pointer to the TZqObject pointer; without the
          // release both would free the object.
          made.release();
          copy.reset(obj);
        }
      }
    }
  }
  if (!copy) copy = NewOfSameClass(target);
  // The published properties do not include this field, so it is handed over separately.
  copy->FCreatedForClassName = FCreatedForClassName;
  copy->Assign(this);  // an error frees the copy on its way out
  return copy;
}

// A derived class has to override this as the text box does, or the fallback in CreateCopy yields
// a plain TZqObject.
std::unique_ptr<TZqObject> TZqObject::NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const {
  return std::make_unique<TZqObject>(RTFData);
}

void TZqObject::Clear() { SetGraphic(nullptr); }

// Takes the object out of the memo's draw rectangles before it goes. The pointer is then cleared,
// so a second call does not remove it again.
bool TZqObject::MayFree() {
  if (FUsedInMemo != nullptr) FUsedInMemo->RemoveDrawRect(this);
  FUsedInMemo = nullptr;
  return true;
}

bool TZqObject::LoadHTTPFromThread(TObject* obj, TZqRTFDataCollectionBase* RTFData,
                                   const UnicodeString& url, bool threaded) {
  (void)obj;
  (void)RTFData;
  (void)url;
  (void)threaded;
  return false;
}

// A search for part of the text, not a comparison: "HTM" matches an object with extension "HTML",
// but "HTML" does not match "HTM". Empty text matches everything.
bool TZqObject::DataIs(const UnicodeString& FileExtension) {
  return UpperCase(this->FileExtension()).find(UpperCase(FileExtension)) != UnicodeString::npos;
}

// ============================================================ properties

TPicture* TZqObject::Picture() {
  // Made on first use. Graphic() reads the field directly, so merely asking for the graphic
  // creates no picture.
  if (!FPicture) FPicture = std::make_unique<TPicture>();
  return FPicture.get();
}

TGraphic* TZqObject::Graphic() const { return FPicture ? FPicture->Graphic() : nullptr; }

// An empty graphic counts as none. Clearing keeps an existing picture object and does not create
// one just to empty it.
void TZqObject::SetGraphic(const TGraphic* value) {
  if (value == nullptr || value->Empty()) {
    if (FPicture) FPicture->SetGraphic(nullptr);
    return;
  }
  Picture()->SetGraphic(value);
}

// Creates the list when it is missing, so code that only reads should test FShapeParam, as
// GetShapeParamValue does.
TStringList* TZqObject::ShapeParam() {
  if (!FShapeParam) FShapeParam = std::make_unique<TStringList>();
  return FShapeParam.get();
}

void TZqObject::SetShapeParam(const TStringList* value) {
  if (value == nullptr) {
    FShapeParam.reset();
    return;
  }
  ShapeParam()->Assign(value);
}

// Names are compared without case and the first match wins: with the line "fillColor=255", asking
// for "FILLCOLOR" gives "255". The default is returned only when no line has the name; "fLine="
// gives empty text.
UnicodeString TZqObject::GetShapeParamValue(const UnicodeString& aName,
                                            const UnicodeString& aDef) const {
  if (!FShapeParam) return aDef;
  for (int32_t i = 0; i < FShapeParam->Count(); ++i) {
    const UnicodeString& line = FShapeParam->Strings(i);
    // The split is at the first equals sign, so a value may contain further ones. Lines without
    // one are passed over.
    const size_t eq = line.find(u'=');
    if (eq == UnicodeString::npos) continue;
    if (SameText(std::u16string_view(line).substr(0, eq), aName)) return line.substr(eq + 1);
  }
  return aDef;
}

// Changes the first line with the name or adds a new one. An empty value removes the line, and
// adds nothing if there was none.
void TZqObject::SetShapeParamValue(const UnicodeString& aName, const UnicodeString& Value) {
  TStringList* list = ShapeParam();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const UnicodeString& line = list->Strings(i);
    const size_t eq = line.find(u'=');
    if (eq == UnicodeString::npos) continue;
    if (!SameText(std::u16string_view(line).substr(0, eq), aName)) continue;
    if (Value.empty()) {
      // The loop ends after this, so the shifted indexes do not matter; a later line with the same
      // name stays and becomes the one found.
      list->Delete(i);
    } else {
      // Keeps the spelling already in the list: setting "fLine" to "1" turns "fline=0" into
      // "fline=1".
      list->SetStrings(i, line.substr(0, eq + 1) + Value);
    }
    return;
  }
  if (!Value.empty()) list->Add(aName + u"=" + Value);
}

void TZqObject::SetRotation(int32_t value) {
  while (value < 0) value += 360;
  // Together with the loop above this brings any angle into 0 to 359: -90 becomes 270 and 450
  // becomes 90. The comparison comes afterwards, so setting 360 on an unrotated object causes no
  // repaint.
  value %= 360;
  if (value == fRotation) return;
  fRotation = value;
  if (FDataCollection != nullptr) FDataCollection->BroadcastToEngines(zqnRepaint);
}

// The extension set by a load or an assignment goes before the one the class names itself.
UnicodeString TZqObject::FileExtension() {
  return FFileExtension.empty() ? CurrentExt() : FFileExtension;
}

int32_t TZqObject::ContentsWidth() {
  int32_t w = 0, h = 0;
  GetContentsWH(w, h, false);
  return w;
}

int32_t TZqObject::ContentsHeight() {
  int32_t w = 0, h = 0;
  GetContentsWH(w, h, false);
  return h;
}

// The counter belongs to the document and carries on from the last name given. Names already taken
// are skipped, and without a document the object keeps its name.
void TZqObject::MakeUniqueName() {
  if (FDataCollection == nullptr) return;
  UnicodeString name;
  do {
    ++FDataCollection->ZqAutoNameNr;
    name = u"_AUTO_" + IntToStr(FDataCollection->ZqAutoNameNr);
  } while (FDataCollection->FindAnyName(name) != nullptr);
  FObjName = name;
}

// ================================================================= sizes

bool TZqObject::TextAreaTW(int32_t& w, int32_t& h) const {
  if (FDataCollection == nullptr) return false;
  const TTextHeader& header = FDataCollection->Header();
  // In twips. Margins wider than the page give zero or less, so callers must check the result
  // before scaling by it.
  w = header.PageWidth() - header.LeftMargin() - header.RightMargin();
  h = header.PageHeight() - header.TopMargin() - header.BottomMargin();
  return true;
}

// Gives the graphic's size in twips, shrunk to the text area unless phys is set. It is never
// enlarged.
void TZqObject::GetContentsWH(int32_t& w, int32_t& h, bool phys) {
  TGraphic* g = Graphic();
  if (g == nullptr) {
    w = h = 0;
    return;
  }
  // 1440 twips make an inch, so 200 pixels at 96 dpi become 3000. The sign is dropped because a
  // graphic may report a negative size.
  w = MulDiv(std::abs(g->Width()), 1440, ScreenPPI());
  h = MulDiv(std::abs(g->Height()), 1440, ScreenPPI());
  int32_t aw = 0, ah = 0;
  // Zero sizes leave here, before they could become divisors below.
  if (phys || w == 0 || h == 0 || !TextAreaTW(aw, ah)) return;
  if (aw <= 0 || ah <= 0 || (w <= aw && h <= ah)) return;
  // The smaller ratio makes both sides fit: 18000 by 6000 in an area of 9000 by 12000 gives
  // min(0.5, 2), so 9000 by 3000.
  const double f = std::min(static_cast<double>(aw) / w, static_cast<double>(ah) / h);
  w = static_cast<int32_t>(Round(w * f));
  h = static_cast<int32_t>(Round(h * f));
}

void TZqObject::GetContentsWHPix(int32_t& w, int32_t& h) {
  TGraphic* g = Graphic();
  w = g != nullptr ? g->Width() : 0;
  h = g != nullptr ? g->Height() : 0;
}

// Fits the size into w by h and keeps its proportions, enlarging as well as shrinking. 3000 by
// 1500 into 1500 by 1500 has the ratios 2 and 1; dividing by the larger gives 1500 by 750.
void TZqObject::ScaleWH(int32_t w, int32_t h, bool UseContentsSize) {
  int32_t rw = FWidthTW, rh = FHeightTW;
  if (UseContentsSize) GetContentsWH(rw, rh, false);
  // A limit of 0 or less counts as ratio 1, so the other limit can then shrink the size but not
  // enlarge it.
  const double fw = w > 0 ? static_cast<double>(rw) / w : 1.0;
  const double fh = h > 0 ? static_cast<double>(rh) / h : 1.0;
  const double factor = std::max(fw, fh);
  // With both sizes 0 the factor can be 0; the stored size then stays as it is instead of being
  // divided by it.
  if (!(factor > 0)) return;
  FWidthTW = static_cast<int32_t>(Round(rw / factor));
  FHeightTW = static_cast<int32_t>(Round(rh / factor));
}

// ============================================================== painting

void TZqObject::DrawGraphic(TCanvas* toCanvas, const RECT& r) {
  TGraphic* g = Graphic();
  if (toCanvas == nullptr || g == nullptr || g->Empty()) return;
  toCanvas->StretchDraw(r, g);
}

void TZqObject::Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                      const TZqTextObjectPaintModes& PaintMode) {
  (void)ParentTxtObj;
  (void)PaintMode;
  DrawGraphic(toCanvas, BoundCanvas);
}

// Painting here is left to the hook; without one only the resolution is recorded and nothing is
// drawn.
void TZqObject::PaintEx(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                        const TZqTextObjectPaintModes& PaintMode, int32_t xres, int32_t yres,
                        IZqRTFEngine* Memo) {
  FCanvasXRes = xres;
  FCanvasYRes = yres;
  if (ZqPaintObjectHook) {
    ZqPaintObjectHook(this, toCanvas, BoundCanvas, Memo, yres, xres, PaintMode, ParentTxtObj);
  }
}

// Bits of BackgroundImageMode choose the layout: 1 tiles, 2 scales in proportion, 4 and 8 stretch
// to the width and the height, 0x10 and 0x80 centre across and down.
void TZqObject::PaintAsBackground(TCanvas* toCanvas, const RECT& BoundCanvas, int32_t offx,
                                  int32_t offy, TParagraph* ParentPar, int32_t BackgroundImageMode,
                                  const TZqTextObjectPaintModes& PaintMode, int32_t xres,
                                  int32_t yres, TObject* RTFpage, int32_t LineNr, bool IsCell) {
  (void)offx;
  (void)offy;
  (void)RTFpage;
  if (toCanvas == nullptr) return;
  FCanvasXRes = xres;
  FCanvasYRes = yres;
  // Bit 0x100 marks a background meant for cells. It paints only in calls for a cell, and one
  // without the bit only in the other calls.
  if (IsCell != ((BackgroundImageMode & 0x100) != 0)) return;
  RECT r = BoundCanvas;
  if ((BackgroundImageMode & 0x200) != 0 && LineNr > 0) {
    // Only the paragraph's first line (LineNr counts from 1) paints, over
    // the following lines of the paragraph on the same page. Line heights
    // are pixels at the layout's y resolution, laid out one below the other.
    if (LineNr > 1) return;
    if (ParentPar != nullptr && ParentPar->LineCount() > 0) {
      // The rectangle already covers the first line, so the sum starts with the second. With three
      // lines of 20 pixels and the third on the next page, the bottom moves down by 20.
      const int32_t page = ParentPar->Lines[0].PageNum;
      int32_t extra = 0;
      for (int32_t i = 1; i < ParentPar->LineCount(); ++i) {
        if (ParentPar->Lines[static_cast<size_t>(i)].PageNum != page) break;
        extra += ParentPar->Lines[static_cast<size_t>(i)].Height;
      }
      r.bottom += extra;
    }
  }
  HDC dc = toCanvas->Handle();
  // The clip region set below must not outlast this call, so the canvas state is saved here and
  // restored on both the normal path and the error path.
  const int saved = SaveDC(dc);
  try {
    // Tiles and centred pictures may reach past the rectangle, and the clipping cuts them at its
    // edge.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    const bool fitW = (BackgroundImageMode & 4) != 0, fitH = (BackgroundImageMode & 8) != 0;
    if (fitW && fitH) {
      Paint(toCanvas, r, nullptr, PaintMode);
    } else if ((BackgroundImageMode & 1) != 0) {
      const int32_t tw = fitW ? rw : MulDiv(FWidthTW, xres, 1440);
      const int32_t th = fitH ? rh : MulDiv(FHeightTW, yres, 1440);
      // A tile size of 0 would divide by zero in floorTo and keep the loops from moving on.
      if (tw > 0 && th > 0) {
        // Rounds down to a multiple of the step, also below zero, where integer division alone
        // rounds up: with step 20, 45 gives 40 and -5 gives -20.
        const auto floorTo = [](int32_t v, int32_t step) {
          int32_t q = v / step;
          if (v % step != 0 && v < 0) --q;
          return q * step;
        };
        // Tiles start on a grid counted from the canvas origin, not from the rectangle, so the
        // pattern runs on unbroken between neighbouring areas.
        for (int32_t y = floorTo(r.top, th); y < r.bottom; y += th) {
          for (int32_t x = floorTo(r.left, tw); x < r.right; x += tw) {
            Paint(toCanvas, RECT{x, y, x + tw, y + th}, nullptr, PaintMode);
          }
        }
      }
    } else {
      int32_t w = MulDiv(FWidthTW, xres, 1440);
      int32_t h = MulDiv(FHeightTW, yres, 1440);
      if ((BackgroundImageMode & 2) != 0 && w > 0 && h > 0) {
        // The smaller ratio keeps the whole picture inside: 200 by 100 in a square of 100 becomes
        // 100 by 50. A smaller picture is enlarged the same way.
        const double f = std::min(static_cast<double>(rw) / w, static_cast<double>(rh) / h);
        w = static_cast<int32_t>(Round(w * f));
        h = static_cast<int32_t>(Round(h * f));
      }
      // At most one of the two applies here, as both together were handled above. It replaces that
      // side only, so the proportions may change.
      if (fitW) w = rw;
      if (fitH) h = rh;
      int32_t x = r.left, y = r.top;
      if ((BackgroundImageMode & 0x10) != 0) {
        // A picture wider than the area gets a negative offset and loses the same amount on both
        // sides: 140 in 100 starts at -20.
        x += (rw - w) / 2;
      } else if ((BackgroundImageMode & 0x20) != 0) {
        x = r.right - w;
      }
      if ((BackgroundImageMode & 0x80) != 0) {
        y += (rh - h) / 2;
      } else if ((BackgroundImageMode & 0x20) != 0) {
        y = r.bottom - h;
      }
      Paint(toCanvas, RECT{x, y, x + w, y + h}, nullptr, PaintMode);
    }
  } catch (...) {
    RestoreDC(dc, saved);
    // Passed on after the canvas state is back, so the caller still sees the error.
    throw;
  }
  RestoreDC(dc, saved);
}

// =============================================================== loading

bool TZqObject::LoadFromString(const AnsiString& Source) {
  TMemoryStream stream;
  if (!Source.empty()) stream.WriteBuffer(Source.data(), static_cast<int64_t>(Source.size()));
  // Writing leaves the position at the end; without the rewind the loader would find nothing to
  // read.
  stream.SetPosition(0);
  return LoadFromStream(stream);
}

// The extension is stored without its dot and before loading, so a loader that asks
// FileExtension() sees the new one. It stays set even when the load fails.
bool TZqObject::LoadFromFile(const UnicodeString& FileName) {
  UnicodeString ext = Utf8Decode(PathOf(FileName).extension().string());
  if (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
  FFileExtension = ext;
  bool result = false;
  std::error_code ec;
  // The form with an error code does not throw, so a path that cannot be checked simply gives
  // false.
  if (std::filesystem::is_regular_file(PathOf(FileName), ec)) {
    try {
      TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
      result = LoadFromStream(stream);
    } catch (...) {
      result = false;
    }
  }
  // The stored size follows the contents where it is still unset.
  int32_t w = 0, h = 0;
  if (FWidthTW == 0 || FHeightTW == 0) GetContentsWH(w, h, false);
  // Each side is filled on its own: a stored width of 2000 without a height and contents of 3000
  // by 1500 give 2000 by 1500. Without a graphic both values are 0 and an unset side stays unset.
  if (FWidthTW == 0) FWidthTW = w;
  if (FHeightTW == 0) FHeightTW = h;
  return result;
}

void TZqObject::SaveToFile(const UnicodeString& path, const UnicodeString& filename,
                           UnicodeString& Result, TStream* DestStream, bool Compress,
                           const UnicodeString& RenameFormatString) {
  (void)path;
  (void)filename;
  (void)DestStream;
  (void)Compress;
  (void)RenameFormatString;
  // The base writes no file and reports that with an empty result name.
  Result.clear();
}

// Splits the name for the overload above: "out/a.png" becomes "out/" and "a.png". A bare file name
// passes an empty directory.
void TZqObject::SaveToFile(const UnicodeString& FileName, UnicodeString& Result) {
  const std::filesystem::path p = PathOf(FileName);
  UnicodeString dir = Utf8Decode(p.parent_path().string());
  if (!dir.empty() && dir.back() != u'/') dir += u'/';
  SaveToFile(dir, Utf8Decode(p.filename().string()), Result, nullptr, false, UnicodeString());
}

// ================================================================ assign

void TZqObject::Assign(const TPersistent* Source) {
  if (Source == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (const auto* other = dynamic_cast<const TZqObject*>(Source)) {
    if (other == this) return;
    // Writing and saving are not const methods, so the const of the source has to be cast away to
    // call them.
    auto* src = const_cast<TZqObject*>(other);
    TMemoryStream stream;
    src->WriteProperties(stream);
    stream.SetPosition(0);
    ReadProperties(stream);
    stream.Clear();
    // When the source has nothing to save, the target keeps its own contents and extension and
    // takes over just the properties.
    if (src->SaveToStream(stream)) {
      FFileExtension = src->FFileExtension;
      stream.SetPosition(0);
      LoadFromStream(stream);
    }
    return;
  }
  TComponent::Assign(Source);
}

// Takes bitmaps and metafiles only. Anything else, null included, leaves the picture as it was, so
// Clear is the way to remove it.
void TZqObject::AssignGraphic(const TGraphic* Source) {
  if (Source != nullptr &&
      (dynamic_cast<const TBitmap*>(Source) || dynamic_cast<const TMetafile*>(Source))) {
    SetGraphic(Source);
  }
}

// ======================================================== published form

void TZqObject::GetPublishedProperties(TZqPropList& props) {
  props.emplace_back("Name", TZqPropValue::OfText(Name()));
  props.emplace_back("Tag", TZqPropValue::OfInt(Tag()));
  props.emplace_back("CustomHTMLWriteAttribute", TZqPropValue::OfText(FCustomHTMLWriteAttribute));
  props.emplace_back("WidthTW", TZqPropValue::OfInt(FWidthTW));
  props.emplace_back("HeightTW", TZqPropValue::OfInt(FHeightTW));
  props.emplace_back("WriteRTFMode", TZqPropValue::OfInt(FWriteRTFMode));
  props.emplace_back("StreamName", TZqPropValue::OfText(FStreamName));
  props.emplace_back("Extra", TZqPropValue::OfText(FExtraString));
  props.emplace_back("objname", TZqPropValue::OfText(FObjName));
  props.emplace_back("ObjTag", TZqPropValue::OfInt(FObjTag));
  props.emplace_back("UsePageWidth", TZqPropValue::OfBool(FUsePageWidth));
}

// Derived classes try their own names first and then call this, so the false at the end means that
// no class in the chain took the property.
bool TZqObject::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  const bool text = value.kind == TZqPropValue::Text;
  const int32_t i = static_cast<int32_t>(value.i);
  if (name == "Name" && text) {
    SetName(value.s);
  } else if (name == "Tag") {
    // Takes the value at pointer width, while the other numbers are cut to 32 bits first.
    SetTag(static_cast<intptr_t>(value.i));
  } else if (name == "CustomHTMLWriteAttribute" && text) {
    FCustomHTMLWriteAttribute = value.s;
  } else if (name == "WidthTW") {
    FWidthTW = i;
  } else if (name == "HeightTW") {
    FHeightTW = i;
  } else if (name == "WriteRTFMode") {
    // A number outside the enum's range is dropped and the old mode stays, yet the property still
    // counts as handled.
    if (i >= wobAutomatic && i <= wobBoth) FWriteRTFMode = static_cast<TZqObjectWriteRTFMode>(i);
  } else if (name == "StreamName" && text) {
    FStreamName = value.s;
  } else if (name == "Extra" && text) {
    FExtraString = value.s;
  } else if (name == "objname" && text) {
    FObjName = value.s;
  } else if (name == "ObjTag") {
    FObjTag = i;
  } else if (name == "UsePageWidth") {
    FUsePageWidth = value.i != 0;
  } else {
    return false;
  }
  return true;
}

void TZqObjectField::GetPublishedProperties(TZqPropList& props) {
  TZqObject::GetPublishedProperties(props);
  props.emplace_back("FieldName", TZqPropValue::OfText(FieldName));
  props.emplace_back("FieldMask", TZqPropValue::OfText(FieldMask));
}

// A value of the wrong kind is passed to the base, which has neither name and returns false.
bool TZqObjectField::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  if (name == "FieldName" && value.kind == TZqPropValue::Text) {
    FieldName = value.s;
  } else if (name == "FieldMask" && value.kind == TZqPropValue::Text) {
    FieldMask = value.s;
  } else {
    return TZqObject::SetPublishedProperty(name, value);
  }
  return true;
}
