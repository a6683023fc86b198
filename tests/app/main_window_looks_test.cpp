// The main window's looks and the commands that show what the editor
// holds: the paragraph report, the selection handles, the toolbar's
// 24-pixel icons, the band colours of report templates, the form's font and
// the splitters a user drags.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QMenuBar>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqCTRStyleScroller.h"
#include "controls/ZqIconStrip.h"
#include "controls/ZqImageList.h"
#include "controls/ZqPanel.h"
#include "controls/ZqRuler.h"
#include "controls/ZqTbar.h"
#include "platform/gdi/font_matching.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/png_codec.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/splitter.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_looks_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

QAction* MenuItem(TZqMiniEd& w, const char* name) {
  return w.MainMenu1->findChild<QAction*>(QString::fromLatin1(name));
}

// Pixels of a picture near a colour given as a TColor (blue, green, red
// from the high byte down).
int CountNear(const QImage& picture, TColor color, int tolerance = 8) {
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  int n = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      n += std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
                   std::abs(c.blue() - b) <= tolerance
               ? 1
               : 0;
    }
  }
  return n;
}

QImage Grab(TWinControl& control) {
  PumpMainWindow();
  return control.Widget()->grab().toImage();
}

// ============================================================ paragraph report

class LooksWindow : public MainWindow {
protected:
  // Replaces the document by RTF text and puts the cursor at its start.
  void Load(const char* rtf) {
    Window->ZqRichText1->SetAsString(Utf8Decode(rtf));
    PumpMainWindow();
    Window->ZqRichText1->SetSelStart(0);
    Window->ZqRichText1->SetSelLength(0);
    PumpMainWindow();
  }
  // Runs the paragraph report and answers its box; what the box showed,
  // and the red pixels of the upper pane while it was up.
  struct TReport {
    int Boxes = 0;
    std::string Caption, Text;
    int RedWhileShown = 0;
  };
  TReport RunReport() {
    TReport report;
    SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
      ++report.Boxes;
      report.Caption = Utf8Encode(request.Caption);
      report.Text = Utf8Encode(request.Text);
      report.RedWhileShown =
          CountNear(Window->ZqRichText1->Widget()->grab().toImage(), clRed, 0);
      return IDOK;
    });
    MenuItem(*Window, "ParagraphPropertiesZqCSS1")->trigger();
    PumpMainWindow();
    SetMessageBoxResponder(nullptr);
    return report;
  }
};

TEST_F(LooksWindow, ParagraphReportOfAPlainParagraph) {
  Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\sb120\\f0\\fs24 Hello report\\par"
       "\\pard\\page\\f0 Second\\par}");
  TParagraph* par = Window->ZqRichText1->ActivePar();
  ASSERT_NE(par, nullptr);
  const TReport report = RunReport();
  ASSERT_EQ(report.Boxes, 1);
  EXPECT_EQ(report.Caption, "Paragraph Properties");
  EXPECT_EQ(report.Text, Utf8Encode(Window->ParagraphPropertiesText(par)));
  // One paragraph at the outermost level: its class in brackets, its
  // attributes (centred, space before), the loaded character attributes
  // and their font, no break and no parent.
  const std::string& t = report.Text;
  const std::string head = "[] Alignment:1;SpaceBefore:120;\r\n\r\n#LoadedCharAttr: ";
  EXPECT_EQ(t.substr(0, head.size()), head);
  EXPECT_EQ(t.substr(head.size()), std::to_string(par->LoadedCharAttr()) + " #font=Arial");
  // The outline was there while the box was up and is gone after it.
  EXPECT_GT(report.RedWhileShown, 20);
  EXPECT_EQ(CountNear(Grab(*Window->ZqRichText1), clRed, 0), 0);
  // A paragraph that starts a page says so first.
  ASSERT_NE(par->NextPar(), nullptr);
  Window->ZqRichText1->SetActiveParagraph(par->NextPar());
  PumpMainWindow();
  EXPECT_EQ(RunReport().Text.rfind("PAGEBREAK [] ", 0), 0u);
}

TEST_F(LooksWindow, ParagraphReportListsTheParentsOfATableCell) {
  Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\cellx4000"
       "\\pard\\intbl\\f0 One\\cell\\pard\\intbl\\f0 Two\\cell\\row\\pard\\f0 After\\par}");
  // The cursor into the text of the first cell.
  TParagraph* par = Window->ZqRichText1->ActivePar();
  while (par != nullptr && !par->IsTable()) par = par->NextPar();
  ASSERT_NE(par, nullptr) << main_window_test::TextOf(*Window->ZqRichText1);
  while (par->ChildPar() != nullptr) par = par->ChildPar();
  Window->ZqRichText1->SetActiveParagraph(par);
  PumpMainWindow();
  ASSERT_EQ(Window->ZqRichText1->ActivePar(), par);
  ASSERT_NE(par->ParentPar(), nullptr);
  const TReport report = RunReport();
  ASSERT_EQ(report.Boxes, 1);
  const std::string& t = report.Text;
  EXPECT_EQ(t, Utf8Encode(Window->ParagraphPropertiesText(par)));
  // The cursor's paragraph first, then the row, then the table; one block
  // of lines each, every block with its loaded character attributes.
  EXPECT_EQ(t.rfind("[td] COLWIDTH:2000;\r\n\r\n#LoadedCharAttr: ", 0), 0u) << t;
  const size_t row = t.find("\r\n[tr] \r\n\r\n#LoadedCharAttr: ");
  const size_t table = t.find("\r\n[table] BoxWidth:4000;\r\n\r\n#LoadedCharAttr: ");
  ASSERT_NE(row, std::string::npos) << t;
  ASSERT_NE(table, std::string::npos) << t;
  EXPECT_LT(row, table);
  int blocks = 0;
  for (size_t at = t.find("#LoadedCharAttr: "); at != std::string::npos;
       at = t.find("#LoadedCharAttr: ", at + 1)) {
    ++blocks;
  }
  int depth = 0;
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) ++depth;
  EXPECT_EQ(blocks, depth);
  EXPECT_GE(depth, 3);
  EXPECT_GT(report.RedWhileShown, 20);
}

// ============================================================ selection handles

TEST_F(LooksWindow, InteractiveSelectionMarkerShowsHandlesAtTheSelection) {
  Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs24 Handles around this text\\par}");
  TZqMiniEd& w = *Window;
  QAction* item = MenuItem(w, "InteractiveSelectionmarker1");
  ASSERT_NE(item, nullptr);
  w.ZqRichText1->SetSelStart(2);
  w.ZqRichText1->SetSelLength(10);
  const TColor handle = 0xFF9900;
  const int before = CountNear(Grab(*w.ZqRichText1), handle, 24);

  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(w.ZqRichText1->ViewOptionsEx().Contains(zqpInteractiveSelectionMarker));
  EXPECT_FALSE(w.ZqRichText2->ViewOptionsEx().Contains(zqpInteractiveSelectionMarker));
  w.ZqRichText1->Invalidate();
  const int with = CountNear(Grab(*w.ZqRichText1), handle, 24);
  EXPECT_GT(with, before + 40);

  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(w.ZqRichText1->ViewOptionsEx().Contains(zqpInteractiveSelectionMarker));
  w.ZqRichText1->Invalidate();
  EXPECT_EQ(CountNear(Grab(*w.ZqRichText1), handle, 24), before);
}

// ============================================================ toolbar icons

TEST_F(LooksWindow, ToolbarPaintsTwentyFourPixelIcons) {
  TZqMiniEd& w = *Window;
  // The strip: one PNG picture of 192 icons, 24 pixels square, one a row.
  ASSERT_EQ(w.ZqImageList2->Images().Count(), 1);
  const TZqImageListItem* strip = w.ZqImageList2->Images().Items(0);
  EXPECT_EQ(strip->Width, 24);
  EXPECT_EQ(strip->Height, 24);
  const auto* png = strip->Image().As<TPNGImage>();
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Width(), 24);
  EXPECT_EQ(png->Height(), 192 * 24);
  EXPECT_EQ(w.ZqToolbar1->ZqImageList(), w.ZqImageList2.get());
  EXPECT_FALSE(w.ZqToolbar1->ImageStretch());
  EXPECT_EQ(w.ZqToolbar1->ButtonHeight(), 26);
  EXPECT_EQ(w.ZqImageList2->GetImage(26, 26, false, false, false), strip);

  // A button's face: what differs from its background spans more than
  // the 16 pixels of the small strip.
  int widest = 0, buttons = 0;
  for (int i = 0; i < w.ZqToolbar1->ControlCount(); ++i) {
    auto* button = dynamic_cast<TZqSpeedButton*>(w.ZqToolbar1->Controls(i));
    if (button == nullptr || !button->Visible() || button->Width() < 24) continue;
    ++buttons;
    const QImage face = Grab(*button);
    // Inside the button's one-pixel edge.
    const QColor corner = face.pixelColor(1, 1);
    int x0 = face.width(), x1 = -1, y0 = face.height(), y1 = -1;
    for (int y = 1; y < face.height() - 1; ++y) {
      for (int x = 1; x < face.width() - 1; ++x) {
        const QColor c = face.pixelColor(x, y);
        if (std::abs(c.red() - corner.red()) + std::abs(c.green() - corner.green()) +
                std::abs(c.blue() - corner.blue()) >
            60) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
    }
    if (x1 >= 0) widest = std::max({widest, x1 - x0 + 1, y1 - y0 + 1});
  }
  EXPECT_GT(buttons, 20);
  EXPECT_GT(widest, 16);
  EXPECT_LE(widest, 24);
}

// The pictures at 24 pixels keep the small strip's shapes: a thin line
// stays one pixel thin, and an icon fills the larger cell as it fills the
// small one.
TEST(IconStrip24, KeepsTheShapesOfTheSmallStrip) {
  const std::unique_ptr<TPNGImage> big = ZqCreateIconStrip24();
  const TBitmap& small = ZqIconStrip();
  ASSERT_EQ(big->Height(), kZqIconStrip24Count * kZqIconSize24);
  const auto drawnBig = [&](int row) {
    int n = 0;
    for (int y = 0; y < 24; ++y) {
      const uint8_t* alpha = big->AlphaScanline(row * 24 + y);
      for (int x = 0; x < 24; ++x) n += alpha[x] != 0 ? 1 : 0;
    }
    return n;
  };
  const auto drawnSmall = [&](int row) {
    int n = 0;
    for (int y = 0; y < 16; ++y) {
      const uint32_t* line = small.PixelRow(row * 16 + y);
      for (int x = 0; x < 16; ++x) n += (line[x] & 0xFFFFFF) != kZqIconTransparent ? 1 : 0;
    }
    return n;
  };
  for (int row : {5, 24, 55, 65, 69, 140, 171}) {
    SCOPED_TRACE(row);
    const int s = drawnSmall(row), b = drawnBig(row);
    ASSERT_GT(s, 0);
    // Areas grow by 1.5 x 1.5 = 2.25, lines only by 1.5.
    EXPECT_GT(b, s * 13 / 10);
    EXPECT_LT(b, s * 25 / 10);
  }
  // The red cross of "delete" (row 171): two diagonals one pixel thin.
  int red = 0;
  for (int y = 0; y < 24; ++y) {
    const uint8_t* bgr = big->Scanline(171 * 24 + y);
    for (int x = 0; x < 24; ++x) red += bgr[3 * x + 2] > 150 && bgr[3 * x + 1] < 80 ? 1 : 0;
  }
  EXPECT_GE(red, 2 * 13);
  EXPECT_LE(red, 2 * 16);
}

// ============================================================ looks

TEST_F(LooksWindow, BandsToolbarRulerStripAndFontLookAsDesigned) {
  TZqMiniEd& w = *Window;
  TZqBandManager& bands = *w.ZqSuperMerge1->Bands();
  EXPECT_EQ(bands.HeaderColor, static_cast<TColor>(0xFFBF80));
  EXPECT_EQ(bands.FooterColor, static_cast<TColor>(0x9C75F7));
  EXPECT_EQ(bands.DataColor, static_cast<TColor>(0x80FF80));
  EXPECT_EQ(bands.GroupColor, clBtnFace);
  EXPECT_EQ(bands.HeaderFontColor, clBlack);
  EXPECT_EQ(Utf8Encode(bands.Font()->Name()), "Arial");
  EXPECT_EQ(bands.Font()->Height(), -22);
  EXPECT_EQ(bands.BandHeightTW, 350);
  EXPECT_EQ(w.ZqToolbar1->ColorTo(), static_cast<TColor>(0xF0F0EC));
  EXPECT_TRUE(w.ZqToolbar1->DrawOptions().Contains(zqtDrawPageShade));
  EXPECT_EQ(w.ZqRuler1->ColorMargin(), clAppWorkSpace);
  EXPECT_EQ(w.ZqStyleScroller1->Memo()->DeskColor(), static_cast<TColor>(0xD6D1CC));
  // Tahoma, or the face that stands in for it here.
  const std::string face = Utf8Encode(MatchFont(u"Tahoma", 400, false).FamilyName);
  EXPECT_EQ(QFontInfo(w.Widget()->font()).family().toStdString(), face);
  EXPECT_EQ(QFontInfo(w.MainMenu1->font()).family().toStdString(), face);

  // The report sample's header band is marked in its colour.
  const TColor header = 0xFFBF80;
  EXPECT_EQ(CountNear(Grab(*w.ZqRichText1), header), 0);
  std::vector<std::string> boxes;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    boxes.push_back(Utf8Encode(request.Text));
    return IDOK;
  });
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  MenuItem(w, "InsZqReporterSample")->trigger();
  PumpMainWindow();
  SetMessageBoxResponder(nullptr);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  w.ZqRichText1->Invalidate();
  EXPECT_GT(CountNear(Grab(*w.ZqRichText1), header), 50);
}

// ============================================================ splitters

// Drags from the middle of a control by (dx, dy) in steps, as a hand
// would: the mouse moves over the screen while the control moves with it.
void Drag(TWinControl& control, int dx, int dy) {
  QWidget* widget = control.Widget();
  const QPoint start = widget->mapToGlobal(QPoint(control.Width() / 2, control.Height() / 2));
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(start));
  for (int k = 1; k <= 4; ++k) {
    QTest::mouseMove(widget, widget->mapFromGlobal(start + QPoint(dx * k / 4, dy * k / 4)));
    PumpMainWindow();
  }
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier,
                      widget->mapFromGlobal(start + QPoint(dx, dy)));
  PumpMainWindow();
}

TEST_F(LooksWindow, SplittersResizeThePreviewAndTheLowerPane) {
  TZqMiniEd& w = *Window;
  ASSERT_EQ(w.Splitter2->Width(), 13);
  ASSERT_EQ(w.Splitter1->Height(), 15);
  EXPECT_EQ(w.Splitter1->Cursor(), crVSplit);
  EXPECT_EQ(w.Splitter2->ResizedControl(), w.ZqPreview1);
  EXPECT_EQ(w.Splitter1->ResizedControl(), w.ZqRichText2);

  // The preview grows to the right; the editors give the room.
  const int preview = w.ZqPreview1->Width(), panel = w.EditPanel->Width();
  Drag(*w.Splitter2, 60, 0);
  EXPECT_EQ(w.ZqPreview1->Width(), preview + 60);
  EXPECT_EQ(w.EditPanel->Width(), panel - 60);
  EXPECT_EQ(w.Splitter2->Left(), w.ZqPreview1->Left() + w.ZqPreview1->Width());
  // Not below the smallest width, nor past the editors' smallest.
  Drag(*w.Splitter2, -1000, 0);
  EXPECT_EQ(w.ZqPreview1->Width(), w.Splitter2->MinSize());
  Drag(*w.Splitter2, 3000, 0);
  EXPECT_EQ(w.EditPanel->Width(), w.Splitter2->MinSize());

  // The lower pane grows upwards.
  const int lower = w.ZqRichText2->Height(), upper = w.ZqRichText1->Height();
  Drag(*w.Splitter1, 0, -50);
  EXPECT_EQ(w.ZqRichText2->Height(), lower + 50);
  EXPECT_EQ(w.ZqRichText1->Height(), upper - 50);
  EXPECT_EQ(w.Splitter1->Top() + w.Splitter1->Height(), w.ZqRichText2->Top());
  Drag(*w.Splitter1, 0, 2000);
  EXPECT_EQ(w.ZqRichText2->Height(), w.Splitter1->MinSize());
  Drag(*w.Splitter1, 0, -3000);
  EXPECT_EQ(w.ZqRichText1->Height(), w.Splitter1->MinSize());
}

}  // namespace main_window_looks_test
