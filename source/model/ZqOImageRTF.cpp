// Images in RTF: written as pictures (PNG, JPEG, Windows metafile or
// device-independent bitmap), as shapes around them when positioned, or as
// an INCLUDEPICTURE field when linked; read back from the picture data the
// reader collected.
#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

// The fallback keeps the result above zero, since callers divide by it.
int32_t ScreenPPI() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

std::string Num(int32_t v) { return std::to_string(v); }

// Text of a field's instruction as RTF: braces and backslashes escaped,
// control characters as hex bytes, and every character beyond ASCII as
// its code (with "?" for readers that skip the code), so that no
// character is lost to the file's code page.
std::string InstructionText(std::u16string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32) {
      // Two digits are written even for small codes, so a tab becomes \'09.
      out += "\\'";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c > 127) {
      out += "\\u" + std::to_string(c > 32767 ? static_cast<int32_t>(c) - 65536 : c) + "?";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string SizeKeywords(int32_t w, int32_t h, int32_t gw, int32_t gh) {
  // The string ends in a number with no delimiter. Callers add a line break or another keyword, or
  // hex digits that follow would be read as part of the height.
  return "\\picw" + Num(w) + "\\pich" + Num(h) + "\\picwgoal" + Num(gw) + "\\pichgoal" + Num(gh);
}

std::vector<uint8_t> BytesOf(const TMemoryStream& s) {
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// The bits of a Windows metafile that follow its 22-byte placeable
// header, when it has one.
std::vector<uint8_t> WithoutPlaceableHeader(std::vector<uint8_t> bytes) {
  // Data shorter than the header, or without its mark, is returned unchanged, so it does no harm
  // to pass bits that have none.
  if (bytes.size() >= 22 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 &&
      bytes[3] == 0x9A) {
    bytes.erase(bytes.begin(), bytes.begin() + 22);
  }
  return bytes;
}

// Repeated after the size of metafiles and bitmaps; the blank keeps hex
// digits that follow out of the number.
std::string RotationKeyword(int32_t rotation) {
  return rotation != 0 ? "\\shprotation" + Num(rotation) + " " : std::string();
}

const char* WrapKeywords(TTextObjWrap wrap) {
  // The first number says how text wraps and the second on which side of the shape. Values not
  // listed add no keywords.
  switch (wrap) {
    case zqwrAutomatic:
      return "\\shpwr2\\shpwrk3";
    case zqwrLeft:
      return "\\shpwr2\\shpwrk1";
    case zqwrRight:
      return "\\shpwr2\\shpwrk2";
    case zqwrNone:
      return "\\shpwr3";
    case zqwrBoth:
      return "\\shpwr2\\shpwrk0";
    case zqwrUseWholeLine:
      return "\\shpwr1";
    default:
      return "";
  }
}

// Picture bytes as hex, or as binary data that follows its length after
// exactly one blank.
void WritePictBytes(TZqCustomTextWriter* Writer, const std::vector<uint8_t>& bytes,
                    bool AllowBinary) {
  // The count must match the bytes exactly: a reader takes that many after the blank without
  // looking for braces or keywords.
  if (AllowBinary) {
    Writer->WriteString(std::string_view("\\bin"));
    Writer->WriteInteger(static_cast<int32_t>(bytes.size()));
    Writer->WriteString(' ');
  }
  Writer->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), !AllowBinary);
}

}  // namespace

// ============================================================ RTF output

bool TZqOCustomImage::BitmapPayload(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                    TPictPayload& out) {
  // Fills out when the picture can go into RTF as JPEG or PNG data. On false the caller has to
  // choose another form; in one case a bitmap for it is then waiting in FWriteBitmap.
  TGraphic* g = Graphic();
  const UnicodeString ext = UpperCase(FileExtension());
  const bool hasData = FCompressedStream && FCompressedStream->Size() > 0;
  // The size on the page comes from the text object when there is one, otherwise from the image's
  // own fields.
  const int32_t tw = AliasTextObj != nullptr ? AliasTextObj->Width() : FWidthTW;
  const int32_t th = AliasTextObj != nullptr ? AliasTextObj->Height() : FHeightTW;
  auto* jpeg = dynamic_cast<TJPEGImage*>(g);
  if ((ext == u"JPG" || ext == u"JPEG") && (jpeg != nullptr || hasData)) {
    int32_t w = tw, h = th;
    if (g != nullptr) {
      // Pixels are counted at 96 per inch, not at the screen's resolution, so the file doesn't
      // depend on the machine: 200 pixels give 3000 twips.
      w = MulDiv(g->Width(), 1440, 96);
      h = MulDiv(g->Height(), 1440, 96);
    }
    out.keywords = "\\jpegblip" + SizeKeywords(w, h, tw, th) + "\r\n";
    // Stored bytes are preferred because encoding a JPEG again loses quality. Without them jpeg
    // can't be null here, as the test above asked for one of the two.
    if (hasData) {
      out.bytes = BytesOf(*FCompressedStream);
    } else {
      out.bytes = jpeg->SaveToBytes();
    }
    return true;
  }
  if ((ext == u"PNG" || ext == u"GIF") && hasData) {
    // With compression switched off the pixels are left in FWriteBitmap, where MakePictPayload
    // looks before it turns to the graphic. If nothing was decoded, the stored bytes go out all
    // the same.
    if (Writer != nullptr && Writer->FOptNoCompression && g != nullptr) {
      // Goes out as a device-independent bitmap instead.
      FWriteBitmap = std::make_unique<TBitmap>(g->Width(), g->Height(), pf24bit);
      FWriteBitmap->Canvas().StretchDraw(RECT{0, 0, g->Width(), g->Height()}, g);
      return false;
    }
    int32_t pw = 0, ph = 0;
    GetContentsWHPix(pw, ph);
    out.keywords =
        "\\pngblip" + SizeKeywords(MulDiv(pw, 1440, 96), MulDiv(ph, 1440, 96), tw, th) + "\r\n";
    out.bytes = BytesOf(*FCompressedStream);
    return true;
  }
  return false;
}

// Writes the size keywords and the bytes, but neither the group nor "\pict". The payload is
// complete before the first write, so on false nothing has gone to the writer.
bool TZqOCustomImage::WriteRTFBitmapData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                         bool AllowBinary) {
  TPictPayload payload;
  if (!BitmapPayload(Writer, AliasTextObj, payload) || payload.bytes.empty()) return false;
  Writer->WriteString(std::string_view(payload.keywords));
  WritePictBytes(Writer, payload.bytes, AllowBinary);
  return true;
}

// Tries JPEG or PNG data first, then a Windows metafile, then a device-independent bitmap. Empty
// bytes tell WriteRTFData to write nothing at all.
TZqOCustomImage::TPictPayload TZqOCustomImage::MakePictPayload(TZqCustomTextWriter* Writer,
                                                               TZqTextObj* AliasTextObj) {
  TPictPayload out;
  TGraphic* g = Graphic();
  const UnicodeString ext = UpperCase(FileExtension());
  // A metafile that was stored but not decoded is loaded now, because the metafile branch below
  // works from the graphic.
  if (g == nullptr && FCompressedStream && FCompressedStream->Size() > 0 &&
      (ext == u"EMF" || ext == u"WMF")) {
    try {
      TMetafile mf;
      // The stream may stand at its end after an earlier read or write, so loading starts from the
      // front.
      FCompressedStream->SetPosition(0);
      mf.LoadFromStream(*FCompressedStream);
      Picture()->SetGraphic(&mf);
      g = Graphic();
    } catch (const Exception&) {
      // Left as it is: nothing can be written for it.
    }
  }
  if (BitmapPayload(Writer, AliasTextObj, out)) return out;
  out = TPictPayload();
  g = Graphic();
  const int32_t tw = AliasTextObj != nullptr ? AliasTextObj->Width() : FWidthTW;
  const int32_t th = AliasTextObj != nullptr ? AliasTextObj->Height() : FHeightTW;
  if (auto* mf = dynamic_cast<TMetafile*>(g)) {
    // Metafile extents are in hundredths of a millimetre while the goal stays in twips: 1440
    // twips, one inch, give 1440 * 254 / 144 = 2540.
    out.keywords = "\\wmetafile8" +
                   SizeKeywords(MulDiv(tw, 254, 144), MulDiv(th, 254, 144), tw, th) + "\r\n" +
                   RotationKeyword(fRotation);
    // The extension alone isn't enough: the stored data must also prove to be a Windows metafile.
    // Otherwise the bits come from the conversion below.
    if (ext == u"WMF" && FCompressedStream && FCompressedStream->Size() > 0 &&
        IsWindowsMetafileData(std::span<const uint8_t>(
            FCompressedStream->Memory(), static_cast<size_t>(FCompressedStream->Size())))) {
      // The bits as they came keep their drawing.
      out.bytes = WithoutPlaceableHeader(BytesOf(*FCompressedStream));
    } else {
      // The conversion works on a separate object, so the picture itself stays an enhanced
      // metafile.
      TMetafile wmf;
      wmf.Assign(*mf);
      wmf.SetEnhanced(false);
      out.bytes = WithoutPlaceableHeader(wmf.SaveToBytes());
    }
    return out;
  }
  // A bitmap left by BitmapPayload comes before the graphic, which in that case is still the PNG
  // or GIF.
  const TBitmap* bmp = FWriteBitmap ? FWriteBitmap.get() : dynamic_cast<TBitmap*>(g);
  if (bmp == nullptr && g != nullptr) {
    // Other graphics go out as a bitmap of their pixels.
    FWriteBitmap = std::make_unique<TBitmap>(g->Width(), g->Height(), pf24bit);
    FWriteBitmap->Canvas().StretchDraw(RECT{0, 0, g->Width(), g->Height()}, g);
    bmp = FWriteBitmap.get();
  }
  if (bmp != nullptr && !bmp->Empty()) {
    const int32_t bpp = std::max<int32_t>(1, PixelFormatBitCount(bmp->PixelFormat()));
    std::vector<uint8_t> file = bmp->SaveToBytes();
    // A bitmap file begins with a 14-byte file header that has no place in RTF. What follows it,
    // the info header, colours and pixels, is the packed form written here; a file with nothing
    // after the header leaves the payload empty.
    if (file.size() > 14) {
      out.keywords = "\\dibitmap0\\wbmbitspixel" + Num(bpp) + "\\wbmplanes1\\wbmwidthbytes" +
                     Num((bmp->Width() * bpp + 7) / 8) +
                     SizeKeywords(bmp->Width(), bmp->Height(), tw, th) + "\r\n" +
                     RotationKeyword(fRotation);
      out.bytes.assign(file.begin() + 14, file.end());
    }
  }
  // Dropped only after the bytes are copied out, as bmp may point into it. If it stayed, the next
  // save would write this old bitmap in place of the current graphic.
  FWriteBitmap.reset();
  return out;
}

void ZqWriteIncludePictureField(TZqCustomTextWriter* Writer, const UnicodeString& Link,
                                int32_t WidthTW, int32_t HeightTW, TZqTextObj* AliasTextObj) {
  if (Writer == nullptr) return;
  // Without a text object the mode is zqotChar, so the placement part below never touches a null
  // pointer.
  const TTextObjType mode = AliasTextObj != nullptr ? AliasTextObj->PositionMode() : zqotChar;
  // The name in quotation marks, where a backslash and a quotation mark
  // are escaped by a backslash.
  UnicodeString name;
  // This is the first of two escapes: the field's own here, RTF's in InstructionText. A name with
  // one backslash thus has two in the field and four in the file.
  for (char16_t c : Link) {
    if (c == u'\\' || c == u'"') name += u'\\';
    name += c;
  }
  Writer->WriteString(std::string_view("\r\n{\\field{\\*\\fldinst{INCLUDEPICTURE \""));
  Writer->WriteString(std::string_view(InstructionText(name)));
  // The switch needs a doubled backslash in the file, so that a reader sees "\d" as field text and
  // not as an RTF keyword.
  Writer->WriteString(std::string_view("\" MERGEFORMAT \\\\d"));
  if (AliasTextObj != nullptr) {
    // The kept switches are stored as field text, so they need the RTF escape but not the one for
    // names.
    const UnicodeString kept = AliasTextObj->GetExtraProp(ZqIncludedSwitchesProp);
    if (!kept.empty()) {
      Writer->WriteString(std::string_view(" "));
      Writer->WriteString(std::string_view(InstructionText(kept)));
    }
  }
  std::string tail = " \\\\w" + Num(WidthTW) + " \\\\h" + Num(HeightTW);
  // Placement is written for positioned objects alone; for one that runs with the text, the size
  // says enough.
  if (mode != zqotChar) {
    tail += " \\\\pm" + Num(mode) + " \\\\px" + Num(AliasTextObj->RelX()) + " \\\\py" +
            Num(AliasTextObj->RelY()) + " \\\\pw" + Num(AliasTextObj->Wrap());
  }
  // Closes the three groups opened above: the field, its instruction and the inner text group.
  tail += "}}}";
  Writer->WriteString(std::string_view(tail));
}

// Writes either a field that names a file or the picture itself. The link is looked for in the
// argument, then in the text object, then in the stream name, and the first that isn't empty
// counts.
void TZqOCustomImage::WriteRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                   const UnicodeString& LinkedToFile, bool AllowBinary) {
  if (Writer == nullptr) return;
  UnicodeString link = LinkedToFile;
  if (link.empty() && AliasTextObj != nullptr) link = AliasTextObj->Source();
  if (link.empty()) link = FStreamName;
  // This option outranks even a link the caller passed, since it empties the name before the test
  // below.
  if (Writer->FOptAlwaysEmbed) link.clear();
  const int32_t tw = AliasTextObj != nullptr ? AliasTextObj->Width() : FWidthTW;
  const int32_t th = AliasTextObj != nullptr ? AliasTextObj->Height() : FHeightTW;
  const TTextObjType mode = AliasTextObj != nullptr ? AliasTextObj->PositionMode() : zqotChar;
  // A link given by the caller makes a field regardless of the store option. One found in the text
  // object or the stream name does so only while that option is off.
  if (!link.empty() &&
      (!LinkedToFile.empty() || (Writer->FStoreOptions & soAlwaysEmbedFilesInRTF) == 0)) {
    ZqWriteIncludePictureField(Writer, link, tw, th, AliasTextObj);
    return;
  }
  if (!FPicture) return;
  // The picture bytes are made first: without them nothing is written, so
  // no group is ever left open.
  const TPictPayload payload = MakePictPayload(Writer, AliasTextObj);
  if (payload.bytes.empty()) return;
  // A mode other than zqotChar can only have come from the text object, so AliasTextObj isn't null
  // in the shape branch.
  const bool shape = mode != zqotChar;
  std::string head;
  if (shape) {
    const int32_t x = AliasTextObj->RelX(), y = AliasTextObj->RelY();
    // The right and bottom edges are absolute, not sizes: a left edge of 500 and a width of 2000
    // give 2500.
    head = "{\\shp{\\*\\shpinst\\shpleft" + Num(x) + "\\shptop" + Num(y) + "\\shpright" +
           Num(x + tw) + "\\shpbottom" + Num(y + th);
    // The horizontal place is measured from the page in both cases; for zqotPar the vertical one
    // is measured from the paragraph.
    head += mode == zqotPar ? "\\shpbypara\\shpbxpage" : "\\shpbxpage\\shpbypage";
    if (AliasTextObj->Frame().Empty()) head += "{\\sp{\\sn shapeType}{\\sv 75}}";
    // With this, five groups are open: shape, instruction, property, value and picture. The
    // closing string at the end has to match that count.
    head += "{\\sp{\\sn pib}{\\sv{";
    head += WrapKeywords(AliasTextObj->Wrap());
    const TZqTextObjModes& m = AliasTextObj->Mode();
    // The first mode that is set wins, so a single position keyword is written even when several
    // are.
    if (m.Contains(zqobjPositionInMargin)) {
      head += "\\zqshppos1";
    } else if (m.Contains(zqobjPositionAtCenter)) {
      head += "\\zqshppos2";
    } else if (m.Contains(zqobjPositionAtRight)) {
      head += "\\zqshppos3";
    }
  } else {
    head = "{";
  }
  Writer->WriteString(std::string_view(head));
  // The two hooks have fixed places: this one runs inside the group before "\pict", the other
  // after the picture bytes and before the group closes.
  WriteObjectRTFData(Writer, AliasTextObj, AllowBinary);
  Writer->WriteString(std::string_view("\\pict"));
  // No blank is needed after the number, because the payload's keywords start with a backslash.
  if (fRotation != 0) Writer->WriteString(std::string_view("\\shprotation" + Num(fRotation)));
  Writer->WriteString(std::string_view(payload.keywords));
  WritePictBytes(Writer, payload.bytes, AllowBinary);
  WriteExtraRTFData(Writer, AliasTextObj, AllowBinary);
  Writer->WriteString(std::string_view(shape ? "}}}}}" : "}"));
}

// ============================================================= RTF input

bool TZqOCustomImage::LoadWindowsMetafileBits(const uint8_t* bits, size_t size, int32_t mappingMode,
                                              int32_t w, int32_t h) {
  if (bits == nullptr || size == 0) return false;
  METAFILEPICT mfp;
  // Only mode 8 is passed on as it is; other modes become 1. The caller's mode still decides how
  // the size is worked out below.
  mfp.mm = mappingMode == 8 ? 8 : 1;
  mfp.xExt = w;
  mfp.yExt = h;
  HENHMETAFILE handle = SetWinMetaFileBits(static_cast<UINT>(size), bits, nullptr, &mfp);
  // Nothing has been changed up to here, so a failure leaves the old picture, data and size in
  // place.
  if (handle == nullptr) return false;
  TMetafile mf;
  mf.SetHandle(handle);
  mf.SetEnhanced(false);
  Picture()->SetGraphic(&mf);
  auto data = std::make_unique<TMemoryStream>();
  // The original bits are kept and marked "WMF", so that MakePictPayload can write them back
  // without a conversion. The stream and the extension have to be set together for that.
  data->WriteBuffer(bits, static_cast<int64_t>(size));
  FCompressedStream = std::move(data);
  FFileExtension = u"WMF";
  const int32_t ppi = ScreenPPI();
  // In mode 6 one unit is a twip, so the extents are taken over unchanged.
  if (mappingMode == 6) {
    FWidthTW = w;
    FHeightTW = h;
  } else if (mappingMode == 7 || mappingMode == 8) {
    // Modes 7 and 8 count in hundredths of a millimetre: 2540 becomes 2540 * 144 / 254 = 1440
    // twips. It reverses the step in MakePictPayload.
    FWidthTW = MulDiv(w, 144, 254);
    FHeightTW = MulDiv(h, 144, 254);
  } else {
    // Other modes are read as pixels at 96 per inch, scaled to the screen and then to twips. At
    // 120 dots per inch, 96 becomes 120 and then 1440, so the resolution cancels out except for
    // rounding.
    FWidthTW = MulDiv(MulDiv(w, ppi, 96), 1440, ppi);
    FHeightTW = MulDiv(MulDiv(h, ppi, 96), 1440, ppi);
  }
  return true;
}

// Settles the goal size first, then decodes the data by its type, and last works out size and
// rotation. False means that no picture was loaded, which is also the answer for a link.
bool TZqOCustomImage::ReadRTFData(TZqCustomTextReader* Reader, TZqReadPictData* ReadPicData) {
  (void)Reader;
  if (ReadPicData == nullptr) return false;
  TZqReadPictData& p = *ReadPicData;
  // Scaling is in percent: a goal of 2880 at 50 becomes 1440.
  if (p.pScaleWidth != 0 && p.pGoalWidth > 0) {
    p.pGoalWidth = MulDiv(p.pGoalWidth, p.pScaleWidth, 100);
  } else if (p.HasWH) {
    p.pGoalWidth = p.pScaleWidth != 0 ? MulDiv(p.w, p.pScaleWidth, 100) : p.w;
    p.w = p.pGoalWidth;
    // The percentage is now part of the goal. Clearing it keeps the scaling near the end from
    // applying it a second time.
    p.pScaleWidth = 0;
  }
  if (p.pScaleHeight != 0 && p.pGoalHeight > 0) {
    p.pGoalHeight = MulDiv(p.pGoalHeight, p.pScaleHeight, 100);
  } else if (p.HasWH) {
    p.pGoalHeight = p.pScaleHeight != 0 ? MulDiv(p.h, p.pScaleHeight, 100) : p.h;
    p.h = p.pGoalHeight;
    p.pScaleHeight = 0;
  }
  const int32_t ppi = ScreenPPI();
  // Unlike the writing side, this uses the screen's resolution: at 96 dots per inch, 100 pixels
  // give 1500 twips.
  auto pixTw = [ppi](int32_t v) { return MulDiv(v, 1440, ppi); };
  // A linked picture keeps just its name and size, with w and h taken over as twips. Picture data
  // that came with it isn't decoded.
  if (!p.LinkName().empty()) {
    FStreamName = p.LinkName();
    FWidthTW = p.w;
    FHeightTW = p.h;
    return false;
  }
  if (!p.pData || p.pData->Size() == 0) return false;
  const uint8_t* bits = p.pData->Memory();
  const size_t size = static_cast<size_t>(p.pData->Size());
  bool loaded = false;
  switch (p.pType) {
    case zqreadPictWBitmap: {
      try {
        // These bits have no header of their own, so size, planes, depth and row length must come
        // from the keywords.
        TBitmap bmp;
        bmp.LoadFromDeviceBits(p.w, p.h, p.bPlanes, p.bPixels, p.WWidthBytes,
                               std::span<const uint8_t>(bits, size));
        Picture()->SetGraphic(&bmp);
        FWidthTW = pixTw(bmp.Width());
        FHeightTW = pixTw(bmp.Height());
        // Set last, so that an exception from decoding leaves it false. The size and rotation
        // steps after the switch still run then.
        loaded = true;
      } catch (const Exception&) {
      }
      break;
    }
    case zqreadPictDBitmap: {
      try {
        TBitmap bmp;
        // The packed form describes itself, so its own header gives the size and p.w and p.h
        // aren't used.
        bmp.LoadFromPackedDib(std::span<const uint8_t>(bits, size));
        Picture()->SetGraphic(&bmp);
        FWidthTW = pixTw(bmp.Width());
        FHeightTW = pixTw(bmp.Height());
        loaded = true;
      } catch (const Exception&) {
      }
      break;
    }
    case zqreadPictWMetafile:
    case zqreadPictPMMetafile:
      loaded = LoadWindowsMetafileBits(bits, size, p.mMetafile, p.w, p.h);
      // Makes PaintPicture draw this metafile as a bitmap in a PDF.
      ExportAsAsBitmap = p.zqDrawAsBitmap;
      break;
    case zqreadPictBMPFile: {
      try {
        TBitmap bmp;
        bmp.LoadFromBytes(std::span<const uint8_t>(bits, size));
        // When the keywords give another pixel size, the stretched copy becomes the picture and
        // the original pixels are not kept.
        if (p.w > 0 && p.h > 0 && (bmp.Width() != p.w || bmp.Height() != p.h)) {
          TBitmap sized(p.w, p.h, pf24bit);
          sized.Canvas().StretchDraw(RECT{0, 0, p.w, p.h}, &bmp);
          Picture()->SetGraphic(&sized);
        } else {
          Picture()->SetGraphic(&bmp);
        }
        FWidthTW = pixTw(p.w);
        FHeightTW = pixTw(p.h);
        loaded = true;
      } catch (const Exception&) {
      }
      break;
    }
    case zqreadPictEMF:
    case zqreadPictPNG:
    case zqreadPictJPEG: {
      // An extension already set is left alone. It later decides in BitmapPayload under which
      // keyword the data is written.
      if (FFileExtension.empty()) {
        FFileExtension = p.pType == zqreadPictEMF   ? u"EMF"
                         : p.pType == zqreadPictPNG ? u"PNG"
                                                    : u"JPG";
      }
      // The reader's stream may still stand where its last write ended.
      p.pData->SetPosition(0);
      loaded = LoadFromStream(*p.pData);
      TGraphic* g = Graphic();
      // A size from the keywords goes before the decoded one. It also serves when decoding failed
      // and there is no graphic to measure.
      if (!loaded || (p.w > 0 && p.h > 0) || p.HasWH || g == nullptr) {
        FWidthTW = pixTw(p.w);
        FHeightTW = pixTw(p.h);
      } else {
        FWidthTW = pixTw(g->Width());
        FHeightTW = pixTw(g->Height());
      }
      break;
    }
    default:
      // An unknown type leaves at once, with size and rotation untouched.
      return false;
  }
  // Both goals are needed for this branch, and cropping is taken off them: 2880 less 200 left and
  // 100 right gives 2580. Otherwise the size found above is scaled by the percentages.
  if (p.pGoalWidth > 0 && p.pGoalHeight > 0) {
    FWidthTW = p.pGoalWidth - p.pCropL - p.pCropR;
    FHeightTW = p.pGoalHeight - p.pCropB - p.pCropT;
  } else {
    if (p.pScaleWidth > 0) FWidthTW = MulDiv(FWidthTW, p.pScaleWidth, 100);
    if (p.pScaleHeight > 0) FHeightTW = MulDiv(FHeightTW, p.pScaleHeight, 100);
  }
  SetRotation(p.fRotation);
  // The limit is 65535 inches in twips. Cropping by more than the goal makes a size negative; if
  // either side is out of range, both are taken from the contents again.
  constexpr int64_t kLimit = 65535LL * 1440;
  if (FWidthTW < 0 || FHeightTW < 0 || FWidthTW > kLimit || FHeightTW > kLimit) {
    GetContentsWH(FWidthTW, FHeightTW, false);
  }
  return loaded;
}
