// Pictures made in memory, a writer that captures what objects write, and
// the comment records of a recorded metafile; shared by the embedded-object
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqMetaCommands.h"
#include "tests/platform/gdi/emf_test_support.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"

namespace embedded_test {

// A w x h bitmap filled with one colour.
inline std::unique_ptr<TBitmap> Filled(int32_t w, int32_t h, TColor colour,
                                       TPixelFormat format = pf24bit) {
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  bmp->Canvas().Brush().SetColor(colour);
  bmp->Canvas().FillRect(RECT{0, 0, w, h});
  if (format != pf24bit) bmp->SetPixelFormat(format);
  return bmp;
}

inline std::vector<uint8_t> PngBytes(int32_t w = 8, int32_t h = 6) {
  TPNGImage png;
  png.CreateBlank(COLOR_RGB, 8, w, h);
  png.CopyFromBitmap(*Filled(w, h, 0x3366CC));
  return png.SaveToBytes();
}

inline std::vector<uint8_t> JpegBytes(int32_t w = 16, int32_t h = 8) {
  TJPEGImage jpeg;
  jpeg.Assign(*Filled(w, h, 0x3366CC));
  return jpeg.SaveToBytes();
}

inline std::vector<uint8_t> BmpBytes(int32_t w = 4, int32_t h = 3) {
  return Filled(w, h, 0x00FF00)->SaveToBytes();
}

inline std::vector<uint8_t> GifBytes(int32_t w = 5, int32_t h = 5) {
  TGIFImage gif;
  gif.Assign(*Filled(w, h, 0x0000FF));
  return gif.SaveToBytes();
}

inline void Fill(TMemoryStream& s, const std::vector<uint8_t>& bytes) {
  s.Clear();
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
}

inline std::string StringOf(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Runs body with a writer bound to an output stream and answers the bytes.
// The writer belongs to a document of its own, as every writer does.
class CaptureWriter : public TZqCustomTextWriter {
public:
  using TZqCustomTextWriter::TZqCustomTextWriter;
};

inline std::string Capture(const std::function<void(CaptureWriter&)>& body,
                           const std::function<void(CaptureWriter&)>& setup = nullptr) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  CaptureWriter writer(&doc);
  if (setup) setup(writer);
  TMemoryStream out;
  writer.OpenOutput(out);
  body(writer);
  writer.CloseOutput(out);
  return StringOf(out);
}

// Records drawing into an enhanced metafile and answers its comment
// records in order.
inline std::vector<TZqMetaRecord> CommentsOf(const std::function<void(TCanvas&)>& draw) {
  std::vector<TZqMetaRecord> records;
  for (const TTestEmfRecord& r : RecordCanvasDrawing(draw)) {
    if (r.type != EMR_GDICOMMENT || r.bytes.size() < 12) continue;
    uint32_t count = 0;
    std::memcpy(&count, r.bytes.data() + 8, 4);
    if (count <= r.bytes.size() - 12) records.push_back(ZqParseMetaRecord(r.bytes.data() + 12, count));
  }
  return records;
}

}  // namespace embedded_test
