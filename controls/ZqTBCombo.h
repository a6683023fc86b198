// The editor's drop-down lists: font name, font size, text, background and
// paragraph colour, paragraph style and alignment. The toolbar's own lists
// are plain TZqTBCombo controls that the toolbar makes, fills and reads
// (through IZqToolbarListHost); TZqComboBox is a list an application
// places anywhere and binds to an editor. Both apply a choice only when
// the list closes and take a cancelled choice back, and both mark usable
// TrueType fonts with a small "TT" sign.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/graphics/colors.h"
#include "platform/qt/combo_boxes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class QWidget;
class TBitmap;
class TCanvas;
class TZqCustomRichText;
class TZqCustomRtfEdit;
class TZqCustomToolCtrl;
class TZqImageList;

// The separator item between the document's fonts and the full list: six
// no-break spaces, drawn as a line.
inline constexpr char16_t ZqFontListSeparator[] = u"\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0";

enum TComboBoxStyle : uint8_t {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};

enum TOwnerDrawStateItem : uint8_t { odSelected, odFocused, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateItem, odComboBoxEdit>;
// Draws item Index into Rect of the list's canvas; a Rect whose left is 3
// is the closed field, other values the open list.
using TDrawItemEvent = std::function<void(TWinControl* Control, int32_t Index, const RECT& Rect,
                                          TOwnerDrawState State)>;

// A list of the toolbar or an application: the drop-down with its window
// notifications, owner drawing through the list's canvas, and the open
// list as a pop-up.
class TZqTBCustomCombo : public TCustomComboBox {
public:
  explicit TZqTBCustomCombo(TComponent* AOwner);
  ~TZqTBCustomCombo() override;

  // The text of the field; choosing an item sets it to the item's text.
  const UnicodeString& Text() const { return FText; }
  void SetText(const UnicodeString& Value);
  // Chooses an item (-1: none) and shows its text.
  void SetItemIndex(int32_t Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value);
  int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value; }
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }
  bool OwnerDrawn() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }

  // The closed field as a one-line edit: typing edits its text (at most
  // MaxLength characters when that is above 0), Return applies it, Escape
  // takes the text back. Without it the keyboard only moves the choice.
  bool EditField() const { return FEditField; }
  void SetEditField(bool Value);
  // A field whose typed text must be a number above 0 (font sizes): Return
  // with any other text takes the text back and sends nothing.
  bool NumberField = false;
  // The caret and the other end of the selection in the field's text.
  int32_t SelStart() const { return FCaret; }
  int32_t SelLength() const { return std::abs(FCaret - FAnchor); }
  // The keyboard changed the text or the choice since the field last
  // showed a value; Escape goes back to that value.
  bool FieldEdited() const { return FFieldEdited; }

  // The list's window notifications, as the open list sends them: it
  // opens, the user left it without choosing, it closed, another item was
  // highlighted, the text was edited.
  virtual void NotifyDropDown();
  virtual void NotifySelEndCancel();
  virtual void NotifyCloseUp();
  virtual void NotifySelChange();
  virtual void NotifyEditChange();
  // The user picks item Index in the open list: highlight, then close.
  void ChooseItem(int32_t Index);
  // The user leaves the open list without choosing.
  void CancelDropDown();
  bool DroppedDown() const { return FDroppedDown; }
  // Opens the list as the mouse does (a pop-up under the field).
  void OpenPopup();

  // Draws one item through OnDrawItem (owner-drawn lists) or as text.
  void DrawItem(TCanvas& Canvas, int32_t Index, const RECT& Rect, TOwnerDrawState State);

  TNotifyEvent OnChange;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  // Installed by an edit-control action: told of every click.
  TNotifyEvent _OnClick;
  // The list is sending a choice: it is not refreshed from the editor.
  bool FLockUpdate = false;
  // The linked editor.
  TZqCustomRtfEdit* FRtfEdit = nullptr;

  // A canvas for measuring in the list's font.
  TCanvas& MeasureCanvas();
  // The canvas an item is being drawn on (OnDrawItem draws there).
  TCanvas& DrawCanvas() { return FDrawCanvas != nullptr ? *FDrawCanvas : MeasureCanvas(); }
  // The field's font (name, height in pixels negative).
  UnicodeString FontName = u"Liberation Sans";
  int32_t FontHeight = -11;

  void Click() override;
  void WndProc(TMessage& Message) override;

protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void DoEnter() override;
  void DoExit() override;
  // Return in the closed field: the base chooses the item that the text
  // names and runs the click and change handling.
  virtual void ApplyFieldText();
  // Escape: back to the text and item of before the keyboard changed them.
  void RestoreFieldText();
  // The first item whose text without surrounding blanks equals Text,
  // ignoring case; -1 when none.
  int32_t ItemOfText(const UnicodeString& Text);
  // The text and item before the keyboard changed them.
  const UnicodeString& FieldSavedText() const { return FFieldText; }
  int32_t FieldSavedIndex() const { return FFieldIndex; }
  void EndFieldEdit() { FFieldEdited = false; }
  virtual void Change();
  virtual void DoDropDown();
  void PaintWindow(HDC dc) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TZqComboPopup;
  UnicodeString FText;
  TComboBoxStyle FStyle = csDropDown;
  int32_t FItemHeight = 16;
  int32_t FDropDownCount = 8;
  int32_t FMaxLength = 0;
  bool FSorted = false;
  UnicodeString FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FDroppedDown = false;
  bool FEditField = false;
  bool FFieldEdited = false;
  UnicodeString FFieldText;
  int32_t FFieldIndex = -1;
  int32_t FCaret = 0;
  int32_t FAnchor = 0;
  // The field took the keyboard and no key or press came since: a press
  // now is the one that brought the keyboard.
  bool FEnteredByPress = false;
  void BeginFieldEdit();
  void MoveCaret(int32_t Position, bool Extend);
  void ReplaceSelection(const UnicodeString& With);
  int32_t CaretAt(int32_t X);
  TCanvas* FDrawCanvas = nullptr;
  std::unique_ptr<TBitmap> FMeasureBitmap;
  std::unique_ptr<QWidget> FPopup;
};

// A list with the close-up rule: a choice goes out only when the list
// closes, a cancelled one is taken back.
class TZqTBCombo : public TZqTBCustomCombo {
public:
  explicit TZqTBCombo(TComponent* AOwner);

  void NotifyDropDown() override;
  void NotifySelEndCancel() override;
  void NotifyCloseUp() override;
  // Moving through the open list sends nothing.
  void NotifySelChange() override {}

  // Shows the editor's current value; nothing here.
  virtual void UpdateFromEditor() {}

protected:
  // Return applies the typed text as a choice on close-up would.
  void ApplyFieldText() override;
  // The close-up rule once the list is closed and not cancelled; a Typed
  // text that names no item stays as typed.
  void ApplyChoice(bool Typed);

public:

  // Enabled state remembered while the tool panel is disabled.
  bool FLastEnabled = true;
  bool FLastEnabledValid = false;
  // Group breaks in front of the list in the toolbar's configuration.
  int32_t _AddSpace = 0;
  // Text and item index when the list opened.
  UnicodeString FCTStr;
  int32_t SaveIndex = -1;
  bool WasCancelled = false;
  // The font list's items from here on are its fixed list; those before
  // are the document's fonts that each opening adds.
  int32_t iFontNameLocked = 0;
  // The last font name the editor reported.
  UnicodeString fLastFontName;
};

// ------------------------------------------------------ toolbar lists

enum TFontSelChoice : uint8_t { fsPrinterFonts, fsScreenFonts };

// The six lists of the toolbar, by their Tag.
enum TZqToolbarListKind : uint8_t {
  zqlkFontName = 1,
  zqlkFontSize = 2,
  zqlkFontColor = 3,
  zqlkStyle = 4,
  zqlkBKColor = 5,
  zqlkParColor = 6
};

// What the toolbar's lists read of the toolbar that makes them, and the
// toolbar's handlers they call. The toolbar implements it.
class IZqToolbarListHost {
public:
  virtual ~IZqToolbarListHost() = default;
  // The tool control: the lists' parent, editor, image list and
  // background mode.
  virtual TZqCustomToolCtrl* ListToolCtrl() = 0;
  virtual int32_t ListButtonHeight() = 0;
  virtual int32_t ListFontSizeFrom() = 0;
  virtual int32_t ListFontSizeTo() = 0;
  virtual TFontSelChoice ListFontChoice() = 0;
  virtual bool ListTrueTypeOnly() = 0;
  virtual bool ListShowFont() = 0;
  virtual bool ListNoEditItemsInStyleList() = 0;
  // The toolbar's font name.
  virtual UnicodeString ListFontName() = 0;
  // Entry n (0 to 15) of the tool control's default palette.
  virtual TColor ListPaletteColor(int32_t n) = 0;
  // The pending group breaks; taking them sets the counter to 0.
  virtual int32_t ListTakeGap() = 0;
  // The toolbar's handlers: a list's text changed (OnChange), a list was
  // clicked (ElementClick), a list closed (OnExit).
  virtual void ListChange(TObject* Sender) = 0;
  virtual void ListElementClick(TObject* Sender) = 0;
  virtual void ListExit(TObject* Sender) = 0;
  // Appends the list to the toolbar's element list.
  virtual void ListAppendElement(TWinControl* List) = 0;
};

// The toolbar's list of that kind (made when Existing is nil, else
// refreshed and appended again): parent, events, owner drawing, width,
// items and hint.
TZqTBCombo* ZqCreateToolbarList(IZqToolbarListHost& Host, TZqToolbarListKind Kind,
                                TZqTBCombo* Existing);
// The hint of a list or button: the action texts of (Group, Number).
// Found: Hint set, ShowHint on, ParentShowHint off; else ShowHint off.
void ZqSetListHint(TZqTBCustomCombo& List, int32_t Group, int32_t Number);
// The action key of a toolbar list's hint.
int32_t ZqToolbarListHintNumber(TZqToolbarListKind Kind);

// The toolbar lists' painters and drop-down handlers.
bool ZqPaintItemBackground(IZqToolbarListHost& Host, TCanvas& Canvas, const RECT& Rect);
void ZqDrawTextItem(IZqToolbarListHost& Host, TZqTBCombo& List, TCanvas& Canvas, int32_t Index,
                    RECT Rect);
void ZqDrawColorItem(IZqToolbarListHost& Host, TZqTBCombo& List, TCanvas& Canvas,
                     int32_t Index, RECT Rect);
// Two serif capital T, grey at (x, y) and Front at (x + 3, y + 3).
void ZqDrawTrueTypeMark(TCanvas& Canvas, int32_t x, int32_t y, TColor Front);
void ZqFontListDropDown(TZqTBCombo& List);
void ZqStyleListDropDown(IZqToolbarListHost& Host, TZqTBCombo& List);
void ZqListCloseUp(IZqToolbarListHost& Host, TZqTBCombo& List);

// Fills a font list with the installed fonts: the printer's unless
// ScreenFonts or there is no printer (they are the same list here); with
// TrueTypeOnly only usable TrueType fonts.
void ZqFillFontNames(TStrings& Items, bool ScreenFonts, bool TrueTypeOnly);
// Refills a style list from the paragraph styles of the editor's document
// (with the edit items unless NoEditItems); the index of SelectName.
int32_t ZqFillStyleNames(TZqCustomRtfEdit* Editor, TStrings& Items, bool NoEditItems,
                         const UnicodeString& SelectName);

// Selects the item of a number list equal to Value, inserting " Value"
// before the first greater item (or at the end) when none is; a value
// below 0 deselects.
void SelectNumberItem(TZqTBCustomCombo& List, int32_t Value);

// ------------------------------------------------- the stand-alone list

enum TZqComboBoxStyle : uint8_t {
  cbsStandard,
  cbsPrinterFonts,
  cbsScreenFonts,
  cbsAnyFonts,
  cbsTrueTypeFonts,
  cbsFontSize,
  cbsFontSizeManual,
  cbsColor,
  cbsBKColor,
  cbsParColor,
  cbsHtmlFontSize,
  cbsParAlignment,
  cbsStyleNames,
  cbsStyleNamesEx,
  cbsIntelligentFontList
};

// The message that gives a list its editor (second parameter; 0 for
// none); the list then shows the editor's values.
constexpr UINT ZqMsgLinkEditor = 47105;

class TZqComboBox : public TZqTBCombo {
public:
  explicit TZqComboBox(TComponent* AOwner);
  ~TZqComboBox() override;

  TZqComboBoxStyle ComboBoxStyle() const { return FComboBoxStyle; }
  void SetComboBoxStyle(TZqComboBoxStyle Value);
  bool DontApplyChanges = false;
  bool NoEditItemsInStyleList = false;
  // After every fill.
  TNotifyEvent OnUpdateItems;

  void UpdateItems();
  void UpdateFromEditor() override;
  // The first item whose text without surrounding blanks equals Text,
  // ignoring case; -1 when none.
  int32_t IndexOf(const UnicodeString& Text) const;

  void Click() override;
  void WndProc(TMessage& Message) override;

  TBitmap& TrueTypeBitmap() { return *FBitmap; }

protected:
  void DoDropDown() override;

private:
  void DrawText(TCanvas& Canvas, int32_t Index, RECT Rect, TOwnerDrawState State);
  void DrawColor(TCanvas& Canvas, int32_t Index, RECT Rect);
  void SetPainter(bool Owner, bool Colour);
  TColor ColorOf(int32_t Number);
  TZqCustomRichText* RichEdit() const;

  TZqComboBoxStyle FComboBoxStyle = cbsStandard;
  std::unique_ptr<TBitmap> FBitmap;
};

bool ZqIsFontStyle(TZqComboBoxStyle Style);
