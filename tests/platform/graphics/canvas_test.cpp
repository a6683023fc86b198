// Canvases: text placed from measurements at another resolution, lazy
// selection of font, pen and brush, bitmap canvases that follow their
// bitmap, pictures drawn through their transparency, metafile canvases
// that play back to the pixels of direct drawing, and text laid out in a
// rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/reference_dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/ui_drawing.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "test_pictures.h"

namespace {

// A white 24-bit bitmap.
std::unique_ptr<TBitmap> WhiteBitmap(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  return bitmap;
}

TColor At(const TBitmap& bitmap, int x, int y) { return PixelToColor(bitmap.PixelRow(y)[x]); }

// Bounding box of the pixels that are not white (all zero when none).
RECT InkBox(const TBitmap& bitmap) {
  RECT box{bitmap.Width(), bitmap.Height(), 0, 0};
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (At(bitmap, x, y) == clWhite) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max<int32_t>(box.right, x + 1),
             std::max<int32_t>(box.bottom, y + 1)};
    }
  }
  return box.right == 0 ? RECT{} : box;
}

void UseArial(TCanvas& canvas, int points, int pixelsPerInch = 96) {
  canvas.Font().SetPixelsPerInch(pixelsPerInch);
  canvas.Font().SetName(u"Arial");
  canvas.Font().SetSize(points);
  canvas.Font().SetColor(clBlack);
}

using test_pictures::Pixels;

const LOGFONTW& SelectedFont(HDC dc) {
  return static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT))->LogFont();
}

}  // namespace

// Layout measures at 600 dpi and paints at 96 dpi with the advances scaled:
// every glyph must land in the cell its advance gives it.
TEST(Canvas, TextDrawnWithScaledAdvancesKeepsEachGlyphInItsCell) {
  const std::u16string text = u"HHHH IIII";
  const int n = static_cast<int>(text.size());
  TReferenceDC reference(600, 600);
  TCanvas measure;
  measure.SetHandle(&reference);
  UseArial(measure, 12, 600);
  ASSERT_EQ(measure.Font().Height(), -100);
  measure.TextExtent(u"");  // selects the font
  std::vector<int> extents(text.size()), widths(text.size());
  SIZE size;
  ASSERT_TRUE(
      GetTextExtentExPointW(measure.Handle(), text.data(), n, 0, nullptr, extents.data(), &size));
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(GetCharWidth32W(measure.Handle(), text[i], text[i], &widths[i]));
    EXPECT_EQ(extents[i], (i ? extents[i - 1] : 0) + widths[i]) << i;
  }
  std::vector<int> dx(text.size()), pen(text.size() + 1, 10);
  for (int i = 0; i < n; ++i) {
    dx[i] = MulDiv(widths[i], 96, 600);
    pen[i + 1] = pen[i] + dx[i];
  }

  for (int i = 0; i < n; ++i) {
    if (text[i] == u' ') continue;
    // Only glyph i shows; the others are spaces with the same advances.
    std::u16string alone(text.size(), u' ');
    alone[i] = text[i];
    auto bitmap = WhiteBitmap(120, 40);
    TCanvas& canvas = bitmap->Canvas();
    UseArial(canvas, 12);
    ASSERT_EQ(canvas.Font().Height(), -16);
    HDC dc = canvas.Handle();
    SelectObject(dc, canvas.Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, pen[0], 5, 0, nullptr, alone.data(), n, dx.data());
    const RECT ink = InkBox(*bitmap);
    EXPECT_GE(ink.left, pen[i]) << "glyph " << i;
    EXPECT_LT(ink.left, pen[i + 1]) << "glyph " << i;
    EXPECT_LE(ink.right, pen[i + 1]) << "glyph " << i;
  }
  measure.SetHandle(nullptr);
}

TEST(Canvas, ObjectsAreSelectedWhenNeededAndAgainAfterChangeOrRefresh) {
  auto bitmap = WhiteBitmap(100, 40);
  TCanvas& canvas = bitmap->Canvas();
  UseArial(canvas, 10);
  canvas.TextOut(0, 0, u"x");
  HDC dc = canvas.Handle();
  EXPECT_EQ(SelectedFont(dc).lfHeight, -13);
  EXPECT_EQ(canvas.PenPos(), (POINT{canvas.TextWidth(u"x"), 0}));

  // A new size makes a new font object, selected by the next call.
  canvas.Font().SetSize(20);
  EXPECT_EQ(canvas.Font().Height(), -27);
  canvas.TextOut(0, 0, u"x");
  EXPECT_EQ(SelectedFont(dc).lfHeight, -27);

  // Selection behind the canvas's back lasts until Refresh.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  canvas.TextOut(0, 0, u"x");
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  canvas.Refresh();
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  canvas.TextOut(0, 0, u"x");
  EXPECT_EQ(SelectedFont(dc).lfHeight, -27);
  canvas.LineTo(5, 5);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), canvas.Pen().Handle());
  canvas.Lock();
  EXPECT_FALSE(canvas.TryLock());
  canvas.Unlock();
  EXPECT_TRUE(canvas.TryLock());
  canvas.Unlock();
  EXPECT_EQ(canvas.LockCount(), 0);

  // A solid brush gives text an opaque background of its colour; a clear
  // one leaves the background alone.
  canvas.Brush().SetColor(clRed);
  canvas.FillRect(RECT{0, 0, 1, 1});
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetBkColor(dc), RGB(255, 0, 0));
  canvas.Brush().SetStyle(bsClear);
  canvas.FillRect(RECT{0, 0, 1, 1});
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
}

TEST(Canvas, DrawingObjectsAreTakenBackWhenTheirPropertiesReturn) {
  auto bitmap = WhiteBitmap(100, 40);
  TCanvas& canvas = bitmap->Canvas();
  // Fonts: text painted run by run switches between a few of them.
  TFont& font = canvas.Font();
  const int32_t height = font.Height();
  font.SetName(u"Times New Roman");
  const HFONT serif = font.Handle();
  font.SetName(u"Courier New");
  const HFONT mono = font.Handle();
  EXPECT_NE(mono, serif);
  font.SetName(u"Times New Roman");
  EXPECT_EQ(font.Handle(), serif);
  font.SetHeight(-40);
  EXPECT_NE(font.Handle(), serif);
  font.SetHeight(font.Height());  // unchanged: the object stays
  const HFONT large = font.Handle();
  EXPECT_EQ(font.Handle(), large);
  // The object taken back is the one the canvas draws with.
  font.SetName(u"Courier New");
  font.SetHeight(height);
  canvas.TextOut(0, 0, u"x");
  EXPECT_EQ(GetCurrentObject(canvas.Handle(), OBJ_FONT), mono);
  // Names are cut to a face name's length, however often they are set.
  font.SetName(UnicodeString(40, u'a'));
  EXPECT_EQ(font.Name(), UnicodeString(LF_FACESIZE - 1, u'a'));

  // Pens and solid brushes likewise.
  TPen& pen = canvas.Pen();
  pen.SetColor(clRed);
  const HPEN red = pen.Handle();
  pen.SetWidth(3);
  EXPECT_NE(pen.Handle(), red);
  pen.SetWidth(1);
  EXPECT_EQ(pen.Handle(), red);
  TBrush& brush = canvas.Brush();
  brush.SetColor(clYellow);
  const HBRUSH yellow = brush.Handle();
  brush.SetColor(clBlue);
  canvas.FillRect(RECT{0, 0, 10, 10});
  brush.SetColor(clYellow);
  EXPECT_EQ(brush.Handle(), yellow);
  canvas.FillRect(RECT{0, 0, 10, 10});
  EXPECT_EQ(ColorToRGB(bitmap->Canvas().Pixels(5, 5)), ColorToRGB(clYellow));
}

TEST(Canvas, FontAssignKeepsThePointSizeAcrossResolutions) {
  TFont screen, printer;
  screen.SetName(u"Courier New");
  screen.SetSize(12);
  screen.SetStyle({fsItalic});
  EXPECT_EQ(screen.Height(), -16);
  printer.SetPixelsPerInch(600);
  int changes = 0;
  printer.OnChange = [&](TObject* sender) { changes += sender == &printer; };
  printer.Assign(&screen);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(printer.Height(), -100);
  EXPECT_EQ(printer.Size(), 12);
  EXPECT_EQ(printer.Name(), u"Courier New");
  EXPECT_EQ(printer.Handle()->LogFont().lfItalic, 1);
  TPen pen;
  EXPECT_THROW(printer.Assign(&pen), EConvertError);
}

TEST(Canvas, NoColourFillsAndStrokesNothingAndTextTakesTheWindowTextColour) {
  auto bitmap = WhiteBitmap(60, 30);
  TCanvas& canvas = bitmap->Canvas();
  canvas.Brush().SetColor(clNone);
  canvas.Pen().SetColor(clNone);
  canvas.Rectangle(0, 0, 60, 30);
  canvas.FillRect(RECT{0, 0, 60, 30});
  EXPECT_EQ(InkBox(*bitmap), RECT{});
  UseArial(canvas, 14);
  canvas.Font().SetColor(clNone);
  canvas.TextRect(RECT{0, 0, 60, 30}, 2, 2, u"I");
  const RECT ink = InkBox(*bitmap);
  EXPECT_EQ(At(*bitmap, (ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), clBlack);
}

TEST(Canvas, PenModesAndFocusFramesUndoThemselves) {
  auto bitmap = WhiteBitmap(40, 20);
  TCanvas& canvas = bitmap->Canvas();
  canvas.Pen().SetMode(pmXor);
  canvas.Pen().SetColor(clWhite);
  canvas.MoveTo(2, 5);
  canvas.LineTo(30, 5);
  EXPECT_EQ(At(*bitmap, 10, 5), clBlack);
  canvas.MoveTo(2, 5);
  canvas.LineTo(30, 5);
  EXPECT_EQ(InkBox(*bitmap), RECT{});

  const RECT frame{3, 3, 13, 9};
  canvas.DrawFocusRect(frame);
  EXPECT_EQ(InkBox(*bitmap), frame);
  EXPECT_NE(At(*bitmap, 3, 3), At(*bitmap, 4, 3));  // dotted
  EXPECT_EQ(At(*bitmap, 6, 6), clWhite);            // inside untouched
  canvas.DrawFocusRect(frame);
  EXPECT_EQ(InkBox(*bitmap), RECT{});
}

TEST(Canvas, BitmapCanvasFollowsItsBitmap) {
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TGraphic&) { ++changes; };
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clRed);
  canvas.FillRect(RECT{0, 0, 5, 5});  // an empty bitmap: nowhere to draw

  bitmap.SetSize(10, 10);
  changes = 0;
  canvas.FillRect(RECT{2, 2, 5, 5});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(At(bitmap, 3, 3), clRed);
  EXPECT_EQ(At(bitmap, 6, 6), clWhite);

  // After a resize the canvas draws into the new pixels.
  bitmap.SetSize(30, 20);
  canvas.FillRect(RECT{20, 10, 25, 15});
  EXPECT_EQ(At(bitmap, 3, 3), clRed);
  EXPECT_EQ(At(bitmap, 22, 12), clRed);
  EXPECT_EQ(canvas.Pixels(22, 12), clRed);
  EXPECT_EQ(canvas.ClipRect(), (RECT{0, 0, 30, 20}));

  // Pixels written through scan lines and loaded pictures are what the
  // canvas draws on.
  bitmap.PixelRow(0)[0] = ColorToPixel(clBlue);
  EXPECT_EQ(canvas.Pixels(0, 0), clBlue);
  TBitmap other(4, 4);
  other.PixelRow(1)[1] = ColorToPixel(clLime);
  bitmap.LoadFromBytes(other.SaveToBytes());
  EXPECT_EQ(canvas.Pixels(1, 1), clLime);
  canvas.FillRect(RECT{2, 2, 4, 4});
  EXPECT_EQ(At(bitmap, 3, 3), clRed);
  EXPECT_EQ(At(bitmap, 1, 1), clLime);
}

TEST(Canvas, PicturesDrawStretchedThroughTheirTransparency) {
  // 2 x 2 pictures: red, green / blue, white; white is see-through for the
  // transparent bitmap, and the last pixel of the PNG has no alpha at all.
  TBitmap opaque(2, 2);
  opaque.PixelRow(0)[0] = ColorToPixel(clRed);
  opaque.PixelRow(0)[1] = ColorToPixel(clLime);
  opaque.PixelRow(1)[0] = ColorToPixel(clBlue);
  TBitmap keyed;
  keyed.Assign(opaque);
  keyed.SetTransparentColor(clWhite);
  keyed.SetTransparent(true);
  TPNGImage png;
  png.CreateBlank(COLOR_RGBALPHA, 8, 2, 2);
  const uint8_t colours[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
  for (int y = 0; y < 2; ++y) {
    std::copy_n(colours[y], 6, png.Scanline(y));
    png.AlphaScanline(y)[0] = 255;
    png.AlphaScanline(y)[1] = y == 0 ? 255 : 0;
  }

  const struct {
    const TGraphic* Picture;
    TCopyMode Mode;
    TColor Corner;  // the bottom right quarter over a grey ground
  } cases[] = {
      {&opaque, cmSrcCopy, clWhite},
      {&opaque, cmNotSrcCopy, clBlack},
      {&keyed, cmSrcCopy, clGray},
      {&png, cmSrcCopy, clGray},
  };
  for (const auto& c : cases) {
    auto target = WhiteBitmap(40, 40);
    TCanvas& canvas = target->Canvas();
    canvas.Brush().SetColor(clGray);
    canvas.FillRect(RECT{0, 0, 40, 40});
    canvas.SetCopyMode(c.Mode);
    canvas.StretchDraw(RECT{10, 10, 30, 30}, c.Picture);
    const bool inverted = c.Mode == cmNotSrcCopy;
    SCOPED_TRACE(c.Picture->ClassName());
    EXPECT_EQ(At(*target, 14, 14), inverted ? clAqua : clRed);
    EXPECT_EQ(At(*target, 25, 14), inverted ? clFuchsia : clLime);
    EXPECT_EQ(At(*target, 14, 25), inverted ? clYellow : clBlue);
    EXPECT_EQ(At(*target, 25, 25), c.Corner);
    EXPECT_EQ(At(*target, 9, 9), clGray);
    EXPECT_EQ(At(*target, 30, 30), clGray);
  }

  // A metafile picture fits its frame into the rectangle; Draw uses its
  // own size.
  TMetafile metafile;
  metafile.SetWidth(20);
  metafile.SetHeight(10);
  {
    TMetafileCanvas recording(metafile, nullptr);
    recording.Brush().SetColor(clBlack);
    recording.FillRect(RECT{0, 0, 10, 10});
  }
  auto target = WhiteBitmap(60, 40);
  target->Canvas().StretchDraw(RECT{0, 0, 40, 20}, &metafile);
  target->Canvas().Draw(40, 25, &metafile);
  EXPECT_EQ(At(*target, 2, 2), clBlack);
  EXPECT_EQ(At(*target, 18, 17), clBlack);
  EXPECT_EQ(At(*target, 22, 10), clWhite);
  EXPECT_EQ(At(*target, 45, 30), clBlack);
  EXPECT_EQ(At(*target, 55, 30), clWhite);
  target->Canvas().Draw(0, 0, nullptr);
}

TEST(Canvas, MetafileCanvasPlaysBackToTheDirectPixels) {
  constexpr int kWidth = 192, kHeight = 96;
  TBitmap tile(6, 6);
  tile.Canvas().Brush().SetColor(clTeal);
  tile.Canvas().FillRect(RECT{0, 0, 3, 6});
  const std::function<void(TCanvas&)> scene = [&tile](TCanvas& canvas) {
    canvas.Brush().SetColor(clSkyBlue);
    canvas.Pen().SetWidth(2);
    canvas.Rectangle(4, 4, 60, 40);
    canvas.Brush().SetStyle(bsDiagCross);
    canvas.Brush().SetColor(clNavy);
    canvas.Ellipse(RECT{64, 4, 120, 40});
    canvas.Pen().SetWidth(0);
    canvas.Pen().SetStyle(psDot);
    const POINT zigzag[] = {{124, 40}, {140, 4}, {156, 40}, {172, 4}};
    canvas.Polyline(zigzag);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clYellow);
    const POINT triangle[] = {{4, 90}, {30, 50}, {56, 90}};
    canvas.Polygon(triangle);
    UseArial(canvas, 12);
    canvas.Font().SetStyle({fsBold, fsUnderline});
    canvas.TextOut(64, 50, u"Metafile");
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetColor(clMaroon);
    canvas.TextRect(RECT{140, 50, 170, 70}, 130, 50, u"Clipped");
    canvas.Pen().SetMode(pmNotXor);
    canvas.Pen().SetStyle(psSolid);
    canvas.MoveTo(0, 80);
    canvas.LineTo(190, 80);
    canvas.Brush().SetColor(clGreen);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FrameRect(RECT{176, 60, 190, 94});
    canvas.RoundRect(124, 44, 138, 62, 6, 6);
    const POINT curve[] = {{64, 92}, {80, 60}, {100, 100}, {120, 70}};
    canvas.PolyBezier(curve);
    canvas.CopyRect(RECT{150, 84, 168, 90}, tile.Canvas(), RECT{0, 0, 6, 6});
    for (int x = 0; x < 20; x += 2) canvas.SetPixels(x, 94, clRed);
  };
  auto direct = WhiteBitmap(kWidth, kHeight);
  scene(direct->Canvas());

  TReferenceDC reference(96, 96, kWidth, kHeight, DT_RASDISPLAY);
  TMetafile metafile;
  metafile.SetMMWidth(5080);
  metafile.SetMMHeight(2540);
  {
    TMetafileCanvas recording(metafile, &reference);
    EXPECT_EQ(GetDeviceCaps(recording.Handle(), LOGPIXELSY), 96);
    scene(recording);
    EXPECT_TRUE(metafile.Empty());  // until the canvas goes
  }
  ASSERT_FALSE(metafile.Empty());
  auto played = WhiteBitmap(kWidth, kHeight);
  played->Canvas().Draw(0, 0, &metafile);
  EXPECT_NE(InkBox(*direct), RECT{});
  EXPECT_TRUE(Pixels(*direct) == Pixels(*played));
}

TEST(Canvas, DrawTextLaysOutInTheRectangle) {
  auto bitmap = WhiteBitmap(200, 60);
  TCanvas& canvas = bitmap->Canvas();
  UseArial(canvas, 12);
  canvas.Brush().SetStyle(bsClear);
  canvas.TextExtent(u"");  // selects font and brush
  HDC dc = canvas.Handle();
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  const int width = canvas.TextWidth(u"Hello");

  // Measuring draws nothing.
  RECT box{10, 5, 10, 5};
  EXPECT_EQ(DrawText(dc, u"Hello", -1, &box, DT_SINGLELINE | DT_CALCRECT), metrics.tmHeight);
  EXPECT_EQ(box, (RECT{10, 5, 10 + width, 5 + metrics.tmHeight}));
  box = RECT{0, 0, 100, 0};
  EXPECT_EQ(DrawText(dc, u"A\r\nB\nC", -1, &box, DT_CALCRECT), 3 * metrics.tmHeight);
  EXPECT_EQ(InkBox(*bitmap), RECT{});

  // Centred both ways.
  RECT cell{0, 0, 200, 60};
  const int top = (60 - metrics.tmHeight) / 2;
  EXPECT_EQ(DrawText(dc, u"Hello", 5, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER),
            top + metrics.tmHeight);
  RECT ink = InkBox(*bitmap);
  EXPECT_GE(ink.left, (200 - width) / 2);
  EXPECT_LE(ink.right, (200 - width) / 2 + width);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + metrics.tmAscent + 1);

  // Drawing the same text another way gives the same pixels.
  const auto same = [&](const char16_t* a, UINT formatA, const char16_t* b, UINT formatB,
                        RECT area) {
    auto first = WhiteBitmap(200, 60), second = WhiteBitmap(200, 60);
    for (auto* target : {first.get(), second.get()}) {
      UseArial(target->Canvas(), 12);
      target->Canvas().Brush().SetStyle(bsClear);
      target->Canvas().TextExtent(u"");
    }
    RECT r = area;
    DrawText(first->Canvas().Handle(), a, -1, &r, formatA);
    r = area;
    DrawText(second->Canvas().Handle(), b, -1, &r, formatB);
    return Pixels(*first) == Pixels(*second);
  };
  // A line too long ends with an ellipsis inside the rectangle.
  const RECT narrow{0, 0, width + canvas.TextWidth(u"...") + 1, 30};
  EXPECT_TRUE(
      same(u"Hello world", DT_SINGLELINE | DT_END_ELLIPSIS, u"Hello...", DT_SINGLELINE, narrow));
  // "&&" is one "&"; a single "&" underlines the next character.
  EXPECT_TRUE(same(u"a&&b", DT_SINGLELINE, u"a&b", DT_SINGLELINE | DT_NOPREFIX, cell));
  EXPECT_FALSE(same(u"&File", DT_SINGLELINE, u"File", DT_SINGLELINE, cell));
  // Clipped to the rectangle unless told otherwise.
  EXPECT_FALSE(same(u"Hello", DT_SINGLELINE, u"Hello", DT_SINGLELINE | DT_NOCLIP,
                    RECT{0, 0, width / 2, 30}));
}
