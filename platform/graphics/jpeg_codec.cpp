/*
 * Decodes JPEG data into bitmaps and encodes bitmaps back through libjpeg, and holds a picture as
 * encoded bytes, pixels or both. Decode and Encode are the C++ side: they size the buffers, run
 * the C-style job calls in order and turn a -1 result into EInvalidGraphic. TJPEGImage holds FData
 * and FBitmap side by side: loading fills both, assigning another kind of graphic clears FData,
 * and Data encodes the pixels on demand. Each job struct carries its own error text and jump
 * target, so separate runs share no state.
 */
#include "platform/graphics/jpeg_codec.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <string>

#include "platform/graphics/bitmap.h"

// ---- libjpeg calls
//
// libjpeg reports errors through error_exit, which we end with longjmp.
// Each call below is a plain function over a plain struct: between its
// setjmp and any longjmp no object with a destructor lives. C++ code only
// runs before and after these calls.

namespace {

// Mgr has to stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and
// JpegErrorExit casts it back to the whole struct to reach Jump and Message.
struct TJpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Formats the text before jumping, since the callers look only at Message afterwards. It must not
// return, because libjpeg goes on as if error_exit never comes back.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  err->Mgr.format_message(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings about damaged scan data are survivable: the library fills in.
void JpegOutputMessage(j_common_ptr) {}

// jpeg_std_error fills in the whole table, so the two overrides have to follow it. Both jobs call
// this before creating their libjpeg object, as creation can already report an error.
jpeg_error_mgr* InitError(TJpegError* err) {
  jpeg_std_error(&err->Mgr);
  err->Mgr.error_exit = JpegErrorExit;
  err->Mgr.output_message = JpegOutputMessage;
  err->Message[0] = 0;
  return &err->Mgr;
}

// Info points at Error and Source inside the same struct, so a job must stay at one address from
// JpegReadHeader until JpegDecodeDestroy. Data and Pixels are borrowed from the caller.
struct TJpegDecodeJob {
  jpeg_decompress_struct Info;
  TJpegError Error;
  jpeg_source_mgr Source;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  bool Created = false;
  bool Grayscale = false;  // decode to one grey channel
  // after the header
  int32_t Width = 0;
  int32_t Height = 0;
  bool SourceGray = false;
  bool SourceCMYK = false;
  bool AdobeInverted = false;
  int Components = 0;         // of the decoded rows: 1 grey, 4 B G R A or C M Y K
  uint8_t* Pixels = nullptr;  // Width * Height * Components
};

void SourceInit(j_decompress_ptr) {}
boolean SourceFill(j_decompress_ptr cinfo) {
  // All data was handed over at once: running out means the file is cut.
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}
// A skip past the end stops the decoding, because the subtraction would wrap the unsigned
// bytes_in_buffer: with 10 bytes left, skipping 12 would leave a huge count.
void SourceSkip(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  if (size_t(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}
void SourceTerm(j_decompress_ptr) {}

// Besides reading the size, this settles the output colour space and Components, which the caller
// needs to allocate Pixels before JpegReadPixels. On -1 the reason is in Error.Message.
int JpegReadHeader(TJpegDecodeJob* job) {
  job->Info.err = InitError(&job->Error);
  if (setjmp(job->Error.Jump)) return -1;
  jpeg_create_decompress(&job->Info);
  // Set only once creation has returned, so that JpegDecodeDestroy leaves alone a struct libjpeg
  // never finished setting up.
  job->Created = true;
  job->Source.init_source = SourceInit;
  job->Source.fill_input_buffer = SourceFill;
  job->Source.skip_input_data = SourceSkip;
  job->Source.resync_to_restart = jpeg_resync_to_restart;
  job->Source.term_source = SourceTerm;
  job->Source.next_input_byte = job->Data;
  job->Source.bytes_in_buffer = job->Size;
  job->Info.src = &job->Source;
  jpeg_read_header(&job->Info, TRUE);
  job->Width = int32_t(job->Info.image_width);
  job->Height = int32_t(job->Info.image_height);
  job->SourceGray = job->Info.jpeg_color_space == JCS_GRAYSCALE;
  job->SourceCMYK =
      job->Info.jpeg_color_space == JCS_CMYK || job->Info.jpeg_color_space == JCS_YCCK;
  // A CMYK file with an Adobe marker is taken to hold inverted samples, 255 for no ink. Decode
  // uses this to tell whether it must flip them.
  job->AdobeInverted = job->SourceCMYK && job->Info.saw_Adobe_marker;
  // A one-channel file stays at one channel even when colour is asked for; Decode spreads the grey
  // over red, green and blue. A 100 x 50 picture thus takes 5000 bytes here and 20000 in the other
  // two cases.
  if (job->Grayscale || job->SourceGray) {
    job->Info.out_color_space = JCS_GRAYSCALE;
    job->Components = 1;
  } else if (job->SourceCMYK) {
    job->Info.out_color_space = JCS_CMYK;
    job->Components = 4;
  } else {
    job->Info.out_color_space = JCS_EXT_BGRA;
    job->Components = 4;
  }
  return 0;
}

int JpegReadPixels(TJpegDecodeJob* job) {
  // The jump target is set again in each call: a jmp_buf is valid only while the function that
  // called setjmp is still running, and JpegReadHeader has returned.
  if (setjmp(job->Error.Jump)) return -1;
  jpeg_start_decompress(&job->Info);
  // Pixels was sized from the header's values. The real output must match them before a row is
  // written, or a wider row or an extra component would run past the buffer.
  if (int32_t(job->Info.output_width) != job->Width ||
      int32_t(job->Info.output_height) != job->Height ||
      job->Info.output_components != job->Components)
    ERREXIT(&job->Info, JERR_BAD_DCTSIZE);
  size_t stride = size_t(job->Width) * size_t(job->Components);
  // The library advances output_scanline itself, so it serves as loop counter and row index. In a
  // colour picture 100 pixels wide, row 3 starts at byte 1200.
  while (job->Info.output_scanline < job->Info.output_height) {
    JSAMPROW row = job->Pixels + stride * job->Info.output_scanline;
    jpeg_read_scanlines(&job->Info, &row, 1);
  }
  return 0;
}

// The rest of the file after the last scan line; damage there does not
// spoil the picture.
void JpegReadEnd(TJpegDecodeJob* job) {
  if (setjmp(job->Error.Jump)) return;
  jpeg_finish_decompress(&job->Info);
}

void JpegDecodeDestroy(TJpegDecodeJob* job) {
  if (job->Created) jpeg_destroy_decompress(&job->Info);
  job->Created = false;
}

// Out belongs to the job and comes from malloc, so a libjpeg callback can grow it and it survives
// a longjmp without a destructor; JpegEncodeDestroy frees it. Pixels is borrowed.
struct TJpegEncodeJob {
  jpeg_compress_struct Info;
  TJpegError Error;
  jpeg_destination_mgr Dest;
  bool Created = false;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Grayscale = false;
  int Quality = 90;
  const uint8_t* Pixels = nullptr;  // rows of 1 (grey) or 4 (B G R X) bytes per pixel
  uint8_t* Out = nullptr;
  size_t OutCapacity = 0;
  size_t OutSize = 0;
};

constexpr size_t kOutChunk = 65536;

void DestInit(j_compress_ptr cinfo) {
  auto* job = reinterpret_cast<TJpegEncodeJob*>(cinfo->client_data);
  job->Out = static_cast<uint8_t*>(std::malloc(kOutChunk));
  if (!job->Out) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  job->OutCapacity = kOutChunk;
  job->Dest.next_output_byte = job->Out;
  job->Dest.free_in_buffer = kOutChunk;
}
// Doubles the buffer: the first call goes from 65536 to 131072 bytes and resumes writing at offset
// 65536. realloc may move the block, so next_output_byte is rebuilt from the new address. If it
// fails, Out still holds the old block for JpegEncodeDestroy to free.
boolean DestEmpty(j_compress_ptr cinfo) {
  auto* job = reinterpret_cast<TJpegEncodeJob*>(cinfo->client_data);
  size_t capacity = job->OutCapacity * 2;
  auto* grown = static_cast<uint8_t*>(std::realloc(job->Out, capacity));
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  job->Out = grown;
  // The whole old buffer is full when the library asks for more.
  job->Dest.next_output_byte = grown + job->OutCapacity;
  job->Dest.free_in_buffer = capacity - job->OutCapacity;
  // Updated last, because the two assignments above need the old capacity.
  job->OutCapacity = capacity;
  return TRUE;
}
void DestTerm(j_compress_ptr cinfo) {
  auto* job = reinterpret_cast<TJpegEncodeJob*>(cinfo->client_data);
  // The unused tail is not part of the file: 131072 bytes of capacity with 31072 free give a size
  // of 100000.
  job->OutSize = job->OutCapacity - job->Dest.free_in_buffer;
}

int JpegEncode(TJpegEncodeJob* job) {
  job->Info.err = InitError(&job->Error);
  if (setjmp(job->Error.Jump)) return -1;
  jpeg_create_compress(&job->Info);
  job->Created = true;
  job->Info.client_data = job;
  job->Dest.init_destination = DestInit;
  job->Dest.empty_output_buffer = DestEmpty;
  job->Dest.term_destination = DestTerm;
  job->Info.dest = &job->Dest;
  job->Info.image_width = JDIMENSION(job->Width);
  job->Info.image_height = JDIMENSION(job->Height);
  job->Info.input_components = job->Grayscale ? 1 : 4;
  job->Info.in_color_space = job->Grayscale ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  // The defaults depend on in_color_space, so the input fields are set before this call, and the
  // quality after it, since the defaults would overwrite its tables.
  jpeg_set_defaults(&job->Info);
  jpeg_set_quality(&job->Info, job->Quality, TRUE);
  jpeg_start_compress(&job->Info, TRUE);
  size_t stride = size_t(job->Width) * size_t(job->Info.input_components);
  while (job->Info.next_scanline < job->Info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job->Pixels + stride * job->Info.next_scanline);
    jpeg_write_scanlines(&job->Info, &row, 1);
  }
  jpeg_finish_compress(&job->Info);
  return 0;
}

void JpegEncodeDestroy(TJpegEncodeJob* job) {
  if (job->Created) jpeg_destroy_compress(&job->Info);
  job->Created = false;
  std::free(job->Out);
  job->Out = nullptr;
}

[[noreturn]] void Fail(const char* reason) {
  throw EInvalidGraphic(std::string("Invalid JPEG image: ") + reason);
}

// The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red gives
// (76245 + 500) / 1000 = 76.
uint8_t Luminance(uint32_t p) {
  return uint8_t((PixelRed(p) * 299u + PixelGreen(p) * 587u + PixelBlue(p) * 114u + 500) / 1000);
}

struct TDecoded {
  std::unique_ptr<TBitmap> Bitmap;
  bool SourceGray = false;
  bool SourceCMYK = false;
};

TDecoded Decode(std::span<const uint8_t> data, bool grayscale) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8)
    Fail("the JPEG start marker is missing");
  TJpegDecodeJob job;
  job.Data = data.data();
  job.Size = data.size();
  job.Grayscale = grayscale;
  // Declared after job and therefore destroyed before it, the guard releases libjpeg's memory on
  // every way out, including the exceptions thrown below.
  struct Guard {
    TJpegDecodeJob& Job;
    ~Guard() { JpegDecodeDestroy(&Job); }
  } guard{job};
  if (JpegReadHeader(&job) != 0) Fail(job.Error.Message);
  // Width and height are only what the header claims, so both checks come before the allocation
  // that depends on them.
  CheckImageDimensions(job.Width, job.Height, "JPEG");
  CheckImageBacking(job.Width, job.Height, data.size(), "JPEG");
  std::vector<uint8_t> pixels(size_t(job.Width) * size_t(job.Height) * size_t(job.Components));
  job.Pixels = pixels.data();
  if (JpegReadPixels(&job) != 0) Fail(job.Error.Message);
  JpegReadEnd(&job);

  TDibImage img;
  img.Width = job.Width;
  img.Height = job.Height;
  img.BitCount = 24;
  img.Pixels.resize(size_t(job.Width) * size_t(job.Height));
  const uint8_t* src = pixels.data();
  if (job.Components == 1) {
    for (uint32_t& p : img.Pixels) {
      p = MakePixel(*src, *src, *src);
      ++src;
    }
  } else if (job.SourceCMYK) {
    for (uint32_t& p : img.Pixels) {
      unsigned c = src[0], m = src[1], y = src[2], k = src[3];
      // Plain files count ink, with 0 for none; flipping puts both kinds on one scale for the
      // products below. Plain c = 55 and k = 0 become 200 and 255, and red is (51000 + 127) / 255
      // = 200.
      if (!job.AdobeInverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      // Inverted samples: ink-free is 255, so red = c * k / 255.
      p = MakePixel(uint8_t((c * k + 127) / 255), uint8_t((m * k + 127) / 255),
                    uint8_t((y * k + 127) / 255));
      src += 4;
    }
  } else {
    // The B G R A bytes already form the bitmap's pixel word where the low byte is stored first,
    // so no per-channel work is needed.
    std::memcpy(img.Pixels.data(), src, img.Pixels.size() * 4);
    for (uint32_t& p : img.Pixels) p |= 0xFF000000u;
  }
  TDecoded result;
  result.Bitmap = std::make_unique<TBitmap>();
  result.Bitmap->TakeImage(std::move(img));
  result.SourceGray = job.SourceGray;
  result.SourceCMYK = job.SourceCMYK;
  return result;
}

// Packs the rows without gaps, as JpegEncode steps by width times bytes per pixel. In colour the
// alpha byte is copied along and ignored by the encoder, so transparency has to be resolved
// beforehand, as AssignFrom does.
std::vector<uint8_t> Encode(const TBitmap& bitmap, int quality, bool grayscale) {
  if (bitmap.Empty()) throw EInvalidGraphic("Cannot write an empty JPEG image");
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  std::vector<uint8_t> rows(size_t(w) * size_t(h) * (grayscale ? 1 : 4));
  uint8_t* dst = rows.data();
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = bitmap.PixelRow(y);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = src[x];
      if (grayscale) {
        *dst++ = Luminance(p);
      } else {
        std::memcpy(dst, &p, 4);
        dst += 4;
      }
    }
  }
  TJpegEncodeJob job;
  job.Width = w;
  job.Height = h;
  job.Grayscale = grayscale;
  job.Quality = quality;
  job.Pixels = rows.data();
  struct Guard {
    TJpegEncodeJob& Job;
    ~Guard() { JpegEncodeDestroy(&Job); }
  } guard{job};
  if (JpegEncode(&job) != 0)
    throw EInvalidGraphic(std::string("Cannot write the JPEG image: ") + job.Error.Message);
  // The result is copied out of Out before the guard frees it.
  return std::vector<uint8_t>(job.Out, job.Out + job.OutSize);
}

// JPEG has no alpha: translucent pixels are laid over white paper.
void LayOverWhite(TBitmap& bitmap) {
  // The sum stays within 255 only for colours already multiplied by alpha, where no channel
  // exceeds it. Half-transparent red with alpha 128 and red 128 becomes 255, 127, 127.
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    uint32_t* row = bitmap.PixelRow(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      uint32_t p = row[x];
      uint8_t under = uint8_t(255 - PixelAlpha(p));
      row[x] = MakePixel(uint8_t(PixelRed(p) + under), uint8_t(PixelGreen(p) + under),
                         uint8_t(PixelBlue(p) + under));
    }
  }
}

void ToGray(TBitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    uint32_t* row = bitmap.PixelRow(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      uint8_t g = Luminance(row[x] | 0xFF000000u);
      row[x] = MakePixel(g, g, g);
    }
  }
}

}  // namespace

// ---- TJPEGImage

TJPEGImage::TJPEGImage() = default;
// Defined here, where bitmap.h is included, because deleting through unique_ptr needs the complete
// TBitmap.
TJPEGImage::~TJPEGImage() = default;

std::unique_ptr<TGraphic> TJPEGImage::NewOfSameClass() const {
  return std::make_unique<TJPEGImage>();
}

void TJPEGImage::SetCompressionQuality(int quality) {
  if (quality < 1 || quality > 100)
    throw EInvalidGraphic("JPEG quality " + std::to_string(quality) + " is not within 1..100");
  FQuality = quality;
}

// With encoded bytes at hand the pixels are decoded afresh, so a loaded colour picture gets its
// colours back when grey is switched off. Without them ToGray overwrites the pixels, and switching
// off later leaves them grey. FGrayscale changes last, so a failed decode leaves the picture as it
// was.
void TJPEGImage::SetGrayscale(bool value) {
  if (value == FGrayscale) return;
  if (!FData.empty()) {
    TDecoded d = Decode(FData, value);
    FBitmap = std::move(d.Bitmap);
  } else if (FBitmap && value) {
    ToGray(*FBitmap);
  }
  FGrayscale = value;
  Changed();
}

// Caches the encoded file in the mutable FData. Bytes already held are returned whatever the
// quality is now; Compress is the way to renew them. The span is valid only until FData next
// changes.
std::span<const uint8_t> TJPEGImage::Data() const {
  if (FData.empty() && FBitmap && !FBitmap->Empty()) FData = Encode(*FBitmap, FQuality, FGrayscale);
  return FData;
}

void TJPEGImage::Compress() {
  if (!FBitmap || FBitmap->Empty()) return;
  FData = Encode(*FBitmap, FQuality, FGrayscale);
  Changed();
}

// Decodes before touching a member, so damaged data throws and leaves the old picture in place.
void TJPEGImage::LoadFromBytes(std::span<const uint8_t> data) {
  TDecoded d = Decode(data, false);
  FData.assign(data.begin(), data.end());
  FBitmap = std::move(d.Bitmap);
  FWidth = FBitmap->Width();
  FHeight = FBitmap->Height();
  FGrayscale = d.SourceGray;
  FIsCMYK = d.SourceCMYK;
  Changed();
}

std::vector<uint8_t> TJPEGImage::SaveToBytes() const {
  std::span<const uint8_t> data = Data();
  if (data.empty()) throw EInvalidGraphic("Cannot write an empty JPEG image");
  return std::vector<uint8_t>(data.begin(), data.end());
}

bool TJPEGImage::AssignFrom(const TGraphic& source) {
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
    if (jpeg == this) return true;
    FData = jpeg->FData;
    FBitmap.reset();
    if (jpeg->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(*jpeg->FBitmap);
    }
    FWidth = jpeg->FWidth;
    FHeight = jpeg->FHeight;
    FQuality = jpeg->FQuality;
    FGrayscale = jpeg->FGrayscale;
    FIsCMYK = jpeg->FIsCMYK;
    Changed();
    return true;
  }
  // Other raster graphics convert through their pixels; an empty one of
  // any class empties the picture.
  const TBitmap* raster = source.RasterImage();
  if (!raster && !source.Empty()) return false;
  auto copy = std::make_unique<TBitmap>();
  if (raster) copy->Assign(*raster);
  // Has to happen before the switch to 24 bits, while the alpha values still count.
  if (copy->PixelFormat() == pf32bit) LayOverWhite(*copy);
  copy->SetPixelFormat(pf24bit);
  if (FGrayscale) ToGray(*copy);
  FWidth = copy->Width();
  FHeight = copy->Height();
  FBitmap = std::move(copy);
  // The old bytes no longer match the pixels; emptying them makes Data encode the new ones at the
  // present quality and grey setting, which this path keeps.
  FData.clear();
  FIsCMYK = false;
  Changed();
  return true;
}
