// Pictures, the system's own objects, shapes and included pictures of the
// RTF reader: picture data is collected (hexadecimal or binary), then an
// object of the class registered for its kind reads it and an image text
// object holds it. Included pictures load only names relative to the file
// being read: RTF from the clipboard or another program must not make this
// program read arbitrary files.
#include <algorithm>
#include <map>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/common/ZqFieldCodes.h"
#include "source/formats/common/ZqLinkedPictures.h"
#include "source/formats/common/ZqSafeNames.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

namespace {

// Picture data beyond this is not kept (a broken file must not exhaust
// memory); the picture then counts as not made.
constexpr int64_t kMaxPictureBytes = int64_t{256} << 20;
// An object's own group holds its picture and besides the files it
// carries, as much as the object may keep of them.
constexpr int64_t kMaxObjectFormBytes = kMaxPictureBytes + ZqMaxObjectDataBytes;

// The number a switch gives: the run of digits its value begins with, and
// the sign before them (a place left of or above the paragraph or page is
// written with a minus).
bool SwitchNumber(const TZqFieldSwitch& s, int32_t& value) {
  size_t i = 0;
  const bool negative = i < s.Value.size() && s.Value[i] == u'-';
  if (i < s.Value.size() && (s.Value[i] == u'-' || s.Value[i] == u'+')) ++i;
  const size_t digits = i;
  int64_t number = 0;
  while (i < s.Value.size() && s.Value[i] >= u'0' && s.Value[i] <= u'9' && number < 100000000) {
    number = number * 10 + (s.Value[i++] - u'0');
  }
  value = static_cast<int32_t>(negative ? -number : number);
  return i > digits;
}

// The size and place the switches give the object; the switches that give
// neither are kept with it.
void ApplySwitches(TZqTextObj* obj, const std::vector<TZqFieldSwitch>& switches) {
  // The first of each counts.
  std::map<UnicodeString, int32_t> numbers;
  UnicodeString kept;
  for (const TZqFieldSwitch& s : switches) {
    if (s.Key == u"w" || s.Key == u"h" || s.Key == u"pm" || s.Key == u"px" || s.Key == u"py" ||
        s.Key == u"pw") {
      int32_t value = 0;
      if (SwitchNumber(s, value)) numbers.emplace(s.Key, value);
    } else if (s.Key != u"d") {
      // "\d" is written with every such field anyway.
      if (!kept.empty()) kept += u' ';
      kept += s.Written;
    }
  }
  obj->SetExtraProp(ZqIncludedSwitchesProp, kept);
  const auto number = [&](const char16_t* key, int32_t& value) {
    const auto it = numbers.find(key);
    if (it == numbers.end()) return false;
    value = it->second;
    return true;
  };
  int32_t value = 0;
  // Only a place takes a sign.
  if (number(u"w", value) && value >= 0) obj->SetWidth(value);
  if (number(u"h", value) && value >= 0) obj->SetHeight(value);
  if (number(u"pm", value) && (value == 1 || value == 2)) {
    TZqTextObjModes m = obj->Mode();
    m.Include(value == 1 ? zqobjRelativeToParagraph : zqobjRelativeToPage);
    obj->SetMode(m);
    if (number(u"px", value)) obj->SetRelX(value);
    if (number(u"py", value)) obj->SetRelY(value);
    if (number(u"pw", value) && value >= 1 && value <= 5) {
      obj->SetWrap(static_cast<TTextObjWrap>(value));
    }
  }
}

}  // namespace

// ================================================================ shapes

void TZqRTFReader::StartShape() {
  FShape = TZqRTFShapeState{};
  FShape.Reading = true;
  FShape.shpbxmode = 2;
  FShape.shpbypara = true;
  fShapeParam->Clear();
  fShapewzName.clear();
}

void TZqRTFReader::ShapePropertyEnd() {
  if (FShapePropName.empty() || FShapePropValue.empty()) return;
  fShapeParam->Add(FShapePropName + u"=" + FShapePropValue);
  if (SameText(FShapePropName, u"wzName")) fShapewzName = FShapePropValue;
  FShapePropName.clear();
  FShapePropValue.clear();
}

void TZqRTFReader::ApplyShapePosition(TZqTextObj* obj) {
  if (obj == nullptr) return;
  int32_t x = std::min(FShape.shpleft, FShape.shpright);
  const int32_t y = std::min(FShape.shptop, FShape.shpbottom);
  if (FShape.shpbxmode == 2) {
    x += Layout.margl;
  } else if (FShape.shpbxmode == 1) {
    x += FShape.AnchorOffsetX;
  }
  TZqTextObjModes m = obj->Mode();
  if (FShape.shpbypara) {
    m.Include(zqobjRelativeToParagraph);
    obj->SetMode(m);
    obj->SetRelX(x);
    obj->SetRelY(y);
  } else if (FShape.shpbypage || !FShape.shpbychar) {
    m.Include(zqobjRelativeToPage);
    obj->SetMode(m);
    obj->SetRelX(x);
    obj->SetRelY(y + FShape.AnchorOffsetY);
  }
  m = obj->Mode();
  if (FShape.shpfblwtxt == 1) m.Include(zqobjObjectUnderText);
  int32_t wrap = 3;
  if (FShape.shpwr == 1) {
    wrap = 6;
  } else if (FShape.shpwr == 2 || FShape.shpwr == 4 || FShape.shpwr == 5) {
    wrap = FShape.shpwrk == 0 ? 4 : FShape.shpwrk == 1 ? 1 : FShape.shpwrk == 2 ? 2 : 0;
  }
  obj->SetWrap(static_cast<TTextObjWrap>(wrap));
  if (FShape.PositionMode == 1) m.Include(zqobjPositionInMargin);
  if (FShape.PositionMode == 2) m.Include(zqobjPositionAtCenter);
  if (FShape.PositionMode == 3) m.Include(zqobjPositionAtRight);
  if (FShape.ExtraFlags & 1) m.Include(zqobjDisableAutoSize);
  obj->SetMode(m);
  ApplyObjectFlags(obj, FFieldFrameParam, FFieldModeParam);
  FFieldFrameParam = FFieldModeParam = 0;
  if (obj->Width() == 0 || obj->Height() == 0) {
    obj->SetWidth(std::abs(FShape.shpright - FShape.shpleft));
    obj->SetHeight(std::abs(FShape.shpbottom - FShape.shptop));
  }
  FShape.shpbxmode = 2;
  FShape.shpbypara = true;
  FShape.shpbypage = false;
}

bool TZqRTFReader::ReadShapeWord(int32_t ActionID, int32_t Value) {
  const bool oldGenerator = FWrittenByQuorvexVersion >= 5 && FWrittenByQuorvexVersion <= 5.2L;
  switch (ActionID) {
    case 284:
      FShape.shpleft = Value;
      return true;
    case 285:
      FShape.shptop = Value;
      return true;
    case 286:
      FShape.shpright = Value;
      return true;
    case 287:
      FShape.shpbottom = Value;
      return true;
    case 291:
      FShape.shpwr = Value;
      return true;
    case 292:
      FShape.shpwrk = Value;
      return true;
    case 293:
      FShape.shpfblwtxt = Value;
      return true;
    case 289:
      FShape.shpbypage = true;
      FShape.shpbypara = false;
      return true;
    case 290:
      FShape.shpbypara = true;
      return true;
    case 294:
      if (!oldGenerator) FShape.shpbxmode = std::clamp(Value, 0, 2);
      return true;
    case 322:
      FShape.PositionMode = Value;
      return true;
    case 330:
      FShape.ExtraFlags |= Value;
      return true;
    case 328:
      FFieldFrameParam = Value;
      return true;
    case 329:
      FFieldModeParam = Value;
      return true;
    case 283:
      FFieldIParam = Value;
      return true;
    case 281:
      FZqTextObjOpenTag = Value;
      return true;
    case 282:
      FZqTextObjCloseTag = Value;
      return true;
    case 338:
      FObjectRenderMode = Value;
      return true;
    case 337:
      FStack->ShapeGroup = true;
      return true;
    case 288:
    case 331:
    case 332:
    case 333:
    case 334:
      return true;
    default:
      return false;
  }
}

// ============================================================== pictures

void TZqRTFReader::StartPicture(bool own) {
  if (!FPicture) FPicture = std::make_unique<TZqReadPictData>(FRTFProps);
  FPicture->Clear();
  FPicture->pReading = true;
  // A picture is shown at its goal size unless a scale says otherwise.
  FPicture->pScaleWidth = FPicture->pScaleHeight = 100;
  FPicture->HasBinData = false;
  FPicture->pType = own ? zqreadQuorvex : zqreadPictUndefined;
  FPictureHex = THexData{};
  FPictureHex.Most = own ? kMaxObjectFormBytes : kMaxPictureBytes;
  if (own) {
    FPicture->pData->SetCapacity(200000);
    FPictureName.clear();
    FPictureSource.clear();
  }
}

void TZqRTFReader::ReadPictureWord(int32_t ActionID, int32_t Value) {
  if (!FPicture || !FPicture->pReading) return;
  TZqReadPictData& p = *FPicture;
  auto keep = [](int32_t v) { return std::clamp(v, -8388607, 8388607); };
  switch (ActionID) {
    case 252:
      if (p.pType == zqreadQuorvex) return;
      p.pType = Value == 3   ? zqreadPictEMF
                : Value == 2 ? zqreadPictBMPFile
                : Value == 4 ? zqreadPictPNG
                : Value == 5 ? zqreadPictJPEG
                             : zqreadPictMAC;
      return;
    case 253:
      if (p.pType != zqreadQuorvex) p.pType = zqreadPictPMMetafile;
      p.pMetafile = Value;
      return;
    case 254:
      if (p.pType != zqreadQuorvex) p.pType = zqreadPictWMetafile;
      p.mMetafile = Value;
      return;
    case 255:
      p.MetaHasBMP = true;
      return;
    case 256:
      if (p.pType != zqreadQuorvex) p.pType = zqreadPictDBitmap;
      return;
    case 257:
      if (p.pType != zqreadQuorvex) p.pType = zqreadPictWBitmap;
      return;
    case 258:
      p.bPixels = std::clamp(Value, 1, 32);
      return;
    case 259:
      p.bPlanes = std::clamp(Value, 1, 32);
      return;
    case 260:
      p.WWidthBytes = std::clamp(Value, 0, 8388607);
      return;
    case 261:
      p.w = keep(Value);
      p.HasWH = true;
      return;
    case 262:
      p.h = keep(Value);
      p.HasWH = true;
      return;
    case 263:
      p.pGoalWidth = keep(Value);
      return;
    case 264:
      p.pGoalHeight = keep(Value);
      return;
    case 265:
      p.pScaleWidth = std::clamp(Value, 0, 100000);
      return;
    case 266:
      p.pScaleHeight = std::clamp(Value, 0, 100000);
      return;
    case 267:
    case 268:
      return;
    case 269:
      p.pCropL = keep(Value);
      return;
    case 270:
      p.pCropR = keep(Value);
      return;
    case 271:
      p.pCropT = keep(Value);
      return;
    case 272:
      p.pCropB = keep(Value);
      return;
    case 273:
      p.pTag = Value;
      return;
    case 274:
      p.pUnits = keep(Value);
      return;
    case 275:
      p.zqFloatMode = Value;
      return;
    case 276:
      if (FWrittenByQuorvexVersion < 5) p.zqFloatX = keep(Value) + Layout.margl;
      return;
    case 325:
      p.zqFloatX = keep(Value);
      return;
    case 277:
      p.zqFloatY = keep(Value);
      return;
    case 278:
      p.zqWrapMode = Value;
      return;
    case 279:
      p.zqModeMode = Value;
      return;
    case 280:
      p.zqFrameMode = Value;
      return;
    case 336:
      p.fRotation = Value;
      return;
    default:
      return;
  }
}

bool TZqRTFReader::ReadPictureBinary(int32_t count) {
  if (FStack->FDestination != rdsPicture || !FPicture || !FPicture->pReading) return false;
  if (count <= 0) return true;
  TZqReadPictData& p = *FPicture;
  if (!p.HasBinData) {
    // Binary data replaces hexadecimal text read before it.
    p.pData->Clear();
    p.HasBinData = true;
  }
  // Only what the input holds is copied; nothing is reserved ahead.
  const int64_t most = p.pType == zqreadQuorvex ? kMaxObjectFormBytes : kMaxPictureBytes;
  // The bytes at hand are copied a block at a time.
  int64_t left = count;
  while (left > 0) {
    const std::string_view bytes = AvailableBytes();
    if (bytes.empty()) break;  // the input ended
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(bytes.size())));
    if (p.pData->Size() + static_cast<int64_t>(n) <= most) {
      p.pData->Write(bytes.data(), static_cast<int64_t>(n));
    }
    SkipAvailable(n);
    left -= static_cast<int64_t>(n);
  }
  return true;
}

bool TZqRTFReader::TakesHexData() const {
  switch (FStack->FDestination) {
    case rdsPicture:
      return FPicture && FPicture->pReading && !FPicture->HasBinData;
    case rdszqextradata:
      return FPicture && FPicture->zqextradata;
    default:
      return false;
  }
}

void TZqRTFReader::DecodeHex(THexData& state, TMemoryStream& out, std::string_view text) {
  // Bytes go out in blocks: the stream grows seldom, and never holds the
  // text itself.
  uint8_t block[4096];
  size_t n = 0;
  for (const char ch : text) {
    if (state.Ended) break;
    const auto c = static_cast<uint8_t>(ch);
    if (c <= 32) continue;
    if (!ZqHexIsDigit[c]) {
      if (state.EndAtOther) {
        state.Ended = true;
        state.High = -1;
      }
      continue;
    }
    if (state.High < 0) {
      state.High = ZqHexValue[c];
      continue;
    }
    if (out.Size() + static_cast<int64_t>(n) >= state.Most) {
      // Bounded as binary data is: what lies beyond is not kept.
      state.Ended = true;
      break;
    }
    block[n++] = static_cast<uint8_t>(state.High << 4 | ZqHexValue[c]);
    state.High = -1;
    if (n == sizeof block) {
      out.WriteBuffer(block, static_cast<int64_t>(n));
      n = 0;
    }
  }
  if (n > 0) out.WriteBuffer(block, static_cast<int64_t>(n));
}

void TZqRTFReader::ReadHexData(int32_t c) {
  const bool picture = FStack->FDestination == rdsPicture;
  THexData& state = picture ? FPictureHex : FExtraHex;
  TMemoryStream& out = picture ? *FPicture->pData : *FPicture->zqextradata;
  if (c >= 0 && c < 256) {
    const char one = static_cast<char>(c);
    DecodeHex(state, out, std::string_view(&one, 1));
  }
  // The digits at hand up to the next group or control word, at once.
  if (FOptUnicode) return;
  const std::string_view bytes = AvailableBytes();
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != '\\' && bytes[n] != '{' && bytes[n] != '}') ++n;
  if (n == 0) return;
  DecodeHex(state, out, bytes.substr(0, n));
  SkipAvailable(n);
}

void TZqRTFReader::EndPicture() {
  if (!FPicture || !FPicture->pReading) return;
  TZqReadPictData& p = *FPicture;
  // Hexadecimal data came decoded (see ReadHexData).
  if (p.pData) p.pData->SetPosition(0);
  bool made = false;
  TZqObject* obj = nullptr;
  try {
    obj = CreatePictureObject(made);
  } catch (const Exception& e) {
    Problem(e.Message() + u" at " + IntToStr(GetReadPosition()));
  }
  (void)obj;
  FLastPictWasUnknown = !made;
  FPicture->Clear();
  FPicture->pReading = false;
  FPictureName.clear();
  FPictureSource.clear();
}

TZqObject* TZqRTFReader::CreatePictureObject(bool& made) {
  made = false;
  TZqReadPictData& p = *FPicture;
  if (FStack->FIgnoreNextImg || FOptNoImages || FWorkRTFData == nullptr ||
      FReadingStyle != nullptr) {
    return nullptr;
  }
  std::unique_ptr<TZqObject> obj;
  if (p.pType == zqreadQuorvex) {
    int32_t tag = 0, height = 0, width = 0;
    UnicodeString source;
    try {
      p.pData->SetPosition(0);
      obj = ZqReadObjectFromStream(FRTFDataCollection, *p.pData, tag, height, width, source);
    } catch (...) {
      obj.reset();
    }
    if (!obj) return nullptr;
    if (obj->CanSaveAsRTF(nullptr, false)) FIgnoreNextPict = true;
    if (p.pGoalWidth <= 0 && width > 0) p.pGoalWidth = width;
    if (p.pGoalHeight <= 0 && height > 0) p.pGoalHeight = height;
    if (FPictureSource.empty()) FPictureSource = source;
  } else if (FIgnoreNextPict) {
    // The rendition of an own object that draws itself.
    FIgnoreNextPict = false;
    made = true;
    return nullptr;
  } else {
    const char16_t* ext = nullptr;
    switch (p.pType) {
      case zqreadPictBMPFile:
      case zqreadPictDBitmap:
      case zqreadPictWBitmap:
        ext = u"BMP";
        break;
      case zqreadPictEMF:
      case zqreadPictPMMetafile:
        ext = u"EMF";
        break;
      case zqreadPictPNG:
        ext = u"PNG";
        break;
      case zqreadPictJPEG:
        ext = u"JPG";
        break;
      case zqreadPictMAC:
        ext = u"PICT";
        break;
      case zqreadPictWMetafile:
        ext = u"WMF";
        break;
      default:
        return nullptr;
    }
    obj = ZqObjectForExtension(FRTFDataCollection, ext);
    if (!obj) return nullptr;
    obj->SetFileExtension(ext);
    bool read = false;
    try {
      read = obj->ReadRTFData(this, FPicture.get());
    } catch (const Exception&) {
      read = false;
    }
    if (!read) return nullptr;
  }
  PrepareForObject();
  TZqTextObj* txt = AppendTextObject(zqobjImage, FPictureName, false, false, FPictureSource);
  if (txt == nullptr) return nullptr;
  made = true;
  TZqObject* result = nullptr;
  if (dynamic_cast<TZqTempSaveTextObjHelper*>(obj.get()) != nullptr) {
    // A holder of a text object's attributes only.
    txt->ASetZqSS(Utf8Encode(obj->Extra()));
    return nullptr;
  }
  if (dynamic_cast<TZqODummyObject*>(obj.get()) != nullptr) {
    if (obj->ClassName() == u"TZqOHorzLine") {
      txt->_SetObjType(zqobjHorizontalLine);
    } else {
      txt->SetWidth(obj->WidthTW());
      txt->SetHeight(obj->HeightTW());
    }
    return nullptr;
  }
  TZqObject* raw = obj.get();
  txt->SetObjRef(raw);
  result = obj.release();
  if (!result->StreamName().empty()) {
    // A linked picture: loaded only from a safe name beside the file.
    const UnicodeString name = result->StreamName();
    ZqLoadLinkedPicture(*this, txt, name);
    txt->SetSource(name);
  }
  // The goal size (scaled by the picture's reading) in twips.
  int32_t w = p.pGoalWidth > 0 ? p.pGoalWidth : result->WidthTW();
  int32_t h = p.pGoalHeight > 0 ? p.pGoalHeight : result->HeightTW();
  if (w <= 0 || h <= 0) {
    w = result->ContentsWidth();
    h = result->ContentsHeight();
  }
  txt->SetWidth(std::clamp(w, 0, 8388607));
  txt->SetHeight(std::clamp(h, 0, 8388607));
  AddProcessedImage(txt);
  if (FShape.Reading && !FShape.shpbychar) {
    FShape.MadePicture = true;
    ApplyShapePosition(txt);
    if (fShapeParam->Count() > 0) result->SetShapeParam(fShapeParam.get());
  } else if (FShape.Reading) {
    // A picture anchored to its character (\shppict): the shape ends with it.
    if (fShapeParam->Count() > 0) result->SetShapeParam(fShapeParam.get());
    FShape.Reading = false;
  } else if (p.zqFloatMode == 1 || p.zqFloatMode == 2) {
    TZqTextObjModes m = txt->Mode();
    m.Include(p.zqFloatMode == 1 ? zqobjRelativeToParagraph : zqobjRelativeToPage);
    txt->SetMode(m);
    txt->SetRelX(p.zqFloatX);
    txt->SetRelY(p.zqFloatY);
    if (p.zqWrapMode >= 0 && p.zqWrapMode < 5) {
      txt->SetWrap(static_cast<TTextObjWrap>(p.zqWrapMode));
    }
  }
  if (p.zqModeMode != 0) {
    TZqTextObjModes m = TZqTextObj::_IntToMode(p.zqModeMode);
    if (m.Contains(zqobjCreateAutoName)) result->MakeUniqueName();
    m = m + txt->Mode();
    txt->SetMode(m);
  }
  if (p.zqFrameMode != 0) txt->SetFrame(TZqTextObj::_IntToFrame(p.zqFrameMode));
  return result;
}

// ====================================================== included pictures

TZqTextObj* TZqRTFReader::AppendIncludedPicture(const UnicodeString& arguments) {
  const TZqIncludedPictureArguments parsed = ZqIncludedPictureArguments(arguments);
  const UnicodeString& name = parsed.FileName;
  TZqTextObj* obj = AppendTextObject(zqobjImage, name, false, false, UnicodeString());
  if (obj == nullptr) return nullptr;
  obj->SetSource(name);
  ApplySwitches(obj, parsed.Switches);
  // Pasted or dragged RTF, and names that are not plainly relative to the
  // file read, load nothing: the object keeps its source without data.
  if (!ZqLoadLinkedPicture(*this, obj, name)) return obj;
  TZqObject* loaded = obj->ObjRefRaw();
  if (obj->Width() == 0 && obj->Height() == 0) {
    obj->SetWidth(loaded->ContentsWidth());
    obj->SetHeight(loaded->ContentsHeight());
  }
  loaded->SetStreamName(name);
  return obj;
}

void TZqRTFReader::ApplyIncludePictureSwitches(TZqTextObj* obj, const UnicodeString& arguments) {
  if (obj == nullptr) return;
  ApplySwitches(obj, ZqIncludedPictureArguments(arguments).Switches);
}

// ===================================================== background pictures

void TZqRTFReader::LoadParagraphPicture(TParagraph* par) {
  FParPicPending = false;
  const UnicodeString name = FParPicName;
  FParPicName.clear();
  if (par == nullptr) return;
  // The mode bits as the paragraph keeps them; 1024 and 2048 move down.
  const int32_t mode = FParPicMode;
  uint16_t bits = static_cast<uint16_t>(mode & 0xFF);
  if (mode & 1024) bits |= 256;
  if (mode & 2048) bits |= 512;
  par->SetBackgroundImageMode(bits);
  // The same rule as for included pictures: pasted or dragged RTF, and
  // names that are not plainly relative to the file read, load nothing.
  if (FClipboardOperation || FLoadPath.empty() || !IsSafeRelativeName(name)) return;
  if (FRTFDataCollection == nullptr || par->RTFDataBlock() == nullptr) return;
  par->BackgroundImageLoad(this, FLoadPath, name);
  if (TZqObject* image = par->BackgroundImage()) image->SetStreamName(name);
}
