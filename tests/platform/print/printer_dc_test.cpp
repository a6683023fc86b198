#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/gdi/printer_dc.h"
#include "platform/graphics/dib.h"
#include "tests/platform/print/print_test_support.h"

namespace {

// A page rendered back to pixels at 72 dpi (one pixel per point).
class TRenderedPage {
public:
  explicit TRenderedPage(const std::string& pdf, const std::string& folder) {
    const std::string base = folder + "/page";
    const TRun run = RunTool("pdftoppm -r 72 -f 1 -l 1 " + Quoted(pdf) + " " + Quoted(base));
    FReport = "pdftoppm exited with " + std::to_string(run.Code) + ": " + run.Output + "\nfolder:";
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      FReport += " " + e.path().filename().string() + " (" +
                 std::to_string(e.is_regular_file() ? e.file_size() : 0) + " bytes)";
      if (e.path().extension() == ".ppm") Load(e.path().string());
    }
    FReport += "\nread: " + std::to_string(FWidth) + " x " + std::to_string(FHeight) + " pixels";
  }
  bool Loaded() const { return FWidth > 0 && FHeight > 0 && !FPixels.empty(); }
  // What the rendering did: the tool's exit code and output, the files it
  // left and the picture read; printed when the page is not there.
  const std::string& Report() const { return FReport; }
  // "rrggbb" of the pixel.
  std::string At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * FWidth + x) * 3;
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", FPixels[i], FPixels[i + 1], FPixels[i + 2]);
    return text;
  }

private:
  void Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> FWidth >> FHeight >> maxValue;
    in.get();
    FPixels.resize(static_cast<size_t>(FWidth) * FHeight * 3);
    in.read(reinterpret_cast<char*>(FPixels.data()), static_cast<std::streamsize>(FPixels.size()));
    if (!in || magic != "P6" || maxValue != 255) {
      FReport += "\n" + path + ": not a whole 8-bit P6 picture (" + magic + ")";
      FWidth = FHeight = 0;
      FPixels.clear();
    }
  }

  int FWidth = 0;
  int FHeight = 0;
  std::vector<unsigned char> FPixels;
  std::string FReport;
};

// Device dots of the "Office" printer (600 dpi, 5 mm margins) as pixels of
// the page at 72 dpi.
int Px(int dots) { return static_cast<int>(14.17 + dots * 72.0 / 600.0); }

TEST(PrinterContext, RasterOperationsPrintAsCopies) {
  TScratchFolder folder;
  auto service = InstallTestPrinters(folder.Path());
  HDC dc = CreateDCW(nullptr, u"Office", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info;
  info.lpszDocName = u"Raster";
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  RECT r1{0, 0, 600, 600};
  FillRect(dc, &r1, red);
  // XOR with black on white paper prints black.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, black);
  SetROP2(dc, R2_XORPEN);
  Rectangle(dc, 1200, 0, 1801, 601);
  SetROP2(dc, R2_COPYPEN);
  // Inverting what is on the page prints nothing.
  RECT r3{2400, 0, 3000, 600};
  InvertRect(dc, &r3);
  PatBlt(dc, 2400, 1200, 600, 600, DSTINVERT);
  // A picture stays a picture; an AND with paper copies it.
  BITMAPINFO bitmap;
  bitmap.bmiHeader.biWidth = 2;
  bitmap.bmiHeader.biHeight = 2;
  bitmap.bmiHeader.biBitCount = 24;
  const uint8_t blue[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(dc, 0, 1200, 600, 600, 0, 0, 2, 2, blue, &bitmap, DIB_RGB_COLORS, SRCCOPY),
            2);
  StretchDIBits(dc, 0, 2400, 600, 600, 0, 0, 2, 2, blue, &bitmap, DIB_RGB_COLORS, SRCAND);
  // A pattern copy with the brush.
  SelectObject(dc, green);
  PatBlt(dc, 1200, 1200, 600, 600, PATCOPY);
  // A whole-area blackness, and a hatched fill.
  PatBlt(dc, 1200, 2400, 600, 600, BLACKNESS);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  RECT r4{2400, 2400, 3000, 3000};
  FillRect(dc, &r4, hatch);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetPixel(dc, 10, 10), CLR_INVALID);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  for (HBRUSH b : {red, green, black, hatch}) DeleteObject(b);

  const std::string pdf = service->Jobs().at(0).Path;
  const TRun check = RunTool(std::string(ZQ_QPDF) + " --check " + Quoted(pdf));
  EXPECT_EQ(check.Code, 0) << check.Output;
  TRenderedPage page(pdf, folder.Path());
  ASSERT_TRUE(page.Loaded()) << page.Report();
  EXPECT_EQ(page.At(Px(300), Px(300)), "ff0000");    // fill
  EXPECT_EQ(page.At(Px(1500), Px(300)), "000000");   // XOR pen on paper
  EXPECT_EQ(page.At(Px(2700), Px(300)), "ffffff");   // InvertRect
  EXPECT_EQ(page.At(Px(2700), Px(1500)), "ffffff");  // DSTINVERT
  EXPECT_EQ(page.At(Px(300), Px(1500)), "0000ff");   // picture
  EXPECT_EQ(page.At(Px(300), Px(2700)), "0000ff");   // SRCAND picture
  EXPECT_EQ(page.At(Px(1500), Px(1500)), "00ff00");  // PATCOPY
  EXPECT_EQ(page.At(Px(1500), Px(2700)), "000000");  // BLACKNESS
  // Drawing outside a page does nothing, and pages need a document.
  HDC idle = CreateDCW(nullptr, u"Office", nullptr, nullptr);
  EXPECT_EQ(StartPage(idle), SP_ERROR);
  EXPECT_EQ(EndDoc(idle), SP_ERROR);
  RECT any{0, 0, 10, 10};
  EXPECT_TRUE(FillRect(idle, &any, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  DeleteDC(idle);
  SetPrinterService(nullptr);
}

}  // namespace
