// The bullet and numbering dialog: the document's numbering styles as
// sample tiles on three pages (bullets, numbers, outline). OK gives the
// chosen style (or no numbering) to the selected paragraphs. The dialog
// also makes new bullet styles (through the symbol picker), new number
// styles and new outline groups, edits styles and outline groups (through
// the numbering definition dialog), and moves the paragraphs of one
// numbering over to another style. While it is open the editor highlights
// the numbering of the cursor paragraph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QWidget>

#include "controls/ZqUtil.h"

class QAction;
class QComboBox;
class QFocusEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TZqBulletDialog;
class TZqRTFNumberingStyle;

// One sample tile: a numbering style drawn as three numbered lines, or,
// without a style, a cross that stands for "no numbering".
class TZqBulletDialogBtn : public QWidget {
public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 80;

  explicit TZqBulletDialogBtn(QWidget* parent);

  // The style shown; nil for the empty tile.
  TZqRTFNumberingStyle* NumberStyle = nullptr;
  // The page the tile lives on.
  QWidget* ActivePage = nullptr;

  bool Down() const { return FDown; }
  // Repaints when the state changes.
  void SetDown(bool value);
  bool HasFocus() const { return FHasFocus; }

  // Fires the click event, then takes the focus.
  void Click();
  std::function<void(TZqBulletDialogBtn*)> OnClick;
  // Any mouse button pressed on the tile, at a point of the tile.
  std::function<void(TZqBulletDialogBtn*, Qt::MouseButton, const QPoint&)> OnMouseDown;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  bool FDown = false;
  bool FHasFocus = false;
  bool FPressed = false;
};

class TZqBulletDialog : public TZqShadedForm {
public:
  explicit TZqBulletDialog(TComponent* AOwner);
  ~TZqBulletDialog() override;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QScrollArea* ScrollBox2 = nullptr;
  QScrollArea* ScrollBox3 = nullptr;
  QWidget* panSelectOutline = nullptr;
  QComboBox* cbSelectOutline = nullptr;
  QPushButton* btnCustomize = nullptr;
  // Hidden: their captions name the pages, so that the language data
  // reaches the page captions.
  QLabel* Bullets = nullptr;
  QLabel* Numbers = nullptr;
  QLabel* Outline = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnAdd = nullptr;
  QMenu* AddPopup = nullptr;
  QAction* menAddBullet = nullptr;
  QAction* menAddNumber = nullptr;
  QAction* menAddOutline = nullptr;
  QMenu* EditPopup = nullptr;
  QAction* menEdit = nullptr;
  QAction* menReplaceStyle = nullptr;

  TZqCustomRtfEdit* fsEditBox = nullptr;
  // Every tile of the three pages, in the order they were made.
  std::vector<TZqBulletDialogBtn*> FAllOptions;
  // The tiles of levels 1 to 9 of the shown outline group (nil where the
  // level has none).
  std::array<TZqBulletDialogBtn*, 9> OutlineBtns{};
  // The shown outline group; 0 when none.
  int32_t FCurrentGroup = 0;
  // The tile last right-clicked.
  TZqBulletDialogBtn* CurrentItem = nullptr;
  // A tile was chosen.
  bool Modified = false;
  // Tiles of outline groups offer no edit menu.
  bool DontEditOutline = false;
  // The outline page stays hidden.
  bool HideOutlineTab = false;

  // Rebuilds the tiles of all pages from the document.
  void FormShow();
  // Puts the tiles of the cursor paragraph's numbering down.
  void FormActivate();
  // Shows the page and outline group of the cursor paragraph's numbering
  // and highlights that numbering in the editor.
  void UpdateFromEditbox();
  // One tile at (x, y) in the scroll box, wrapping to a new row where the
  // box is too narrow; x moves on to the next place.
  TZqBulletDialogBtn* AddItem(int& x, int& y, TZqRTFNumberingStyle* Style, QWidget* Page,
                              QScrollArea* ScrollBox);
  void ShowOutlineGroup(int32_t Group);

  void btnOkClick();
  void btnAddClick();
  void btnCustomizeClick();
  void cbSelectOutlineClick();
  void PageControl1Change();
  void SelectBulletClick(TZqBulletDialogBtn* Sender);
  void ItemMouseDown(TZqBulletDialogBtn* Sender, Qt::MouseButton Button, const QPoint& Pos);
  void EditPopupPopup();
  void menAddBulletClick();
  void menAddNumberClick();
  void menAddOutlineClick();
  void menEditClick();
  void menReplaceStyleClick();

  // The tiles of one page, in order.
  std::vector<TZqBulletDialogBtn*> Tiles(QWidget* Page) const;

  // Localizes the form, then takes the page captions from it.
  void DoCreate() override;

protected:
  void DoShow() override;

private:
  void FormCreate();
  void ClearTiles(QScrollArea* ScrollBox);
  // The numbering element and its group of the cursor paragraph; false
  // without one.
  bool CursorNumbering(TZqRTFNumberingStyle*& Element, int32_t& Group);
  void SetPaintNumber(int32_t Id, int32_t Group);
};

// The dialog component (the dialog collection's bullet and outline dialog).
class TZqBulletDlg : public TZqCustomAttrDlg {
public:
  explicit TZqBulletDlg(TComponent* AOwner = nullptr);
  bool Execute() override;

  // The outline page stays hidden during a run.
  bool HideOutlineTab = false;
  // Tiles of outline groups offer no edit menu.
  bool DontEditOutline = false;
  // The form during a run.
  TZqBulletDialog* dia = nullptr;
  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqBulletDialog&)> OnFormShown;
};
