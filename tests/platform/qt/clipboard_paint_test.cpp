/*
 * Tests the Windows-style clipboard and window drawing calls against what Qt shows for them. The
 * clipboard tests place data between OpenClipboard and CloseClipboard, or directly through
 * QClipboard, and compare both sides; they all work on the one clipboard of the application. The
 * painting tests show a small control, draw on it by painting, through a device context or with
 * the caret, and read pixels back from a grab of its widget. Paint counts and recorded paint
 * regions tell a real repaint from an image that was merely kept.
 */
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegion>

#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/clipboard.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Makes a movable global block holding a copy of the bytes. The caller passes it to
// SetClipboardData, which takes over the ownership, so the tests do not free it.
HGLOBAL BlockOf(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

// Copies by GlobalSize and not up to a terminator, so embedded and trailing zeros count in the
// comparisons. The copy is made before unlocking, as the pointer holds only while the block is
// locked, and the block is not freed because it stays with the clipboard.
std::string BytesOf(void* handle) {
  auto* block = static_cast<HGLOBAL>(handle);
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string bytes(p, GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

TEST(Clipboard, RegisteredNamesMapToMimeTypes) {
  const UINT own = RegisterClipboardFormat(u"QUORVEX Format");
  // Registered formats start at 0xC000, clear of the predefined CF_ numbers. Names compare without
  // regard to case, so the next line gets the same number back.
  EXPECT_GE(own, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat(u"quorvex format"), own);
  EXPECT_NE(RegisterClipboardFormat(u"QUORVEX_X_Styles"), own);
  EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
  EXPECT_EQ(ClipboardFormatMimeType(own), "application/x-zq-qvx");
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat(u"QUORVEX_X_Styles")),
            "application/x-zq-styles");
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat(u"Rich Text Format")), "text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat(u"HTML Format")), "text/html");
  EXPECT_EQ(ClipboardFormatMimeType(CF_UNICODETEXT), "text/plain");
  // A number that was never registered has no type, and gives an empty string instead of failing.
  EXPECT_EQ(ClipboardFormatMimeType(12345), "");
}

TEST(Clipboard, TextAndARegisteredFormatMakeTheRoundTrip) {
  const UINT own = RegisterClipboardFormat(u"QUORVEX Format");
  const UINT rtf = RegisterClipboardFormat(u"Rich Text Format");
  const char16_t text[] = u"H\u00e9llo";
  // Zeros lie inside the data, so the length 9 is given explicitly. The literal is split because
  // "ab" would otherwise be read as further hex digits of the last escape.
  const std::string privateBytes("\x05\x00\x00\x00" "ab\0cd", 9);
  // The array is 14 bytes: 9 of text, 4 zeros written out and the closing one. The extra zeros
  // stand for a block larger than its text.
  const char rtfText[] = "{\\rtf1 x}\0\0\0\0";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));  // open already
  ASSERT_TRUE(EmptyClipboard());
  // sizeof counts the closing zero: six UTF-16 units, 12 bytes, which are all expected back below.
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, BlockOf(text, sizeof text)), nullptr);
  EXPECT_NE(SetClipboardData(own, BlockOf(privateBytes.data(), privateBytes.size())), nullptr);
  EXPECT_NE(SetClipboardData(rtf, BlockOf(rtfText, sizeof rtfText)), nullptr);
  ASSERT_TRUE(CloseClipboard());

  // Other programs see plain text and the types by name.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QString::fromUtf16(u"H\u00e9llo"));
  EXPECT_EQ(data->data("text/rtf"), QByteArray("{\\rtf1 x}"));  // without the slack zeros
  EXPECT_TRUE(data->hasFormat("application/x-zq-qvx"));

  EXPECT_TRUE(IsClipboardFormatAvailable(own));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat(u"HTML Format")));
  EXPECT_EQ(GetClipboardData(own), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BytesOf(GetClipboardData(own)), privateBytes);
  const std::string unicode = BytesOf(GetClipboardData(CF_UNICODETEXT));
  EXPECT_EQ(unicode, std::string(reinterpret_cast<const char*>(text), sizeof text));
  // CF_TEXT was not set; it is derived from the Unicode text, with U+00E9 as the single byte E9
  // and one closing zero.
  EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), std::string("H\xe9llo", 5) + '\0');
  // Of the 14 bytes put in, the 9 of text return with just one zero after them.
  EXPECT_EQ(BytesOf(GetClipboardData(rtf)), std::string("{\\rtf1 x}", 9) + '\0');
  CloseClipboard();
}

TEST(Clipboard, RichTextFromOtherProgramsIsReadUnderEitherType) {
  auto* data = new QMimeData;
  data->setData("application/rtf", "{\\rtf1 y}");
  // The clipboard takes ownership of data, so the test must not delete it.
  QGuiApplication::clipboard()->setMimeData(data);
  const UINT rtf = RegisterClipboardFormat(u"Rich Text Format");
  EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BytesOf(GetClipboardData(rtf)), std::string("{\\rtf1 y}", 9) + '\0');
  // Only rich text was offered, and no plain text is made out of it.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  CloseClipboard();
}

TEST(Clipboard, ABitmapTravelsAsPng) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Made to match the screen and not dc: by the Windows rules a new memory context holds a
  // monochrome bitmap, and one matched to it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 3, 2);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Two colours in opposite corners reveal a flipped picture as well as swapped red and blue.
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  SetPixel(dc, 2, 1, RGB(0, 0, 255));
  // A bitmap should not be selected into a context while it is handed to the clipboard.
  SelectObject(dc, old);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
  CloseClipboard();
  // With the source deleted, the pixels checked below have to come from what the clipboard kept.
  DeleteObject(bitmap);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* back = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(back, nullptr);
  old = SelectObject(dc, back);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 255));
  SelectObject(dc, old);
  CloseClipboard();
  DeleteDC(dc);
}

// Paints a fixed pattern: white with a blue band.
class TBandControl : public TRecorder {
public:
  using TRecorder::TRecorder;

protected:
  // The white fill comes first, since it covers the whole client area and would wipe out the band.
  // The bottom edge is exclusive, so rows 0 to 9 are blue.
  void Paint() override {
    TRecorder::Paint();
    Canvas().Brush().SetColor(RGB(255, 255, 255));
    RECT all{0, 0, ClientWidth(), ClientHeight()};
    Canvas().FillRect(all);
    Canvas().Brush().SetColor(RGB(0, 0, 255));
    RECT band{0, 0, ClientWidth(), 10};
    Canvas().FillRect(band);
  }
};

// Renders the widget anew on each call and drops the alpha byte. The result is 0xRRGGBB, the
// reverse of the byte order of COLORREF: RGB(255, 0, 0) is read here as 0xFF0000.
QRgb At(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y) & 0xFFFFFF; }

TEST(ControlPaint, ThePaintedImageDrawingOutsidePaintingAndTheCaretShow) {
  std::vector<std::string> log;
  TBandControl control("p", log);
  ShowAt(control, 60, 40);
  QWidget* w = control.Widget();
  EXPECT_EQ(At(w, 5, 5), 0x0000FFu);
  EXPECT_EQ(At(w, 5, 20), 0xFFFFFFu);
  // Taken after the first grabs, so the comparison below shows that neither the update nor a
  // further grab ran Paint again.
  const int paints = control.Paints;

  // Drawing outside painting shows at the next update, without painting.
  HDC dc = GetDC(control.Handle());
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT box{20, 20, 30, 30};
  FillRect(dc, &box, red);
  DeleteObject(red);
  EXPECT_EQ(ReleaseDC(control.Handle(), dc), 1);
  control.Update();
  EXPECT_EQ(At(w, 25, 25), 0xFF0000u);
  EXPECT_EQ(control.Paints, paints);

  // The canvas draws on the window outside painting as well.
  control.Canvas().Brush().SetColor(RGB(0, 128, 0));
  RECT green{40, 20, 50, 30};
  control.Canvas().FillRect(green);
  control.Update();
  EXPECT_EQ(At(w, 45, 25), 0x008000u);

  // The caret inverts what lies under it while shown.
  ASSERT_TRUE(CreateCaret(control.Handle(), nullptr, 2, 8));
  // The 2 by 8 caret now covers columns 4 and 5 and rows 20 to 27. Shown over white it turns (4,
  // 22) black, while (6, 22) lies just beside it and stays white.
  SetCaretPos(4, 20);
  EXPECT_EQ(At(w, 4, 22), 0xFFFFFFu);  // hidden when made
  ShowCaret(control.Handle());
  EXPECT_EQ(At(w, 4, 22), 0x000000u);
  EXPECT_EQ(At(w, 6, 22), 0xFFFFFFu);
  HideCaret(control.Handle());
  EXPECT_EQ(At(w, 4, 22), 0xFFFFFFu);
  DestroyCaret();

  // Painting is clipped to what was marked.
  RECT part{0, 0, 10, 5};
  int clippedPaints = control.Paints;
  // Paint fills the whole client area again, yet only the 10 by 5 corner may change; the red box
  // drawn earlier survives because the clip keeps the white fill away from it.
  control.InvalidateRect(&part);
  control.Update();
  EXPECT_EQ(control.Paints, clippedPaints + 1);
  EXPECT_EQ(At(w, 25, 25), 0xFF0000u);  // outside the marked part: kept
}

// Collects the areas of the paint events a widget receives.
class TPaintRegions : public QObject {
public:
  QRegion Painted;

protected:
  // Passes the event on with the base class's answer; returning true would keep it from the
  // widget, which would then not paint.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
    return QObject::eventFilter(watched, event);
  }
};

// A caret marks the window for painting only where it shows: a new one is
// hidden at the window's corner until it is placed and shown, and a hidden
// one moves without a mark.
TEST(ControlPaint, AHiddenCaretMarksNothingForPainting) {
  std::vector<std::string> log;
  TBandControl control("c", log);
  ShowAt(control, 60, 40);
  QWidget* w = control.Widget();
  // Delivers the paint events of the first showing before the filter is installed; they would
  // otherwise count as marks made by the caret.
  QApplication::processEvents();
  TPaintRegions paints;
  w->installEventFilter(&paints);
  ASSERT_TRUE(CreateCaret(control.Handle(), nullptr, 2, 8));
  SetCaretPos(30, 20);
  ShowCaret(control.Handle());
  QApplication::processEvents();
  EXPECT_FALSE(paints.Painted.intersects(QRect(0, 0, 4, 10))) << "the corner was marked";
  EXPECT_TRUE(paints.Painted.intersects(QRect(30, 20, 2, 8))) << "the caret was not shown";
  HideCaret(control.Handle());
  // Hiding marks the caret's old place. That paint is delivered first and the record then emptied,
  // so that only the move and the destruction are measured.
  QApplication::processEvents();
  paints.Painted = QRegion();
  SetCaretPos(40, 10);
  DestroyCaret();
  QApplication::processEvents();
  w->removeEventFilter(&paints);
  EXPECT_TRUE(paints.Painted.isEmpty()) << "the hidden caret marked what it did not cover";
}

TEST(ControlPaint, ABorderedControlGetsItsFrameAndAnInsetClientArea) {
  class TBordered : public TRecorder {
  public:
    using TRecorder::TRecorder;

  protected:
    // The base class fills in the style first, and the border bit is then added without losing the
    // others.
    void CreateParams(TCreateParams& params) override {
      TRecorder::CreateParams(params);
      params.Style |= WS_BORDER;
    }
  };
  std::vector<std::string> log;
  TBordered control("b", log);
  ShowAt(control, 40, 30);
  // The frame takes one pixel on each side: 40 - 2 = 38 and 30 - 2 = 28. Client point (0, 0) is
  // therefore widget point (1, 1) in the checks below.
  EXPECT_EQ(control.ClientWidth(), 38);
  EXPECT_EQ(control.ClientHeight(), 28);
  const POINT origin = control.ClientToScreen({0, 0});
  const QPoint widgetOrigin = control.Widget()->mapToGlobal(QPoint(1, 1));
  EXPECT_EQ(origin.x, widgetOrigin.x());
  EXPECT_EQ(origin.y, widgetOrigin.y());
  EXPECT_NE(At(control.Widget(), 0, 0), 0xFFFFFFu);  // the frame
}

}  // namespace
