/*
 * Moves graphics between memory, streams and files, converts them between classes, and picks the
 * class for unknown data from one registry list. TGraphic builds its stream and file calls on
 * LoadFromBytes and SaveToBytes. TPicture looks up a format, creates an empty graphic, loads it,
 * and only then hands it to TakeGraphic, so a failed load leaves the held graphic in place. From
 * then on a change of the graphic reaches the picture's OnChange through the hook set there.
 */
#include "platform/graphics/graphic.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"

// ---- TGraphic

std::unique_ptr<TGraphic> TGraphic::Clone() const {
  std::unique_ptr<TGraphic> copy = NewOfSameClass();
  copy->Assign(*this);
  return copy;
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::Changed() {
  // Set before the handler runs, so a listener that asks Modified() sees true.
  FModified = true;
  if (OnChange) OnChange(*this);
}

// Reached from Assign on the source's side. An empty graphic without a raster empties the bitmap;
// a non-empty one without a raster is refused, which Assign turns into EConvertError.
bool TGraphic::AssignTo(TGraphic& dest) const {
  auto* bmp = dynamic_cast<TBitmap*>(&dest);
  if (!bmp) return false;
  if (const TBitmap* raster = RasterImage())
    bmp->Assign(*raster);
  else if (Empty())
    bmp->SetSize(0, 0);
  else
    return false;
  return true;
}

void TGraphic::Assign(const TGraphic& source) {
  // The destination tries first; the source's AssignTo runs only when AssignFrom answers false.
  if (AssignFrom(source) || source.AssignTo(*this)) return;
  throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " +
                      ClassName());
}

void TGraphic::LoadFromStream(TStream& stream) {
  int64_t start = stream.Position();
  try {
    LoadFromBytes(ReadRestOfStream(stream));
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
}

void TGraphic::SaveToStream(TStream& stream) const {
  std::vector<uint8_t> data = SaveToBytes();
  stream.WriteBuffer(data.data(), int64_t(data.size()));
}

void TGraphic::LoadFromFile(const UnicodeString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TGraphic::SaveToFile(const UnicodeString& fileName) const {
  // Encoding comes before fmCreate, which empties an existing file: if SaveToBytes throws, the old
  // file is untouched.
  std::vector<uint8_t> data = SaveToBytes();
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(data.data(), int64_t(data.size()));
}

std::vector<uint8_t> ReadRestOfStream(TStream& stream) {
  int64_t rest = stream.Size() - stream.Position();
  std::vector<uint8_t> data(size_t(rest > 0 ? rest : 0));
  if (!data.empty()) stream.ReadBuffer(data.data(), int64_t(data.size()));
  return data;
}

// ---- registry

namespace {

// Changes A to Z alone, independent of locale, so the bytes of non-ASCII UTF-8 characters pass
// through as they are.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool StartsWith(std::span<const uint8_t> data, std::string_view magic) {
  return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

template <class T>
std::function<std::unique_ptr<TGraphic>()> Factory() {
  return [] { return std::make_unique<T>(); };
}

std::vector<TGraphicFormat> BuiltInFormats() {
  auto bmp = [](std::span<const uint8_t> d) { return StartsWith(d, "BM"); };
  auto png = [](std::span<const uint8_t> d) { return StartsWith(d, "\x89PNG\r\n\x1a\n"); };
  auto jpeg = [](std::span<const uint8_t> d) { return StartsWith(d, "\xFF\xD8\xFF"); };
  auto gif = [](std::span<const uint8_t> d) {
    return StartsWith(d, "GIF87a") || StartsWith(d, "GIF89a");
  };
  // The four JPEG entries differ in extension alone. FormatForData searches from the back, so JPEG
  // bytes match the jfif entry, which creates the same class.
  return {
      {"bmp", "Bitmaps", "TBitmap", Factory<TBitmap>(), bmp},
      {"png", "Portable Network Graphics", "TPNGImage", Factory<TPNGImage>(), png},
      {"jpg", "JPEG Image File", "TJPEGImage", Factory<TJPEGImage>(), jpeg},
      {"jpeg", "JPEG Image File", "TJPEGImage", Factory<TJPEGImage>(), jpeg},
      {"jpe", "JPEG Image File", "TJPEGImage", Factory<TJPEGImage>(), jpeg},
      {"jfif", "JPEG Image File", "TJPEGImage", Factory<TJPEGImage>(), jpeg},
      {"gif", "GIF Image", "TGIFImage", Factory<TGIFImage>(), gif},
  };
}

// Built on first use, so nothing runs before the units start.
std::vector<TGraphicFormat>& Formats() {
  static std::vector<TGraphicFormat> formats = BuiltInFormats();
  return formats;
}

// Gives the text after the last dot of the last path part, in its original case: "a.b/Pic.GIF"
// gives "GIF", while "a.b/pic" gives nothing, because its dot lies before the slash.
std::string ExtensionOf(const UnicodeString& fileName) {
  std::string path = Utf8Encode(fileName);
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

void TPicture::RegisterFileFormat(const TGraphicFormat& format) {
  ZQ_ASSERT(format.Create, "A graphic format needs a constructor");
  TGraphicFormat f = format;
  f.Extension = LowerAscii(f.Extension);
  Formats().push_back(std::move(f));
}

void TPicture::UnregisterFileFormat(std::string_view extension, std::string_view className) {
  std::string ext = LowerAscii(extension);
  auto& all = Formats();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const TGraphicFormat& f) {
                             return f.Extension == ext && f.ClassName == className;
                           }),
            all.end());
}

// Searching from the back lets the newest registration win; ".JPG" is looked up as "jpg". The
// pointer refers into the list, so it holds only until a format is registered or unregistered.
const TGraphicFormat* TPicture::FormatForExtension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string ext = LowerAscii(extension);
  auto& all = Formats();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->Extension == ext) return &*it;
  return nullptr;
}

const TGraphicFormat* TPicture::FormatForData(std::span<const uint8_t> data) {
  auto& all = Formats();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->Sniff && it->Sniff(data)) return &*it;
  return nullptr;
}

// ---- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::HookGraphic() {
  // Replaces any handler already on the graphic. The lambda keeps a pointer to this picture, so it
  // must be removed before the graphic leaves it, as ReleaseGraphic does.
  if (FGraphic) FGraphic->OnChange = [this](TGraphic&) { Changed(); };
}

void TPicture::Changed() {
  if (OnChange) OnChange(*this);
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  // The clone is complete before the old graphic is freed, so the picture's own graphic can be
  // passed in.
  TakeGraphic(graphic ? graphic->Clone() : nullptr);
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  FGraphic = std::move(graphic);
  HookGraphic();
  Changed();
}

std::unique_ptr<TGraphic> TPicture::ReleaseGraphic() {
  std::unique_ptr<TGraphic> g = std::move(FGraphic);
  if (g) g->OnChange = nullptr;
  Changed();
  return g;
}

TBitmap& TPicture::Bitmap() {
  if (auto* bmp = As<TBitmap>()) return *bmp;
  // Fires OnChange, so a mere request for the bitmap can notify listeners.
  TakeGraphic(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*FGraphic);
}

int32_t TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
int32_t TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

void TPicture::Assign(const TPicture& source) {
  if (&source != this) SetGraphic(source.Graphic());
}

void TPicture::LoadFromFile(const UnicodeString& fileName) {
  std::string ext = ExtensionOf(fileName);
  const TGraphicFormat* format = FormatForExtension(ext);
  if (!format) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  std::unique_ptr<TGraphic> graphic = format->Create();
  // The new graphic has no hook yet, so what it reports while loading does not reach the picture;
  // listeners hear one change from TakeGraphic.
  graphic->LoadFromFile(fileName);
  TakeGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const UnicodeString& fileName) const {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::LoadFromBytes(std::span<const uint8_t> data) {
  const TGraphicFormat* format = FormatForData(data);
  if (!format) throw EInvalidGraphic("Unknown picture format");
  std::unique_ptr<TGraphic> graphic = format->Create();
  graphic->LoadFromBytes(data);
  TakeGraphic(std::move(graphic));
}

void TPicture::LoadFromStream(TStream& stream) {
  int64_t start = stream.Position();
  // Peeks at the start to choose the class, then rewinds so the graphic reads its own header
  // again. A test sees at most 16 bytes here, fewer from a short stream; the longest built-in
  // signature has 8.
  uint8_t head[16] = {0};
  int64_t n = stream.Read(head, sizeof head);
  stream.SetPosition(start);
  const TGraphicFormat* format =
      FormatForData(std::span<const uint8_t>(head, size_t(n > 0 ? n : 0)));
  if (!format) throw EInvalidGraphic("Unknown picture format");
  std::unique_ptr<TGraphic> graphic = format->Create();
  graphic->LoadFromStream(stream);
  TakeGraphic(std::move(graphic));
}

void TPicture::SaveToStream(TStream& stream) const {
  if (FGraphic) FGraphic->SaveToStream(stream);
}
