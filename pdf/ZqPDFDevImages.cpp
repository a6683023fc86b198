// The image registry of the PDF device and the images that arrive as data:
// memory bitmaps, JPEG data passed through, raw samples, CCITT fax data and
// PNG or JPEG pictures. Every image is written when it is made and drawn by
// name from the shared resource dictionary; equal pictures are found again
// by a SHA-256 fingerprint of their bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "pdf/DCPsha256.h"
#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevImageWriter.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "platform/graphics/colors.h"

namespace zq_pdf_images {

// Turns picture data into numbered image XObjects. An entry point checks type and size, may look
// for an equal image already held, and otherwise writes a stream and registers it; the number it
// returns is the 1-based place in Resource->FXObject, which DrawXObject later turns into a name.
// State passes from call to call: a mask is added first, stays pending in FCurrMaskImage, and is
// tied to the next picture that can take it. Clone names and FJPEGImageName are likewise set
// beforehand and used up by one image.
std::array<uint8_t, 32> Fingerprint(std::initializer_list<std::span<const uint8_t>> Parts) {
  TDCP_sha256* hash = SHA256Start();
  for (const auto& p : Parts) SHA256Add(hash, p.data(), static_cast<int64_t>(p.size()));
  std::array<uint8_t, 32> digest{};
  SHA256Done(hash, digest.data());
  return digest;
}

// The span points into v itself, in native byte order, so v must live until the hash has read it.
// Fingerprint reads its parts within the call, which makes locals and fields fine as arguments.
std::span<const uint8_t> Bytes32(const uint32_t& v) {
  return {reinterpret_cast<const uint8_t*>(&v), 4};
}

std::span<const uint8_t> BytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The width fills the upper 32 bits and the height the lower: 2 x 3 gives 0x0000000200000003. So 2
// x 3 and 3 x 2 differ although their data is equally long. The mask stops a negative height from
// spilling into the width.
int64_t PackWH(int64_t w, int64_t h) { return (w << 32) | (h & 0xFFFFFFFF); }

std::string ImageHead(const std::string& Name, int64_t w, int64_t h) {
  return "\n/Type/XObject/Subtype/Image\n/Name/" + Name + "\n/Width " + std::to_string(w) +
         "\n/Height " + std::to_string(h) + "\n";
}

// The caller adds the dictionary lines, the data and the encoding flags, then calls WriteEnd
// before handing the stream to RegisterImage.
std::unique_ptr<TZqPDFStream> NewImageStream(TZqPDFDevice* Owner) {
  auto s = std::make_unique<TZqPDFStream>(Owner, kZqStreamImage);
  s->WriteStart();
  s->IsBinary = true;
  // An image fills the unit square of the space it is drawn in (the box
  // image brushes tile).
  s->BoxW = s->BoxH = 1;
  return s;
}

std::string ColorKeyMask(TColor c) {
  // A TColor holds red in its lowest byte. Each component is written twice, as lowest and highest
  // value, so just that exact colour is masked: 0x00FF8000 gives "/Mask [0 0 128 128 255 255]".
  const uint32_t v = static_cast<uint32_t>(c);
  const int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
  char buf[64];
  std::snprintf(buf, sizeof buf, "/Mask [%d %d %d %d %d %d]\n", r, r, g, g, b, b);
  return buf;
}

}  // namespace zq_pdf_images

using namespace zq_pdf_images;

// ---- The registry ----

int32_t TZqPDFDevice::RegisterXObject(std::unique_ptr<TZqPDFStream> Stream,
                                      const std::string& Name) {
  if (!Resource) throw EZqPDFError("Device not open");
  // The number is the place the stream is about to take, counted from 1. Numbers are kept in clone
  // lists and by callers, so entries must not be removed or reordered.
  const int32_t nr = static_cast<int32_t>(Resource->FXObject.size()) + 1;
  std::string name = Name;
  if (name.empty()) {
    name = "qvx" + std::to_string(nr);
  } else {
    // FObjName is set for given names only. DrawXForm relies on this: it builds the name of an
    // unnamed stream from Bitmap_ObjNr, and it follows a chain only to streams that have a name.
    Stream->FObjName = name;
  }
  Stream->Bitmap_ObjNr = static_cast<uint32_t>(nr);
  Resource->FXObject.emplace_back(name, std::move(Stream));
  return nr;
}

int32_t TZqPDFDevice::RegisterImage(std::unique_ptr<TZqPDFStream> Stream,
                                    const std::string& Name) {
  const int32_t nr = RegisterXObject(std::move(Stream), Name);
  // Must follow the registration, since a mask is looked up by its new number.
  UseRegisteredImage(nr);
  return nr;
}

void TZqPDFDevice::UseRegisteredImage(int32_t Nr) {
  if (FNextAddBitmapIsMask && XObjectStream(Nr) != nullptr) {
    // The mask of the next image; its identity keeps the fingerprints of
    // images with different masks apart.
    FCurrMaskImage = XObjectStream(Nr);
    // The high bit pattern keeps mask numbers clear of the plain alpha values 0 to 255 that
    // NextAddBitmapIsMask stores here, and of 0 for no mask: image 5 gives 0x01000005.
    FNextAddBitmapIsMaskID = 0x01000000u | static_cast<uint32_t>(Nr);
  } else {
    // An ordinary image ends the wait: a mask it did not take is dropped rather than passed on to
    // a later picture.
    FCurrMaskImage = nullptr;
    FNextAddBitmapIsMaskID = 0;
  }
  FNextAddBitmapIsMask = false;
}

void TZqPDFDevice::ResetImageState() {
  // Clone numbers and the mask pointer refer to entries of the current resource list and would be
  // wrong for another one.
  FImageClones.clear();
  FJPEGImageName.clear();
  FNextAddBitmapIsMask = false;
  FCurrMaskImage = nullptr;
  FNextAddBitmapIsMaskID = 0;
}

TZqPDFStream* TZqPDFDevice::XObjectStream(int32_t n) const {
  // Numbers start at 1, so 0, negative results such as -1 and numbers past the end all give
  // nullptr. The pointer returned is borrowed; the resource list keeps ownership.
  if (!Resource || n < 1 || n > static_cast<int32_t>(Resource->FXObject.size())) return nullptr;
  return Resource->FXObject[static_cast<size_t>(n - 1)].second.get();
}

int32_t TZqPDFDevice::FindXObject(const std::string& Name) const {
  if (!Resource || Name.empty()) return 0;
  // Case is ignored, so "Logo" finds "LOGO". With several entries of one name the first wins,
  // which is the stream that leads a chain of forms.
  const std::string upper = UpperCase(std::string_view(Name));
  for (size_t i = 0; i < Resource->FXObject.size(); ++i) {
    if (UpperCase(std::string_view(Resource->FXObject[i].first)) == upper)
      return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

int32_t TZqPDFDevice::FindImageClone(const std::string& UpperName) const {
  for (const auto& c : FImageClones) {
    // Compared exactly: callers must pass the name already upper-cased, as TakeImageCloneName
    // returns it.
    if (c.first == UpperName) return c.second;
  }
  return 0;
}

void TZqPDFDevice::AddImageClone(const std::string& UpperName, int32_t Nr) {
  // Lets callers pass on their result unchecked: a failed image (-1 or 0) or a missing name leaves
  // no entry.
  if (UpperName.empty() || Nr <= 0) return;
  for (auto& c : FImageClones) {
    if (c.first == UpperName) {
      // A name stands for one image; adding it again moves it to the new number.
      c.second = Nr;
      return;
    }
  }
  FImageClones.emplace_back(UpperName, Nr);
}

std::string TZqPDFDevice::TakeImageCloneName() {
  if (FImageCloneName.empty()) return {};
  std::string name = UpperCase(std::string_view(UnicodeToCodePage(GetACP(), FImageCloneName)));
  // The name counts for one image only. It is cleared on reading, so it is gone even if that image
  // then fails.
  FImageCloneName.clear();
  return name;
}

int32_t TZqPDFDevice::FindImageDuplicate(int64_t Size, int64_t WH,
                                         const std::array<uint8_t, 32>& Hash,
                                         const std::string& SMaskRef, bool NeedName) const {
  if (!Resource) return 0;
  for (size_t i = 0; i < Resource->FXObject.size(); ++i) {
    const TZqPDFStream& s = *Resource->FXObject[i].second;
    // The cheap tests on length and dimensions come first; the 32-byte hash is compared only when
    // both agree.
    if (s.FIsForm != 0 || s.bitmap_size != Size || s.bitmap_wh != WH) continue;
    // The soft mask is part of the identity: equal samples with another /SMask need a dictionary
    // of their own.
    if (s.bitmap_hash != Hash || s.SMaskRef != SMaskRef) continue;
    if (NeedName && s.imagename.empty()) continue;
    return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

std::string TZqPDFDevice::PendingMaskRef() const {
  // The empty string matches images that carry no soft mask.
  return FCurrMaskImage != nullptr ? FCurrMaskImage->AsReferenceString() : std::string();
}

std::string TZqPDFDevice::AttachPendingMask(TZqPDFStream& Image) {
  // An image that is itself being added as a mask gets no /SMask. The pending mask then stays as
  // it is until UseRegisteredImage replaces it.
  if (FCurrMaskImage == nullptr || FNextAddBitmapIsMask) return {};
  Image.SMaskRef = FCurrMaskImage->AsReferenceString();
  // A mask serves one picture. The reference kept in SMaskRef is what FindImageDuplicate compares
  // later.
  FCurrMaskImage = nullptr;
  return "/SMask " + Image.SMaskRef + "\n";
}

bool TZqPDFDevice::GetImageWH(int32_t ImageID, int32_t& w, int32_t& h) const {
  const TZqPDFStream* s = XObjectStream(ImageID);
  // On failure w and h keep the values the caller had.
  if (s == nullptr || s->imagew == 0 || s->imageh == 0) return false;
  w = s->imagew;
  h = s->imageh;
  return true;
}

// ---- Memory bitmaps ----

int32_t TZqPDFDevice::AddXMemBitmap(const uint8_t* BitData, int32_t BitDataStride, int32_t Width,
                                    int32_t Height, TColor TransparantColor, int32_t BitDepths) {
  const std::string cloneName = TakeImageCloneName();
  if (!cloneName.empty()) {
    const int32_t known = FindImageClone(cloneName);
    if (known > 0) {
      // A known image goes through the same step as a new one, so a mask found by its clone name
      // still becomes the pending mask.
      UseRegisteredImage(known);
      return known;
    }
  }
  // Only 24 and 8 bits are taken; 0 marks any other depth and is refused below.
  const int64_t bpp = BitDepths == 24 ? 3 : BitDepths == 8 ? 1 : 0;
  const int64_t rowBytes = bpp * Width;
  // The products are formed in 64 bits, so large dimensions cannot wrap before the limit is
  // tested. A stride may be negative but must cover a row: 5 pixels at 24 bits need 15 bytes, so
  // 16 or -16 passes.
  if (BitData == nullptr || bpp == 0 || Width < 1 || Height < 1 ||
      int64_t{Width} * Height > static_cast<int64_t>(kZqMaxImagePixels) ||
      std::abs(int64_t{BitDataStride}) < rowBytes) {
    Error(2, "Invalid bitmap");
    return -1;
  }
  // Only the Width pixels of each row: a padded stride would otherwise
  // shift every following row.
  std::string pixels(static_cast<size_t>(rowBytes * Height), '\0');
  for (int64_t y = 0; y < Height; ++y) {
    // With a negative stride BitData points at the top row and the rows are read backwards through
    // memory, which turns a bottom-up bitmap upright.
    const uint8_t* row = BitData + y * int64_t{BitDataStride};
    std::memcpy(pixels.data() + y * rowBytes, row, static_cast<size_t>(rowBytes));
  }
  // The transparent colour and the pending mask's identity are hashed with the pixels, so equal
  // pixels with other transparency count as another image.
  const uint32_t transparent = static_cast<uint32_t>(TransparantColor);
  const auto hash =
      Fingerprint({BytesOf(pixels), Bytes32(transparent), Bytes32(FNextAddBitmapIsMaskID)});
  const int64_t wh = PackWH(Width, Height);
  if (!FDeviceModesEx.Contains(zqDontSearchForImageDuplicates)) {
    const int32_t found =
        FindImageDuplicate(static_cast<int64_t>(pixels.size()), wh, hash, PendingMaskRef(), false);
    if (found > 0) {
      if (!FNextAddBitmapIsMask) FCurrMaskImage = nullptr;
      UseRegisteredImage(found);
      AddImageClone(cloneName, found);
      return found;
    }
  }
  // Foretells the number RegisterXObject will give, because the name goes into the dictionary
  // before the stream is registered: with 4 entries present it is "qvx5". Nothing may be
  // registered in between.
  const int32_t nr = static_cast<int32_t>(Resource ? Resource->FXObject.size() : 0) + 1;
  std::string name, objName;
  // A mask leaves FJPEGImageName alone, so the name is still there for the picture that follows
  // it.
  if (FNextAddBitmapIsMask || FJPEGImageName.empty()) {
    name = "qvx" + std::to_string(nr);
  } else {
    name = objName = FJPEGImageName;
    FJPEGImageName.clear();
  }
  auto s = NewImageStream(this);
  s->AnyStreamParams = ImageHead(name, Width, Height);
  s->AnyStreamParams += AttachPendingMask(*s);
  s->AnyStreamParams += bpp == 3 ? "/BitsPerComponent 8/ColorSpace/DeviceRGB\n"
                                 : "/BitsPerComponent 8/ColorSpace/DeviceGray\n";
  s->RawWrite(std::string_view(pixels));
  s->Compressed = true;
  // Together these describe one row of samples, PredictColors times PredictColumns bytes, and so
  // must match the packed rows, not the caller's stride.
  s->PredictColors = static_cast<int32_t>(bpp);
  s->PredictColumns = Width;
  s->imagename = name;
  s->imagew = Width;
  s->imageh = Height;
  // What FindImageDuplicate compares; without these three a later equal bitmap would be written
  // again.
  s->bitmap_size = static_cast<int64_t>(pixels.size());
  s->bitmap_wh = wh;
  s->bitmap_hash = hash;
  s->WriteEnd();
  const int32_t result = RegisterImage(std::move(s), objName);
  AddImageClone(cloneName, result);
  return result;
}

void TZqPDFDevice::NextAddBitmapIsMask(int32_t AlphaValue) {
  FNextAddBitmapIsMask = true;
  // A negative value only marks the next image as the mask. Otherwise a mask of one grey pixel is
  // made at once, giving the whole next picture one opacity.
  if (AlphaValue < 0) return;
  const uint8_t value = static_cast<uint8_t>(std::min(AlphaValue, 255));
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", value);
  const std::u16string saved = FImageCloneName;
  // One mask per opacity: 128 gives "__Trans__80", and a second call with 128 finds that image by
  // its clone name. Values above 255 count as 255.
  FImageCloneName = u"__Trans__" + Utf8Decode(hex);
  try {
    AddXMemBitmap(&value, 1, 1, 1, clNone, 8);
  } catch (...) {
    FImageCloneName = saved;
    throw;
  }
  // AddXMemBitmap used up the clone name; the caller's own name is put back for the picture still
  // to come.
  FImageCloneName = saved;
  // The opacity replaces the mask's number as its identity in fingerprints.
  if (FCurrMaskImage != nullptr) FNextAddBitmapIsMaskID = value;
}

// ---- Encoded and raw data ----

int32_t TZqPDFDevice::AddDecodedJPEG(const uint8_t* buf, int32_t bufsiz, bool Grey) {
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromBytes(std::span<const uint8_t>(buf, static_cast<size_t>(bufsiz)));
  } catch (const Exception&) {
    Error(2, "Invalid bitmap");
    return -1;
  }
  const TBitmap* raster = jpeg.RasterImage();
  if (jpeg.Empty() || raster == nullptr) {
    Error(2, "Invalid bitmap");
    return -1;
  }
  const int32_t w = raster->Width(), h = raster->Height();
  if (int64_t{w} * h > static_cast<int64_t>(kZqMaxImagePixels)) {
    Error(2, "Invalid bitmap");
    return -1;
  }
  // A colour JPEG ends as RGB even if it was CMYK, since the raster has just red, green and blue.
  const size_t components = Grey ? 1 : 3;
  std::vector<uint8_t> samples(static_cast<size_t>(w) * static_cast<size_t>(h) * components);
  uint8_t* out = samples.data();
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = raster->PixelRow(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const uint8_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights add up to 100, so white stays 255; pure red gives 255 * 30 / 100 = 76.
      if (Grey) {
        *out++ = static_cast<uint8_t>((r * 30 + g * 59 + b * 11) / 100);
      } else {
        *out++ = r;
        *out++ = g;
        *out++ = b;
      }
    }
  }
  // Types 10 and 8 are raw samples, so the call does not come back here. The length fits an
  // int32_t: 2^28 pixels of 3 bytes are 805306368.
  return AddXBitmapData(nullptr, samples.data(), static_cast<int32_t>(samples.size()),
                        Grey ? 10 : 8, w, h);
}

int32_t TZqPDFDevice::AddXBitmapData(HBITMAP bitmaphandle, const uint8_t* buf, int32_t bufsiz,
                                     int32_t buftype, int32_t w, int32_t h) {
  // The handle supplies the dimensions only; the picture data still has to come in buf.
  if (bitmaphandle != nullptr && GetObjectType(bitmaphandle) == OBJ_BITMAP) {
    w = bitmaphandle->Width();
    h = bitmaphandle->Height();
  }
  // An empty picture returns -1 without reporting an error, unlike the bad input below.
  if (w == 0 && h == 0) return -1;
  const bool hasData = buf != nullptr && bufsiz > 0;
  if (NOJpegEmbedding && hasData && (buftype == 2 || buftype == 6 || buftype == 7))
    return AddDecodedJPEG(buf, bufsiz, buftype == 7);
  // Types 2, 6 and 7 are JPEG data in RGB, CMYK and grey; 8, 9 and 10 are raw samples in RGB, CMYK
  // and grey; 3 to 5 are CCITT data.
  const bool passed = buftype == 2 || (buftype >= 6 && buftype <= 10);
  const bool ccitt = buftype >= 3 && buftype <= 5;
  if (!hasData || (!passed && !ccitt) || w < 1 || h < 1 ||
      int64_t{w} * h > static_cast<int64_t>(kZqMaxImagePixels)) {
    Error(2, "Invalid bitmap");
    return -1;
  }
  // Only raw samples have a length that follows from the dimensions. For 10 x 4 RGB it is 120
  // bytes: 119 are refused, and of 130 the first 120 are hashed and written.
  const int64_t components = buftype == 8 ? 3 : buftype == 9 ? 4 : buftype == 10 ? 1 : 0;
  int64_t size = bufsiz;
  if (components > 0) {
    // Raw samples: the picture needs them all; more are not written.
    const int64_t need = components * w * h;
    if (size < need) {
      Error(2, "Invalid bitmap");
      return -1;
    }
    size = need;
  } else if (passed && (bufsiz < 4 || buf[0] != 0xFF || buf[1] != 0xD8)) {
    Error(2, "Invalid bitmap");  // no JPEG stream
    return -1;
  }
  const std::span<const uint8_t> data(buf, static_cast<size_t>(size));
  std::array<uint8_t, 32> hash{};
  const int64_t wh = PackWH(w, h);
  // CCITT data is neither hashed nor searched for, so each call writes a new image.
  if (passed) {
    hash = Fingerprint({data, Bytes32(FNextAddBitmapIsMaskID)});
    const int32_t found = FindImageDuplicate(size, wh, hash, std::string(), true);
    if (found > 0) {
      if (!FJPEGImageName.empty()) {
        // The image found keeps its own name. The requested one is noted under "auto__", where
        // DrawXObject looks it up when it is called with id 0.
        AddImageClone("auto__" + UpperCase(std::string_view(FJPEGImageName)), found);
        FJPEGImageName.clear();
      }
      UseRegisteredImage(found);
      return found;
    }
  }
  const int32_t nr = static_cast<int32_t>(Resource ? Resource->FXObject.size() : 0) + 1;
  std::string name, objName;
  if (FJPEGImageName.empty()) {
    name = "qvx" + std::to_string(nr);
  } else {
    name = objName = FJPEGImageName;
    FJPEGImageName.clear();
  }
  auto s = NewImageStream(this);
  std::string params = ImageHead(name, w, h);
  if (ccitt) {
    // /K selects the fax scheme: negative for Group 4, 0 for one-dimensional Group 3, positive for
    // mixed Group 3. It must match how the data was encoded.
    const char* k = buftype == 3 ? "/K -1 " : buftype == 4 ? "/K 0 " : "/K 1 ";
    params += "/BitsPerComponent 1 /ColorSpace/DeviceGray /DecodeParms <</BlackIs1 false "
              "/EndOfLine false /EndOfBlock false ";
    params += k;
    params += "/Columns " + std::to_string(w) + " /Rows " + std::to_string(h) + ">> \n";
  } else {
    params += AttachPendingMask(*s);
    const bool cmyk = buftype == 6 || buftype == 9;
    const bool grey = buftype == 7 || buftype == 10;
    params += std::string("/BitsPerComponent 8/ColorSpace/") +
              (cmyk ? "DeviceCMYK" : grey ? "DeviceGray" : "DeviceRGB") + "\n";
  }
  s->AnyStreamParams = params;
  // Writes size bytes, not bufsiz, so surplus raw samples stay out.
  s->RawWrite(std::string_view(reinterpret_cast<const char*>(buf), static_cast<size_t>(size)));
  if (ccitt) {
    s->EncodeCCITT(false);
  } else if (buftype < 8) {
    s->EncodeDCT(false);
  } else {
    s->Compressed = true;
  }
  s->imagename = name;
  s->imagew = w;
  s->imageh = h;
  if (passed) {
    s->bitmap_size = size;
    s->bitmap_wh = wh;
    s->bitmap_hash = hash;
  }
  s->WriteEnd();
  return RegisterImage(std::move(s), objName);
}

// ---- PNG and JPEG pictures ----

namespace {

bool IsJPEGName(const UnicodeString& name) {
  // Judges by the last extension alone. A stream passed without a file name is therefore read as
  // PNG.
  const size_t dot = name.rfind(u'.');
  if (dot == UnicodeString::npos) return false;
  const std::string ext = UpperCase(std::string_view(UnicodeToCodePage(GetACP(), name.substr(dot))));
  return ext == ".JPG" || ext == ".JPEG";
}

std::vector<uint8_t> ReadPicture(const UnicodeString& filename, TStream* stream) {
  std::vector<uint8_t> bytes;
  if (stream != nullptr) {
    // A stream wins over the file name and is read from its current position, not from its start.
    // At its end the result is empty.
    const int64_t left = stream->Size() - stream->Position();
    if (left > 0) {
      bytes.resize(static_cast<size_t>(left));
      // Shrinks the buffer to what was really read, so a short read leaves no zero bytes at the
      // end.
      bytes.resize(static_cast<size_t>(std::max<int64_t>(0, stream->Read(bytes.data(), left))));
    }
    return bytes;
  }
  TMemoryStream m;
  m.LoadFromFile(filename);
  bytes.assign(m.Memory(), m.Memory() + m.Size());
  return bytes;
}

}  // namespace

int32_t TZqPDFDevice::AddBitmapPNGFile(const UnicodeString& filename, TStream* stream) {
  const std::string cloneName = TakeImageCloneName();
  if (!cloneName.empty()) {
    const int32_t known = FindImageClone(cloneName);
    if (known > 0) return known;
  }
  const std::vector<uint8_t> bytes = ReadPicture(filename, stream);
  int32_t result = 0;
  if (IsJPEGName(filename)) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(bytes);
    if (jpeg.Empty()) return 0;
    // The colour space written must be that of the JPEG data itself, as the data is passed through
    // undecoded.
    const int32_t type = jpeg.IsCMYK() ? 6 : jpeg.Grayscale() ? 7 : 2;
    result = AddXBitmapData(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()), type,
                            jpeg.Width(), jpeg.Height());
  } else {
    TPNGImage png;
    png.LoadFromBytes(bytes);
    if (png.Empty()) return 0;
    const int32_t w = png.Width(), h = png.Height();
    const uint8_t type = png.Header().ColorType;
    const TColor transparent =
        png.TransparencyMode() == ptmBit ? png.TransparentColor() : clNone;
    const bool partial = png.TransparencyMode() == ptmPartial;
    std::string rgb(static_cast<size_t>(w) * 3 * static_cast<size_t>(h), '\0');
    std::string alpha;
    if (type == COLOR_RGB || type == COLOR_RGBALPHA) {
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = png.Scanline(y);
        char* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int32_t x = 0; x < w; ++x) {
          // Scanlines hold blue, green, red; the image is written as red, green, blue.
          dst[3 * x] = static_cast<char>(src[3 * x + 2]);
          dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
          dst[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
      }
      bool alphaRows = partial;
      // Every row must have alpha samples; if one has none, the picture is written without a soft
      // mask.
      for (int32_t y = 0; alphaRows && y < h; ++y) alphaRows = png.AlphaScanline(y) != nullptr;
      if (alphaRows) {
        alpha.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y)
          std::memcpy(alpha.data() + static_cast<size_t>(y) * w, png.AlphaScanline(y),
                      static_cast<size_t>(w));
      }
    } else {
      // Grey, palette and grey-with-alpha pictures come from their raster
      // form; partial transparency still becomes a soft mask.
      const TBitmap* raster = png.RasterImage();
      if (raster == nullptr || raster->Empty()) return 0;
      if (partial) alpha.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int32_t y = 0; y < h; ++y) {
        const uint32_t* src = raster->PixelRow(y);
        char* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t p = src[x];
          const uint32_t a = PixelAlpha(p);
          auto straight = [a](uint32_t c) {
            // The raster's colours are multiplied by alpha; this divides it out again, rounded: 64
            // at alpha 128 gives (16320 + 64) / 128 = 128. At alpha 0 the colour is lost and white
            // is used, which also avoids dividing by zero.
            return a == 0 ? 255u : a == 255 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
          };
          dst[3 * x] = static_cast<char>(straight(PixelRed(p)));
          dst[3 * x + 1] = static_cast<char>(straight(PixelGreen(p)));
          dst[3 * x + 2] = static_cast<char>(straight(PixelBlue(p)));
          if (partial) alpha[static_cast<size_t>(y) * w + x] = static_cast<char>(a);
        }
      }
    }
    if (!alpha.empty()) {
      // The mask has to be added first: it becomes the pending mask, and the AddXMemBitmap call
      // for the colours then attaches it as /SMask. The clone name was taken at the start, so the
      // mask cannot use it up.
      NextAddBitmapIsMask(-1);
      AddXMemBitmap(reinterpret_cast<const uint8_t*>(alpha.data()), w, w, h, transparent, 8);
    }
    result = AddXMemBitmap(reinterpret_cast<const uint8_t*>(rgb.data()), w * 3, w, h,
                           transparent, 24);
  }
  AddImageClone(cloneName, result);
  return result;
}

// ---- Drawing ----

void TZqPDFDevice::DrawXObject(int32_t id, float x, float y, float w, float h, bool NeedColor) {
  // Written as a negated test so that NaN is refused too. Negative sizes pass and mirror the
  // image.
  if (!(std::fabs(w) >= 0.01f && std::fabs(h) >= 0.01f)) return;
  std::string name;
  if (id > 0) {
    const TZqPDFStream* s = XObjectStream(id);
    if (s == nullptr) return;
    name = Resource->FXObject[static_cast<size_t>(id - 1)].first;
  } else if (id == 0 && !FJPEGImageName.empty()) {
    name = FJPEGImageName;
    FJPEGImageName.clear();
    // A picture that proved a duplicate exists only under the first one's name, so the alias is
    // tried before the name itself.
    const int32_t known = FindImageClone("auto__" + UpperCase(std::string_view(name)));
    if (known > 0 && XObjectStream(known) != nullptr) {
      name = Resource->FXObject[static_cast<size_t>(known - 1)].first;
    } else if (FindXObject(name) == 0) {
      return;  // no image of that name: drawing it would name a missing resource
    }
  } else {
    return;
  }
  // A path still waiting must be completed before the image's operators begin; without a chosen
  // mode it is used for clipping.
  if (FNeedStrokeFill) {
    if (FFigureMode == zqsNoFigure) FFigureMode = zqsIntersectClip;
    PSPaintFigure();
  }
  PSStartGraphic(false);
  PSThumbnailFillRect(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
                      static_cast<int32_t>(std::lround(w)), static_cast<int32_t>(std::lround(h)),
                      12632256);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  // The q and Q pair keeps the colour and the matrix from reaching later drawing.
  b.Append("q ");
  if (NeedColor) b.AppendColor(DCData()->fBrushData.lbColor, FFillColor, zqsFillColor);
  // An image fills the unit square, so the matrix scales it to w by hh and moves it. With
  // CoordinateYOff 800, y 100 and h 50 the offset is 650 and the image covers 650 to 700. With
  // fBottomUpY hh is -50, the offset is 750, and the image is flipped, covering 750 down to 700.
  const float hh = FStack->fBottomUpY ? -h : h;
  b.AppendFloatXY(w);
  b.Append("0 0 ");
  b.AppendFloatXY(hh);
  b.AppendFloatXY(x);
  b.AppendFloatXY(static_cast<float>(CoordinateYOff) - y - hh);
  b.Append("cm /");
  b.Append(name);
  b.Append(" Do Q\n");
}
