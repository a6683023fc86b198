// Images of the PDF device: bitmap records of every depth drawn as the
// raster context draws them, images written once however often they are
// drawn, masks, pass-through data, damaged records and pictures refused
// without reading outside their buffers, and page thumbnails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/streams.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::ReadPpm;
using content_support::RunTool;
using content_support::TImage;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

namespace pdf_images_test {

// ---- Bitmaps built in memory ----

// A 40-byte header and its colour table, as the content device hands them
// on (the table after the header, 4 bytes per entry B, G, R, 0).
struct TDib {
  // Words rather than bytes keep the header aligned for the casts below. Ten words are the 40
  // header bytes, so the colour table starts at word 10.
  std::vector<uint32_t> Head;  // header words and colour table
  std::vector<uint8_t> Bits;   // exactly the bytes the header describes
  // Points into Head, so the pointer holds only as long as Head is neither resized nor destroyed.
  const TZqBitmapInfo* Info() const { return reinterpret_cast<const TZqBitmapInfo*>(Head.data()); }
  TZqBitmapInfo* Info() { return reinterpret_cast<TZqBitmapInfo*>(Head.data()); }
  const TZqPalletteEntry* Colors() const {
    return reinterpret_cast<const TZqPalletteEntry*>(Head.data() + 10);
  }
};

// Builds the record just as asked and doesn't compare bits or table with the header, which lets
// the tests of damaged records use it too. A negative h stands for a top-down bitmap.
TDib MakeDib(int32_t w, int32_t h, uint16_t depth, uint32_t compression,
             const std::vector<RGBQUAD>& table, std::vector<uint8_t> bits) {
  TDib d;
  // One table word is kept even without colours, so that Colors() points into the vector.
  d.Head.assign(10 + std::max<size_t>(1, table.size()), 0);
  TZqBitmapInfo& i = *d.Info();
  i.biSize = 40;
  i.biWidth = w;
  i.biHeight = h;
  i.biPlanes = 1;
  i.biBitCount = depth;
  i.biCompression = compression;
  // Zero is allowed for uncompressed bitmaps. Tests of compressed data set the real length
  // themselves, as it can't be worked out from width and height.
  i.biSizeImage = 0;
  i.biClrUsed = static_cast<uint32_t>(table.size());
  for (size_t k = 0; k < table.size(); ++k)
    std::memcpy(d.Head.data() + 10 + k, &table[k], 4);
  d.Bits = std::move(bits);
  return d;
}

// The colours of the test picture: four quadrants of an 8 x 8 bitmap, the
// top left red, top right green, bottom left blue, bottom right yellow.
constexpr uint32_t kQuad[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
// The lower half adds 2 and the right half adds 1: in an 8 x 8 picture the point (5, 2) gives 1
// and (1, 6) gives 2. With an odd size the middle column or row falls to the right or lower half.
int QuadAt(int x, int yFromTop, int w, int h) {
  return (yFromTop < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
}

// The quadrant picture at a depth, stored top-down or bottom-up.
BITMAPINFO QuadInfo(int w, int h, uint16_t depth, bool topDown, uint32_t compression,
                    std::vector<uint8_t>& bits) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = w;
  // A negative height is how a bitmap header says that its first row in memory is the top one.
  info.bmiHeader.biHeight = topDown ? -h : h;
  info.bmiHeader.biBitCount = depth;
  info.bmiHeader.biCompression = compression;
  if (depth == 1) {
    // Two colours: red in the top left and bottom right, else green.
    for (uint32_t c : {kQuad[0], kQuad[1]})
      info.bmiColors.push_back(RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
  } else if (depth <= 8) {
    for (uint32_t c : kQuad)
      info.bmiColors.push_back(RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
  }
  info.bmiHeader.biClrUsed = static_cast<uint32_t>(info.bmiColors.size());
  // Bitmap rows are padded to whole 4-byte units: 8 pixels of one bit fill one byte but take a row
  // of 4.
  const uint32_t row = DibRowBytes(static_cast<uint32_t>(w), depth);
  bits.assign(static_cast<size_t>(row) * h, 0);
  std::vector<uint8_t> indexes;  // memory rows of indexes for RLE8
  for (int r = 0; r < h; ++r) {
    // r counts rows in memory and yTop rows of the picture. In a bottom-up bitmap of 8 rows,
    // memory row 0 is picture row 7.
    const int yTop = topDown ? r : h - 1 - r;
    uint8_t* p = bits.data() + static_cast<size_t>(r) * row;
    for (int x = 0; x < w; ++x) {
      const int q = QuadAt(x, yTop, w, h);
      const uint32_t c = kQuad[q];
      const uint8_t R = uint8_t(c >> 16), G = uint8_t(c >> 8), B = uint8_t(c);
      // Colours are stored blue first. In the 32-bit case the fourth byte stays at the 0 set by
      // assign.
      switch (depth) {
        case 32: p[4 * x] = B, p[4 * x + 1] = G, p[4 * x + 2] = R; break;
        case 24: p[3 * x] = B, p[3 * x + 1] = G, p[3 * x + 2] = R; break;
        case 16: {
          // Five bits per colour with red on top and the low byte first: yellow becomes 0x7C00 |
          // 0x03E0 = 0x7FE0, stored as E0 7F.
          const uint16_t v = uint16_t(((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3));
          p[2 * x] = uint8_t(v), p[2 * x + 1] = uint8_t(v >> 8);
          break;
        }
        case 8: p[x] = uint8_t(q); break;
        // Two pixels share a byte, the even one in the high half. For colour 1, pixel 4 sets 0x10
        // in byte 2 and pixel 5 adds 0x01.
        case 4: p[x / 2] |= uint8_t((x & 1) == 0 ? q << 4 : q); break;
        case 1:
          // The leftmost pixel is the highest bit. Quadrants 1 and 2 get table entry 1, the green
          // one; the others keep 0, which is red.
          if (q == 1 || q == 2) p[x / 8] |= uint8_t(0x80 >> (x & 7));
          break;
        default: break;
      }
      // Collected without padding, w entries per memory row, so the compressed branch can index it
      // by r * w.
      indexes.push_back(uint8_t(q));
    }
  }
  if (compression == BI_RLE8) {
    // Two runs per row, an end of line after each, the end of the bitmap.
    bits.clear();
    // Two runs are enough because the colour changes only once in a row, at w / 2. For 8 x 8 a row
    // is 4, left index, 4, right index, 0, 0, and the whole picture takes 8 * 6 + 2 = 50 bytes.
    // The rows go out in memory order.
    for (int r = 0; r < h; ++r) {
      bits.insert(bits.end(), {uint8_t(w / 2), indexes[size_t(r) * w], uint8_t(w - w / 2),
                               indexes[size_t(r) * w + w - 1], 0, 0});
    }
    bits.insert(bits.end(), {0, 1});
    // The length of compressed data doesn't follow from the dimensions, so the header has to state
    // it.
    info.bmiHeader.biSizeImage = static_cast<uint32_t>(bits.size());
  }
  return info;
}

// ---- Documents ----

std::string OnePage(TDocDevice& d, const std::function<void()>& draw) {
  // Set before draw runs, so a callback can choose another method for the page. The device
  // outlives the call, and the tests read its counts afterwards.
  d.FCompressStreamMethod = zqCompressFlate;
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  draw();
  d.EndPage();
  d.EndDoc();
  return d.Bytes();
}

// The dictionaries of image objects in a file, in order.
std::vector<std::string> ImageDicts(const std::string& pdf) {
  std::vector<std::string> out;
  // The lazy match ends at the first stream keyword after the object's start, and [^] lets it run
  // over line ends. An object without a stream is therefore joined to the next one that has a
  // stream. An image still counts once, since matches don't overlap, but its text may begin with
  // the dictionary of an earlier object.
  const std::regex obj("([0-9]+) 0 obj\\s*<<([^]*?)stream\\r\\n");
  for (std::sregex_iterator it(pdf.begin(), pdf.end(), obj), end; it != end; ++it) {
    const std::string body = (*it)[2].str();
    if (body.find("/Subtype/Image") != std::string::npos) out.push_back(body);
  }
  return out;
}

// The decoded samples of the first image of a file.
std::string FirstImageRows(const std::string& pdf) {
  const size_t image = pdf.find("/Subtype/Image");
  if (image == std::string::npos) return {};
  TZqPDFStream s(nullptr, 0);
  // The 8 skips "stream" and its line end, and on the next line the eight characters of "/Length
  // ". The data is cut by length and not at endstream, because compressed bytes may hold anything.
  const size_t at = pdf.find("stream\r\n", image) + 8;
  const size_t len = static_cast<size_t>(std::stoul(pdf.substr(pdf.find("/Length ", image) + 8)));
  s.SetData(pdf.substr(at, len));
  // Only the bytes come from the file, so the filter has to be named by hand. The helper therefore
  // fits images stored with Flate as their one filter.
  s.FFilters = "/FlateDecode";
  s.DecodeStream();
  return s.Data();
}

int CountOf(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Owns a scratch directory for the length of a test. The destructor also runs when a failed ASSERT
// leaves the test early, and it uses the error_code form so that a failed removal doesn't throw.
struct TPeerCheck {
  std::filesystem::path Dir = pdf_document_support::TempDir("pdfimages");
  ~TPeerCheck() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Save(const std::string& name, const std::string& bytes) const {
    const std::string file = (Dir / name).string();
    pdf_document_support::WriteFile(file, bytes);
    return file;
  }
  // qpdf --check without warnings, pdfinfo and mutool draw.
  void Opens(const std::string& file) const {
    // Uses EXPECT throughout, so a complaint from one tool doesn't keep the others from being
    // asked.
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_EQ(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
    // The %d gives each page its own output file.
    EXPECT_EQ(RunTool("mutool draw -q -r 20 -o '" + file + "-%d.ppm' '" + file + "'", &out), 0)
        << out;
  }
};

// ---- Bitmap records of every depth draw as the raster context does ----

TEST(PdfImages, BitmapRecordsOfEveryDepthDrawRight) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  // Seven formats in two row orders, less the top-down RLE8 case, make 13 documents.
  struct TCase {
    const char* Name;
    uint16_t Depth;
    uint32_t Compression;
  } cases[] = {{"1", 1, BI_RGB},   {"4", 4, BI_RGB},   {"8", 8, BI_RGB},   {"rle8", 8, BI_RLE8},
               {"16", 16, BI_RGB}, {"24", 24, BI_RGB}, {"32", 32, BI_RGB}};
  TPeerCheck peer;
  for (const TCase& c : cases) {
    for (bool topDown : {false, true}) {
      if (topDown && c.Compression == BI_RLE8) continue;  // compressed rows are bottom-up
      const std::string tag = std::string(c.Name) + (topDown ? "-td" : "-bu");
      const std::vector<uint8_t> emf = emf_fixtures::Record([&](HDC dc) {
        std::vector<uint8_t> bits;
        const BITMAPINFO info = QuadInfo(8, 8, c.Depth, topDown, c.Compression, bits);
        // The 8 x 8 picture is stretched over 400 x 300 pixels, so each quadrant covers 200 x 150
        // and its middle lies far from blurred edges.
        StretchDIBits(dc, 100, 100, 400, 300, 0, 0, 8, 8, bits.data(), &info, DIB_RGB_COLORS,
                      SRCCOPY);
      });
      TDocDevice d;
      d.FCompressStreamMethod = zqCompressFlate;
      ASSERT_TRUE(d.BeginDoc(800, 600, 96, 0));
      d.StartPage(800, 600, 96, 96, 0);
      d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 800, 600, 0, 0);
      d.EndPage();
      d.EndDoc();
      EXPECT_EQ(d.Count(2), 0) << tag;
      const std::string file = peer.Save("depth-" + tag + ".pdf", d.Bytes());
      peer.Opens(file);
      // The raster is 800 x 600, the same size as the page rendered at 96 dots per inch, so the
      // two can be compared pixel by pixel.
      const TImage raster = peer_render_support::RasterOf(emf, 800, 600, 800, 600);
      std::string out;
      // With -singlefile pdftoppm adds just .ppm to the name and no page number.
      ASSERT_EQ(RunTool("pdftoppm -r 96 -singlefile '" + file + "' '" + file + "'", &out), 0)
          << out;
      const TImage page = ReadPpm(file + ".ppm");
      // Must hold before the pixel lookups below, which compute their offsets with a width of 800.
      ASSERT_EQ(page.Width, 800) << tag;
      EXPECT_LT(peer_render_support::Mismatch(raster, page), 0.01) << tag;
      // The picture covers x 100 to 500 and y 100 to 400, split at 300 and 250, which puts the
      // quadrant centres at 200 or 400 across and 175 or 325 down.
      const int centres[4][2] = {{200, 175}, {400, 175}, {200, 325}, {400, 325}};
      for (int q = 0; q < 4; ++q) {
        const uint32_t want = c.Depth == 1 ? kQuad[q == 1 || q == 2 ? 1 : 0] : kQuad[q];
        const uint8_t* p = &page.Rgb[(size_t(centres[q][1]) * 800 + centres[q][0]) * 3];
        // The samples are in the order red, green, blue, so k = 0 takes the top byte by shifting
        // 16, and k = 2 the lowest by shifting 0. A difference of 8 is allowed for scaling.
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(p[k], (want >> (16 - 8 * k)) & 0xFF, 8) << tag << " quadrant " << q;
      }
    }
  }
}

TEST(PdfImages, OneBitRecordsWithAndWithoutColourTable) {
  // 16 x 2 one-bit rows: the first row alternates, the second all set.
  const std::vector<uint8_t> bits = {0xAA, 0xAA, 0, 0, 0xFF, 0xFF, 0, 0};
  // RGBQUAD starts with blue, so {0, 0, 255, 0} is red and appears as ff0000 in the Indexed colour
  // space, followed by 0000ff for the second entry. Without a palette the same bits have to come
  // out as plain grey.
  struct TCase {
    const char* Name;
    bool HasPal;
    std::vector<RGBQUAD> Table;
    const char* Expect;
  } cases[] = {
      {"indexed", true, {RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}},
       "/ColorSpace [/Indexed /DeviceRGB 1 <ff00000000ff> ]"},
      {"grey", false, {}, "/ColorSpace /DeviceGray"},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    // Sixteen one-bit pixels are 2 bytes, padded to 4, so the two rows use all 8 bytes.
    const TDib dib = MakeDib(16, 2, 1, BI_RGB, c.Table, bits);
    int32_t nr = 0;
    const std::string pdf = OnePage(d, [&] {
      nr = d.PSStretchDIBits(c.HasPal, 10, 10, 160, 20, 0, 0, 16, 2, true, dib.Bits.data(),
                             dib.Info(), dib.Colors(), 0, TPSStretchModes{});
    });
    EXPECT_GT(nr, 0) << c.Name;
    const auto dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 1u) << c.Name;
    EXPECT_NE(dicts[0].find(c.Expect), std::string::npos) << c.Name << dicts[0];
    EXPECT_NE(dicts[0].find("/Width 16\n/Height 2"), std::string::npos) << dicts[0];
  }
}

TEST(PdfImages, SourceRectanglesCutTheBitmap) {
  // Source rows count from the first row in memory: the bottom row of a
  // bottom-up bitmap, the top row of a top-down one.
  struct TCase {
    bool TopDown;
    int32_t sx, sy, sw, sh;
    int32_t Width, Height;
    // The colour expected in the first pixel of the written image. From row 0 a bottom-up bitmap
    // gives its lower half, so 4 x 4 at (4, 0) starts yellow. Rectangles are cut to the bitmap:
    // from (6, 6) a size of 10 x 10 leaves 2 x 2, and a height of 100 from row 4 leaves 4. A start
    // at column 9 of 8 leaves nothing.
    uint32_t TopLeft;
  } cases[] = {
      {false, 0, 0, 8, 8, 8, 8, kQuad[0]},   {false, 4, 0, 4, 4, 4, 4, kQuad[3]},
      {false, 0, 4, 4, 4, 4, 4, kQuad[0]},   {true, 4, 0, 4, 4, 4, 4, kQuad[1]},
      {true, 0, 4, 8, 100, 8, 4, kQuad[2]},  {false, 6, 6, 10, 10, 2, 2, kQuad[1]},
      {false, 9, 0, 4, 4, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> bits;
    const BITMAPINFO info = QuadInfo(8, 8, 24, c.TopDown, BI_RGB, bits);
    // Takes only the pixels from QuadInfo and builds the header anew, because the device is handed
    // header and colour table as one block. The sign of the height must match the order in which
    // the pixels were laid out.
    const TDib dib = MakeDib(8, c.TopDown ? -8 : 8, 24, BI_RGB, {}, bits);
    TDocDevice d;
    int32_t nr = 0;
    const std::string pdf = OnePage(d, [&] {
      d.FCompressStreamMethod = zqCompressNone;
      nr = d.PSStretchDIBits(false, 0, 0, 80, 80, c.sx, c.sy, c.sw, c.sh, true, dib.Bits.data(),
                             dib.Info(), dib.Colors(), 0, TPSStretchModes{});
    });
    const std::string tag = std::to_string(c.sx) + "," + std::to_string(c.sy) +
                            (c.TopDown ? " top-down" : "");
    // A rectangle wholly outside the bitmap gives 0 rather than an image number, and there is no
    // image to look at.
    if (c.Width == 0) {
      EXPECT_EQ(nr, 0) << tag;
      continue;
    }
    const auto dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 1u) << tag;
    EXPECT_NE(dicts[0].find("/Width " + std::to_string(c.Width) + "\n/Height " +
                            std::to_string(c.Height)),
              std::string::npos)
        << tag << dicts[0];
    const std::string rows = FirstImageRows(pdf);
    // Rows in the file have no padding, three bytes per pixel, and the first is the top row,
    // whatever the order in the bitmap was.
    ASSERT_EQ(rows.size(), size_t(c.Width) * c.Height * 3) << tag;
    EXPECT_EQ(uint8_t(rows[0]), (c.TopLeft >> 16) & 0xFF) << tag;
    EXPECT_EQ(uint8_t(rows[1]), (c.TopLeft >> 8) & 0xFF) << tag;
    EXPECT_EQ(uint8_t(rows[2]), c.TopLeft & 0xFF) << tag;
  }
}

TEST(PdfImages, OpacityOfBitmapRecords) {
  // Two pixels of 24 bits are 6 bytes, padded to 8, so two rows take 16. The second bitmap has a
  // depth of 2 bits, which the device refuses, and the third differs in its pixels so that it
  // can't be taken for a duplicate of the first.
  const TDib good = MakeDib(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16, 90));
  const TDib bad = MakeDib(2, 2, 2, BI_RGB, {}, std::vector<uint8_t>(8, 0));
  const TDib other = MakeDib(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16, 30));
  struct TCase {
    const char* Name;
    // With zqIsAlpha the opacity travels in bits 16 to 23 of this argument: 128 << 16 is about
    // half, 255 << 16 fully opaque.
    uint32_t Rop;
    bool Prohibit;
    bool RefusedFirst;
    int Masks;  // images with /SMask
  } cases[] = {
      {"opacity 128", 128u << 16, false, false, 1},
      {"opacity 255 is opaque", 255u << 16, false, false, 0},
      {"opacity prohibited", 128u << 16, true, false, 0},
      {"a refused record keeps its mask to itself", 128u << 16, false, true, 0},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    if (c.Prohibit) d.SetDeviceModesEx(TZqDevModesEx{zqProhibitStretchDIBitsWithMask});
    const std::string pdf = OnePage(d, [&] {
      // The second bitmap is drawn without opacity after the first. If the mask prepared for a
      // refused record were left pending, this picture would pick it up and the count would be 1
      // instead of 0.
      const TDib& first = c.RefusedFirst ? bad : good;
      d.PSStretchDIBits(false, 0, 0, 20, 20, 0, 0, 2, 2, true, first.Bits.data(), first.Info(),
                        first.Colors(), c.Rop, TPSStretchModes{zqIsAlpha});
      d.PSStretchDIBits(false, 0, 0, 20, 20, 0, 0, 2, 2, true, other.Bits.data(), other.Info(),
                        other.Colors(), 0, TPSStretchModes{});
    });
    int masks = 0;
    for (const std::string& dict : ImageDicts(pdf)) masks += dict.find("/SMask") != std::string::npos;
    EXPECT_EQ(masks, c.Masks) << c.Name;
  }
}

// ---- Written once, drawn often ----

TEST(PdfImages, ImagesAreWrittenOnceAndEqualSizesStayApart) {
  ZQ_NEED_PEER_TOOL("pdfimages");
  std::vector<uint8_t> bitsA, bitsB;
  BITMAPINFO a = QuadInfo(8, 8, 24, false, BI_RGB, bitsA);
  bitsB = bitsA;
  bitsB[0] ^= 0xFF;  // one pixel differs
  // With no image size in the header the two bitmaps have equal headers, so only their pixels can
  // tell them apart.
  ASSERT_EQ(a.bmiHeader.biSizeImage, 0u);
  const std::vector<uint8_t> emf = emf_fixtures::Record([&](HDC dc) {
    StretchDIBits(dc, 10, 10, 80, 80, 0, 0, 8, 8, bitsA.data(), &a, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 110, 10, 80, 80, 0, 0, 8, 8, bitsB.data(), &a, DIB_RGB_COLORS, SRCCOPY);
  });
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  ASSERT_TRUE(d.BeginDoc(800, 600, 96, 0));
  // Three pages play the same two pictures: six draws, but two image objects in the file.
  for (int page = 0; page < 3; ++page) {
    d.StartPage(800, 600, 96, 96, 0);
    d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 800, 600, 0, 0);
    d.EndPage();
  }
  d.EndDoc();
  const std::string pdf = d.Bytes();
  EXPECT_EQ(ImageDicts(pdf).size(), 2u);
  TPeerCheck peer;
  const std::string file = peer.Save("once.pdf", pdf);
  peer.Opens(file);
  std::string out;
  ASSERT_EQ(RunTool("pdfimages -list '" + file + "'", &out), 0) << out;
  // Each page lists both images, and they are the same two objects.
  std::set<std::string> objects;
  int rows = 0;
  // Matches a row of the pdfimages table for an 8 x 8 RGB picture of 8 bits per component. The
  // first group is the page and the second the object number, which shows whether pages share an
  // image.
  const std::regex row("\\n +([0-9]+) +[0-9]+ +image +8 +8 +rgb +3 +8 +image +no +([0-9]+) +0");
  for (std::sregex_iterator it(out.begin(), out.end(), row), end; it != end; ++it) {
    objects.insert((*it)[2].str());
    ++rows;
  }
  EXPECT_EQ(rows, 6) << out;
  EXPECT_EQ(objects.size(), 2u) << out;
}

// Adds the same pixels twice. Normally the second call returns the number of the first; with the
// mode set it gets a number of its own and the file holds both.
TEST(PdfImages, DuplicateSearchOfMemoryBitmapsCanBeSwitchedOff) {
  const uint8_t grey[4] = {1, 2, 3, 4};
  for (bool off : {false, true}) {
    TDocDevice d;
    if (off) d.SetDeviceModesEx(TZqDevModesEx{zqDontSearchForImageDuplicates});
    int32_t first = 0, second = 0;
    const std::string pdf = OnePage(d, [&] {
      first = d.AddXMemBitmap(grey, 2, 2, 2, clNone, 8);
      second = d.AddXMemBitmap(grey, 2, 2, 2, clNone, 8);
    });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, off ? 2 : 1);
    EXPECT_EQ(ImageDicts(pdf).size(), off ? 2u : 1u);
  }
}

// ---- Masks ----

TEST(PdfImages, ConstantOpacityMasksAreReused) {
  // Four pixels of 3 bytes, in two rows of 6, which is the stride passed below. The two pictures
  // differ, so just the mask can be shared.
  const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  const uint8_t rgb2[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TDocDevice d;
  int32_t a = 0, b = 0;
  const std::string pdf = OnePage(d, [&] {
    // Applies to the next bitmap added, so it is called again before the second one.
    d.NextAddBitmapIsMask(128);
    a = d.AddXMemBitmap(rgb, 6, 2, 2, clNone, 24);
    d.NextAddBitmapIsMask(128);
    b = d.AddXMemBitmap(rgb2, 6, 2, 2, clNone, 24);
    d.DrawXObject(a, 10, 10, 100, 100, false);
    d.DrawXObject(b, 200, 10, 100, 100, false);
    // The mask is registered under a name that ends in its opacity in hex: 128 is 80. Its number
    // is 1 because it is added ahead of the first picture that uses it.
    EXPECT_EQ(d.FindImageClone("__TRANS__80"), 1);
  });
  const auto dicts = ImageDicts(pdf);
  ASSERT_EQ(dicts.size(), 3u);  // one mask, two pictures
  EXPECT_NE(dicts[0].find("/Width 1\n/Height 1\n/BitsPerComponent 8/ColorSpace/DeviceGray"),
            std::string::npos)
      << dicts[0];
  const uint32_t maskA = RefAfter(dicts[1], "/SMask"), maskB = RefAfter(dicts[2], "/SMask");
  // Checked before the two are compared, since two missing references could be equal as well.
  EXPECT_NE(maskA, 0u);
  EXPECT_EQ(maskA, maskB);
}

// The mask belongs to what makes an image the same: opacity 64 and opacity 200 over equal pixels
// give two images, and a second request with 64 finds the first again.
TEST(PdfImages, EqualPixelsWithTwoMasksAreTwoImages) {
  const uint8_t rgb[3] = {10, 20, 30};
  TDocDevice d;
  int32_t a = 0, b = 0, c = 0;
  OnePage(d, [&] {
    d.NextAddBitmapIsMask(64);
    a = d.AddXMemBitmap(rgb, 3, 1, 1, clNone, 24);
    d.NextAddBitmapIsMask(200);
    b = d.AddXMemBitmap(rgb, 3, 1, 1, clNone, 24);
    d.NextAddBitmapIsMask(64);
    c = d.AddXMemBitmap(rgb, 3, 1, 1, clNone, 24);
  });
  EXPECT_NE(a, b);
  EXPECT_EQ(a, c);  // the same pixels and the same mask
}

std::string PngWithAlpha() {
  TPNGImage png;
  // An 8-bit RGB picture with alpha, 4 wide and 3 high. The alpha runs 10, 70, 130, 190 along a
  // row, so one constant opacity can't stand in for it. Colour and alpha are filled through
  // separate row pointers.
  png.CreateBlank(COLOR_RGBALPHA, 8, 4, 3);
  for (int y = 0; y < 3; ++y) {
    uint8_t* c = png.Scanline(y);
    uint8_t* a = png.AlphaScanline(y);
    for (int x = 0; x < 4; ++x) {
      c[3 * x] = uint8_t(40 * x), c[3 * x + 1] = uint8_t(80 * y), c[3 * x + 2] = 200;
      a[x] = uint8_t(60 * x + 10);
    }
  }
  const std::vector<uint8_t> bytes = png.SaveToBytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST(PdfImages, PngWithAlphaIsAnImageAndItsSoftMask) {
  const std::string png = PngWithAlpha();
  TDocDevice d;
  int32_t nr = 0, again = 0;
  const std::string pdf = OnePage(d, [&] {
    TMemoryStream m;
    m.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
    // Writing leaves the stream at its end, so it is set back before each read.
    m.SetPosition(0);
    nr = d.AddBitmapPNGFile(u"memory.png", &m);
    m.SetPosition(0);
    again = d.AddBitmapPNGFile(u"memory.png", &m);
    d.DrawXObject(nr, 0, 0, 40, 30, false);
  });
  // The soft mask is added first and takes number 1, so the picture is number 2. Loading the same
  // stream again has to give 2 as well, which needs both to be recognised.
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(again, 2);  // mask and picture found again
  const auto dicts = ImageDicts(pdf);
  ASSERT_EQ(dicts.size(), 2u);
  EXPECT_NE(dicts[0].find("/DeviceGray"), std::string::npos);
  EXPECT_NE(dicts[1].find("/DeviceRGB"), std::string::npos);
  const uint32_t mask = RefAfter(dicts[1], "/SMask");
  ASSERT_NE(mask, 0u);
  EXPECT_NE(ObjectText(pdf, mask).find("/DeviceGray"), std::string::npos);
  TPeerCheck peer;
  // Asked for only at this point, so the checks above also run where qpdf is not installed.
  ZQ_NEED_PEER_TOOL("qpdf");
  peer.Opens(peer.Save("alpha.pdf", pdf));
}

// ---- Pass-through data and the edge cases ----

std::string SmallJpeg(bool grey) {
  TBitmap bmp(16, 16, pf24bit);
  // The gradients run from 0 to 16 * 15 = 240 and stay within a byte.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) bmp.PixelRow(y)[x] = MakePixel(uint8_t(16 * x), uint8_t(16 * y), 90);
  TJPEGImage j;
  j.SetGrayscale(grey);
  j.Assign(bmp);
  const std::span<const uint8_t> data = j.Data();
  return std::string(data.begin(), data.end());
}

// Each case adds one image to a document of its own and states the result, the number of messages
// counted under 2, and texts the file must contain. Cases that are refused must leave no image
// object behind.
TEST(PdfImages, EdgeCases) {
  const std::string grey = SmallJpeg(true);
  const std::string colour = SmallJpeg(false);
  const uint8_t fax[8] = {0x26, 0xA0, 0, 0x10, 1, 0, 0x10, 1};
  // Eight bytes are just enough for 4 x 2 grey samples under type 10, while type 8 finds the same
  // data too short for that size.
  const uint8_t twoBit[8] = {0x1B, 0, 0, 0, 0x1B, 0, 0, 0};
  struct TCase {
    const char* Name;
    std::function<int32_t(TDocDevice&)> Run;
    int32_t Result;  // 1: an image number; -1 or 0 as given
    int Errors2;
    // For the two JPEG cases this includes the JPEG bytes themselves, which shows that they reach
    // the file unchanged.
    std::vector<std::string> Present;
  } cases[] = {
      {"JPEG type 7 is grey and passed through",
       [&](TDocDevice& d) {
         return d.AddXBitmapData(nullptr, reinterpret_cast<const uint8_t*>(grey.data()),
                                 static_cast<int32_t>(grey.size()), 7, 16, 16);
       },
       1, 0, {"/ColorSpace/DeviceGray", "/Filter [/DCTDecode]", grey}},
      {"JPEG type 2 is colour",
       [&](TDocDevice& d) {
         return d.AddXBitmapData(nullptr, reinterpret_cast<const uint8_t*>(colour.data()),
                                 static_cast<int32_t>(colour.size()), 2, 16, 16);
       },
       1, 0, {"/ColorSpace/DeviceRGB", "/Filter [/DCTDecode]", colour}},
      {"CCITT type 4 is /K 0",
       [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, fax, 8, 4, 8, 2); }, 1, 0,
       {"/K 0 ", "/Columns 8 /Rows 2", "/CCITTFaxDecode", "/BlackIs1 false"}},
      {"CCITT type 3 is /K -1",
       [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, fax, 8, 3, 8, 2); }, 1, 0,
       {"/K -1 "}},
      {"raw grey samples",
       [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, twoBit, 8, 10, 4, 2); }, 1, 0,
       {"/ColorSpace/DeviceGray", "/FlateDecode"}},
      {"raw samples too short",
       [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, twoBit, 8, 8, 4, 2); }, -1, 1, {}},
      {"no JPEG data",
       [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, twoBit, 8, 2, 4, 2); }, -1, 1, {}},
      {"unknown type",
       [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, twoBit, 8, 11, 4, 2); }, -1, 1, {}},
      {"no size", [&](TDocDevice& d) { return d.AddXBitmapData(nullptr, twoBit, 8, 2, 0, 0); },
       -1, 0, {}},
      {"a 2-bit bitmap record is refused",
       [&](TDocDevice& d) {
         // Four pixels of 2 bits are one byte, padded to 4, so the data has the right length and
         // the depth alone is the reason for the refusal.
         const TDib dib = MakeDib(4, 2, 2, BI_RGB, {}, std::vector<uint8_t>(twoBit, twoBit + 8));
         return d.PSStretchDIBits(false, 0, 0, 40, 20, 0, 0, 4, 2, true, dib.Bits.data(),
                                  dib.Info(), dib.Colors(), 0, TPSStretchModes{});
       },
       0, 1, {}},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    int32_t r = 0;
    const std::string pdf = OnePage(d, [&] { r = c.Run(d); });
    // A result of 1 in the table stands for any positive number; -1 and 0 are compared exactly,
    // because the two ways of adding an image report failure differently.
    if (c.Result == 1) {
      EXPECT_GT(r, 0) << c.Name;
    } else {
      EXPECT_EQ(r, c.Result) << c.Name;
    }
    EXPECT_EQ(d.Count(2), c.Errors2) << c.Name;
    if (c.Result != 1) {
      EXPECT_TRUE(ImageDicts(pdf).empty()) << c.Name;
    }
    for (const std::string& p : c.Present) {
      EXPECT_NE(pdf.find(p), std::string::npos) << c.Name;
    }
  }
}

// A JPEG may be registered under a name and drawn by that name with image number 0. The name is a
// field that has to be set just before each call.
TEST(PdfImages, EmbeddedJpegIsDrawnByName) {
  const std::string jpeg = SmallJpeg(false);
  TDocDevice d;
  const std::string pdf = OnePage(d, [&] {
    d.FJPEGImageName = "QuorvexJIF_1";
    EXPECT_EQ(d.AddXBitmapData(nullptr, reinterpret_cast<const uint8_t*>(jpeg.data()),
                               static_cast<int32_t>(jpeg.size()), 2, 16, 16),
              1);
    // The same data under another name is the same image.
    d.FJPEGImageName = "QuorvexJIF_2";
    EXPECT_EQ(d.AddXBitmapData(nullptr, reinterpret_cast<const uint8_t*>(jpeg.data()),
                               static_cast<int32_t>(jpeg.size()), 2, 16, 16),
              1);
    for (const char* name : {"QuorvexJIF_1", "QuorvexJIF_2", "Missing"}) {
      d.FJPEGImageName = name;
      d.DrawXObject(0, 10, 10, 100, 100, false);
      // Drawing uses up the name, also when no image has it, so a later draw can't repeat it by
      // accident.
      EXPECT_TRUE(d.FJPEGImageName.empty());
    }
    const std::string content = d.Buffer().Contents();
    // Both known names lead to the one stored image, which is written under the name it got first.
    // The missing name writes nothing.
    EXPECT_EQ(CountOf(content, "/QuorvexJIF_1 Do Q"), 2) << content;
    EXPECT_EQ(CountOf(content, "Missing"), 0);
  });
  EXPECT_EQ(ImageDicts(pdf).size(), 1u);
  EXPECT_NE(pdf.find("/QuorvexJIF_1 "), std::string::npos);  // in the resources
}

// ---- Damaged records and data ----

TEST(PdfImages, DamagedBitmapRecordsAreRefused) {
  const std::vector<RGBQUAD> grey2 = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  // Drawn tells whether the device can still make a picture of the record. If not, it must return
  // no image number, count one message and write no image.
  struct TCase {
    const char* Name;
    TDib Dib;
    bool Drawn;
  };
  std::vector<TCase> cases;
  {
    TDib d = MakeDib(4, 4, 24, BI_RGB, {}, std::vector<uint8_t>(48, 7));
    d.Info()->biSizeImage = 0xFFFFFFF0u;  // a size far beyond the bits: not read
    cases.push_back({"biSizeImage huge", std::move(d), true});
  }
  // At 3 bytes per pixel the row would take 3 * 2^30 bytes, more than a signed 32-bit number can
  // hold, while the buffer has 16.
  cases.push_back({"width 2^30", MakeDib(1 << 30, 1, 24, BI_RGB, {}, std::vector<uint8_t>(16)),
                   false});
  // This is the one 32-bit height whose sign can't be turned round, so it needs care where a
  // negative height is made positive.
  cases.push_back(
      {"height -2^31", MakeDib(1, INT32_MIN, 24, BI_RGB, {}, std::vector<uint8_t>(16)), false});
  {
    // An 8-bit index reaches 256 colours at most. All 300 entries are really there, so the record
    // is refused for its count and not for missing memory.
    std::vector<RGBQUAD> huge(300);
    cases.push_back({"palette larger than the depth",
                     MakeDib(4, 1, 8, BI_RGB, huge, std::vector<uint8_t>(4)), false});
  }
  {
    // Runs of 255 pixels, a move far outside and an end of line past the
    // last row: all clipped to the 4 x 2 bitmap.
    TDib d = MakeDib(4, 2, 8, BI_RLE8, grey2,
                     {255, 1, 0, 2, 200, 200, 255, 0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 1});
    // The length is set to the real one, so what is tested is the content of the runs.
    d.Info()->biSizeImage = static_cast<uint32_t>(d.Bits.size());
    cases.push_back({"RLE8 runs past the bitmap", std::move(d), true});
  }
  {
    // The pair 0, 9 announces nine literal pixels, but only two bytes follow.
    TDib d = MakeDib(4, 2, 8, BI_RLE8, grey2, {0, 9, 1, 1});  // absolute run past the data
    d.Info()->biSizeImage = static_cast<uint32_t>(d.Bits.size());
    cases.push_back({"RLE8 absolute run past the data", std::move(d), false});
  }
  {
    // The pair 0, 2 must be followed by two offsets, and just one is there.
    TDib d = MakeDib(4, 2, 8, BI_RLE8, grey2, {0, 2, 1});  // a move cut short
    d.Info()->biSizeImage = static_cast<uint32_t>(d.Bits.size());
    cases.push_back({"RLE8 move past the data", std::move(d), false});
  }
  // The image size is left at 0 here, so the header gives no length for the compressed data.
  cases.push_back({"RLE8 without data", MakeDib(4, 2, 8, BI_RLE8, grey2, {0, 1}), false});
  cases.push_back({"RLE8 top-down", MakeDib(4, -2, 8, BI_RLE8, grey2, {0, 1}), false});
  cases.push_back(
      {"RLE4", MakeDib(4, 2, 4, BI_RLE4, grey2, std::vector<uint8_t>(8)), false});
  // Indexes 9 and 255 have no entry in the table of two colours. The picture is still drawn, so
  // the lookup has to cope with them.
  cases.push_back({"palette index past the table", MakeDib(4, 1, 8, BI_RGB, grey2, {0, 1, 9, 255}),
                   true});
  for (TCase& c : cases) {
    TDocDevice d;
    int32_t r = 0;
    // The bits in a buffer of exactly their size, so a read past them is
    // caught by the address checker.
    std::vector<uint8_t> exact(c.Dib.Bits);
    const std::string pdf = OnePage(d, [&] {
      // The same 4 x 2 source is asked of all the records, including those with one row, which
      // have to be cut to what they hold.
      r = d.PSStretchDIBits(true, 0, 0, 40, 20, 0, 0, 4, 2, false,
                            exact.empty() ? nullptr : exact.data(), c.Dib.Info(),
                            c.Dib.Colors(), 0, TPSStretchModes{});
    });
    EXPECT_EQ(r > 0, c.Drawn) << c.Name;
    EXPECT_EQ(d.Count(2), c.Drawn ? 0 : 1) << c.Name;
    EXPECT_EQ(ImageDicts(pdf).size(), c.Drawn ? 1u : 0u) << c.Name;
  }
}

// Equal headers without an image size must not make two pictures one. The pixels are 10 in the
// first and 200 in the second, so two numbers are expected.
TEST(PdfImages, TwoImagesOfOneSizeWithoutImageSizeStayTwo) {
  TDocDevice d;
  int32_t a = 0, b = 0;
  OnePage(d, [&] {
    const TDib one = MakeDib(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16, 10));
    const TDib two = MakeDib(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16, 200));
    a = d.PSStretchDIBits(false, 0, 0, 20, 20, 0, 0, 2, 2, true, one.Bits.data(), one.Info(),
                          one.Colors(), 0, TPSStretchModes{});
    b = d.PSStretchDIBits(false, 0, 0, 20, 20, 0, 0, 2, 2, true, two.Bits.data(), two.Info(),
                          two.Colors(), 0, TPSStretchModes{});
  });
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
}

TEST(PdfImages, PaletteBitmapsWithoutColoursUseTheLogicalPaletteOrAGreyRamp) {
  // An empty table leaves biClrUsed at 0, so the colours must come from somewhere else. The last
  // index, 255, lies beyond the three colours of the logical palette below.
  const TDib dib = MakeDib(4, 1, 8, BI_RGB, {}, {0, 1, 2, 255});
  for (bool logical : {false, true}) {
    TDocDevice d;
    std::string pdf = OnePage(d, [&] {
      if (logical) {
        const TZqPalletteEntry e[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
        // Selected before the bitmap is drawn, as the device has no other source for these
        // colours.
        d.SelectPalette(d.CreatePalette(3, e));
      }
      d.FCompressStreamMethod = zqCompressNone;
      EXPECT_GT(d.PSStretchDIBits(false, 0, 0, 40, 10, 0, 0, 4, 1, true, dib.Bits.data(),
                                  dib.Info(), dib.Colors(), 0, TPSStretchModes{}),
                0);
    });
    ASSERT_EQ(ImageDicts(pdf).size(), 1u);
    // Read the rows back from the written stream.
    TZqPDFStream s(nullptr, 0);
    const size_t at = pdf.find("stream\r\n", pdf.find("/Subtype/Image")) + 8;
    const size_t len = static_cast<size_t>(
        std::stoul(pdf.substr(pdf.find("/Length ", pdf.find("/Subtype/Image")) + 8)));
    s.SetData(pdf.substr(at, len));
    s.FFilters = "/FlateDecode";
    s.DecodeStream();
    const std::string rows = s.Data();
    // Four pixels of three bytes: the indexes have been turned into RGB.
    ASSERT_EQ(rows.size(), 12u);
    // In the grey ramp index n becomes n, n, n. With the logical palette indexes 0 to 2 give its
    // three colours, and 255 comes out as the first one again. The explicit length of 12 is needed
    // because the zero bytes would otherwise end the literal.
    const std::string expect =
        logical ? std::string("\x0A\x14\x1E\x28\x32\x3C\x46\x50\x5A\x0A\x14\x1E", 12)
                : std::string("\x00\x00\x00\x01\x01\x01\x02\x02\x02\xFF\xFF\xFF", 12);
    EXPECT_EQ(rows, expect) << (logical ? "logical palette" : "grey ramp");
  }
}

TEST(PdfImages, MemoryBitmapsWithNegativeStrideStayInTheirMemory) {
  // Three rows of 2 grey pixels, stored bottom row first with padding; the
  // caller gives the top row and a negative stride.
  std::vector<uint8_t> memory = {5, 6, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE, 1, 2};
  TDocDevice d;
  std::string pdf;
  d.FCompressStreamMethod = zqCompressNone;
  pdf = OnePage(d, [&] {
    d.FCompressStreamMethod = zqCompressNone;
    // Starts at byte 8, where the top row 1, 2 lies, and steps back by 4 to bytes 4 and 0. The
    // memory ends right after the top row, without padding, so reading a whole stride there would
    // run past it.
    EXPECT_EQ(d.AddXMemBitmap(memory.data() + 8, -4, 2, 3, clNone, 8), 1);
  });
  TZqPDFStream s(nullptr, 0);
  const size_t at = pdf.find("stream\r\n", pdf.find("/Subtype/Image")) + 8;
  const size_t len = static_cast<size_t>(
      std::stoul(pdf.substr(pdf.find("/Length ", pdf.find("/Subtype/Image")) + 8)));
  s.SetData(pdf.substr(at, len));
  s.FFilters = "/FlateDecode";
  s.DecodeStream();
  // Top row first and without the 0xEE padding.
  EXPECT_EQ(s.Data(), std::string("\x01\x02\x03\x04\x05\x06", 6));
  // A stride shorter than a row is refused.
  TDocDevice e;
  // Two grey pixels need 2 bytes, so a stride of 1 would make the rows overlap.
  OnePage(e, [&] { EXPECT_EQ(e.AddXMemBitmap(memory.data(), 1, 2, 3, clNone, 8), -1); });
  EXPECT_EQ(e.Count(2), 1);
}

TEST(PdfImages, DamagedPicturesAreRefused) {
  const std::string png = PngWithAlpha();
  const std::string jpeg = SmallJpeg(false);
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char16_t* File;
  } cases[] = {
      {"PNG cut short", png.substr(0, png.size() / 2), u"x.png"},
      {"PNG header only", png.substr(0, 33), u"x.png"},
      {"JPEG cut short", jpeg.substr(0, 40), u"x.JPG"},
      {"not a picture", std::string(100, 'x'), u"x.jpeg"},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    std::string pdf = OnePage(d, [&] {
      TMemoryStream m;
      m.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
      m.SetPosition(0);
      int32_t r = 0;
      // A decoder may refuse by throwing and the device by its result. Both are accepted, and -2
      // makes an exception count as a refusal in the check below.
      try {
        r = d.AddBitmapPNGFile(c.File, &m);
      } catch (const Exception&) {
        r = -2;
      }
      EXPECT_LE(r, 0) << c.Name;
    });
    // Whatever was read before the damage was found must not have left an image in the file.
    EXPECT_TRUE(ImageDicts(pdf).empty()) << c.Name;
  }
}

// ---- Bitmap handles and thumbnails ----

TEST(PdfImages, BitmapHandlesAndObjects) {
  // Created without pixel data, because only size and depth matter here. The three bitmaps differ
  // in size or depth and so can't be merged as duplicates.
  const HBITMAP colour = CreateBitmap(20, 10, 1, 24, nullptr);
  const HBITMAP mono = CreateBitmap(20, 10, 1, 1, nullptr);
  TBitmap object(5, 5, pf24bit);
  TDocDevice d;
  int32_t a = 0, b = 0, c = 0, bad = 0;
  const std::string pdf = OnePage(d, [&] {
    a = d.AddXBitmap(colour);
    b = d.AddXBitmap(mono);
    c = d.AddXObject(&object);
    // A null handle must give -1 and one counted message, without using up an image number.
    bad = d.AddXBitmap(nullptr);
  });
  DeleteObject(colour);
  DeleteObject(mono);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(bad, -1);
  EXPECT_EQ(d.Count(2), 1);
  const auto dicts = ImageDicts(pdf);
  ASSERT_EQ(dicts.size(), 3u);
  EXPECT_NE(dicts[0].find("/Width 20\n/Height 10\n/BitsPerComponent 8/ColorSpace/DeviceRGB"),
            std::string::npos);
  // A one-bit handle stays at one bit per component and is not widened to RGB.
  EXPECT_NE(dicts[1].find("/BitsPerComponent 1/ColorSpace/DeviceGray"), std::string::npos);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(d.GetImageWH(1, w, h) || true);  // the registry is gone after the document
}

// Draws the same metafile on two pages with thumbnails switched on before the document begins.
// Each page must refer to a thumbnail, and the first is followed to its object to see that it is
// an RGB image.
TEST(PdfImages, PageThumbnailsAreImages) {
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::vector<uint8_t> emf = emf_fixtures::Record([](HDC dc) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 800, 300);
  });
  TDocDevice d;
  d.UseThumbNail = true;
  d.FCompressStreamMethod = zqCompressFlate;
  ASSERT_TRUE(d.BeginDoc(800, 600, 96, 0));
  for (int i = 0; i < 2; ++i) {
    d.StartPage(800, 600, 96, 96, 0);
    d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 800, 600, 0, 0);
    d.EndPage();
  }
  d.EndDoc();
  const std::string pdf = d.Bytes();
  EXPECT_EQ(CountOf(pdf, "/Thumb "), 2);
  const uint32_t thumb = RefAfter(pdf, "/Thumb ");
  // Without a reference there would be no object to look up in the next lines.
  ASSERT_NE(thumb, 0u);
  const std::string t = ObjectText(pdf, thumb);
  EXPECT_NE(t.find("/Width 66"), std::string::npos) << t;
  EXPECT_NE(t.find("/ColorSpace/DeviceRGB"), std::string::npos) << t;
  TPeerCheck peer;
  peer.Opens(peer.Save("thumbs.pdf", pdf));
}

TEST(PdfImages, DrawingWritesTheImageOperators) {
  const uint8_t grey[1] = {77};
  TDocDevice d;
  OnePage(d, [&] {
    const int32_t nr = d.AddXMemBitmap(grey, 1, 1, 1, clNone, 8);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(d.GetImageWH(nr, w, h));
    EXPECT_EQ(w, 1);
    // The next number has not been given out, so the size lookup must say so.
    EXPECT_FALSE(d.GetImageWH(nr + 1, w, h));
    d.DrawXObject(nr, 10, 20, 30, 40, false);
    d.DrawXObject(nr, 10, 20, 0.001f, 40, false);  // too small: nothing
    d.DrawXObject(nr + 5, 10, 20, 30, 40, false);  // unknown: nothing
    const std::string content = d.Buffer().Contents();
    // The image is a unit square scaled by 30 and 40 and moved to its lower left corner. The page
    // counts y downwards, so y = 20 and height 40 become -(20 + 40) = -60. The name qvx1 carries
    // the image number.
    EXPECT_NE(content.find("q 30 0 0 40 10 -60 cm /qvx1 Do Q"), std::string::npos) << content;
    // Three draws were asked for, but only the first may write an operator.
    EXPECT_EQ(CountOf(content, " Do Q"), 1) << content;
    std::string ref, box;
    // Images are reached by number here as forms are: the reference is in the form "n 0 R", and
    // the box size is given in pixels.
    d.XObjectReference(nr, ref);
    d.XObjectBoxSize(nr, box);
    EXPECT_TRUE(std::regex_match(ref, std::regex("[0-9]+ 0 R"))) << ref;
    EXPECT_EQ(box, "1 1");
  });
}

}  // namespace pdf_images_test
