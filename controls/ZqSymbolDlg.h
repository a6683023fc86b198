// The symbol dialog: every character of a font in a grid, grouped by the
// Unicode subsets the font covers. Attached to an editor it types the
// chosen characters there (with a strip of recently used characters and a
// backspace button); free-standing it is a picker that hands one character
// and its font back to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ZqUtil.h"
#include "platform/gdi/fonts.h"
#include "platform/rtl/stringlist.h"

class QComboBox;
class QObject;
class QGroupBox;
class QLabel;
class QPushButton;
class TZqSymbolDlgEx;

// ---------------------------------------------------------------- the grid

// A grid of equal cells that its owner paints, cell by cell, through the
// grid's canvas; a vertical scroll bar shows when the rows do not fit. The
// current cell follows clicks and the arrow keys.
class TZqDrawGrid : public TCustomControl {
public:
  using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, const RECT& Rect)>;

  explicit TZqDrawGrid(TComponent* AOwner);

  int ColCount() const { return FColCount; }
  void SetColCount(int Value);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  int DefaultColWidth() const { return FColWidth; }
  int DefaultRowHeight() const { return FRowHeight; }
  void SetDefaultSize(int ColWidth, int RowHeight);
  // The current cell.
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  void SetCol(int Value) { MoveCurrent(Value, FRow); }
  // Moving the current row scrolls it into view.
  void SetRow(int Value) { MoveCurrent(FCol, Value); }
  // The first row shown.
  int TopRow() const { return FTopRow; }
  void SetTopRow(int Value);
  // The rows that fit the height (at least 1).
  int VisibleRowCount();
  // With a vertical scroll bar when the rows do not fit.
  bool ScrollBarsAllowed = true;
  // The cell's rectangle in client coordinates (empty when not shown).
  RECT CellRect(int ACol, int ARow);
  // The cell under a client point; false outside the cells.
  bool MouseToCell(int X, int Y, int& ACol, int& ARow);

  TDrawCellEvent OnDrawCell;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The release that ends a double click makes no click of its own.
  void Click() override;
  void DblClick() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool DoMouseWheelDown(TShiftState Shift, POINT MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, POINT MousePos) override;
  void Resize() override;
  void WndProc(TMessage& message) override;

private:
  void MoveCurrent(int ACol, int ARow);
  void UpdateScrollBar();
  int FColCount = 5;
  int FRowCount = 5;
  int FColWidth = 64;
  int FRowHeight = 24;
  int FCol = 0;
  int FRow = 0;
  int FTopRow = 0;
  bool FSkipClick = false;
};

// ------------------------------------------------------- the subset table

// One Unicode subset of the table: its codes and where the font's
// characters of that subset begin in the grid.
struct TWinSubset {
  char16_t First = 0;
  char16_t Last = 0;
  UnicodeString Name;
  int32_t StartIndex = 0;
};

// The process-wide table of 123 subsets, made on first use from its texts
// ("0000-007F<tab>Basic Latin", ...) and freed at shut-down.
const std::vector<TWinSubset>& ZqWinSubsets();
// Parses one text of the table: the first code, the last code and the
// name. False for a text without "-" or without a separator.
bool ZqParseWinSubset(const UnicodeString& Text, TWinSubset& Subset);

// The system function that answers the Unicode ranges of the font selected
// into a device context, found at start-up; nil when the system has none,
// and the dialog then works without subsets.
using TZqGetFontUnicodeRangesFunc = uint32_t (*)(HDC, GLYPHSET*);
extern TZqGetFontUnicodeRangesFunc ZqGetFontUnicodeRanges;

// The unit's start-up and shut-down.
void ZqSymbolDlgStartup();
void ZqSymbolDlgShutdown();

// ---------------------------------------------------------------- the form

class TZqSymbolDialogEx : public TZqShadedForm {
public:
  explicit TZqSymbolDialogEx(TComponent* AOwner);
  ~TZqSymbolDialogEx() override;

  QGroupBox* Panel1 = nullptr;
  QLabel* labFont = nullptr;
  QComboBox* cbxFontList = nullptr;
  QLabel* labMode = nullptr;
  QComboBox* cmSubsets = nullptr;
  TZqDrawGrid* CharacterGrid = nullptr;
  TZqDrawGrid* LastCharGrid = nullptr;
  QLabel* CharCode = nullptr;
  QPushButton* BackSpace = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* btnCancel = nullptr;

  // The component (nil for a form made on its own).
  TZqSymbolDlgEx* dlg = nullptr;
  // The editor; nil when free-standing.
  TZqCustomRtfEdit* fsEditBox = nullptr;
  // The chosen font and character.
  UnicodeString FFontName;
  char16_t FCharacter = 0;
  // The character set of the grid's font: 2 for a font with a symbol
  // character map, else 1.
  int32_t aCharset = 1;
  // The subsets the form lists (the process-wide table).
  const std::vector<TWinSubset>* FWinSubsets = nullptr;
  // Grid index to character.
  std::vector<char16_t> IDToUnicode;
  // Characters typed in this call.
  int32_t count = 0;
  bool FModified = false;
  int32_t FCol = -1;
  int32_t FRow = -1;
  bool FDontTakeNext = false;

  // The subsets listed for the current font, by cmSubsets index.
  const std::vector<TWinSubset>& ListedSubsets() const { return FListed; }

  void FormCreate();
  void FormDestroy();
  void FormShow();
  void FormActivate();
  void FormClose();
  void Panel1Resize();
  void cbxFontListChange();
  void cmSubsetsChange();
  void CharacterGridClick();
  void CharacterGridDblClick();
  void CharacterGridDrawCell(int ACol, int ARow, const RECT& Rect);
  void CharacterGridMouseMove(int X, int Y);
  void LastCharGridDrawCell(int ACol, int ARow, const RECT& Rect);
  void LastCharGridDblClick();
  void OKButtonClick();
  void btnCancelClick();
  void BackSpaceClick();

  // Types FCharacter in FFontName into the editor and notes it as recent.
  void Insert();
  // Selects the subset of FCharacter in cmSubsets.
  void UpdateSubset();
  // The character at a grid index; 0 past the font's characters.
  char16_t Character(int32_t i) const;
  // The recent entry under a cell of LastCharGrid (its MRUList index), -1
  // when there is none.
  int32_t RecentIndex(int ACol, int ARow);

  // Places the parts for the form's size and the grids' visibility.
  void Layout();
  // Shows the form without a modal loop.
  void ShowModeless();

protected:
  void DoShow() override;

private:
  friend class TZqSymbolFormFilter;
  // Draws one character centred in a cell, in a font 24 pixels high.
  void DrawCharCell(TZqDrawGrid& Grid, const RECT& Rect, char16_t Ch, const UnicodeString& Font,
                    int32_t Charset);
  TStringList* Recent() const;
  std::vector<TWinSubset> FListed;
  QObject* FFilter = nullptr;
  // The window was activated since it showed.
  bool FActivated = false;
};

// -------------------------------------------------------------- component

class TZqSymbolDlgEx : public TZqCustomAttrDlg {
public:
  explicit TZqSymbolDlgEx(TComponent* AOwner = nullptr);
  ~TZqSymbolDlgEx() override;

  // Attached use: types into EditBox (else the focused editor); true when
  // the form showed (without Modal) or ended with OK (with Modal).
  // Free-standing use (NotAttachedToEditBox): true when the form ended
  // with OK; Character and FontName then hold the choice.
  bool Execute() override;
  // Hides a form that stays open.
  void Close() override;
  void SetEditBox(TZqCustomRtfEdit* Value) override;

  // Show the OK button in attached use.
  bool UseOKButton = true;
  // Attached use with a modal loop; the form is freed after each call.
  bool Modal = false;
  // The free-standing picker.
  bool NotAttachedToEditBox = false;
  // In and out of a free-standing call.
  UnicodeString FontName = u"Arial";
  char16_t Character = 0;
  // Recently used characters, each "font=$XXXX" (four hexadecimal digits).
  TStringList MRUList;

  // The form, kept between calls unless Modal.
  TZqSymbolDialogEx* dia() const { return FDia.get(); }
  // Runs once the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqSymbolDialogEx&)> OnFormShown;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void SetFormEditor(TZqCustomRtfEdit* Editor);
  std::unique_ptr<TZqSymbolDialogEx> FDia;
  // The editor the kept form types into, watched for its removal.
  TZqCustomRtfEdit* FFormEditor = nullptr;
};
