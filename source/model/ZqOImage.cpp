// Images: recognising and loading data, saving it, compression into PNG or
// JPEG, file output with unique names, and the shape objects.
#include "source/model/ZqOImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/ui_drawing.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataCollectionBase.h"

// Keeps a picture in two forms, the decoded graphic and, for some formats, the encoded bytes in
// FCompressedStream, with FFileExtension naming the format. LoadFromStream fills these from a
// stream. CompressEx makes a PNG or JPEG from the graphic, which its callers may store as the new
// bytes. SaveToStream picks between stored bytes and encoding afresh, so bytes and extension have
// to be changed together for it to choose rightly. SaveToFile builds on both and remembers the
// last name it wrote. The shape class is separate: it draws itself from a pen, a brush and a
// caption.
bool ZqDrawMetafilesAsBitmaps = false;
// True between ZqImageUnitStartup and ZqImageUnitShutdown, whether or not there is an environment
// to register the classes with.
bool ZqExtendedPictureFormats = false;

namespace {

// One lock shared by all images, built on first use. SaveToFile holds it from choosing a free name
// to writing the file, so two images saved at once cannot settle on the same name.
std::mutex& SaveFileMutex() {
  static std::mutex m;
  return m;
}

// The comparison ignores case but expects no leading dot, which is why LoadFromStream strips one
// first.
bool IsOneOf(const UnicodeString& ext, std::initializer_list<const char16_t*> list) {
  for (const char16_t* e : list) {
    if (SameText(ext, e)) return true;
  }
  return false;
}

// CompressEx returns at once for these, so compressing an image twice does not encode it a second
// time.
bool AlreadyCompressed(const UnicodeString& ext) {
  return IsOneOf(ext, {u"JPG", u"PNG", u"GIF", u"JPEG"});
}

// Names go to the file system as UTF-8; SaveToFile turns the parts it takes back with Utf8Decode.
std::filesystem::path PathOf(const UnicodeString& name) {
  return std::filesystem::path(Utf8Encode(name));
}

// Writes the whole memory block whatever the source's position is, and leaves that position alone.
// An empty source writes nothing.
void WriteAll(TStream& dest, const TMemoryStream& src) {
  if (src.Size() > 0) dest.WriteBuffer(src.Memory(), src.Size());
}

// Leaves the stream at its end, so a caller that wants to read the data again has to set the
// position back.
std::vector<uint8_t> RestFrom(TStream& s, int64_t pos) {
  s.SetPosition(pos);
  return ReadRestOfStream(s);
}

// Straight (not premultiplied) channels of a bitmap pixel.
void PixelRGB(uint32_t p, uint8_t& r, uint8_t& g, uint8_t& b) {
  // Undoes the premultiplication with rounding: at alpha 128 a stored 64 gives (64 * 255 + 64) /
  // 128 = 128. The cap at 255 covers a channel larger than its alpha, and the test for alpha 0
  // also avoids dividing by zero.
  const uint32_t a = p >> 24;
  auto un = [a](uint32_t c) -> uint8_t {
    if (a == 0) return 255;  // transparent pixels count as the white background
    return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
  };
  r = un((p >> 16) & 255);
  g = un((p >> 8) & 255);
  b = un(p & 255);
}

// A PNG of the bitmap's pixels: RGB at bitDepth, or with a palette (or
// grey when the bitmap has none) for 1- and 4-bit bitmaps, which an RGB
// PNG cannot hold.
std::unique_ptr<TPNGImage> PngFromBitmap(const TBitmap& bmp, uint8_t bitDepth) {
  auto png = std::make_unique<TPNGImage>();
  const int32_t w = bmp.Width(), h = bmp.Height();
  if (bitDepth == 1 || bitDepth == 4) {
    const std::vector<RGBQUAD>& pal = bmp.Palette();
    // Without a palette the pixels become grey steps. The weights add up to 1000, and adding 127
    // rounds to the nearest step: at 4 bits grey 100 gives (100 * 15 + 127) / 255 = 6.
    if (pal.empty()) {
      png->CreateBlank(COLOR_GRAYSCALE, bitDepth, w, h);
      const int levels = (1 << bitDepth) - 1;
      for (int32_t y = 0; y < h; ++y) {
        const uint32_t* src = bmp.PixelRow(y);
        uint8_t* dst = png->Scanline(y);
        for (int32_t x = 0; x < w; ++x) {
          uint8_t r, g, b;
          PixelRGB(src[x], r, g, b);
          const int grey = (r * 299 + g * 587 + b * 114) / 1000;
          // One byte is written for each pixel here, also at depths 1 and 4.
          dst[x] = static_cast<uint8_t>((grey * levels + 127) / 255);
        }
      }
      return png;
    }
    png->CreateBlank(COLOR_PALETTE, bitDepth, w, h);
    // A depth of 4 bits can address 16 entries, so a longer palette is cut and the search below
    // cannot yield an index that does not fit.
    std::vector<RGBQUAD> palette(pal.begin(),
                                 pal.begin() + std::min<size_t>(pal.size(), 1u << bitDepth));
    png->SetPalette(palette);
    for (int32_t y = 0; y < h; ++y) {
      const uint32_t* src = bmp.PixelRow(y);
      uint8_t* dst = png->Scanline(y);
      for (int32_t x = 0; x < w; ++x) {
        uint8_t r, g, b;
        PixelRGB(src[x], r, g, b);
        // Takes the palette entry with the smallest squared distance; of equally near ones the
        // first wins. The largest distance possible, 3 * 255 * 255 = 195075, is well below the
        // starting value, so the first entry is always accepted.
        int best = 0;
        int bestDist = 1 << 30;
        for (size_t i = 0; i < palette.size(); ++i) {
          const int dr = r - palette[i].rgbRed, dg = g - palette[i].rgbGreen,
                    db = b - palette[i].rgbBlue;
          const int d = dr * dr + dg * dg + db * db;
          if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
          }
        }
        dst[x] = static_cast<uint8_t>(best);
      }
    }
    return png;
  }
  png->CreateBlank(COLOR_RGB, bitDepth, w, h);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = bmp.PixelRow(y);
    uint8_t* dst = png->Scanline(y);
    for (int32_t x = 0; x < w; ++x) PixelRGB(src[x], dst[3 * x], dst[3 * x + 1], dst[3 * x + 2]);
  }
  return png;
}

// Renders a metafile on white into a bitmap of w x h pixels.
std::unique_ptr<TBitmap> RenderMetafile(const TMetafile& mf, int32_t w, int32_t h) {
  // A metafile with no extent still gets a bitmap of one pixel a side. The white ground matters
  // later: CompressEx declares white the transparent colour of the PNG made from this.
  auto bmp = std::make_unique<TBitmap>(std::max(1, w), std::max(1, h), pf24bit);
  TCanvas& c = bmp->Canvas();
  c.Brush().SetColor(0xFFFFFF);
  c.Brush().SetStyle(bsSolid);
  c.FillRect(RECT{0, 0, bmp->Width(), bmp->Height()});
  c.StretchDraw(RECT{0, 0, bmp->Width(), bmp->Height()}, &mf);
  return bmp;
}

}  // namespace

// Walks the records, each of which begins with a 4-byte type and a 4-byte size that counts these 8
// bytes too, and stops at the first type in the list. CompressEx uses the answer to tell drawings
// from metafiles that merely wrap a picture.
bool ZqMetafileHasVectorContent(HENHMETAFILE metafile) {
  if (metafile == nullptr) return false;
  std::span<const uint8_t> data = metafile->Data();
  size_t at = 0;
  while (data.size() - at >= 8) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, data.data() + at, 4);
    std::memcpy(&size, data.data() + at + 4, 4);
    if ((type >= 2 && type <= 8) || (type >= 41 && type <= 47) || (type >= 83 && type <= 92) ||
        type == 96 || type == 97 || type == 108) {
      return true;
    }
    // A size under 8 would stall the walk or misalign it, and one beyond the rest would run past
    // the end: with 8 bytes left, a record claiming 12 ends the search. This also keeps at from
    // passing data.size(), so the unsigned subtraction in the loop test cannot wrap.
    if (size < 8 || size > data.size() - at) break;
    at += size;
  }
  return false;
}

// ============================================================ life cycle

TZqOCustomImage::TZqOCustomImage(TZqRTFDataCollectionBase* RTFData) : TZqObject(RTFData) {}

TZqOCustomImage::~TZqOCustomImage() {
  FCompressedStream.reset();
  FWriteBitmap.reset();
}

// Accepts the class's own name as well as picture extensions, so one question serves both lookups
// by class and by file type.
bool TZqOImage::UseForExtension(const UnicodeString& Ext) {
  return SameClassName(Ext, kClassName) ||
         IsOneOf(Ext, {u"WMF", u"EMF", u"BMP", u"GIF", u"PNG", u"JPG", u"JPEG"});
}

void TZqOCustomImage::GetPublishedProperties(TZqPropList& props) {
  TZqObject::GetPublishedProperties(props);
  props.emplace_back("TransparentColor", TZqPropValue::OfInt(FTransparentColor));
}

// Names have to match those GetPublishedProperties emits; others are passed to the base class.
bool TZqOCustomImage::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  if (name == "TransparentColor") {
    FTransparentColor = static_cast<TColor>(value.i);
    return true;
  }
  return TZqObject::SetPublishedProperty(name, value);
}

// ============================================================= questions

UnicodeString TZqOCustomImage::CurrentExt() {
  // The type of the decoded graphic outranks the stored extension. A GIF, or no graphic at all,
  // falls through to FFileExtension.
  TGraphic* g = Graphic();
  if (dynamic_cast<TPNGImage*>(g)) return u"PNG";
  if (dynamic_cast<TJPEGImage*>(g)) return u"JPG";
  if (dynamic_cast<TBitmap*>(g)) return u"BMP";
  if (dynamic_cast<TMetafile*>(g)) return u"EMF";
  return FFileExtension;
}

// A metafile gives false, and so does an image without a graphic, since casting null yields null.
bool TZqOCustomImage::IsBitmap() {
  TGraphic* g = Graphic();
  return dynamic_cast<TBitmap*>(g) || dynamic_cast<TJPEGImage*>(g) || dynamic_cast<TGIFImage*>(g) ||
         dynamic_cast<TPNGImage*>(g);
}

// The GIF has to be animated and also have its playing switched on.
bool TZqOCustomImage::IsAnimated() {
  auto* gif = dynamic_cast<TGIFImage*>(Graphic());
  return gif != nullptr && gif->Animated() && gif->Animate();
}

// Either the object's own flag or transparency inside a PNG is enough.
bool TZqOCustomImage::IsTransparent() {
  if (Transparent()) return true;
  auto* png = dynamic_cast<TPNGImage*>(Graphic());
  return png != nullptr && png->Transparent();
}

bool TZqOCustomImage::NeedTempBitmapStretchDraw() {
  return dynamic_cast<TPNGImage*>(Graphic()) != nullptr;
}

// The pointer belongs to FCompressedStream and dies when that is replaced, as LoadFromStream and
// the Compress methods do. An empty stream counts as no data here and in DataLen, so null and 0 go
// together.
const uint8_t* TZqOCustomImage::DataPtr() {
  return FCompressedStream && FCompressedStream->Size() > 0 ? FCompressedStream->Memory() : nullptr;
}

int64_t TZqOCustomImage::DataLen() {
  return FCompressedStream && FCompressedStream->Size() > 0 ? FCompressedStream->Size() : 0;
}

// Shows the name SaveToFile last produced, so the file has to be saved before this text is asked
// for.
UnicodeString TZqOCustomImage::WritePlaceHolderStr() { return u" [" + FLastSaveFileName + u"] "; }

bool TZqOCustomImage::HasGPPImage(TObject*& obj) {
  obj = nullptr;
  return false;
}

bool TZqOCustomImage::LoadHTTPFromThread(TObject* obj, TZqRTFDataCollectionBase* RTFData,
                                         const UnicodeString& url, bool threaded) {
  // The fetch hooks are empty in this system (there is no network): with
  // no open hook nothing is fetched.
  (void)obj;
  (void)RTFData;
  (void)url;
  (void)threaded;
  return false;
}

void TZqOCustomImage::AssignBitmap(const TGraphic* Source) {
  if (Source == nullptr) {
    SetGraphic(nullptr);
    return;
  }
  // Bitmaps and metafiles are taken as they are; other graphics are first drawn into a bitmap
  // below.
  if (dynamic_cast<const TBitmap*>(Source) || dynamic_cast<const TMetafile*>(Source)) {
    SetGraphic(Source);
    const int32_t ppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
    // If either side is unset, both are computed anew, in twips of 1440 to the inch: 200 pixels at
    // 96 per inch become 3000. A size already set is kept, so swapping the picture does not resize
    // the object.
    if (FWidthTW == 0 || FHeightTW == 0) {
      FWidthTW = MulDiv(Source->Width(), 1440, ppi);
      FHeightTW = MulDiv(Source->Height(), 1440, ppi);
    }
    return;
  }
  TBitmap copy;
  copy.Assign(*Source);
  SetGraphic(&copy);
}

// =============================================================== loading

bool TZqOCustomImage::LoadFromStream(TStream& Source) {
  // The old bytes go before anything is checked, so a failed load does not leave them paired with
  // a new extension.
  FCompressedStream.reset();
  if (FFileExtension.size() > 1 && FFileExtension.front() == u'.') FFileExtension.erase(0, 1);
  const UnicodeString ext = FFileExtension;
  const int64_t start = Source.Position();
  // Ten bytes reach just past the JFIF mark at offsets 6 to 9. The array starts zeroed, so a
  // shorter stream compares against zeros and matches no mark by accident.
  uint8_t b[10] = {};
  Source.Read(b, 10);
  Source.SetPosition(start);
  if (Source.Size() - start <= 4) return false;
  try {
    const bool pngMark = b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
    // The extension is trusted before the content; the BM mark counts only when no extension is
    // given, as two letters are weak evidence.
    if (SameText(ext, u"BMP") || (ext.empty() && b[0] == 'B' && b[1] == 'M')) {
      TBitmap bmp;
      bmp.LoadFromStream(Source);
      Picture()->SetGraphic(&bmp);
      FFileExtension = u"BMP";
      return true;
    }
    // PNG data under a metafile extension is let through to the PNG branch, which recognises it by
    // its mark.
    if (IsOneOf(ext, {u"WMF", u"EMF"}) && !pngMark) {
      std::vector<uint8_t> bytes = RestFrom(Source, start);
      TMetafile mf;
      mf.LoadFromBytes(bytes);
      Picture()->SetGraphic(&mf);
      if (!mf.Enhanced()) {
        // The older form is kept as it came, so that RTF gets it back.
        auto data = std::make_unique<TMemoryStream>();
        data->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        FCompressedStream = std::move(data);
        FFileExtension = u"WMF";
      }
      return true;
    }
    if (IsOneOf(ext, {u"JPG", u"JPEG"}) || std::memcmp(b + 6, "JFIF", 4) == 0) {
      TJPEGImage jpg;
      jpg.LoadFromStream(Source);
      Picture()->SetGraphic(&jpg);
      FFileExtension = u"JPG";
      return true;
    }
    if (SameText(ext, u"GIF") || std::memcmp(b, "GIF89", 5) == 0) {
      std::vector<uint8_t> bytes = RestFrom(Source, start);
      // The original bytes are kept because SaveToStream writes a GIF from them and has no way to
      // encode one.
      auto data = std::make_unique<TMemoryStream>();
      if (!bytes.empty()) data->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      FCompressedStream = std::move(data);
      if (bytes.size() <= 10) return false;
      TGIFImage gif;
      gif.LoadFromBytes(bytes);
      Picture()->SetGraphic(&gif);
      FFileExtension = u"GIF";
      return true;
    }
    if (SameText(ext, u"PNG") || (b[0] == 0x89 && pngMark)) {
      std::vector<uint8_t> bytes = RestFrom(Source, start);
      try {
        TPNGImage png;
        png.LoadFromBytes(bytes);
        Picture()->SetGraphic(&png);
        FFileExtension = u"PNG";
      } catch (const Exception&) {
        // Files named .png that are really GIF files.
        TGIFImage gif;
        gif.LoadFromBytes(bytes);
        Picture()->SetGraphic(&gif);
      }
      // The bytes are kept so that saving gives back the file as it came instead of encoding it
      // again.
      auto data = std::make_unique<TMemoryStream>();
      if (!bytes.empty()) data->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      FCompressedStream = std::move(data);
      return true;
    }
    Source.SetPosition(start);
    return TZqObject::LoadFromStream(Source);
  } catch (...) {
    return false;
  }
}

// ================================================================ saving

bool TZqOCustomImage::SaveToStream(TStream& Dest) {
  // The comparisons below are case-sensitive, hence the upper case. As ext is a reference to the
  // member, it also follows the later assignments, which record the format actually written;
  // SaveToFile reads that back for the file name.
  FFileExtension = UpperCase(FFileExtension);
  const UnicodeString& ext = FFileExtension;
  const bool hasData = FCompressedStream != nullptr;
  if (FPicture) {
    TGraphic* g = FPicture->Graphic();
    const bool isBitmap = dynamic_cast<TBitmap*>(g) != nullptr;
    // Stored bytes win over the graphic when a bitmap has been compressed: after Compress a 24-bit
    // bitmap is still a TBitmap but carries JPEG bytes and the extension JPEG, and those bytes are
    // written, not a BMP. With no graphic the bytes are all there is, and they need an extension
    // to say what they are.
    if (g == nullptr || (hasData && ((isBitmap && ext == u"JPG") || ext == u"JPEG" ||
                                     (isBitmap && ext == u"PNG")))) {
      if (!hasData || ext.empty()) return false;
      WriteAll(Dest, *FCompressedStream);
      return true;
    }
    if (auto* png = dynamic_cast<TPNGImage*>(g)) {
      // A PNG is copied from its bytes when they are PNG and encoded when there are none. Bytes
      // under another extension are refused, as it is unclear which of the two is meant.
      if (hasData && ext == u"PNG") {
        WriteAll(Dest, *FCompressedStream);
        return true;
      }
      if (!hasData) {
        png->SaveToStream(Dest);
        FFileExtension = u"PNG";
        return true;
      }
      return false;
    }
    if (dynamic_cast<TGIFImage*>(g) != nullptr) {
      if (hasData && ext == u"GIF") {
        WriteAll(Dest, *FCompressedStream);
        return true;
      }
      return false;
    }
    if (dynamic_cast<TJPEGImage*>(g) != nullptr) {
      g->SaveToStream(Dest);
      FFileExtension = u"JPG";
      return true;
    }
    if (isBitmap) {
      g->SaveToStream(Dest);
      FFileExtension = u"BMP";
      return true;
    }
    if (auto* mf = dynamic_cast<TMetafile*>(g)) {
      // Written as an enhanced metafile also when it came in the older form.
      TMetafile emf;
      emf.Assign(*mf);
      emf.SetEnhanced(true);
      emf.SaveToStream(Dest);
      FFileExtension = u"EMF";
      return true;
    }
    return false;
  }
  // Without a picture object the raw bytes are passed on, provided the extension says what they
  // are.
  if (hasData && !ext.empty()) {
    const int64_t pos = FCompressedStream->Position();
    WriteAll(Dest, *FCompressedStream);
    FCompressedStream->SetPosition(pos);
    return true;
  }
  return false;
}

// =========================================================== compression

void TZqOCustomImage::CompressEx(UnicodeString& Extension, std::unique_ptr<TMemoryStream>& Target,
                                 int32_t dpi, bool AlsoWMF, bool& Ok) {
  // Returns without touching Ok or Target, so callers set Ok beforehand and judge success by
  // whether Target holds anything.
  if (AlreadyCompressed(Extension)) return;
  Ok = true;
  TGraphic* g = Graphic();
  if (g == nullptr) {
    // Nothing decoded to compress; a blank rendering would replace the
    // data the image holds.
    Ok = false;
    return;
  }
  auto* mf = dynamic_cast<TMetafile*>(g);
  auto* bmp = dynamic_cast<TBitmap*>(g);
  std::unique_ptr<TPNGImage> png;
  bool skipJpeg = false;
  if (mf != nullptr) {
    // Vector drawings are left alone unless AlsoWMF asks for them. If it does, they become a PNG
    // only, and Ok turns false although Target is filled: SaveToFile reads this as a result to
    // write out but not to keep, so the image stays a drawing.
    if (ZqMetafileHasVectorContent(mf->Handle())) {
      if (!AlsoWMF) return;
      Ok = false;
      skipJpeg = true;
    }
    // The metafile's extent is in hundredths of a millimetre, 2540 to the inch: a width of 12700
    // at 200 dpi gives 1000 pixels.
    const int32_t w = static_cast<int32_t>(Round(mf->MMWidth() * static_cast<double>(dpi) / 2540));
    const int32_t h = static_cast<int32_t>(Round(mf->MMHeight() * static_cast<double>(dpi) / 2540));
    std::unique_ptr<TBitmap> rendered = RenderMetafile(*mf, w, h);
    png = PngFromBitmap(*rendered, 16);
  } else if (bmp != nullptr) {
    const uint16_t bits = PixelFormatBitCount(bmp->PixelFormat());
    // Bitmaps of few colours get a PNG and no JPEG, which would blur their hard edges. Deeper
    // bitmaps skip the PNG and go to JPEG alone.
    if (bits == 1 || bits == 4 || bits == 8) {
      png = PngFromBitmap(*bmp, static_cast<uint8_t>(bits));
      skipJpeg = true;
    }
  }
  int64_t pngSize = 0;
  if (png) {
    png->SetTransparentColor(0xFFFFFF);
    png->SetInterlaceMethod(imAdam7);
    png->SetMaxIdatSize(100);
    png->AddzTXt("Made using", Utf8Encode(ZqProductName + u" " + ZqVersionText));
    // A stream the caller passes in is reused and emptied; otherwise one is made only once there
    // is something to put in it.
    if (!Target) Target = std::make_unique<TMemoryStream>();
    Target->Clear();
    png->SaveToStream(*Target);
    pngSize = Target->Size();
    Extension = u"PNG";
  }
  if (skipJpeg) return;
  TJPEGImage jpeg;
  if (mf != nullptr) {
    std::unique_ptr<TBitmap> rendered = RenderMetafile(
        *mf, static_cast<int32_t>(Round(mf->MMWidth() * static_cast<double>(dpi) / 2540)),
        static_cast<int32_t>(Round(mf->MMHeight() * static_cast<double>(dpi) / 2540)));
    jpeg.Assign(*rendered);
  } else {
    jpeg.Assign(*g);
  }
  TMemoryStream made;
  jpeg.SaveToStream(made);
  // An empty JPEG leaves the PNG made above, if there is one, as the result.
  if (made.Size() == 0) return;
  // With both at hand, as for a metafile without vector content, the smaller wins and a tie keeps
  // the PNG. Extension has to change together with Target, since callers store the two as a pair.
  if (!png || made.Size() < pngSize) {
    if (!Target) Target = std::make_unique<TMemoryStream>();
    Target->Clear();
    WriteAll(*Target, made);
    Extension = u"JPEG";
  }
}

// Renders at 200 dpi and leaves vector metafiles as they are. Bytes and extension are replaced
// together, and only if something was produced; the decoded graphic stays.
void TZqOCustomImage::Compress() {
  UnicodeString ext = FileExtension();
  std::unique_ptr<TMemoryStream> target;
  bool ok = true;
  CompressEx(ext, target, 200, false, ok);
  if (target && target->Size() > 0) {
    FCompressedStream = std::move(target);
    FFileExtension = ext;
  }
}

// Differs from Compress in that vector metafiles are turned into pixels too. Ok is not consulted,
// so here the PNG of a drawing is kept.
void TZqOCustomImage::CompressWMFToo() {
  UnicodeString ext = FileExtension();
  std::unique_ptr<TMemoryStream> target;
  bool ok = true;
  CompressEx(ext, target, 200, true, ok);
  if (target && target->Size() > 0) {
    FCompressedStream = std::move(target);
    FFileExtension = ext;
  }
}

// Format stands in for the image's own extension when CompressEx decides whether there is work to
// do. The extension it returns stays in the local copy, and FFileExtension is not changed.
void TZqOCustomImage::CompressOnTheFly(const UnicodeString& Format, bool AlsoWMF) {
  UnicodeString ext = Format;
  std::unique_ptr<TMemoryStream> target;
  bool ok = true;
  CompressEx(ext, target, 200, AlsoWMF, ok);
  if (target && target->Size() > 0) FCompressedStream = std::move(target);
}

// ========================================================== file output

void TZqOCustomImage::SaveToFile(const UnicodeString& path, const UnicodeString& filename,
                                 UnicodeString& Result, TStream* DestStream, bool Compress,
                                 const UnicodeString& RenameFormatString) {
  std::lock_guard<std::mutex> lock(SaveFileMutex());
  Result.clear();
  try {
    std::error_code ec;
    // Asking again for the same path and name answers with the earlier file as long as it still
    // exists, and nothing is written. This keeps a repeated export from making numbered copies.
    if (path == FLastSavePath && filename == FLastSaveName && !FLastSaveFileName.empty() &&
        std::filesystem::exists(PathOf(FLastSaveFileName), ec)) {
      Result = FLastSaveFileName;
      return;
    }
    FLastSavePath = path;
    FLastSaveName = filename;
    UnicodeString dir = path;
    if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += u'/';
    // The extension asked for is dropped and that of the data put in its place: photo.bmp holding
    // JPEG data becomes photo.JPEG.
    UnicodeString base = Utf8Decode(PathOf(filename).replace_extension().string());
    UnicodeString ext = FileExtension();
    std::unique_ptr<TMemoryStream> temp;
    if (Compress && !AlreadyCompressed(ext)) {
      bool ok = true;
      CompressEx(ext, temp, 200, true, ok);
      // When Ok is true the result moves into the image and temp becomes empty, so the bytes are
      // taken from FCompressedStream below. When it is false temp keeps them and just the file
      // gets them.
      if (ok && temp && temp->Size() > 0) {
        FCompressedStream = std::move(temp);
        FFileExtension = ext;
      }
    }
    TMemoryStream bytes;
    if (temp && temp->Size() > 0) {
      WriteAll(bytes, *temp);
    } else if (FCompressedStream && FCompressedStream->Size() > 0) {
      WriteAll(bytes, *FCompressedStream);
    } else {
      // Encoding may settle on another format than the extension said, so ext is read again
      // afterwards.
      if (!SaveToStream(bytes)) return;
      ext = FFileExtension;
    }
    // A name that already ends in the data's extension keeps it as the
    // caller spelt it: "photo.png" is not written as "photo.PNG".
    const UnicodeString asked = Utf8Decode(PathOf(filename).extension().string());
    if (asked.size() > 1 && SameText(asked.substr(1), ext)) ext = asked.substr(1);
    UnicodeString name;
    // An error here is not thrown; if the folder is really missing, opening the file fails and the
    // handler below clears Result.
    if (!dir.empty()) std::filesystem::create_directories(PathOf(dir), ec);
    if (RenameFormatString.empty()) {
      name = dir + base + u"." + ext;
    } else {
      UnicodeString previous;
      // Counts up to the first free name: with "_%d" and photo_1.png present, photo_2.png is
      // taken. A format without a number gives the same part twice, which ends the loop that would
      // otherwise run forever, and the existing name is used.
      for (int32_t n = 1;; ++n) {
        const UnicodeString part = Format(RenameFormatString, {n});
        name = dir + base + part + u"." + ext;
        if (part == previous || !std::filesystem::exists(PathOf(name), ec)) break;
        previous = part;
      }
    }
    // With a stream given no file is created, but the name is still worked out and returned for
    // the caller to refer to.
    if (DestStream != nullptr) {
      WriteAll(*DestStream, bytes);
    } else {
      TFileStream file(name, fmCreate);
      WriteAll(file, bytes);
    }
    Result = name;
    FLastSaveFileName = name;
  } catch (...) {
    Result.clear();
  }
}

// ================================================================ shapes

TZqOCustomShape::TZqOCustomShape(TZqRTFDataCollectionBase* RTFData)
    : TZqObject(RTFData), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {}

// Pen and brush are copied into this object's own ones, so the two shapes never share them. The
// base class gets its turn whatever the type of Source.
void TZqOCustomShape::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TZqOCustomShape*>(Source)) {
    FPen->Assign(other->FPen.get());
    FBrush->Assign(other->FBrush.get());
    FShape = other->FShape;
    FCaption = other->FCaption;
    FColor = other->FColor;
  }
  TZqObject::Assign(Source);
}

void TZqOCustomShape::GetPublishedProperties(TZqPropList& props) {
  TZqObject::GetPublishedProperties(props);
  props.emplace_back("Color", TZqPropValue::OfInt(FColor));
  props.emplace_back("Brush.Color", TZqPropValue::OfInt(FBrush->Color()));
  props.emplace_back("Brush.Style", TZqPropValue::OfInt(FBrush->Style()));
  props.emplace_back("Pen.Color", TZqPropValue::OfInt(FPen->Color()));
  props.emplace_back("Pen.Width", TZqPropValue::OfInt(FPen->Width()));
  props.emplace_back("Pen.Style", TZqPropValue::OfInt(FPen->Style()));
  props.emplace_back("Caption", TZqPropValue::OfText(FCaption));
  props.emplace_back("Shape", TZqPropValue::OfInt(FShape));
}

// Stored numbers outside an enum's range are ignored, yet the answer is true because the name is
// known. A Caption that is not text goes on to the base class.
bool TZqOCustomShape::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  const int32_t i = static_cast<int32_t>(value.i);
  if (name == "Color") {
    FColor = i;
  } else if (name == "Brush.Color") {
    FBrush->SetColor(i);
  } else if (name == "Brush.Style") {
    if (i >= bsSolid && i <= bsDiagCross) FBrush->SetStyle(static_cast<TBrushStyle>(i));
  } else if (name == "Pen.Color") {
    FPen->SetColor(i);
  } else if (name == "Pen.Width") {
    FPen->SetWidth(i);
  } else if (name == "Pen.Style") {
    if (i >= psSolid && i <= psInsideFrame) FPen->SetStyle(static_cast<TPenStyle>(i));
  } else if (name == "Caption" && value.kind == TZqPropValue::Text) {
    FCaption = value.s;
  } else if (name == "Shape") {
    if (i >= stRectangle && i <= stCircle) FShape = static_cast<TShapeType>(i);
  } else {
    return TZqObject::SetPublishedProperty(name, value);
  }
  return true;
}

void TZqOCustomShape::Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                            const TZqTextObjectPaintModes& PaintMode) {
  (void)ParentTxtObj;
  (void)PaintMode;
  if (toCanvas == nullptr) return;
  const RECT& r = BoundCanvas;
  // The ground fills the whole rectangle before the shape is drawn, so FColor shows in the corners
  // around an ellipse or a centred square.
  if (!Transparent()) {
    toCanvas->Brush().SetColor(FColor);
    toCanvas->Brush().SetStyle(bsSolid);
    toCanvas->FillRect(r);
  }
  toCanvas->SetPen(*FPen);
  toCanvas->SetBrush(*FBrush);
  const int32_t pw = FPen->Width();
  // Pulls the outline in so that a thick pen stays inside the rectangle: 100 wide with a pen of 4
  // gives x = 2 and w = 97, ending at 99. A pen of 0 has 1 taken off again, which makes it measure
  // like a pen of 1.
  int32_t x = r.left + pw / 2;
  int32_t y = r.top + pw / 2;
  int32_t w = (r.right - r.left) - pw + 1;
  int32_t h = (r.bottom - r.top) - pw + 1;
  if (pw == 0) {
    --w;
    --h;
  }
  const int32_t s = std::min(w, h);
  // The equal-sided shapes use the shorter side and are centred along the longer: from w = 97 and
  // h = 47 both become 47 and x moves right by 25.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      toCanvas->Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      toCanvas->RoundRect(x, y, x + w, y + h, s / 4, s / 4);
      break;
    case stEllipse:
    case stCircle:
      toCanvas->Ellipse(x, y, x + w, y + h);
      break;
  }
  if (!FCaption.empty()) {
    // A clear brush keeps the text from painting a box over the shape. The margin of half a letter
    // on each side keeps the caption off the outline, and a caption too long for the rest ends in
    // dots.
    toCanvas->Brush().SetStyle(bsClear);
    const int32_t inset = toCanvas->TextWidth(u"A") / 2;
    RECT tr{r.left + inset, r.top, r.right - inset, r.bottom};
    DrawTextW(toCanvas->Handle(), FCaption.c_str(), static_cast<int>(FCaption.size()), &tr,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

// ============================================================= start-up

void ZqImageUnitStartup() {
  ZqExtendedPictureFormats = true;
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterZqObject({ZqObjectClassOf<TZqOImage>(), ZqObjectClassOf<TZqOShape>()});
  }
}

// Undoes ZqImageUnitStartup and has to name the same classes. The environment may already be gone
// by then, in which case just the flag is reset.
void ZqImageUnitShutdown() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterZqObject({ZqObjectClassOf<TZqOImage>(), ZqObjectClassOf<TZqOShape>()});
  }
  ZqExtendedPictureFormats = false;
}
