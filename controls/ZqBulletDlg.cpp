/*
 * Shows the bullets, numbers and outline levels of an editor as clickable tiles and applies the
 * chosen one to its text. TZqBulletDlg::Execute creates the form and hands it the editor; FormShow
 * then builds tiles from the editor's numbering styles and FormActivate presses the one in use at
 * the cursor. A click just changes which tile is down, and OK turns that into paragraph
 * attributes. Adding, editing or replacing a style changes the document at once, without waiting
 * for OK. Tiles point to styles owned by the editor's collection, and FAllOptions, OutlineBtns,
 * CurrentItem and FCurrentGroup must be kept in step with the tiles that exist.
 */
#include "controls/ZqBulletDlg.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "controls/ZqOutlineDefDlg.h"
#include "controls/ZqSymbolDlg.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/screen.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// These are tab positions, so they depend on the order of the addTab calls in the constructor.
// Execute also hides the outline tab by its position, written there as 2.
constexpr int kBulletsPage = 0;
constexpr int kNumbersPage = 1;
constexpr int kOutlinePage = 2;

// Bit of NumberFLAGS: every level shows the numbers of the levels above
// it (legal numbering).
constexpr int32_t kLegalNumbering = ZqNumberFlagUsePrev;

// The inner QImage merely wraps the bitmap's memory, so copy() is what lets the result outlive
// bmp. The format fits because PixelRow yields 32-bit pixels even for a pf24bit bitmap.
QImage ImageOf(const TBitmap& bmp) {
  return QImage(reinterpret_cast<const uchar*>(bmp.PixelRow(0)), bmp.Width(), bmp.Height(),
                bmp.Stride(), QImage::Format_RGB32)
      .copy();
}

bool IsBulletKind(TZqNumberStyle kind) {
  return kind == zq_bullet || kind == zq_circle || kind == zq_unicode || kind == zq_char;
}

// Kinds that belong on the bullets page or that number nothing of their
// own (first, one, 1st).
bool IsNumberKind(TZqNumberStyle kind) {
  // Not simply the opposite of IsBulletKind: styles of the three kinds named here get a tile on
  // neither page.
  return !IsBulletKind(kind) && kind != zq_1st && kind != zq_One && kind != zq_First;
}

// The content widget is not resized with the box; AddItem grows it and ClearTiles shrinks it. The
// vertical bar is permanently shown so that the width available for tiles does not change when a
// page fills up. The box takes ownership of the content widget.
QScrollArea* MakeScrollBox(QWidget* parent, const char* name) {
  auto* box = new QScrollArea(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setWidgetResizable(false);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  box->setWidget(content);
  return box;
}

// The width tiles may fill in a scroll box: the box less its frame and its
// vertical scroll bar.
int ScrollClientWidth(QScrollArea* box) {
  // The bar's size hint is used because its real width is not settled before the first layout. A
  // box 418 wide with a frame of 1 and a bar of 16 would leave 418 - 2 - 16 = 400.
  int width = box->width() - 2 * box->frameWidth();
  if (box->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    width -= box->verticalScrollBar()->sizeHint().width();
  }
  return std::max(0, width);
}

}  // namespace

// ---------------------------------------------------------------- the tile

TZqBulletDialogBtn::TZqBulletDialogBtn(QWidget* parent) : QWidget(parent) {
  // Lets tiles take the focus by Tab as well as by mouse, which the space key in keyPressEvent
  // relies on.
  setFocusPolicy(Qt::StrongFocus);
  resize(kWidth, kHeight);
}

// Changes the look without calling OnClick, so the form can press and release other tiles from
// within its click handler without recursion.
void TZqBulletDialogBtn::SetDown(bool value) {
  if (FDown == value) return;
  FDown = value;
  update();
}

// The tile is still used after OnClick returns, so a handler must not delete it.
void TZqBulletDialogBtn::Click() {
  if (OnClick) OnClick(this);
  setFocus(Qt::MouseFocusReason);
}

void TZqBulletDialogBtn::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) FPressed = true;
  if (OnMouseDown) OnMouseDown(this, event->button(), pos);
}

// A click needs a left press on this tile and a left release inside it; dragging out before
// letting go cancels it. FPressed is cleared before Click, so the state is already settled when
// the handler runs.
void TZqBulletDialogBtn::mouseReleaseEvent(QMouseEvent* event) {
  const bool pressed = FPressed;
  FPressed = false;
  if (pressed && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint())) {
    Click();
  }
}

void TZqBulletDialogBtn::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    Click();
    return;
  }
  // The base class ignores the key, which lets it travel on to the dialog.
  QWidget::keyPressEvent(event);
}

void TZqBulletDialogBtn::focusInEvent(QFocusEvent* event) {
  FHasFocus = true;
  update();
  QWidget::focusInEvent(event);
}

void TZqBulletDialogBtn::focusOutEvent(QFocusEvent* event) {
  FHasFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

// Draws into a bitmap first, because the numbering style paints on a TCanvas, and then copies the
// result to the widget.
void TZqBulletDialogBtn::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  if (w <= 0 || h <= 0) return;
  TBitmap bmp(w, h, pf24bit);
  TCanvas& c = bmp.Canvas();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clWhite);
  c.FillRect(RECT{0, 0, w, h});
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  if (NumberStyle != nullptr) {
    // Splits the height, less a margin of 8, into three bands and puts the baseline value y in the
    // middle of each. A tile 68 high gives b = 20 and y = 14, 34 and 54, on which the samples for
    // the numbers 1, 2 and 3 are drawn.
    const int b = (h - 8) / 3;
    for (int n = 0; n < 3; ++n) {
      const int y = b / 2 + b * n + 4;
      c.Pen().SetColor(clBtnFace);
      c.MoveTo(20, y);
      c.LineTo(w - 6, y);
      // The sample may shrink the font to fit: every line starts afresh.
      c.Font().SetSize(11);
      c.Brush().SetStyle(bsClear);
      NumberStyle->DrawTo(c, n + 1, 6, y, 0, w - 6);
    }
  } else {
    // A tile without a style stands for "no numbering" and shows a cross.
    c.Pen().SetColor(clBtnShadow);
    c.MoveTo(3, 3);
    c.LineTo(w - 3, h - 3);
    c.MoveTo(w - 3, 3);
    c.LineTo(3, h - 3);
  }
  // With a clear brush Rectangle draws just the frame; a solid one would paint over the sample.
  c.Brush().SetStyle(bsClear);
  c.Pen().SetWidth(3);
  c.Pen().SetColor(FDown ? clNavy : clBtnFace);
  c.Rectangle(1, 1, w - 1, h - 1);
  if (FHasFocus) {
    c.Pen().SetWidth(1);
    c.DrawFocusRect(RECT{4, 4, w - 4, h - 4});
  }
  QPainter painter(this);
  painter.drawImage(0, 0, ImageOf(bmp));
}

// ---------------------------------------------------------------- the form

TZqBulletDialog::TZqBulletDialog(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqBulletDialog");
  SetCaption(u"Bullets");
  QWidget* w = Widget();

  PageControl1 = new QTabWidget(w);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(8, 8, 424, 300);
  // The sheets are created without a parent; addTab gives them to the tab widget.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl1->addTab(TabSheet1, QStringLiteral("Bullets"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Numbers"));
  PageControl1->addTab(TabSheet3, QStringLiteral("Outline"));

  ScrollBox1 = MakeScrollBox(TabSheet1, "ScrollBox1");
  ScrollBox1->setGeometry(0, 0, 418, 268);
  ScrollBox2 = MakeScrollBox(TabSheet2, "ScrollBox2");
  ScrollBox2->setGeometry(0, 0, 418, 268);
  ScrollBox3 = MakeScrollBox(TabSheet3, "ScrollBox3");
  ScrollBox3->setGeometry(0, 0, 418, 232);

  panSelectOutline = new QWidget(TabSheet3);
  panSelectOutline->setObjectName(QStringLiteral("panSelectOutline"));
  panSelectOutline->setGeometry(0, 234, 418, 34);
  cbSelectOutline = new QComboBox(panSelectOutline);
  cbSelectOutline->setObjectName(QStringLiteral("cbSelectOutline"));
  cbSelectOutline->setGeometry(4, 5, 300, 24);
  btnCustomize = new QPushButton(QStringLiteral("Edit"), panSelectOutline);
  btnCustomize->setObjectName(QStringLiteral("btnCustomize"));
  btnCustomize->setGeometry(310, 4, 100, 26);

  // These labels are never shown. They carry the tab titles through localization, after which
  // FormCreate copies their texts to the tabs.
  Bullets = new QLabel(QStringLiteral("Bullets"), w);
  Bullets->setObjectName(QStringLiteral("Bullets"));
  Bullets->hide();
  Numbers = new QLabel(QStringLiteral("Numbers"), w);
  Numbers->setObjectName(QStringLiteral("Numbers"));
  Numbers->hide();
  Outline = new QLabel(QStringLiteral("Outline"), w);
  Outline->setObjectName(QStringLiteral("Outline"));
  Outline->hide();

  btnAdd = new QPushButton(QStringLiteral("Add"), w);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setGeometry(8, 318, 80, 26);
  btnOk = new QPushButton(QStringLiteral("&Ok"), w);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnOk->setGeometry(262, 318, 80, 26);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(352, 318, 80, 26);

  AddPopup = new QMenu(w);
  AddPopup->setObjectName(QStringLiteral("AddPopup"));
  menAddBullet = AddPopup->addAction(QStringLiteral("New Bullet"));
  menAddBullet->setObjectName(QStringLiteral("menAddBullet"));
  menAddNumber = AddPopup->addAction(QStringLiteral("New Number"));
  menAddNumber->setObjectName(QStringLiteral("menAddNumber"));
  menAddOutline = AddPopup->addAction(QStringLiteral("New Outline"));
  menAddOutline->setObjectName(QStringLiteral("menAddOutline"));
  EditPopup = new QMenu(w);
  EditPopup->setObjectName(QStringLiteral("EditPopup"));
  menEdit = EditPopup->addAction(QStringLiteral("Edit"));
  menEdit->setObjectName(QStringLiteral("menEdit"));
  menReplaceStyle = EditPopup->addAction(QStringLiteral("Replace style in text"));
  menReplaceStyle->setObjectName(QStringLiteral("menReplaceStyle"));
  menReplaceStyle->setVisible(false);
  // Centred on the screen.
  int left = 0;
  int top = 0;
  // The available area leaves out space taken by the desktop. For an area of 1920 by 1040 at the
  // origin the centre is (959, 519), so the form is placed at 739, 343. Without a screen it stays
  // at 0, 0.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    left = area.center().x() - 440 / 2;
    top = area.center().y() - 352 / 2;
  }
  // The size must match the 440 and 352 used for centring.
  SetBounds(left, top, 440, 352);

  // The handlers are connected after the controls exist, so tab changes caused by building the
  // pages do not call into members that are not set yet.
  QObject::connect(btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  QObject::connect(btnAdd, &QPushButton::clicked, [this] { btnAddClick(); });
  QObject::connect(btnCustomize, &QPushButton::clicked, [this] { btnCustomizeClick(); });
  // activated reports choices by the user alone, so setCurrentIndex in FormShow and
  // UpdateFromEditbox does not rebuild the outline page a second time.
  QObject::connect(cbSelectOutline, qOverload<int>(&QComboBox::activated),
                   [this](int) { cbSelectOutlineClick(); });
  QObject::connect(PageControl1, &QTabWidget::currentChanged,
                   [this](int) { PageControl1Change(); });
  QObject::connect(EditPopup, &QMenu::aboutToShow, [this] { EditPopupPopup(); });
  QObject::connect(menAddBullet, &QAction::triggered, [this] { menAddBulletClick(); });
  QObject::connect(menAddNumber, &QAction::triggered, [this] { menAddNumberClick(); });
  QObject::connect(menAddOutline, &QAction::triggered, [this] { menAddOutlineClick(); });
  QObject::connect(menEdit, &QAction::triggered, [this] { menEditClick(); });
  QObject::connect(menReplaceStyle, &QAction::triggered, [this] { menReplaceStyleClick(); });
}

TZqBulletDialog::~TZqBulletDialog() {
  // The tiles go with their scroll boxes.
  FAllOptions.clear();
}

void TZqBulletDialog::DoCreate() {
  // Localized first, so that the pages take the localized captions.
  TZqShadedForm::DoCreate();
  FormCreate();
}

void TZqBulletDialog::FormCreate() {
  FAllOptions.clear();
  PageControl1->setTabText(kBulletsPage, Bullets->text());
  PageControl1->setTabText(kNumbersPage, Numbers->text());
  PageControl1->setTabText(kOutlinePage, Outline->text());
  menAddOutline->setVisible(true);
  panSelectOutline->show();
  btnCustomize->setText(menEdit->text());
}

// FormActivate presses tiles that FormShow has to create first.
void TZqBulletDialog::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
  FormActivate();
}

// Returns the tiles of one page in the order they were added, starting with the one that has no
// style.
std::vector<TZqBulletDialogBtn*> TZqBulletDialog::Tiles(QWidget* Page) const {
  std::vector<TZqBulletDialogBtn*> result;
  for (TZqBulletDialogBtn* tile : FAllOptions) {
    if (tile->ActivePage == Page) result.push_back(tile);
  }
  return result;
}

// Deletes the tiles of one page and removes every reference the form keeps to them. FCurrentGroup
// is left alone, so callers set it themselves.
void TZqBulletDialog::ClearTiles(QScrollArea* ScrollBox) {
  QWidget* content = ScrollBox->widget();
  // Collected first, because erasing from FAllOptions while looping over it would invalidate the
  // loop.
  std::vector<TZqBulletDialogBtn*> doomed;
  for (TZqBulletDialogBtn* tile : FAllOptions) {
    if (tile->parentWidget() == content) doomed.push_back(tile);
  }
  for (TZqBulletDialogBtn* tile : doomed) {
    std::erase(FAllOptions, tile);
    for (TZqBulletDialogBtn*& level : OutlineBtns) {
      if (level == tile) level = nullptr;
    }
    if (CurrentItem == tile) CurrentItem = nullptr;
    delete tile;
  }
  // AddItem only ever enlarges the content, so without this reset a shorter list would keep the
  // old scroll range.
  content->resize(0, 0);
}

// Places one tile at x, y and moves x on for the next, so a caller starts at 2, 2 and passes the
// same variables along. Style may be null for the tile that removes numbering.
TZqBulletDialogBtn* TZqBulletDialog::AddItem(int& x, int& y, TZqRTFNumberingStyle* Style,
                                             QWidget* Page, QScrollArea* ScrollBox) {
  constexpr int kW = TZqBulletDialogBtn::kWidth;
  constexpr int kH = TZqBulletDialogBtn::kHeight;
  // Wraps to a new row when the tile would pass the right edge. Suppose a client width of 400 at
  // 96 pixels per inch and tiles 90 wide: the limit is 392, tiles land at x = 2, 94, 186 and 278,
  // and the fifth would end at 370 + 90 = 460, so it starts the next row at x = 2.
  if (MulDiv(ScrollClientWidth(ScrollBox), 96, Screen().PixelsPerInch()) - 8 < x + kW) {
    x = 2;
    y += kH + 4;
  }
  QWidget* content = ScrollBox->widget();
  auto* tile = new TZqBulletDialogBtn(content);
  tile->setGeometry(x, y, kW, kH);
  // A borrowed pointer into the editor's collection; the tile must be gone or rebuilt before its
  // style is deleted.
  tile->NumberStyle = Style;
  tile->ActivePage = Page;
  tile->OnClick = [this](TZqBulletDialogBtn* sender) { SelectBulletClick(sender); };
  tile->OnMouseDown = [this](TZqBulletDialogBtn* sender, Qt::MouseButton button,
                             const QPoint& pos) { ItemMouseDown(sender, button, pos); };
  content->resize(std::max(content->width(), x + kW + 2), std::max(content->height(), y + kH + 2));
  // A child added to a parent that is already visible stays hidden until it is shown, which
  // matters when pages are rebuilt while the dialog is open.
  tile->show();
  FAllOptions.push_back(tile);
  x += kW + 2;
  return tile;
}

// Rebuilds the three pages from the style collection. It may run repeatedly, as the Add commands
// call it again to bring in a new style, so it begins by dropping all earlier tiles and
// references. Without an editor or a collection the pages stay empty.
void TZqBulletDialog::FormShow() {
  ClearTiles(ScrollBox1);
  ClearTiles(ScrollBox2);
  ClearTiles(ScrollBox3);
  FAllOptions.clear();
  OutlineBtns.fill(nullptr);
  CurrentItem = nullptr;
  FCurrentGroup = 0;
  PageControl1->setTabVisible(kOutlinePage, !HideOutlineTab);
  menAddOutline->setVisible(!HideOutlineTab);
  if (fsEditBox == nullptr) return;
  TZqRTFNumberStyleCollection* styles = fsEditBox->NumberStyles();
  if (styles == nullptr) return;

  int x = 2;
  int y = 2;
  AddItem(x, y, nullptr, TabSheet1, ScrollBox1);
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqRTFNumberingStyle* style = styles->Items(i);
    // Group 0 marks a style that stands alone; styles of a group belong to an outline and appear
    // on the third page.
    if (style->Group() != 0 || !IsBulletKind(style->Style())) continue;
    // A bullet style with neither text is left out, as it would have nothing to show.
    if (style->TextB().empty() && style->TextA().empty()) continue;
    AddItem(x, y, style, TabSheet1, ScrollBox1);
  }

  x = 2;
  y = 2;
  AddItem(x, y, nullptr, TabSheet2, ScrollBox2);
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqRTFNumberingStyle* style = styles->Items(i);
    if (style->Group() != 0 || !IsNumberKind(style->Style())) continue;
    AddItem(x, y, style, TabSheet2, ScrollBox2);
  }

  if (!HideOutlineTab) {
    cbSelectOutline->clear();
    // This entry carries group 0 and occupies index 0, so real outlines start at index 1. Other
    // methods therefore test for an index above 0.
    cbSelectOutline->addItem(QStringLiteral("Add ..."), 0);
    TStringList groups;
    styles->GetOutlineList(groups);
    for (int32_t i = 0; i < groups.Count(); ++i) {
      // The list keeps the group number itself in the object pointer; nothing is dereferenced.
      const auto group = static_cast<int>(reinterpret_cast<intptr_t>(groups.Objects(i)));
      cbSelectOutline->addItem(ToQ(groups.Strings(i)), group);
    }
    if (groups.Count() > 0) {
      const auto first = static_cast<int32_t>(reinterpret_cast<intptr_t>(groups.Objects(0)));
      TZqNumberGroupItems items = {};
      // The first outline is shown to begin with; UpdateFromEditbox replaces it if the cursor
      // stands in another group.
      if (styles->InitGroupArray(first, items) >= 1) {
        FCurrentGroup = first;
        x = 2;
        y = 2;
        AddItem(x, y, nullptr, TabSheet3, ScrollBox3);
        for (int level = 0; level < TZqRTFNumberStyleCollection::kLevels; ++level) {
          // A group may lack levels. Its slot in OutlineBtns then stays null and the following
          // tiles close up.
          if (items[level] == nullptr) continue;
          OutlineBtns[level] = AddItem(x, y, items[level], TabSheet3, ScrollBox3);
        }
        cbSelectOutline->setCurrentIndex(1);
      }
    }
  }
  UpdateFromEditbox();
}

// Reads the numbering of the active paragraph. On false Element is null and Group is 0, so callers
// need no clean-up of their own.
bool TZqBulletDialog::CursorNumbering(TZqRTFNumberingStyle*& Element, int32_t& Group) {
  Element = nullptr;
  Group = 0;
  if (fsEditBox == nullptr) return false;
  TParagraph* par = fsEditBox->ActiveParagraph();
  if (par == nullptr) return false;
  int32_t level = 0;
  bool skip = false;
  par->GetNumberStyleEx(level, skip, Element);
  if (Element == nullptr) return false;
  Group = Element->Group();
  return true;
}

// Makes the editor highlight the paragraphs of this style and group while the dialog is open.
// Execute clears the mode again when the run ends.
void TZqBulletDialog::SetPaintNumber(int32_t Id, int32_t Group) {
  if (fsEditBox == nullptr || fsEditBox->Memo() == nullptr) return;
  TZqRTFEnginePaint* memo = fsEditBox->Memo();
  memo->_PaintNumberID = Id;
  memo->_PaintNumberGroup = Group;
  memo->_PaintNumberMode =
      TZqPaintNumberModes{zqnumPaintBackground, zqnumHighlightNumGroup, zqnumHighlightNumId};
  fsEditBox->Invalidate();
}

void TZqBulletDialog::NoteDocumentChanged() {
  // The document's numbering changed: a later Cancel takes nothing back.
  if (fsEditBox != nullptr) fsEditBox->ChangeApplied();
}

// Turns the dialog to the numbering at the cursor: the matching page, for an outline also its
// tiles and its list entry, and the highlight in the editor. Without numbering at the cursor the
// current page stays.
void TZqBulletDialog::UpdateFromEditbox() {
  TZqRTFNumberingStyle* element = nullptr;
  int32_t group = 0;
  if (CursorNumbering(element, group)) {
    if (group == 0) {
      // Number modes 16 and 24 open the bullets page; other values, and a style without the
      // attribute, open the numbers page.
      const int32_t mode = element->GetTextStyle()->AGetDef(ZqAT_NumberMode, 0);
      PageControl1->setCurrentIndex(mode == 16 || mode == 24 ? kBulletsPage : kNumbersPage);
    } else if (!HideOutlineTab) {
      PageControl1->setCurrentIndex(kOutlinePage);
      ShowOutlineGroup(group);
      // findData gives -1 for an unknown group. With entries holding 0, 1 and 3, group 3 is found
      // at index 2 and selected.
      const int entry = cbSelectOutline->findData(group);
      if (entry > 0) cbSelectOutline->setCurrentIndex(entry);
    }
    SetPaintNumber(element->StyleID(), group);
  }
  menReplaceStyle->setVisible(PageControl1->currentIndex() == kOutlinePage);
}

// Rebuilds the outline page for one group. If the group is not positive or InitGroupArray finds
// nothing, just the tile without a style remains and FCurrentGroup becomes 0, which also stops
// btnCustomizeClick and the group branch of menEditClick.
void TZqBulletDialog::ShowOutlineGroup(int32_t Group) {
  ClearTiles(ScrollBox3);
  OutlineBtns.fill(nullptr);
  int x = 2;
  int y = 2;
  AddItem(x, y, nullptr, TabSheet3, ScrollBox3);
  TZqRTFNumberStyleCollection* styles = fsEditBox != nullptr ? fsEditBox->NumberStyles() : nullptr;
  TZqNumberGroupItems items = {};
  if (styles != nullptr && Group > 0 && styles->InitGroupArray(Group, items) >= 1) {
    for (int level = 0; level < TZqRTFNumberStyleCollection::kLevels; ++level) {
      if (items[level] == nullptr) continue;
      OutlineBtns[level] = AddItem(x, y, items[level], TabSheet3, ScrollBox3);
    }
    FCurrentGroup = Group;
  } else {
    FCurrentGroup = 0;
  }
}

// Presses the tiles whose style is the one at the cursor. With no numbering there, style is null
// and matches the style-less tile of each page, and the page is not changed. Nothing is released
// here, so it has to follow a FormShow that built fresh tiles.
void TZqBulletDialog::FormActivate() {
  TZqRTFNumberingStyle* style = nullptr;
  if (fsEditBox != nullptr && fsEditBox->NumberStyles() != nullptr) {
    if (TParagraph* par = fsEditBox->ActiveParagraph()) {
      int32_t level = 0;
      bool skip = false;
      style = fsEditBox->NumberStyles()->FindParNumberStyle(par, level, skip);
    }
  }
  for (TZqBulletDialogBtn* tile : FAllOptions) {
    if (tile->NumberStyle != style) continue;
    tile->SetDown(true);
    if (style != nullptr) PageControl1->setCurrentWidget(tile->ActivePage);
  }
}

// Toggles the clicked tile and then restores the rule that either one style is down or the
// style-less tile of each page is. Pressing a style releases the rest. Releasing a style, or
// clicking a style-less tile, takes the other branch: clicking a bullet that is already down
// leaves the crossed tiles down instead.
void TZqBulletDialog::SelectBulletClick(TZqBulletDialogBtn* Sender) {
  if (!Sender->Down()) Modified = true;
  Sender->SetDown(!Sender->Down());
  if (Sender->NumberStyle != nullptr && Sender->Down()) {
    for (TZqBulletDialogBtn* tile : FAllOptions) {
      if (tile != Sender) tile->SetDown(false);
    }
  } else {
    for (TZqBulletDialogBtn* tile : FAllOptions) tile->SetDown(tile->NumberStyle == nullptr);
  }
}

// Writes the pressed style to the text, provided a click has set Modified. The changes form one
// undo step, and endLevel closes it even if an attribute call throws.
void TZqBulletDialog::btnOkClick() {
  TZqCustomRtfEdit* editor = fsEditBox;
  if (Modified && editor != nullptr) {
    TZqRTFNumberingStyle* style = nullptr;
    for (TZqBulletDialogBtn* tile : FAllOptions) {
      // Several style-less tiles can be down together, but they all yield null, which means that
      // numbering is to be removed.
      if (tile->Down()) style = tile->NumberStyle;
    }
    const int32_t indent = editor->DefaultNumberIndent();
    editor->StartUndolevel();
    TFinally endLevel([editor] { editor->EndUndolevel(); });
    if (style != nullptr) {
      TZqTextStyle* own = style->GetTextStyle();
      int32_t value = 0;
      // A style that brings a left or first-line indent of its own keeps control of the layout;
      // the branches below write paragraph indents and would override it.
      const bool ownIndents =
          own->AGet(ZqAT_IndentLeft, value) || own->AGet(ZqAT_IndentFirst, value);
      if (ownIndents) {
        editor->ASet(ZqAT_NumberStyle, style->Number());
        if (style->Group() > 0) {
          editor->ASet(ZqAT_NumberLevel, style->LevelInGroup());
        } else {
          // A style outside an outline has no level, so one left from earlier outline numbering is
          // removed.
          editor->ADel(ZqAT_NumberLevel);
        }
      } else if (style->Group() > 0) {
        const int32_t level = style->LevelInGroup();
        const bool legal = (own->AGetDef(ZqAT_NumberFLAGS, 0) & kLegalNumbering) != 0;
        editor->ASet(ZqAT_NumberStyle, style->Number());
        editor->ASet(ZqAT_NumberLevel, level);
        editor->ASet(ZqAT_IndentLeft, level * indent);
        // The negative first line puts the number to the left of the text. With level 3 and an
        // indent of 360 the left indent is 1080 and the first line -360, so the number starts at
        // 720. Legal numbers repeat the upper levels and need more room: the first line is then
        // -1080 and the number starts at 0.
        editor->ASet(ZqAT_IndentFirst, legal ? -(level * indent) : -indent);
      } else {
        editor->ASet(ZqAT_NumberStyle, style->Number());
        editor->ADel(ZqAT_NumberLevel);
        // Indents left by earlier numbering are reset before AutoIndentFirst works with the
        // default indent, on the selection if there is one, otherwise on the attributes used for
        // writing.
        editor->ASet(ZqAT_IndentLeft, 0);
        editor->ASet(ZqAT_IndentFirst, 0);
        if (editor->IsSelected()) {
          if (auto* attrs = editor->SelectedTextAttr()) attrs->AutoIndentFirst(indent);
        } else if (auto* attrs = editor->WritingAttr()) {
          attrs->AutoIndentFirst(indent);
        }
      }
    } else {
      editor->ASet(ZqAT_NumberStyle, 0);
      editor->ASet(ZqAT_NumberLevel, 0);
    }
    editor->ChangeApplied();
  }
  aModalResult = mrOk;
  SetModalResult(mrOk);
}

// Remembers the right-clicked tile before opening the menu, because popup returns at once and the
// menu commands later read CurrentItem. The tile is remembered even when no menu appears, which is
// the case for a style-less tile and for outline tiles under DontEditOutline.
void TZqBulletDialog::ItemMouseDown(TZqBulletDialogBtn* Sender, Qt::MouseButton Button,
                                    const QPoint& Pos) {
  if (Button != Qt::RightButton) return;
  CurrentItem = Sender;
  TZqRTFNumberingStyle* style = Sender->NumberStyle;
  if (style == nullptr) return;
  if (DontEditOutline && style->Group() > 0) return;
  EditPopup->popup(Sender->mapToGlobal(Pos));
}

void TZqBulletDialog::EditPopupPopup() {
  TZqRTFNumberingStyle* element = nullptr;
  int32_t group = 0;
  // Decided anew each time the menu opens: replacing needs both a target style and a numbered
  // paragraph at the cursor to replace from.
  menReplaceStyle->setVisible(CurrentItem != nullptr && CurrentItem->NumberStyle != nullptr &&
                              CursorNumbering(element, group));
}

void TZqBulletDialog::btnAddClick() {
  AddPopup->popup(btnAdd->mapToGlobal(QPoint(0, btnAdd->height())));
}

void TZqBulletDialog::btnCustomizeClick() {
  // The group is reached through its first level, so both a shown group and a tile for that level
  // are required.
  if (fsEditBox == nullptr || FCurrentGroup <= 0 || OutlineBtns[0] == nullptr) return;
  OutlineBtns[0]->Click();
  // The button edits the shown group, whatever tile was right-clicked
  // before.
  CurrentItem = OutlineBtns[0];
  menEditClick();
}

// The item data holds the group number. Entry 0 and an empty list have no group to show.
void TZqBulletDialog::cbSelectOutlineClick() {
  const int index = cbSelectOutline->currentIndex();
  if (index <= 0) return;
  ShowOutlineGroup(cbSelectOutline->itemData(index).toInt());
}

void TZqBulletDialog::PageControl1Change() {
  menReplaceStyle->setVisible(PageControl1->currentIndex() == kOutlinePage);
}

// Prepares the definition dialog in one of two forms: a style id with group 0 for a single style,
// or -1 with a group number for a whole outline. The caller owns the result.
std::unique_ptr<TZqOutlineDefDlg> TZqBulletDialog::MakeDefinitionDialog(int32_t StyleId,
                                                                        int32_t Group) {
  auto dialog = TZqLocalizeForm::Create<TZqOutlineDefDlg>(nullptr);
  dialog->SetBounds(Left(), Top(), dialog->Width(), dialog->Height());
  dialog->NumStyles = fsEditBox->NumberStyles();
  dialog->NumberStyleId = StyleId;
  dialog->OutlineGroup = Group;
  if (Group <= 0) {
    // Only the definition of the one style.
    QWidget* properties = dialog->grpProperties;
    // Narrows the window to the properties box with equal margins on both sides plus 8. A box at x
    // = 10 that is 300 wide gives 20 + 300 + 8 = 328.
    dialog->SetBounds(Left(), Top(), 2 * properties->x() + properties->width() + 8,
                      dialog->Height());
  }
  return dialog;
}

// Init comes after MakeDefinitionDialog has set the collection and the ids. The styles are written
// by ApplyStyles after OK; any other result returns false without that call.
bool TZqBulletDialog::RunDefinitionDialog(TZqOutlineDefDlg& Dialog) {
  Dialog.Init();
  Dialog.OnFormShown = OnDefinitionShown;
  if (Dialog.ShowModal() != mrOk) return false;
  Dialog.ApplyStyles();
  return true;
}

void TZqBulletDialog::menAddBulletClick() {
  if (fsEditBox == nullptr || fsEditBox->NumberStyles() == nullptr) return;
  TZqSymbolDlgEx symbols(nullptr);
  symbols.FontName = u"Wingdings";
  symbols.Character = u'1';
  symbols.NotAttachedToEditBox = true;
  symbols.UseOKButton = true;
  symbols.OnFormShown = OnSymbolPickerShown;
  // A picker closed without a character makes no bullet.
  if (!symbols.Execute() || symbols.Character == 0) return;
  TZqRTFNumberStyleCollection* styles = fsEditBox->NumberStyles();
  auto* style = static_cast<TZqRTFNumberingStyle*>(styles->Add(u"", ZqStyleUsedByAll));
  // Group 0, a bullet kind and a non-empty TextB are together what FormShow requires to give the
  // style a tile on the bullets page.
  style->SetGroup(0);
  style->SetStyle(zq_bullet);
  style->SetIndent(fsEditBox->DefaultNumberIndent());
  style->SetFont(symbols.FontName);
  // Builds a string of one character: the first argument is the count.
  style->SetTextB(UnicodeString(1, symbols.Character));
  NoteDocumentChanged();
  PageControl1->setCurrentIndex(kBulletsPage);
  // The new style gets its tile by rebuilding the pages, and FormActivate then presses the fresh
  // tiles again.
  FormShow();
  FormActivate();
}

void TZqBulletDialog::menAddNumberClick() {
  if (fsEditBox == nullptr || fsEditBox->NumberStyles() == nullptr) return;
  TZqRTFNumberStyleCollection* styles = fsEditBox->NumberStyles();
  // The style has to exist before the dialog opens, because the dialog is told which one to edit
  // by its id.
  auto* style = static_cast<TZqRTFNumberingStyle*>(styles->Add(u"", ZqStyleUsedByAll));
  style->GetTextStyle()->ASet(ZqAT_NumberMode, 1);
  bool keep = false;
  // Whatever ends the definition other than OK takes the new style away.
  TFinally drop([&] {
    if (!keep) styles->DeleteItem(style);
  });
  auto dialog = MakeDefinitionDialog(style->StyleID(), 0);
  keep = RunDefinitionDialog(*dialog);
  // Destroys the dialog before drop can delete the style it was working on. If an exception leaves
  // the method early, the reverse order of destruction has the same effect.
  dialog.reset();
  if (!keep) return;
  NoteDocumentChanged();
  PageControl1->setCurrentIndex(kNumbersPage);
  FormShow();
  FormActivate();
}

void TZqBulletDialog::menAddOutlineClick() {
  if (fsEditBox == nullptr || fsEditBox->NumberStyles() == nullptr || HideOutlineTab) return;
  TZqRTFNumberStyleCollection* styles = fsEditBox->NumberStyles();
  PageControl1->setCurrentIndex(kOutlinePage);
  // Read before the group is created, so that a cancelled outline can put the former default group
  // back.
  const int32_t formerDefault = styles->DefaultGroupNr();
  TZqNumberGroupItems items = {};
  const int32_t group = styles->NewOutlineGroup(TZqNewOutlineGroupModess{zqNumLegal}, items, 0);
  // The new outline inherits from an abstract one made with it: a
  // cancelled outline takes both away.
  const int32_t abstractGroup =
      items[0] != nullptr ? items[0]->GetTextStyle()->AGetDef(ZqAT_Number_Abstract, 0) : 0;
  bool keep = false;
  TFinally drop([&] {
    if (keep) return;
    // Runs backwards because deleting an item shifts the ones after it; going forwards would skip
    // neighbours.
    for (int32_t i = styles->Count() - 1; i >= 0; --i) {
      TZqRTFNumberingStyle* style = styles->Items(i);
      if (style->Group() == group || (abstractGroup > 0 && style->Group() == abstractGroup)) {
        styles->DeleteItem(style);
      }
    }
    styles->SetDefaultGroupNr(formerDefault);
  });
  auto dialog = MakeDefinitionDialog(-1, group);
  keep = RunDefinitionDialog(*dialog);
  dialog.reset();
  if (!keep) return;
  NoteDocumentChanged();
  FormShow();
  FormActivate();
  // The last entry of the rebuilt list is taken as the new outline. Selecting it in code does not
  // emit activated, so its tiles are built by an explicit call.
  const int last = cbSelectOutline->count() - 1;
  if (last > 0) {
    cbSelectOutline->setCurrentIndex(last);
    ShowOutlineGroup(cbSelectOutline->itemData(last).toInt());
  }
  // Set again because FormShow and FormActivate may have turned to the page of the numbering at
  // the cursor.
  PageControl1->setCurrentIndex(kOutlinePage);
}

// Picks what to edit: a tile with a stand-alone style opens that style, otherwise the outline on
// display opens as a whole. A right-clicked outline level therefore edits its full group, not the
// single level.
void TZqBulletDialog::menEditClick() {
  if (fsEditBox == nullptr || fsEditBox->NumberStyles() == nullptr) return;
  TZqRTFNumberingStyle* style = CurrentItem != nullptr ? CurrentItem->NumberStyle : nullptr;
  std::unique_ptr<TZqOutlineDefDlg> dialog;
  if (style != nullptr && style->Group() == 0) {
    dialog = MakeDefinitionDialog(style->StyleID(), 0);
  } else if (FCurrentGroup > 0) {
    dialog = MakeDefinitionDialog(-1, FCurrentGroup);
  } else {
    // Nothing to edit.
    return;
  }
  if (RunDefinitionDialog(*dialog)) {
    NoteDocumentChanged();
    // Changed definitions can alter the width of numbers in many paragraphs, so the whole text is
    // laid out again.
    fsEditBox->ReformatAll(true, true);
  }
  dialog.reset();
  // Tiles draw straight from their styles, so a repaint is enough to show edited ones.
  for (TZqBulletDialogBtn* tile : FAllOptions) tile->update();
}

// Gives the paragraphs numbered like the one at the cursor the style of the right-clicked tile. If
// the cursor is in an outline, g is its group and paragraphs of the whole group change; otherwise
// just those with the same style id do. With the cursor in group 2 and a target of group 5, each
// body paragraph of group 2 is changed, whatever its level, and its level attribute is left as it
// was.
void TZqBulletDialog::menReplaceStyleClick() {
  TZqCustomRtfEdit* editor = fsEditBox;
  TZqRTFNumberingStyle* target = CurrentItem != nullptr ? CurrentItem->NumberStyle : nullptr;
  TZqRTFNumberingStyle* element = nullptr;
  int32_t g = 0;
  if (target != nullptr && editor != nullptr && CursorNumbering(element, g)) {
    const int32_t n = element->StyleID();
    // Nothing is rewritten when the cursor already uses the target style.
    const bool same =
        (target->Group() == 0 || g == 0 || g == target->Group()) && n == target->StyleID();
    if (!same) {
      TZqRTFDataBlock* body = editor->BodyText();
      const bool undo = editor->EditOptions().Contains(zqActivateUndo);
      editor->StartUndolevel();
      {
        TFinally endLevel([editor] { editor->EndUndolevel(); });
        for (TParagraph* par = body->FirstPar(); par != nullptr; par = par->Next()) {
          int32_t level = 0;
          bool skip = false;
          TZqRTFNumberingStyle* e = nullptr;
          par->GetNumberStyleEx(level, skip, e);
          if (e == nullptr) continue;
          if (g == 0 ? e->StyleID() != n : e->Group() != g) continue;
          // Must come before ASet, so that the undo record holds the old attributes.
          if (undo) editor->UndoBufferSaveTo(par, zquUpdateAttr, zqutChangeAttributes);
          par->ASet(ZqAT_NumberStyle, target->StyleID());
          // Marks the paragraph for renewed initialization, which the ReformatAll below needs for
          // the new numbering to show.
          par->prop.Include(paprMustInit);
        }
      }
      editor->ChangeApplied();
      NoteDocumentChanged();
      SetPaintNumber(target->StyleID(), target->Group());
      editor->ReformatAll(true, true);
    }
  }
  // The change is already in the text, so a following OK must not apply a tile on top of it.
  Modified = false;
  if (CurrentItem != nullptr) CurrentItem->SetDown(false);
}

// ---------------------------------------------------------------- component

TZqBulletDlg::TZqBulletDlg(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) { FImplementsID = 6; }

// Runs the dialog for one editor. FEditBox, dia and the highlight are changed for the length of
// the run and put back by the TFinally object, which also covers an exception.
bool TZqBulletDlg::Execute() {
  // Without an editor of its own the dialog works on the focused one: the
  // run asks that editor for the change and restores its modified flag.
  TZqCustomRtfEdit* const own = FEditBox;
  if (FEditBox == nullptr) FEditBox = ZqGetEditBox(nullptr);
  // Filled when RunDialog hands over the editor; it stays null if the run ends earlier, and there
  // is then no highlight to clear.
  TZqCustomRtfEdit* used = nullptr;
  TFinally done([this, own, &used] {
    FEditBox = own;
    dia = nullptr;
    // The highlight of numbering ends with the run.
    if (used != nullptr && used->Memo() != nullptr) {
      used->Memo()->_PaintNumberMode = TZqPaintNumberModes{};
      used->Invalidate();
    }
  });
  const bool result = RunDialog(
      [this](TZqCustomAttrDlg* owner) {
        auto form = TZqLocalizeForm::Create<TZqBulletDialog>(owner);
        // The form belongs to the pointer being returned; dia just gives access to it during the
        // run.
        dia = form.get();
        return form;
      },
      [this, &used](TZqShadedForm& form, TZqCustomRtfEdit* editor) {
        auto& bullets = static_cast<TZqBulletDialog&>(form);
        used = editor;
        bullets.HideOutlineTab = HideOutlineTab;
        bullets.PageControl1->setTabVisible(2, !HideOutlineTab);
        bullets.DontEditOutline = DontEditOutline;
        bullets.fsEditBox = editor;
        bullets.OnShow = [this, &bullets](TObject*) {
          if (OnFormShown) {
            // Delays the hook until the event loop runs, after the showing has finished. The
            // form's widget is the context object, so the call is dropped if the form is gone by
            // then, and OnFormShown is tested again because it may have been cleared meanwhile.
            QTimer::singleShot(0, bullets.Widget(), [this, &bullets] {
              if (OnFormShown) OnFormShown(bullets);
            });
          }
        };
      },
      true);
  // After OK the numbering attributes have changed, so the text needs a new layout and a repaint.
  if (result && used != nullptr) {
    used->ReformatAll(false, false);
    used->Invalidate();
  }
  return result;
}
