/*
 * Builds and runs a modal dialog for the border lines and background of paragraphs and table
 * cells. Init reads the attributes in force into OuterOrig and InnerOrig and copies them into
 * Outer and Inner, which the controls edit and the preview draws. Three states stay apart: the
 * flags in the copies say which lines are on, fSelected which lines an attribute edit writes to,
 * and fCurrMode which properties Apply hands to the editor. The originals are reread only while
 * fCurrMode is empty, so pending edits survive a move. RunForm calls Init before the form shows
 * and Exit when the run ends.
 */
#include "controls/ZqParagraphBord.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "controls/ZqColSel.h"
#include "controls/ZqValueEdit.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/screen.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformBorders.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// These tables share one side order: left, top, right, bottom. Loops over sides 0 to 3 index them
// together, and PaintBox1Paint passes the same index to DrawBorderLine as the side. The inner
// lines use the first two slots, left for the vertical line and top for the horizontal one, so the
// tables can only be reordered together.
constexpr int32_t kTypeCodes[4] = {ZqAT_BorderTypeL, ZqAT_BorderTypeT, ZqAT_BorderTypeR,
                                   ZqAT_BorderTypeB};
constexpr int32_t kWidthCodes[4] = {ZqAT_BorderWidthL, ZqAT_BorderWidthT, ZqAT_BorderWidthR,
                                    ZqAT_BorderWidthB};
constexpr int32_t kColorCodes[4] = {ZqAT_BorderColorL, ZqAT_BorderColorT, ZqAT_BorderColorR,
                                    ZqAT_BorderColorB};
constexpr int32_t kSideBits[4] = {ZqBordLeft, ZqBordTop, ZqBordRight, ZqBordBottom};

// The number before the equals sign is the border type that TypeOfEntry parses; the position in
// the list is not the type. Entry 0 carries type 1 and entry 1 carries type 0, while entries 2 to
// 6 carry their own position.
constexpr const char16_t* kTypeEntries[] = {u"1=NONE",   u"0=SINGLE", u"2=DOUBLEW", u"3=SHADOW",
                                            u"4=DOUBLE", u"5=DOTTED", u"6=DASHED"};
// Widths in twips, 20 to the point: 15 is 0.75 pt and 120 is 6 pt. The combo holds them as number
// texts, which WidthComboChange and WidthComboDrawItem turn back into numbers.
constexpr int32_t kWidthEntries[] = {0, 1, 15, 30, 45, 60, 75, 90, 105, 120};

// Names and texts run in parallel, and their order must be that of TZqParagraphBordApply:
// menTableClick casts the position to that type, and fSelMen is indexed with it.
constexpr const char* kModeItemNames[] = {"menSelection", "menParagraph", "menCell",
                                          "menColumn",    "menRow",       "menTable",
                                          "menRowFirst",  "menRowLast",   "menRowOdd",
                                          "menRowEven"};
constexpr const char* kModeItemTexts[] = {"Selection", "Paragraph", "Cell",     "Column",
                                          "Row",       "Table",     "First Row", "Last Row",
                                          "Odd Rows",  "Even Rows"};

bool IsRow(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

// Children of the table that are not rows are skipped. This helper and the three after it take
// null and answer null, so ReadCurrentValues can nest them: for a table without rows
// LastCellOf(LastRowOf(table)) is null, which the copying code there and MergeRightBottom ignore.
TParagraph* FirstRowOf(TParagraph* table) {
  for (TParagraph* r = table != nullptr ? table->ChildPar() : nullptr; r != nullptr;
       r = r->NextPar()) {
    if (IsRow(r)) return r;
  }
  return nullptr;
}

TParagraph* LastRowOf(TParagraph* table) {
  TParagraph* last = nullptr;
  for (TParagraph* r = table != nullptr ? table->ChildPar() : nullptr; r != nullptr;
       r = r->NextPar()) {
    if (IsRow(r)) last = r;
  }
  return last;
}

TParagraph* FirstCellOf(TParagraph* row) { return row != nullptr ? row->ChildPar() : nullptr; }

TParagraph* LastCellOf(TParagraph* row) {
  TParagraph* c = row != nullptr ? row->ChildPar() : nullptr;
  while (c != nullptr && c->NextPar() != nullptr) c = c->NextPar();
  return c;
}

// A width in twips as points, with as many places as it needs ("0.75 pt").
UnicodeString PointsText(int32_t twips) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", twips / 20.0);
  // 30 twips print as "1.50" and end as "1.5"; 0 prints as "0.00", loses both zeros and then the
  // bare point, and ends as "0". The point stops the zeros from being cut further, so 200 twips
  // give "10" and not "1".
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  UnicodeString result;
  for (char c : text) result.push_back(c == '.' ? ZqSystemDecimalSeparator : char16_t(c));
  return result + u" pt";
}

QImage ImageOf(const TBitmap& bmp) {
  // The QImage constructor only wraps the bitmap's memory. The deep copy gives the result its own
  // pixels, so it stays valid after the bitmap is gone.
  return QImage(reinterpret_cast<const uchar*>(bmp.PixelRow(0)), bmp.Width(), bmp.Height(),
                bmp.Stride(), QImage::Format_RGB32)
      .copy();
}

// A part of the form that draws itself through our canvas.
class TCanvasBox : public QWidget {
public:
  using Painter = std::function<void(TCanvas&, int, int)>;
  TCanvasBox(QWidget* parent, Painter paint) : QWidget(parent), FPaint(std::move(paint)) {}

protected:
  void paintEvent(QPaintEvent*) override {
    if (width() <= 0 || height() <= 0) return;
    // The whole content is drawn into a bitmap of the widget's size first and then put on screen
    // in one step. The size check above keeps an empty bitmap from being made.
    TBitmap bmp(width(), height(), pf24bit);
    FPaint(bmp.Canvas(), width(), height());
    QPainter painter(this);
    painter.drawImage(0, 0, ImageOf(bmp));
  }

private:
  Painter FPaint;
};

// A clickable zone of the preview.
class TZone : public QWidget {
public:
  TZone(QWidget* parent, int32_t tag, std::function<void(int32_t)> click,
        std::function<void(QWidget*, QPainter&)> paint = {})
      : QWidget(parent), FTag(tag), FClick(std::move(click)), FPaint(std::move(paint)) {
    // The tag is also kept as a property because RefreshControls and LineZonePaint only hold a
    // plain QWidget and read the line's bit from there.
    setProperty("Tag", tag);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The test on the rectangle lets the user drag off the zone to call the click off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      FClick(FTag);
    }
  }
  void paintEvent(QPaintEvent*) override {
    // A zone made without a paint function stays invisible but still takes clicks. The arrow zones
    // rely on this: the triangles the user sees under them are drawn by the line zones.
    if (!FPaint) return;
    QPainter painter(this);
    FPaint(this, painter);
  }

private:
  int32_t FTag;
  std::function<void(int32_t)> FClick;
  std::function<void(QWidget*, QPainter&)> FPaint;
};

// A label that reports clicks.
class TClickLabel : public QLabel {
public:
  TClickLabel(const QString& text, QWidget* parent, int32_t tag, std::function<void(int32_t)> click)
      : QLabel(text, parent), FTag(tag), FClick(std::move(click)) {
    setProperty("Tag", tag);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) FClick(FTag);
  }

private:
  int32_t FTag;
  std::function<void(int32_t)> FClick;
};

using TDrawItem = std::function<void(TCanvas&, int, const RECT&, bool)>;

// Paints the entries of an owner-drawn list.
class TDrawItemDelegate : public QStyledItemDelegate {
public:
  TDrawItemDelegate(TDrawItem draw, int height, QObject* parent)
      : QStyledItemDelegate(parent), FDraw(std::move(draw)), FHeight(height) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const int w = option.rect.width(), h = option.rect.height();
    if (w <= 0 || h <= 0) return;
    TBitmap bmp(w, h, pf24bit);
    // The draw function gets a rectangle that starts at 0,0 of the entry's own bitmap; the entry's
    // place in the list only matters when the finished image is drawn.
    FDraw(bmp.Canvas(), index.row(), RECT{0, 0, w, h}, (option.state & QStyle::State_Selected) != 0);
    painter->drawImage(option.rect.topLeft(), ImageOf(bmp));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The style decides the width, but the row height is fixed, since the entries draw lines and
    // bars and not the item text the style would measure.
    size.setHeight(FHeight);
    return size;
  }

private:
  TDrawItem FDraw;
  int FHeight;
};

// An owner-drawn list whose closed box is drawn by the same routine (with
// the index of the current entry, -1 when none).
class TOwnerDrawCombo : public QComboBox {
public:
  TOwnerDrawCombo(QWidget* parent, TDrawItem draw, int itemHeight)
      : QComboBox(parent), FDraw(draw) {
    // The same function draws the open list and the closed box. The delegate is a child of the
    // combo and is freed with it.
    setItemDelegate(new TDrawItemDelegate(draw, itemHeight, this));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    TBitmap bmp(w, h, pf24bit);
    TCanvas& canvas = bmp.Canvas();
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect({0, 0, w, h});
    // The 16 pixels at the right stay free for the drop-down mark. In a box 50 wide the entry ends
    // at 34 and the mark runs from 38 to 45.
    FDraw(canvas, currentIndex(), RECT{2, 2, w - 16, h - 2}, false);
    canvas.Brush().SetColor(clGray);
    canvas.FrameRect({0, 0, w, h});
    // The drop-down mark.
    canvas.Brush().SetColor(clBlack);
    canvas.Pen().SetColor(clBlack);
    const POINT mark[3] = {{w - 12, h / 2 - 2}, {w - 5, h / 2 - 2}, {w - 9, h / 2 + 2}};
    canvas.Polygon(mark);
    QPainter painter(this);
    painter.drawImage(0, 0, ImageOf(bmp));
  }

private:
  TDrawItem FDraw;
};

QPushButton* Button(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                    int h) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(x, y, w, h);
  return button;
}

QToolButton* Toggle(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromUtf8(text));
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setGeometry(x, y, w, 22);
  return button;
}

// The selection toggles share the row under the preview from left over
// width pixels; a hidden one leaves no gap.
void LayoutToggles(std::initializer_list<QToolButton*> buttons, int left, int width) {
  std::vector<QToolButton*> shown;
  for (QToolButton* b : buttons) {
    // The test is isHidden and not isVisible because Init calls this before the form is shown,
    // when isVisible would still be false for every button.
    if (!b->isHidden()) shown.push_back(b);
  }
  if (shown.empty()) return;
  constexpr int kGap = 1;
  const int n = static_cast<int>(shown.size());
  // With all three toggles over 182 pixels each gets (182 - 2) / 3 = 60, at 204, 265 and 326. With
  // "Inner" hidden the two left get (182 - 1) / 2 = 90, at 204 and 295. The division rounds down,
  // so a few pixels may stay free at the right.
  const int each = (width - kGap * (n - 1)) / n;
  int x = left;
  for (QToolButton* b : shown) {
    b->setGeometry(x, b->y(), each, b->height());
    x += each + kGap;
  }
}

// Lets one character be typed into an empty (or wholly selected) edit.
class TOneCharFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without printable text, such as Backspace or the arrows, pass through, so the edit can
    // still be cleared and walked.
    if (edit == nullptr || key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
    // Selected text counts as gone, because typing replaces it. With "0.75 pt" and nothing
    // selected 7 + 1 is more than 1 and the key is swallowed; with all of it selected 0 + 1 is let
    // through. A second character after that is 1 + 1 and is swallowed again.
    const qsizetype kept = edit->text().size() - edit->selectedText().size();
    return kept + key->text().size() > 1;
  }
};

void SetBold(QLabel* label, bool bold) {
  QFont font = label->font();
  // RefreshControls calls this for every property label on each change, so an unchanged font is
  // left alone to spare a new layout and repaint.
  if (font.bold() == bold) return;
  font.setBold(bold);
  label->setFont(font);
}

}  // namespace

// ------------------------------------------------------------------- form

TZqParagraphBord2::TZqParagraphBord2(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqParagraphBord2");
  SetCaption(u"Borders and Shading");
  QWidget* w = Widget();
  // Each property name is a clickable label whose tag is its TZqUpdateBorderProperty value;
  // labBrdLinesClick casts the tag back to that type.
  auto label = [this](QWidget* parent, const char* name, const char* text, int32_t tag, int x,
                      int y) {
    auto* lab = new TClickLabel(QString::fromLatin1(text), parent, tag,
                                [this](int32_t t) { labBrdLinesClick(t); });
    lab->setObjectName(QString::fromLatin1(name));
    lab->setGeometry(x, y, 60, 22);
    return lab;
  };

  // ---- the lines
  grpBorder = new QGroupBox(QStringLiteral(" Borders "), w);
  grpBorder->setObjectName(QStringLiteral("grpBorder"));
  grpBorder->setGeometry(6, 4, 192, 270);
  labLines = label(grpBorder, "labLines", "Lines:", zqSetBorderFlags, 8, 22);
  DrawLineButton = Button(grpBorder, "DrawLineButton", "On", 70, 20, 54, 24);
  DrawLineButton->setToolTip(QStringLiteral("Switch the selected lines on."));
  DontDrawLineButton = Button(grpBorder, "DontDrawLineButton", "Off", 128, 20, 54, 24);
  DontDrawLineButton->setToolTip(QStringLiteral("Switch the selected lines off."));
  labDescription = new QLabel(
      QStringLiteral("Change attributes of selected lines. Activate or deactivate lines."),
      grpBorder);
  labDescription->setObjectName(QStringLiteral("labDescription"));
  labDescription->setGeometry(8, 48, 176, 44);
  labDescription->setWordWrap(true);
  labDescription2 = new QLabel(
      QStringLiteral("Click to create new lines using the current attributes. "), grpBorder);
  labDescription2->setObjectName(QStringLiteral("labDescription2"));
  labDescription2->setGeometry(8, 48, 176, 44);
  labDescription2->setWordWrap(true);

  labType = label(grpBorder, "labType", "Type:", zqSetBorderType, 8, 100);
  BorderType = new TOwnerDrawCombo(
      grpBorder,
      [this](TCanvas& c, int i, const RECT& r, bool s) { BorderTypeDrawItem(c, i, r, s); }, 24);
  BorderType->setObjectName(QStringLiteral("BorderType"));
  for (const char16_t* entry : kTypeEntries) BorderType->addItem(ToQ(entry));
  // A QComboBox makes the first entry current when entries are added to an empty list. Going back
  // to -1 leaves the box without a choice until ShowCommonValues finds a type; WidthCombo and the
  // two colour lists are reset for the same reason.
  BorderType->setCurrentIndex(-1);
  BorderType->setGeometry(70, 98, 112, 26);

  labWidth = label(grpBorder, "labWidth", "Width:", zqSetBorderWidth, 8, 134);
  vePenWidth = new TZqValueEdit(grpBorder);
  vePenWidth->setObjectName(QStringLiteral("vePenWidth"));
  vePenWidth->SetAvailableUnits(TZqEditUnits{euPt});
  vePenWidth->SetUnitType(euPt);
  vePenWidth->AllowUndefined = true;
  vePenWidth->setGeometry(70, 132, 58, 24);
  WidthCombo = new TOwnerDrawCombo(
      grpBorder,
      [this](TCanvas& c, int i, const RECT& r, bool s) { WidthComboDrawItem(c, i, r, s); }, 18);
  WidthCombo->setObjectName(QStringLiteral("WidthCombo"));
  for (int32_t width : kWidthEntries) WidthCombo->addItem(QString::number(width));
  WidthCombo->setCurrentIndex(-1);
  WidthCombo->setGeometry(132, 132, 50, 24);

  labColor = label(grpBorder, "labColor", "Color:", zqSetBorderColor, 8, 168);
  BtnLineColor = Button(grpBorder, "BtnLineColor", "...", 70, 166, 112, 24);
  BtnLineColor->setToolTip(QStringLiteral("The color of the selected lines"));
  ColorComboBox = new QComboBox(grpBorder);
  ColorComboBox->setObjectName(QStringLiteral("ColorComboBox"));
  ColorComboBox->setGeometry(70, 166, 112, 24);

  labSpace = label(grpBorder, "labSpace", "Space:", zqSetBorderSpacing, 8, 202);
  veSpace = new TZqValueEdit(grpBorder);
  veSpace->setObjectName(QStringLiteral("veSpace"));
  veSpace->SetAvailableUnits(TZqEditUnits{euPt});
  veSpace->SetUnitType(euPt);
  veSpace->AllowUndefined = true;
  veSpace->SetUndefined(true);
  veSpace->setGeometry(70, 200, 72, 24);

  // ---- the background
  grpShading = new QGroupBox(QStringLiteral(" Background "), w);
  grpShading->setObjectName(QStringLiteral("grpShading"));
  grpShading->setGeometry(6, 280, 192, 78);
  labParColor = label(grpShading, "labParColor", "Color:", zqSetParColor, 8, 22);
  BtnParColor = Button(grpShading, "BtnParColor", "...", 70, 20, 50, 24);
  BtnParColor->setToolTip(QStringLiteral("The background color"));
  cbxShading = new QComboBox(grpShading);
  cbxShading->setObjectName(QStringLiteral("cbxShading"));
  cbxShading->setGeometry(70, 20, 50, 24);
  PaintParBack = new TCanvasBox(grpShading, [this](TCanvas& c, int bw, int bh) {
    PaintParBackPaint(c, bw, bh);
  });
  PaintParBack->setObjectName(QStringLiteral("PaintParBack"));
  PaintParBack->setGeometry(128, 22, 45, 20);
  labShading = label(grpShading, "labShading", "Shading:", zqSetParShading, 8, 50);
  cpxShadingValue = new TZqValueEdit(grpShading);
  cpxShadingValue->setObjectName(QStringLiteral("cpxShadingValue"));
  cpxShadingValue->SetAvailableUnits(TZqEditUnits{euPercent});
  cpxShadingValue->SetValue(100);
  cpxShadingValue->setGeometry(70, 48, 72, 24);
  // The entries are color table indices 0 to 15, so position and index are the same. A color with
  // a higher index can't be shown in these lists and is set as -1.
  for (int i = 0; i < 16; ++i) {
    ColorComboBox->addItem(QString::number(i));
    cbxShading->addItem(QString::number(i));
  }
  ColorComboBox->setCurrentIndex(-1);
  cbxShading->setCurrentIndex(-1);

  // ---- the preview and its zones
  // A grey edge around the white preview, so that its square shows on the
  // white dialog also while no line is on.
  auto* previewPanel = new QFrame(w);
  previewPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  previewPanel->setLineWidth(1);
  QPalette edge = previewPanel->palette();
  edge.setColor(QPalette::WindowText, QColor(160, 160, 160));
  previewPanel->setPalette(edge);
  PaintBorderParent = previewPanel;
  PaintBorderParent->setObjectName(QStringLiteral("PaintBorderParent"));
  PaintBorderParent->setGeometry(204, 4, 182, 182);
  PaintBorderParent->setAutoFillBackground(true);
  PaintBox1 = new TCanvasBox(PaintBorderParent, [this](TCanvas& c, int bw, int bh) {
    PaintBox1Paint(c, bw, bh);
  });
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(2, 2, 178, 178);
  // The zones lie over the lines that PaintBox1Paint draws. The paint box sits at 2,2 in the panel
  // and is 178 wide, so its frame runs from 22 to 160 in panel coordinates with the middle at 91:
  // bLeft covers 20 to 36, PaintV 83 to 99 and bRight 144 to 160. A change to the frame there
  // needs the same change here.
  auto lineZone = [this](const char* name, int32_t tag, int x, int y, int zw, int zh) {
    auto* zone = new TZone(
        PaintBorderParent, tag, [this](int32_t t) { bBottomClick(t); },
        [this](QWidget* z, QPainter& p) { LineZonePaint(z, p); });
    zone->setObjectName(QString::fromLatin1(name));
    zone->setGeometry(x, y, zw, zh);
    return zone;
  };
  bTop = lineZone("bTop", ZqBordTop, 3, 20, 175, 17);
  bBottom = lineZone("bBottom", ZqBordBottom, 4, 144, 175, 17);
  PaintH = lineZone("PaintH", ZqBordInnerH, 3, 82, 175, 17);
  bLeft = lineZone("bLeft", ZqBordLeft, 20, 3, 17, 175);
  bRight = lineZone("bRight", ZqBordRight, 144, 3, 17, 175);
  PaintV = lineZone("PaintV", ZqBordInnerV, 83, 3, 17, 175);
  // The arrow zones sit over the ends of the line zones: above and below
  // the vertical lines, left and right of the horizontal ones.
  int n = 0;
  // Six lines with two ends each fill the twelve places of ArrowZones. The object names run from
  // PaintBox2 to PaintBox13, since PaintBox1 is the preview itself. For bLeft, at 20,3 and 17 by
  // 175, the upper zone starts at y 0 and the lower one at 177 - 17 = 160.
  for (QWidget* zone : {bLeft, PaintV, bRight, bTop, PaintH, bBottom}) {
    const int32_t tag = zone->property("Tag").toInt();
    const QRect r = zone->geometry();
    const bool vertical = r.height() > r.width();
    for (int end = 0; end < 2; ++end) {
      auto* arrow =
          new TZone(PaintBorderParent, tag, [this](int32_t t) { ArrowClick(t); });
      arrow->setObjectName(QStringLiteral("PaintBox%1").arg(n + 2));
      if (vertical) {
        arrow->setGeometry(r.left(), end == 0 ? r.top() - 3 : r.bottom() - 17, 18, 21);
      } else {
        arrow->setGeometry(end == 0 ? r.left() - 3 : r.right() - 17, r.top(), 21, 18);
      }
      ArrowZones[static_cast<size_t>(n++)] = arrow;
    }
  }
  // The arrow zones overlap the line zones and must lie on top: a click on the end of a line
  // selects it through ArrowClick, while a click on its middle switches it through bBottomClick.
  for (QWidget* arrow : ArrowZones) arrow->raise();

  AllSelectedArrow = Toggle(w, "AllSelectedArrow", "Outer", 204, 190, 60);
  AllSelectedArrow->setToolTip(QStringLiteral("Select the outer lines."));
  InnerSelectedArrow = Toggle(w, "InnerSelectedArrow", "Inner", 265, 190, 60);
  InnerSelectedArrow->setToolTip(QStringLiteral("Select the inner lines."));
  NoSelectedArrow = Toggle(w, "NoSelectedArrow", "None", 326, 190, 60);
  NoSelectedArrow->setToolTip(QStringLiteral("Select no line."));

  // ---- moving, apply mode and the buttons
  btnPrev = Button(w, "btnPrev", "\u2190", 204, 218, 28, 24);
  btnPrev->setToolTip(QStringLiteral("Move in table left."));
  btnNext = Button(w, "btnNext", "\u2192", 236, 218, 28, 24);
  btnNext->setToolTip(QStringLiteral("Move in table right."));
  btnUp = Button(w, "btnUp", "\u2191", 268, 218, 28, 24);
  btnUp->setToolTip(QStringLiteral("Move in table up."));
  btnDown = Button(w, "btnDown", "\u2193", 300, 218, 28, 24);
  btnDown->setToolTip(QStringLiteral("Move in table down."));
  btnSelectMode = Button(w, "btnSelectMode", "\u25bc", 332, 218, 54, 24);
  btnSelectMode->setToolTip(QStringLiteral("What the changes apply to"));
  ButUpdate = Button(w, "ButUpdate", "Apply", 204, 250, 182, 26);
  ButUpdate->setToolTip(QStringLiteral("Applies the highlighted, bold properties."));
  ButOK = Button(w, "ButOK", "OK", 204, 330, 88, 26);
  ButOK->setDefault(true);
  ButCancel = Button(w, "ButCancel", "Cancel", 298, 330, 88, 26);
  SetCancelButton(ButCancel);

  ApplyWhereMenue = new QMenu(w);
  ApplyWhereMenue->setObjectName(QStringLiteral("ApplyWhereMenue"));
  for (int i = 0; i < 10; ++i) {
    QAction* item = ApplyWhereMenue->addAction(QString::fromLatin1(kModeItemTexts[i]));
    item->setObjectName(QString::fromLatin1(kModeItemNames[i]));
    item->setCheckable(true);
    item->setProperty("Tag", i);
    QObject::connect(item, &QAction::triggered, [this, i] { menTableClick(i); });
  }
  SetBounds(0, 0, 391, 364);

  // ---- events
  QObject::connect(BorderType, qOverload<int>(&QComboBox::activated), [this](int) {
    BorderTypeClick();
  });
  vePenWidth->OnChange = [this](TObject*) { vePenWidthChange(); };
  vePenWidth->OnFormatValue = [](TObject*, TZqEditUnit, int32_t value, UnicodeString& text) {
    text = PointsText(value);
  };
  // At most one typed character: a key that would make the text longer
  // than one character types nothing.
  vePenWidth->installEventFilter(new TOneCharFilter(vePenWidth));
  QObject::connect(WidthCombo, qOverload<int>(&QComboBox::activated), [this](int) {
    WidthComboChange();
  });
  QObject::connect(BtnLineColor, &QPushButton::clicked, [this] { btnTColorClick(true); });
  QObject::connect(ColorComboBox, qOverload<int>(&QComboBox::activated), [this](int) {
    btnTColorClick(false);
  });
  veSpace->OnChange = [this](TObject*) { veSpaceChange(); };
  // A typed value counts as soon as it is typed (the edits report no
  // change for typed keys themselves).
  QObject::connect(vePenWidth, &QLineEdit::textEdited, [this] { vePenWidthChange(); });
  QObject::connect(veSpace, &QLineEdit::textEdited, [this] { veSpaceChange(); });
  QObject::connect(cpxShadingValue, &QLineEdit::textEdited, [this] {
    // While the field is empty nothing is written, so clearing it to type a new percentage doesn't
    // pass through an unwanted value.
    if (!cpxShadingValue->text().isEmpty()) cpxShadingValueChange();
  });
  veSpace->OnFormatValue = [](TObject*, TZqEditUnit, int32_t value, UnicodeString& text) {
    text = PointsText(value);
  };
  QObject::connect(BtnParColor, &QPushButton::clicked, [this] { cbxShadingChange(true); });
  QObject::connect(cbxShading, qOverload<int>(&QComboBox::activated), [this](int) {
    cbxShadingChange(false);
  });
  cpxShadingValue->OnChange = [this](TObject*) { cpxShadingValueChange(); };
  QObject::connect(AllSelectedArrow, &QToolButton::clicked, [this] { AllSelectedArrowClick(); });
  QObject::connect(InnerSelectedArrow, &QToolButton::clicked,
                   [this] { InnerSelectedArrowClick(); });
  QObject::connect(NoSelectedArrow, &QToolButton::clicked, [this] { NoLine(); });
  QObject::connect(DrawLineButton, &QPushButton::clicked, [this] { DrawLineButtonClick(true); });
  QObject::connect(DontDrawLineButton, &QPushButton::clicked,
                   [this] { DrawLineButtonClick(false); });
  QObject::connect(ButUpdate, &QPushButton::clicked, [this] { ButUpdateClick(); });
  QObject::connect(ButOK, &QPushButton::clicked, [this] { ButOKClick(); });
  QObject::connect(ButCancel, &QPushButton::clicked, [this] { ButCancelClick(); });
  QObject::connect(btnSelectMode, &QPushButton::clicked, [this] { btnSelectModeClick(); });
  // The Ctrl key is read at the moment of the click. Holding it makes MoveInTable move without
  // bringing back the last applied set of properties.
  auto control = [] {
    return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
  };
  QObject::connect(btnPrev, &QPushButton::clicked, [this, control] { btnPrevClick(control()); });
  QObject::connect(btnNext, &QPushButton::clicked, [this, control] { btnNextClick(control()); });
  QObject::connect(btnUp, &QPushButton::clicked, [this, control] { btnUpClick(control()); });
  QObject::connect(btnDown, &QPushButton::clicked, [this, control] { btnDownClick(control()); });
}

TZqParagraphBord2::~TZqParagraphBord2() = default;

void TZqParagraphBord2::DoCreate() {
  // FormCreate fills fModLab and fSelMen, which Init and RefreshControls index, so it has to run
  // before Init.
  FormCreate();
  TZqShadedForm::DoCreate();
}

void TZqParagraphBord2::FormCreate() {
  // The colour buttons stand in for the hidden colour lists.
  ColorComboBox->hide();
  cbxShading->hide();
  BtnLineColor->show();
  BtnParColor->show();
  // The position is the TZqUpdateBorderProperty value and the entry is the label that stands for
  // it. labLines appears three times, for bits 0, 7 and 8, so it turns bold for any of them.
  fModLab = {labLines, labType, labWidth, labColor, labSpace, labParColor, labShading, labLines,
             labLines};
  const QList<QAction*> items = ApplyWhereMenue->actions();
  for (size_t i = 0; i < fSelMen.size(); ++i) fSelMen[i] = items.at(static_cast<qsizetype>(i));
  // -1 means that no value was chosen yet; GiveCurrentAttributes then leaves that attribute of a
  // line as it is.
  fCurrType = -1;
  fCurrWidth = -1;
  fCurrColor = -1;
}

TColor TZqParagraphBord2::TableColor(int32_t Index) const {
  // Drawing needs some color in every case, so a missing editor, document or property table and an
  // entry without a color all answer black.
  if (FEditBox == nullptr || FEditBox->RTFData() == nullptr) return clBlack;
  TZqRTFProps* props = FEditBox->RTFData()->RTFProps();
  if (props == nullptr) return clBlack;
  const TColor color = props->GetColorTable(Index);
  return color == ZqNoColor ? clBlack : color;
}

// ------------------------------------------------------------ initialising

void TZqParagraphBord2::Init(TZqCustomRtfEdit* Editor) {
  FEditBox = Editor;
  // RefreshControls changes the view options to mark the target in the editor; this copy is what
  // Exit puts back.
  fOldViewOptionsEx = Editor->ViewOptions();
  TZqRTFProps* props = Editor->RTFData()->RTFProps();
  OuterOrig = std::make_unique<TZqTextStyle>(props);
  InnerOrig = std::make_unique<TZqTextStyle>(props);
  Outer = std::make_unique<TZqTextStyle>(props);
  Inner = std::make_unique<TZqTextStyle>(props);
  // Outside Apply a working copy reads what was in force before editing
  // through its parent; Apply hands the editor the copies alone.
  Outer->OnTextStyleGetParent = [this](TZqTextStyle*, int32_t, TZqTextStyle*& parent) {
    parent = FApplyMode ? nullptr : OuterOrig.get();
  };
  Inner->OnTextStyleGetParent = [this](TZqTextStyle*, int32_t, TZqTextStyle*& parent) {
    parent = FApplyMode ? nullptr : InnerOrig.get();
  };

  if (TParagraph* cell = Editor->TableCell()) {
    int32_t value = 0;
    int index = -1;
    // The first attribute found wins: the value for all sides, then bottom, then top. The width
    // below is looked up as all, top, bottom.
    if (cell->AGet(ZqAT_BorderColor, value) || cell->AGet(ZqAT_BorderColorB, value) ||
        cell->AGet(ZqAT_BorderColorT, value)) {
      index = value >= 0 && value < 16 ? value : -1;
    }
    ColorComboBox->setCurrentIndex(index);
    if (cell->AGet(ZqAT_BorderWidth, value) || cell->AGet(ZqAT_BorderWidthT, value) ||
        cell->AGet(ZqAT_BorderWidthB, value)) {
      // With FLoading set, vePenWidthChange takes over the value as the current width but writes
      // to no line and marks nothing as changed.
      FLoading = true;
      vePenWidth->SetValueProp(value);
      FLoading = false;
      fCurrWidth = value;
    } else {
      fCurrWidth = 0;
    }
  }
  Outer->ASet(ZqAT_BorderFlags, 0);
  Inner->ASet(ZqAT_BorderFlags, 0);

  const bool selected = Editor->IsSelected();
  // The starting target follows from the cursor. In a table it is the selection if there is one,
  // else the cell, and "Paragraph" is not offered. Outside a table it is the selection or the
  // paragraph, and the controls for inner lines, spacing and moving are hidden.
  fHasInner = Editor->Table() != nullptr;
  if (fHasInner) {
    btnSelectMode->show();
    fSelMen[zqapParagraph]->setVisible(false);
    fSelMen[zqapSelection]->setVisible(selected);
    fCurrApply = selected ? zqapSelection : zqapCell;
  } else {
    veSpace->hide();
    labSpace->hide();
    PaintV->hide();
    PaintH->hide();
    InnerSelectedArrow->hide();
    if (selected) {
      for (size_t i = 0; i < fSelMen.size(); ++i) {
        fSelMen[i]->setVisible(i == zqapSelection || i == zqapParagraph);
      }
      fCurrApply = zqapSelection;
    } else {
      btnSelectMode->setEnabled(false);
      fCurrApply = zqapParagraph;
    }
    btnPrev->hide();
    btnNext->hide();
    btnSelectMode->hide();
  }
  LayoutToggles({AllSelectedArrow, InnerSelectedArrow, NoSelectedArrow},
                PaintBorderParent->x(), PaintBorderParent->width());
  // The order matters: ReadCurrentValues chooses its source by fCurrApply, which was set above,
  // and LoadWorkingCopies then copies what was read and refreshes the form.
  ReadCurrentValues();
  LoadWorkingCopies();
}

void TZqParagraphBord2::Exit() {
  if (FEditBox != nullptr && FEditBox->ViewOptions() != fOldViewOptionsEx) {
    FEditBox->SetViewOptions(fOldViewOptionsEx);
  }
}

void TZqParagraphBord2::MergeRightBottom(TZqTextStyle* Store, TParagraph* Par) {
  if (Par == nullptr) return;
  const int32_t own = Par->AGetDef(ZqAT_BorderFlags, 0);
  // Store already holds the attributes of the first cell. Its left and top flags stay and the
  // right and bottom flags come from Par, so that the outer box of a range is put together from
  // its two corner cells.
  const int32_t flags = Store->AGetDef(ZqAT_BorderFlags, 0) & ~(ZqBordRight | ZqBordBottom);
  Store->ASet(ZqAT_BorderFlags, flags | (own & (ZqBordRight | ZqBordBottom)));
  // Sides 2 and 3 are right and bottom in the code tables.
  for (int side : {2, 3}) {
    const struct {
      int32_t Side, All;
    } kinds[] = {{kTypeCodes[side], ZqAT_BorderType},
                 {kColorCodes[side], ZqAT_BorderColor},
                 {kWidthCodes[side], ZqAT_BorderWidth}};
    for (const auto& kind : kinds) {
      int32_t value = -1;
      // The cell's value for the single side goes before its value for all sides. If it has
      // neither, -1 is stored, which ShowCommonValues takes as no value; a value of 0 removes the
      // side's attribute from Store.
      if (!Par->AGet(kind.Side, value) && !Par->AGet(kind.All, value)) value = -1;
      if (value == 0) {
        Store->ADel(kind.Side);
      } else {
        Store->ASet(kind.Side, value);
      }
    }
  }
}

bool TZqParagraphBord2::ReadCurrentValues() {
  TZqCustomRtfEdit* editor = FEditBox;
  if (editor == nullptr) return false;
  TParagraph* table = editor->Table();
  auto copyOf = [](TZqTextStyle* store, TParagraph* par) {
    if (par != nullptr) store->Assign(par);
  };
  if (table == nullptr || fCurrApply == zqapParagraph || fCurrApply == zqapCell) {
    // In the cell mode the cell is what Apply changes: it is read, also
    // when the cursor stands in a later paragraph of the cell.
    TParagraph* par = fCurrApply == zqapCell && editor->TableCell() != nullptr
                          ? editor->TableCell()
                          : editor->ActiveParagraph();
    copyOf(OuterOrig.get(), par);
    return true;
  }
  switch (fCurrApply) {
    case zqapTable: {
      // The upper left cell gives the left and top lines of the table and the lower right cell the
      // right and bottom ones. The last cell also fills InnerOrig, because its own left and top
      // lines lie between cells, and left and top are the slots in which the inner lines are kept.
      TParagraph* lastCell = LastCellOf(LastRowOf(table));
      copyOf(OuterOrig.get(), FirstCellOf(FirstRowOf(table)));
      MergeRightBottom(OuterOrig.get(), lastCell);
      copyOf(InnerOrig.get(), lastCell);
      return true;
    }
    case zqapRow: {
      TParagraph* row = editor->TableRow();
      copyOf(OuterOrig.get(), FirstCellOf(row));
      MergeRightBottom(OuterOrig.get(), LastCellOf(row));
      return true;
    }
    case zqapSelection: {
      TZqRTFDataCursor* cursor = editor->TextCursor();
      int32_t spos = 0, epos = 0;
      TParagraph* first = cursor != nullptr ? cursor->GetBlockStart(spos) : nullptr;
      TParagraph* last = cursor != nullptr ? cursor->GetBlockEnd(epos) : nullptr;
      // Only a block that starts and ends in table paragraphs is read from its two ends. In any
      // other case the active paragraph stands for the whole selection.
      if (first != nullptr && last != nullptr && first->prop.Contains(paprIsTable) &&
          last->prop.Contains(paprIsTable)) {
        copyOf(OuterOrig.get(), first);
        MergeRightBottom(OuterOrig.get(), last);
        copyOf(InnerOrig.get(), last);
      } else {
        copyOf(OuterOrig.get(), editor->ActiveParagraph());
      }
      return true;
    }
    default:
      // Columns and the first, last, odd and even row targets have no source to read. The callers
      // then leave the working copies as they are.
      return false;
  }
}

void TZqParagraphBord2::LoadWorkingCopies() {
  // Both copies are replaced as a whole, so edits not yet applied are lost. After Init this runs
  // only while fCurrMode is empty.
  Inner->Assign(InnerOrig.get());
  Outer->Assign(OuterOrig.get());
  {
    // What the shown values trigger changes nothing and does not count.
    FLoading = true;
    TFinally loaded([this] { FLoading = false; });
    int32_t value = 0;
    if (OuterOrig->AGet(ZqAT_BGColor, value)) {
      cbxShading->setCurrentIndex(value >= 0 && value < 16 ? value : -1);
      int32_t shading = 0;
      if (OuterOrig->AGet(ZqAT_ShadingValue, shading)) cpxShadingValue->SetValueProp(shading);
    } else {
      cbxShading->setCurrentIndex(-1);
    }
    fCurrMode.Clear();
    ShowCommonValues();
    // Cleared once more after the controls were filled, so that freshly loaded values leave Apply
    // disabled.
    fCurrMode.Clear();
  }
  RefreshControls();
  Repaint();
}

void TZqParagraphBord2::ShowCommonValues() {
  // The common value of the four sides, -1 when none; mixed sides answer
  // Mixed.
  auto common = [this](const int32_t (&codes)[4], int32_t allCode, int32_t mixed) {
    // A side without a value of its own takes the running one. With no value for all sides, left
    // 15, top 15 and nothing else the result is 15; with left 15 and top 30 the second side
    // differs and the caller's value for mixed sides is returned.
    int32_t running = Outer->AGetDef(allCode, -1);
    for (int32_t code : codes) {
      const int32_t side = Outer->AGetDef(code, running);
      if (running == -1) {
        running = side;
      } else if (side != running) {
        return mixed;
      }
    }
    return running;
  };
  const int32_t type = common(kTypeCodes, ZqAT_BorderType, 1);
  const int32_t width = common(kWidthCodes, ZqAT_BorderWidth, 0);
  const int32_t color = common(kColorCodes, ZqAT_BorderColor, 0);
  int typeIndex = -1;
  for (int i = 0; i < BorderType->count() && type >= 0 && type <= 6; ++i) {
    // TypeOfEntry answers -1 for entry 0, so type 1 has to be matched to it separately. Mixed
    // types arrive here as 1 as well and therefore show "NONE".
    if (TypeOfEntry(i) == type || (type == 1 && i == 0)) typeIndex = i;
  }
  BorderType->setCurrentIndex(typeIndex);
  if (width >= 0) {
    vePenWidth->SetValueProp(width);
  } else {
    vePenWidth->SetUndefined(true);
  }
  ColorComboBox->setCurrentIndex(color >= 0 && color < 16 ? color : -1);
  // The space edit shows the spacing between the lines and the text.
  if (Outer->AHasAttrib(ZqAT_PaddingAll)) {
    veSpace->SetValue(Outer->AGetDef(ZqAT_PaddingAll, 0));
  } else {
    veSpace->SetUndefined(true);
  }
}

int32_t TZqParagraphBord2::TypeOfEntry(int Index) const {
  // Entry 0, "NONE", answers -1 just as no entry does, so new lines get no type from it. For entry
  // 4 the text "4=DOUBLE" is cut at the equals sign and gives 4.
  if (Index <= 0 || Index >= BorderType->count()) return -1;
  const QString text = BorderType->itemText(Index);
  return text.left(text.indexOf(QLatin1Char('='))).toInt();
}

// --------------------------------------------------------------- refreshing

void TZqParagraphBord2::RefreshControls() {
  const TZqParagraphBordApply mode = fCurrApply;
  // The arrows make sense only for a target that can be stepped through. For rows and tables only
  // up and down stay enabled, as left and right move by columns.
  const bool moving =
      mode == zqapCell || mode == zqapColumn || mode == zqapRow || mode == zqapTable;
  for (QPushButton* b : {btnPrev, btnNext, btnUp, btnDown}) b->setVisible(moving);
  btnPrev->setEnabled(mode == zqapCell || mode == zqapColumn);
  btnNext->setEnabled(mode == zqapCell || mode == zqapColumn);

  // The editor highlights the cell, row or table that Apply would change. The options are written
  // back only when they differ.
  if (FEditBox != nullptr) {
    TZqViewOptions view = FEditBox->ViewOptions();
    switch (mode) {
      case zqapCell:
      case zqapColumn:
        view.Include(zqShowCurrentCellAsSelected);
        view.Exclude(zqShowCurrentRowAsSelected);
        view.Exclude(zqShowCurrentTableAsSelected);
        break;
      case zqapRow:
        view.Include(zqShowCurrentRowAsSelected);
        view.Exclude(zqShowCurrentCellAsSelected);
        view.Exclude(zqShowCurrentTableAsSelected);
        break;
      case zqapTable:
        view.Include(zqShowCurrentTableAsSelected);
        view.Exclude(zqShowCurrentCellAsSelected);
        view.Exclude(zqShowCurrentRowAsSelected);
        break;
      default:
        view.Exclude(zqShowCurrentCellAsSelected);
        view.Exclude(zqShowCurrentRowAsSelected);
        break;
    }
    if (view != FEditBox->ViewOptions()) FEditBox->SetViewOptions(view);
  }

  // The plain caption is kept from the first call, because each refresh appends the target to it.
  // Reading the button's text every time would pile up one "->" part after another.
  if (fApplyModeStr.empty()) fApplyModeStr = FromQ(ButUpdate->text());
  ButUpdate->setText(ToQ(fApplyModeStr) + QStringLiteral("->") + fSelMen[mode]->text());
  for (size_t i = 0; i < fSelMen.size(); ++i) fSelMen[i]->setChecked(i == mode);

  // A label stands for one or more bits: bold while any of them is set.
  for (QLabel* lab : {labLines, labType, labWidth, labColor, labSpace, labParColor, labShading}) {
    bool bold = false;
    for (size_t bit = 0; bit < fModLab.size(); ++bit) {
      if (fModLab[bit] == lab &&
          fCurrMode.Contains(static_cast<TZqUpdateBorderProperty>(bit))) {
        bold = true;
      }
    }
    SetBold(lab, bold);
  }
  // Apply is enabled exactly while some property is marked as changed.
  ButUpdate->setEnabled(!fCurrMode.Empty());

  const bool innerEnabled = mode == zqapSelection || mode == zqapParagraph ||
                            mode == zqapColumn || mode == zqapRow || mode == zqapTable;
  InnerSelectedArrow->setEnabled(innerEnabled);
  if (!innerEnabled) InnerSelectedArrow->setChecked(false);
  const bool inner = innerEnabled && !InnerSelectedArrow->isHidden();
  // A single column has no vertical line inside it and a single row no horizontal one. Outside a
  // table InnerSelectedArrow was hidden by Init, which keeps both lines hidden whatever the target
  // is. isHidden answers correctly also before the form is shown.
  PaintV->setVisible(inner && mode != zqapColumn);
  PaintH->setVisible(inner && mode != zqapRow);
  // The arrow zones of a hidden line go with it.
  for (QWidget* arrow : ArrowZones) {
    const int32_t tag = arrow->property("Tag").toInt();
    if (tag == ZqBordInnerV) arrow->setVisible(!PaintV->isHidden());
    if (tag == ZqBordInnerH) arrow->setVisible(!PaintH->isHidden());
  }

  // The two descriptions share one place: with lines selected the buttons and edits work on them,
  // without any a click creates lines with the current attributes.
  const bool lines = fSelected != 0;
  labDescription->setVisible(lines);
  DrawLineButton->setVisible(lines);
  DontDrawLineButton->setVisible(lines);
  labDescription2->setVisible(!lines);
}

void TZqParagraphBord2::Repaint() {
  PaintBorderParent->update();
  for (QObject* child : PaintBorderParent->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) widget->update();
  }
  PaintParBack->update();
  WidthCombo->update();
}

void TZqParagraphBord2::SetApplyMode(TZqParagraphBordApply Mode) {
  // Sets the target and refreshes the controls, but reads nothing new from the editor, unlike
  // menTableClick.
  fCurrApply = Mode;
  RefreshControls();
}

// ------------------------------------------------------------------- lines

void TZqParagraphBord2::GiveCurrentAttributes(int32_t Bits) {
  // Gives the lines in Bits the current width, type and color. A value of -1 is passed over, so
  // the line keeps what it has, and only the properties that were given are marked for Apply.
  auto give = [&](const int32_t (&codes)[4], int32_t value, TZqUpdateBorderProperty bit) {
    if (value == -1) return;
    for (int side = 0; side < 4; ++side) {
      if (Bits & kSideBits[side]) Outer->ASet(codes[side], value);
    }
    // The inner lines live in Inner as if they were sides of a cell: the vertical one in the left
    // slot, the horizontal one in the top slot.
    if (Bits & ZqBordInnerV) Inner->ASet(codes[0], value);
    if (Bits & ZqBordInnerH) Inner->ASet(codes[1], value);
    fCurrMode.Include(bit);
  };
  give(kWidthCodes, fCurrWidth, zqSetBorderWidth);
  give(kTypeCodes, fCurrType, zqSetBorderType);
  give(kColorCodes, fCurrColor, zqSetBorderColor);
}

void TZqParagraphBord2::bBottomClick(int32_t Tag) {
  // The outer lines have the bits up to 8 and keep them in Outer. The bits of the inner lines are
  // 16 times the flags stored in Inner, so 16 becomes 1 for the vertical line and 32 becomes 2 for
  // the horizontal one. The exclusive or turns a line that is on off again.
  if (Tag < 9) {
    Outer->ASet(ZqAT_BorderFlags, Outer->AGetDef(ZqAT_BorderFlags, 0) ^ Tag);
  } else {
    Inner->ASet(ZqAT_BorderFlags, Inner->AGetDef(ZqAT_BorderFlags, 0) ^ (Tag / 16));
  }
  GiveCurrentAttributes(Tag);
  fCurrMode.Include(zqSetBorderFlags);
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::ArrowClick(int32_t Tag) {
  // Changes only which lines the attribute edits write to. No line is switched on or off and
  // nothing is marked for Apply.
  fSelected ^= Tag;
  Repaint();
  RefreshControls();
}

// "Outer" and "Inner" are presets: they select their lines and draw them
// (a user who picks "Outer" and OK expects a box); a second click only
// takes the selection away.
void TZqParagraphBord2::AllSelectedArrowClick() {
  // The left line alone decides for all four: with only the left line selected, a click clears the
  // outer selection and does not complete it. InnerSelectedArrowClick decides by the horizontal
  // line in the same way.
  if (fSelected & ZqBordLeft) {
    fSelected &= ~ZqBordOuter;
  } else {
    fSelected |= ZqBordOuter;
    SwitchLinesOn(ZqBordOuter);
  }
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::InnerSelectedArrowClick() {
  if (fSelected & ZqBordInnerH) {
    fSelected &= ~ZqBordInner;
  } else {
    fSelected |= ZqBordInner;
    SwitchLinesOn(ZqBordInner);
  }
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::NoLine() {
  // Takes the selection away only; the lines keep their state and attributes.
  fSelected = 0;
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::DrawLineButtonClick(bool On) {
  const int32_t outer = fSelected & ZqBordOuter;
  // Dividing by 16 brings the inner bits of fSelected to the flags used in Inner.
  // GiveCurrentAttributes below wants them undivided.
  const int32_t inner = (fSelected & ZqBordInner) / 16;
  auto apply = [On](TZqTextStyle* store, int32_t bits) {
    const int32_t flags = store->AGetDef(ZqAT_BorderFlags, 0);
    store->ASet(ZqAT_BorderFlags, On ? flags | bits : flags & ~bits);
  };
  apply(Outer.get(), outer);
  apply(Inner.get(), inner);
  GiveCurrentAttributes(outer);
  GiveCurrentAttributes(fSelected & ZqBordInner);
  fCurrMode.Include(zqSetBorderFlags);
  RefreshControls();
  Repaint();
}

void TZqParagraphBord2::SwitchLinesOn(int32_t Bits) {
  const int32_t outer = Bits & ZqBordOuter;
  const int32_t inner = (Bits & ZqBordInner) / 16;
  // A copy whose lines are not asked for is left untouched, so that it doesn't get a flags
  // attribute of its own. Drawing and refreshing are left to the caller.
  if (outer != 0) Outer->ASet(ZqAT_BorderFlags, Outer->AGetDef(ZqAT_BorderFlags, 0) | outer);
  if (inner != 0) Inner->ASet(ZqAT_BorderFlags, Inner->AGetDef(ZqAT_BorderFlags, 0) | inner);
  GiveCurrentAttributes(outer);
  GiveCurrentAttributes(Bits & ZqBordInner);
  fCurrMode.Include(zqSetBorderFlags);
}

// -------------------------------------------------------------- attributes

void TZqParagraphBord2::WriteToSelected(const int32_t (&SideCodes)[4], int32_t Value) {
  auto write = [Value](TZqTextStyle* store, int32_t code) { store->ASet(code, Value); };
  // With nothing selected no line is written. The caller still keeps the value as the current one,
  // and lines created later by a click in the preview get it.
  for (int side = 0; side < 4; ++side) {
    if (fSelected & kSideBits[side]) write(Outer.get(), SideCodes[side]);
  }
  if (fSelected & ZqBordInnerV) write(Inner.get(), SideCodes[0]);
  if (fSelected & ZqBordInnerH) write(Inner.get(), SideCodes[1]);
}

void TZqParagraphBord2::BorderTypeClick() {
  fCurrType = TypeOfEntry(BorderType->currentIndex());
  // While values are loaded only the current type is taken over; the working copies must stay as
  // they were read.
  if (FLoading) return;
  WriteToSelected(kTypeCodes, fCurrType);
  if (fSelected != 0) fCurrMode.Include(zqSetBorderType);
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::vePenWidthChange() {
  {
    const QSignalBlocker block(WidthCombo);
    // The combo goes back to no entry because its closed box then draws the text of the width
    // edit, see WidthComboDrawItem. Its signals are blocked meanwhile.
    WidthCombo->setCurrentIndex(-1);
  }
  WidthCombo->update();
  fCurrWidth = vePenWidth->text().isEmpty() ? -1 : vePenWidth->Value();
  if (FLoading) return;
  if (fCurrWidth >= 0) {
    WriteToSelected(kWidthCodes, fCurrWidth);
  } else {
    for (int side = 0; side < 4; ++side) {
      // An empty edit means no width of its own: the attribute is removed from the selected lines,
      // and the copy reads the original value again through its parent.
      if (fSelected & kSideBits[side]) Outer->ADel(kWidthCodes[side]);
    }
    if (fSelected & ZqBordInnerV) Inner->ADel(kWidthCodes[0]);
    if (fSelected & ZqBordInnerH) Inner->ADel(kWidthCodes[1]);
  }
  if (fSelected != 0) fCurrMode.Include(zqSetBorderWidth);
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::WidthComboChange() {
  const int index = WidthCombo->currentIndex();
  if (index < 0) return;
  // Goes through the width edit so that both controls agree and the change is handled in one
  // place, vePenWidthChange. The entry "15" shows as "0.75 pt" there.
  vePenWidth->SetValueProp(WidthCombo->itemText(index).toInt());
}

void TZqParagraphBord2::btnTColorClick(bool FromButton) {
  int32_t index = -1;
  if (FromButton) {
    TColor color = ZqNoColor;
    // Nothing changes when no color is chosen: the current color and the lines stay as they are.
    if (!ZqSelectColor(this, nullptr, FEditBox, color) || color == ZqNoColor) return;
    // Lines store an index into the document's color table and not the color itself, so the chosen
    // color is entered there first.
    index = FEditBox->RTFData()->RTFProps()->AddColor(color);
    ColorComboBox->setCurrentIndex(index >= 0 && index < 16 ? index : -1);
  } else {
    index = ColorComboBox->currentIndex();
    if (index < 0) return;
  }
  fCurrColor = index;
  WriteToSelected(kColorCodes, index);
  if (fSelected != 0) fCurrMode.Include(zqSetBorderColor);
  Repaint();
  RefreshControls();
}

void TZqParagraphBord2::veSpaceChange() {
  // The spacing between the lines and the text reaches the working copies
  // (the editor's border operation reads them when it applies spacing).
  for (TZqTextStyle* store : {Outer.get(), Inner.get()}) {
    if (veSpace->text().isEmpty()) {
      store->ADel(ZqAT_PaddingAll);
    } else {
      store->ASet(ZqAT_PaddingAll, veSpace->Value());
    }
  }
  if (FLoading) return;
  fCurrMode.Include(zqSetBorderSpacing);
  RefreshControls();
}

void TZqParagraphBord2::cbxShadingChange(bool FromButton) {
  int32_t index = -1;
  if (FromButton) {
    TColor color = ZqNoColor;
    if (ZqSelectColor(this, nullptr, FEditBox, color) && color != ZqNoColor) {
      index = FEditBox->RTFData()->RTFProps()->AddColor(color);
    }
    const QSignalBlocker block(cbxShading);
    // The list can only show indices below 16, but the index used below is the real one, so a
    // color further back in the table still works.
    cbxShading->setCurrentIndex(index >= 0 && index < 16 ? index : -1);
  } else {
    index = cbxShading->currentIndex();
  }
  // Only an index above 0 counts as a background color. For 0 or no entry all four background
  // attributes leave the copy, and ButUpdateClick then adds the shading to what it applies.
  if (index > 0) {
    Outer->ASet(ZqAT_BGColor, index);
    Outer->ASet(ZqAT_FGColor, index);
    Outer->ASet(ZqAT_ShadingType, 0);
  } else {
    Outer->ADelAllIn({ZqAT_BGColor, ZqAT_FGColor, ZqAT_ShadingValue, ZqAT_ShadingType});
  }
  fCurrMode.Include(zqSetParColor);
  RefreshControls();
  PaintParBack->update();
}

void TZqParagraphBord2::cpxShadingValueChange() {
  if (FLoading) return;
  Outer->ASet(ZqAT_ShadingValue, cpxShadingValue->Value());
  Outer->ASet(ZqAT_ShadingType, 0);
  fCurrMode.Include(zqSetParShading);
  RefreshControls();
  PaintParBack->update();
}

void TZqParagraphBord2::labBrdLinesClick(int32_t Tag) {
  // A click on a label marks a property for Apply without the need to edit it. The handlers below
  // take the value that its control already shows; the label for the lines has no such value and
  // only changes its mark.
  const auto bit = static_cast<TZqUpdateBorderProperty>(Tag);
  if (fCurrMode.Contains(bit)) {
    fCurrMode.Exclude(bit);
  } else {
    fCurrMode.Include(bit);
  }
  RefreshControls();
  switch (bit) {
    case zqSetBorderType:
      if (BorderType->currentIndex() >= 0) BorderTypeClick();
      break;
    case zqSetBorderWidth:
      WidthComboChange();
      break;
    case zqSetBorderColor:
      btnTColorClick(false);
      break;
    case zqSetBorderSpacing:
      veSpaceChange();
      break;
    case zqSetParColor:
      cbxShadingChange(false);
      break;
    case zqSetParShading:
      cpxShadingValueChange();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------- apply

void TZqParagraphBord2::ButUpdateClick() {
  TZqCustomRtfEdit* editor = FEditBox;
  if (editor == nullptr) return;
  // From here until TFinally runs, the copies have no parent. Without this an attribute deleted
  // from Outer, such as a removed background, would be answered from OuterOrig and handed to the
  // editor again.
  FApplyMode = true;
  {
    TFinally applied([this] { FApplyMode = false; });
    // Removing the background color also removed the shading from the copy. Marking the shading as
    // well makes the editor take over both.
    if (fCurrMode.Contains(zqSetParColor) && !Outer->AHasAttrib(ZqAT_BGColor)) {
      fCurrMode.Include(zqSetParShading);
    }
    // Nothing is written without a marked property or when Changing() answers false; the text is
    // formatted again in either case.
    if (!fCurrMode.Empty() && editor->Changing()) {
      TZqRTFDataCollection* data = editor->RTFData();
      // The rows lose their own lines in the same undo step as the cells
      // get theirs.
      const TZqAttrUndoLevel level(data, data->RTFProps(),
                                   editor->EditOptions().Contains(zqActivateUndo));
      if (fCurrApply == zqapRow) {
        if (TParagraph* row = editor->TableRow()) row->ADelAllFromTo(60, 90);
      } else if (fCurrApply == zqapTable) {
        TParagraph* table = editor->Table();
        for (TParagraph* r = table != nullptr ? table->ChildPar() : nullptr; r != nullptr;
             r = r->NextPar()) {
          // Children that are not rows keep their attributes.
          if (IsRow(r)) r->ADelAllFromTo(60, 90);
        }
      }
      editor->SetBorderProperties(Inner.get(), Outer.get(), fCurrApply, fCurrMode);
    }
    editor->ReformatAll(true, true);
  }
  // The applied set is kept for MoveInTable, which offers the same change for the next cell. With
  // fCurrMode empty, Apply is disabled until something changes again.
  fLastCurrMode = fCurrMode;
  fCurrMode.Clear();
  RefreshControls();
  editor->ReformatAll(true, true);
}

void TZqParagraphBord2::ButOKClick() {
  // OK always runs Apply first. If nothing is marked this changes no attribute, and the form still
  // closes with mrOk.
  ButUpdateClick();
  aModalResult = mrOk;
  SetModalResult(mrOk);
}

void TZqParagraphBord2::ButCancelClick() {
  aModalResult = mrCancel;
  SetModalResult(mrCancel);
}

void TZqParagraphBord2::menTableClick(int32_t Tag) {
  if (Tag < 0 || Tag > zqapRowEven) return;
  fCurrApply = static_cast<TZqParagraphBordApply>(Tag);
  RefreshControls();
  // Pending edits are kept when the user picks another target, so that they can be applied there.
  // Only without any are the values of the new target loaded.
  if (fCurrMode.Empty() && ReadCurrentValues()) LoadWorkingCopies();
}

void TZqParagraphBord2::btnSelectModeClick() {
  ApplyWhereMenue->popup(
      btnSelectMode->mapToGlobal(QPoint(2, btnSelectMode->height() - 2)));
}

void TZqParagraphBord2::MoveInTable(TZqMoveMode Mode, bool ControlHeld, bool ScrollAlways) {
  TZqCustomRtfEdit* editor = FEditBox;
  if (editor == nullptr) return;
  const bool moved = editor->MovePosition(Mode, false);
  // Repeats a change from cell to cell. After Apply of a type in one cell fLastCurrMode holds that
  // property and fCurrMode is empty; a step to the right marks it again, and the next Apply writes
  // the same values there. The kept set is cleared because it is now the pending one.
  if (moved && fCurrMode.Empty() && !fLastCurrMode.Empty() && !ControlHeld) {
    fCurrMode = fLastCurrMode;
    fLastCurrMode.Clear();
    editor->ShowCursor();
    RefreshControls();
  } else if (ScrollAlways) {
    editor->ShowCursor();
  }
  // With the last set brought back fCurrMode is not empty and the working copies keep their
  // values. Otherwise, as with Ctrl held, the values of the new place are shown.
  if (fCurrMode.Empty() && ReadCurrentValues()) LoadWorkingCopies();
}

void TZqParagraphBord2::btnPrevClick(bool ControlHeld) {
  MoveInTable(zqmColumnLeft, ControlHeld, false);
}

void TZqParagraphBord2::btnNextClick(bool ControlHeld) {
  MoveInTable(zqmColumnRight, ControlHeld, false);
}

void TZqParagraphBord2::btnUpClick(bool ControlHeld) {
  // With the table as target up and down go from table to table, else from row to row.
  MoveInTable(fCurrApply == zqapTable ? zqmTableUp : zqmRowUp, ControlHeld, false);
}

void TZqParagraphBord2::btnDownClick(bool ControlHeld) {
  MoveInTable(fCurrApply == zqapTable ? zqmTableDown : zqmRowDown, ControlHeld, true);
}

// ---------------------------------------------------------------- painting

void TZqParagraphBord2::PaintBox1Paint(TCanvas& Canvas, int Width, int Height) {
  Canvas.Brush().SetColor(clWhite);
  Canvas.FillRect({0, 0, Width, Height});
  // The box may be painted before Init has made the copies; it is then just white.
  if (!Outer) return;
  const int ppi = Screen().PixelsPerInch();
  // The margin of 20 pixels leaves room for the triangles at the ends of the lines. In the box of
  // 178 pixels the frame runs from 20 to 158 and its middle is 89.
  const RECT frame{20, 20, Width - 20, Height - 20};
  const int32_t flags = Outer->AGetDef(ZqAT_BorderFlags, 0);
  // The working copy's own values: what the user edits shows at once.
  auto value = [](TZqTextStyle* store, int32_t side, int32_t all, int32_t def) {
    // The value for the single side goes first, then the one for all sides, then the default.
    return store->AGetDef(side, store->AGetDef(all, def));
  };
  auto line = [&](TZqTextStyle* store, int side, const RECT& r, int32_t codeSide, bool hasL,
                  bool hasT, bool hasR, bool hasB) {
    const int32_t type = value(store, kTypeCodes[codeSide], ZqAT_BorderType, 0);
    const int32_t width = value(store, kWidthCodes[codeSide], ZqAT_BorderWidth, 0);
    const TColor color = TableColor(value(store, kColorCodes[codeSide], ZqAT_BorderColor, 0));
    DrawBorderLine(Canvas, false, type, width, ppi, ppi, color, r.left, r.top,
                   r.right - r.left, r.bottom - r.top, side, hasL, hasT, hasR, hasB, false,
                   false);
  };
  // DrawBorderLine is told for each line which other sides of the box are present, so the flags of
  // all four are worked out before the first is drawn.
  const bool hasL = flags & ZqBordLeft, hasT = flags & ZqBordTop, hasR = flags & ZqBordRight,
             hasB = flags & ZqBordBottom;
  for (int side = 0; side < 4; ++side) {
    if (flags & kSideBits[side]) line(Outer.get(), side, frame, side, hasL, hasT, hasR, hasB);
  }
  if (fHasInner && Inner) {
    const int32_t inner = Inner->AGetDef(ZqAT_BorderFlags, 0);
    const int midX = (frame.left + frame.right) / 2;
    const int midY = (frame.top + frame.bottom) / 2;
    if (!PaintV->isHidden() && (inner & 1)) {
      // An inner line is drawn as an edge of half the frame: the vertical one as the left edge of
      // the right half, the horizontal one as the top edge of the lower half.
      line(Inner.get(), ZqBorderSideLeft, RECT{midX, frame.top, frame.right, frame.bottom}, 0,
           true, false, false, false);
    }
    if (!PaintH->isHidden() && (inner & 2)) {
      line(Inner.get(), ZqBorderSideTop, RECT{frame.left, midY, frame.right, frame.bottom}, 1,
           false, true, false, false);
    }
  }
}

void TZqParagraphBord2::LineZonePaint(QWidget* Zone, QPainter& Painter) {
  const int32_t tag = Zone->property("Tag").toInt();
  const bool selected = (fSelected & tag) != 0;
  const QColor color = selected ? QColor(Qt::blue) : QColor(Qt::gray);
  Painter.setPen(color);
  Painter.setBrush(selected ? QBrush(color) : QBrush(Qt::NoBrush));
  // The last pixel inside the zone is one less than its size. A horizontal zone of 175 by 17 gives
  // w 174, h 16 and a triangle with its tip at 8,8.
  const int w = Zone->width() - 1, h = Zone->height() - 1;
  if (h < w) {
    // Horizontal: a triangle from the left edge to the middle height,
    // half the zone's height wide, and its mirror at the right edge.
    const int half = h / 2;
    Painter.drawPolygon(QPolygon({QPoint(0, 0), QPoint(half, half), QPoint(0, h)}));
    Painter.drawPolygon(QPolygon({QPoint(w, 0), QPoint(w - half, half), QPoint(w, h)}));
  } else {
    const int half = w / 2;
    Painter.drawPolygon(QPolygon({QPoint(0, 0), QPoint(half, half), QPoint(w, 0)}));
    Painter.drawPolygon(QPolygon({QPoint(0, h), QPoint(half, h - half), QPoint(w, h)}));
  }
}

void TZqParagraphBord2::PaintParBackPaint(TCanvas& Canvas, int Width, int Height) {
  Canvas.Brush().SetColor(clWhite);
  Canvas.FillRect({0, 0, Width, Height});
  // The field stays white without a background color. A color without a shading value is shown at
  // 100.
  if (!Outer || !Outer->AHasAttrib(ZqAT_BGColor)) return;
  const int32_t index = Outer->AGetDef(ZqAT_BGColor, 0);
  const int32_t shading = Outer->AGetDef(ZqAT_ShadingValue, 100);
  Canvas.Brush().SetColor(LightenColor(TableColor(index), shading));
  Canvas.FillRect({0, 0, Width, Height});
}

void TZqParagraphBord2::BorderTypeDrawItem(TCanvas& Canvas, int Index, const RECT& Rect,
                                           bool Selected) {
  Canvas.Brush().SetColor(Selected ? GetHighlightColor() : clWhite);
  Canvas.FillRect(Rect);
  if (Index < 0 || Index >= BorderType->count()) return;
  // TypeOfEntry has no type for entry 0, so its type 1 is set here. With no current entry the
  // index is -1 and only the ground was filled above.
  const int32_t type = Index == 0 ? 1 : TypeOfEntry(Index);
  const int ppi = Screen().PixelsPerInch();
  const int h = Rect.bottom - Rect.top;
  // A sample line across the entry, drawn as the top line of a box that
  // starts at the middle height.
  DrawBorderLine(Canvas, false, type, 30, ppi, ppi, clBlack, Rect.left + 4, Rect.top + h / 2 - 2,
                 Rect.right - Rect.left - 8, h / 2, ZqBorderSideTop, false, true, false, false,
                 false, false);
  if (type == 1) {
    Canvas.Font().SetColor(clBlack);
    // The clear brush keeps the text from painting over its ground. It is set back to solid
    // because the closed box goes on to draw its frame and mark on the same canvas.
    Canvas.Brush().SetStyle(bsClear);
    Canvas.TextOut(Rect.left + 4, Rect.top + 2, u"NONE");
    Canvas.Brush().SetStyle(bsSolid);
  }
}

void TZqParagraphBord2::WidthComboDrawItem(TCanvas& Canvas, int Index, const RECT& Rect,
                                           bool Selected) {
  Canvas.Brush().SetColor(Selected ? GetHighlightColor() : clWhite);
  Canvas.FillRect(Rect);
  const int h = Rect.bottom - Rect.top;
  if (Index < 0) {
    // The closed box (no entry chosen: a choice goes to the width edit at
    // once) shows the width edit's value.
    if (!vePenWidth->Undefined()) {
      Canvas.Font().SetColor(clBlack);
      Canvas.Brush().SetStyle(bsClear);
      Canvas.TextOut(Rect.left + 2, Rect.top + std::max(0, (h - 14) / 2),
                     FromQ(vePenWidth->text()));
      Canvas.Brush().SetStyle(bsSolid);
    }
    return;
  }
  if (Index >= WidthCombo->count()) return;
  const int32_t width = WidthCombo->itemText(Index).toInt();
  const int ppi = Screen().PixelsPerInch();
  // Twips become pixels through 1440 twips to the inch: at 96 pixels per inch 120 gives 8 and 30
  // gives 2. Widths that come to less than one pixel, and 0 itself, still show as a line of one.
  const int bar = width == 0 ? 1 : std::max(1, MulDiv(width, ppi, 1440));
  Canvas.Brush().SetColor(clBlack);
  const int top = Rect.top + (h - bar) / 2;
  Canvas.FillRect({Rect.left + 4, top, Rect.right - 4, top + bar});
}

// --------------------------------------------------------------- components

TZqCustomParagraphBorderDlg::TZqCustomParagraphBorderDlg(TComponent* AOwner)
    : TZqCustomAttrDlg(AOwner) {
  FImplementsID = 9;
}

bool TZqCustomParagraphBorderDlg::RunForm(bool UseApplyMode, TZqParagraphBordApply Mode) {
  TZqCustomRtfEdit* editor = FEditBox;
  if (editor == nullptr) return false;
  auto form = TZqLocalizeForm::Create<TZqParagraphBord2>(this);
  dia = form.get();
  // Declared after form and so destroyed before it: on every return the form is still alive when
  // Exit restores the editor's view options and dia is cleared.
  TFinally done([&] {
    form->Exit();
    dia = nullptr;
  });
  form->Init(editor);
  // Init picks a target by itself, so a target asked for by the caller has to be set after it.
  if (UseApplyMode) form->SetApplyMode(Mode);
  // On this return the form was created and filled but is never shown; the result is false as for
  // Cancel.
  if (FCreateAndFreeDialog || !MayOpenDialog(form.get())) return false;
  TZqParagraphBord2* shown = form.get();
  form->OnShow = [this, shown](TObject*) {
    if (OnFormShown) {
      // The delay of 0 lets the callback run from the event loop after the form is up. The form's
      // widget is the timer's context, so nothing runs if it is destroyed first, and OnFormShown
      // is tested again because it may have been cleared by then.
      QTimer::singleShot(0, shown->Widget(), [this, shown] {
        if (OnFormShown) OnFormShown(*shown);
      });
    }
  };
  PositionForm(form.get());
  return form->ShowModal() == mrOk;
}

TZqParagraphBorderDlg::TZqParagraphBorderDlg(TComponent* AOwner)
    : TZqCustomParagraphBorderDlg(AOwner) {}

// The target given here is not used: without UseApplyMode the choice made by Init stands.
bool TZqParagraphBorderDlg::Execute() { return RunForm(false, zqapSelection); }

TZqParagraphBorderDlgEx::TZqParagraphBorderDlgEx(TComponent* AOwner)
    : TZqCustomParagraphBorderDlg(AOwner) {}

bool TZqParagraphBorderDlgEx::Execute() { return RunForm(true, ApplyMode); }

void TZqParagraphBord2::LoadLocStrings() {
  // The texts must be in place before ZqFitCaptions runs, as it works on the captions the form has
  // at that moment.
  TZqShadedForm::LoadLocStrings();
  ZqFitCaptions(*this);
}
