/*
 * Draws and drives the combo boxes that show and change fonts, sizes, colours, alignment and
 * paragraph styles of a rich text editor. The base list paints its own field, keeps caret and
 * selection, and opens a popup which reports back through ChooseItem or CancelDropDown; these turn
 * into a fixed run of Notify calls. The next class remembers text and index at drop-down so that a
 * close-up can apply or undo the choice, and the last one fills itself by style, follows the
 * editor and sends it commands from Click. Free functions build and paint similar lists for a
 * toolbar host. Choices flow from Click to the editor or host, while UpdateFromEditor brings the
 * editor's state back, with FLockUpdate keeping the two from feeding each other.
 */
#include "controls/ZqTBCombo.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "controls/ZqActnStr.h"
#include "controls/ZqImageList.h"
#include "controls/ZqTBFonts.h"
#include "controls/ZqToolbarCodes.h"

namespace {

// Shared by painting, hit testing and the width of the toolbar's style list, so the button is
// drawn where MouseDown looks for it.
constexpr int32_t kButtonWidth = 16;
// Function key codes are consecutive, so F1 plus 3 is F4.
constexpr WORD kKeyF4 = VK_F1 + 3;

// Packs a plain number into an item's object slot, so the item carries its value beside its text.
// The result points at no object and must not be dereferenced.
TObject* AsObject(intptr_t v) { return reinterpret_cast<TObject*>(v); }

bool IsSeparator(const UnicodeString& text) { return text == ZqFontListSeparator; }

// The number in an item text ("  12", " 10.5"): its whole part, 0 when
// it is none.
int32_t NumberOf(const UnicodeString& text) {
  // The list texts carry a leading blank, hence the trim. The cast drops the fraction: " 10.5"
  // gives 10, and a text that is no number gives 0.
  const UnicodeString t = Trim(text);
  const double v = StrToFloatDef(t, 0.0);
  return static_cast<int32_t>(v);
}

// A serif capital T with its top left at (x, y).
void DrawT(TCanvas& c, int32_t x, int32_t y) {
  // The strokes stay within 8 columns and 9 rows, x to x + 7 and y to y + 8. ZqDrawTrueTypeMark
  // and the 12 by 12 bitmap of TZqComboBox count on that size.
  auto line = [&c](int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
  };
  line(x, y, x, y + 4);
  line(x + 7, y, x + 7, y + 4);
  line(x + 1, y, x + 1, y + 2);
  line(x + 2, y, x + 2, y + 1);
  line(x + 6, y, x + 6, y + 2);
  line(x + 5, y, x + 5, y + 1);
  line(x + 3, y, x + 3, y + 8);
  line(x + 4, y, x + 4, y + 8);
  line(x + 1, y + 8, x + 6, y + 8);
}

// Gives nil both for a nil editor and for an editor of another class, so callers need only one
// test before they use the richer interface.
TZqCustomRichText* RichOf(TZqCustomRtfEdit* edit) { return dynamic_cast<TZqCustomRichText*>(edit); }

// The document's default text attributes, nil without a document.
TZqAbstractCharAttrInterface* DefaultTextAttr(TZqCustomRtfEdit* edit) {
  if (edit == nullptr || edit->Memo() == nullptr || !edit->Memo()->HasData()) return nullptr;
  TZqRTFDataCollection* data = edit->RTFData();
  return data != nullptr ? data->ANSITextAttr() : nullptr;
}

// The font of the text at the editor's cursor, resolved as the text is laid
// out: the character's own attributes over its paragraph's style chain
// and the document's defaults. False without a document.
bool CursorFontOf(TZqCustomRtfEdit* edit, UnicodeString& name, int32_t& size) {
  // The size comes back in hundredths, which UpdateFromEditor divides by 100. On false neither
  // name nor size has been set here, so callers start them with their own defaults.
  if (edit == nullptr || edit->Memo() == nullptr || !edit->Memo()->HasData()) return false;
  return edit->Memo()->CursorTextFont(name, size);
}

}  // namespace

// ================================================================ popup

// The open list: a pop-up under the field that draws the items through the
// list's painter and reports the user's choice or cancel.
class TZqComboPopup : public QWidget {
public:
  // Mouse tracking delivers moves while no button is held, which lets the highlight follow the
  // pointer. The popup has no parent widget; the combo holds it and destroys it.
  explicit TZqComboPopup(TZqTBCustomCombo* combo)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), FCombo(combo) {
    setMouseTracking(true);
  }
  // Sizes and places the list afresh at each opening, so items that a drop-down handler has just
  // changed are taken into account. FChosen has to be cleared before the list shows, or a later
  // cancel would look like a choice left from the previous opening.
  void Open() {
    const int count = std::min<int>(FCombo->Items().Count(), std::max(1, FCombo->DropDownCount()));
    // Puts the current item on the last row shown, or starts at the top when it lies within the
    // first page. With 8 rows and item 20 the first row is 13; with item 3 the difference is
    // negative and becomes 0.
    FTop = std::max(0, FCombo->ItemIndex() - count + 1);
    FHot = FCombo->ItemIndex();
    const POINT at = FCombo->ClientToScreen({0, FCombo->Height()});
    // The two extra pixels are the frame, one above and one below the rows, which is why painting
    // and IndexAt start counting at y = 1.
    setGeometry(at.x, at.y, std::max(FCombo->Width(), 60), count * FCombo->ItemHeight() + 2);
    FChosen = false;
    show();
  }

protected:
  // Items are painted through the combo's DrawItem, which wants a TCanvas, so the whole list is
  // composed in a bitmap and copied to the widget in one go.
  void paintEvent(QPaintEvent*) override {
    TBitmap bmp(width(), height(), pf24bit);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetColor(clWindow);
    c.FillRect({0, 0, width(), height()});
    const int h = FCombo->ItemHeight();
    for (int i = FTop, y = 1; i < FCombo->Items().Count() && y < height(); ++i, y += h) {
      TOwnerDrawState state;
      if (i == FHot) state.Include(odSelected);
      FCombo->DrawItem(c, i, RECT{1, y, width() - 1, y + h}, state);
    }
    c.Brush().SetColor(clGray);
    c.FrameRect({0, 0, width(), height()});
    QPainter p(this);
    p.drawImage(0, 0,
                QImage(reinterpret_cast<const uchar*>(bmp.PixelRow(0)), bmp.Width(), bmp.Height(),
                       bmp.Stride(), QImage::Format_RGB32));
  }
  // Takes off the frame pixel before dividing. With FTop 5 and rows of 16, y = 40 gives 5 + 39 /
  // 16 = 7. The result can lie past the last item, so callers check it against the count.
  int IndexAt(int y) const { return FTop + (y - 1) / std::max(1, FCombo->ItemHeight()); }
  void mouseMoveEvent(QMouseEvent* e) override {
    const int i = IndexAt(static_cast<int>(e->position().y()));
    if (i != FHot && i < FCombo->Items().Count()) {
      FHot = i;
      update();
    }
  }
  void wheelEvent(QWheelEvent* e) override {
    const int count = FCombo->Items().Count();
    const int visible = std::max(1, height() / std::max(1, FCombo->ItemHeight()));
    // Moves three rows for a wheel event whatever the size of its delta. The upper bound keeps the
    // last page full: 20 items with 8 visible stop at row 12. The highlight stays on its item even
    // when that scrolls out of sight.
    FTop = std::clamp(FTop + (e->angleDelta().y() < 0 ? 3 : -3), 0, std::max(0, count - visible));
    update();
  }
  // The choice falls on the release, not on the press. A release outside the list chooses nothing
  // and leaves it open.
  void mouseReleaseEvent(QMouseEvent* e) override {
    const int i = IndexAt(static_cast<int>(e->position().y()));
    if (rect().contains(e->position().toPoint()) && i >= 0 && i < FCombo->Items().Count()) {
      // FChosen must be set before hide, because hideEvent runs from there and would otherwise
      // cancel the drop-down. The list is hidden before the choice is passed on, so a dialog
      // opened by the command does not meet an open popup.
      FChosen = true;
      hide();
      Choose(i);
    }
  }
  // The keyboard in the open list: the arrows move the highlight, Return
  // (or F4, Alt+Up, Alt+Down) chooses it, Escape leaves without choosing.
  void keyPressEvent(QKeyEvent* e) override {
    const int count = FCombo->Items().Count();
    const int visible = std::max(1, height() / std::max(1, FCombo->ItemHeight()));
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    switch (e->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (!alt) {
          if (count > 0) {
            // Without a highlight either arrow starts at the first item; otherwise the step stops
            // at both ends and does not wrap.
            FHot = FHot < 0 ? 0 : std::clamp(FHot + (e->key() == Qt::Key_Down ? 1 : -1), 0,
                                             count - 1);
            // Scrolls just far enough to show the highlight: with 8 visible rows from 0, moving to
            // item 8 makes row 1 the first.
            if (FHot < FTop) FTop = FHot;
            if (FHot >= FTop + visible) FTop = FHot - visible + 1;
            update();
          }
          return;
        }
        [[fallthrough]];
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_F4:
        if (FHot >= 0 && FHot < count) {
          FChosen = true;
          hide();
          Choose(FHot);
        } else {
          // Nothing is highlighted, so FChosen stays false and hideEvent treats this as a cancel.
          hide();
        }
        return;
      case Qt::Key_Escape:
        hide();
        return;
      default:
        QWidget::keyPressEvent(e);
    }
  }
  // The common way out for closing without a choice, whether by Escape or because the popup was
  // dismissed from outside. The DroppedDown test keeps a list that has already been closed from
  // being cancelled twice.
  void hideEvent(QHideEvent*) override {
    if (!FChosen && FCombo->DroppedDown()) Guarded([this] { FCombo->CancelDropDown(); });
  }

private:
  // The choice runs the list's command (a dialog may open): what it
  // raises is shown, and the program goes on.
  void Choose(int index) {
    Guarded([this, index] { FCombo->ChooseItem(index); });
  }
  // Qt does not support exceptions leaving an event handler, so what a step throws stops here and
  // goes to the application's handler.
  template <class F>
  void Guarded(F&& step) {
    try {
      step();
    } catch (...) {
      Application().HandleException(FCombo);
    }
  }

  // Not owned: the combo owns this popup and must outlive it.
  TZqTBCustomCombo* FCombo;
  // Index of the item on the first visible row.
  int FTop = 0;
  // Index of the highlighted item, -1 for none. It is separate from the combo's ItemIndex, which
  // changes only once an item is chosen.
  int FHot = -1;
  // Tells hideEvent whether the closing follows a choice or is a cancel.
  bool FChosen = false;
};

// ====================================================== TZqTBCustomCombo

TZqTBCustomCombo::TZqTBCustomCombo(TComponent* AOwner) : TCustomComboBox(AOwner) {
  // A click on the field puts the caret there or opens the list; it is no
  // choice. Only a choice (close-up, Return, the arrows) runs the click
  // handling, which sends the list's value to the editor and gives the
  // editor the keyboard.
  TControlStyle style = ControlStyle();
  style.Exclude(csClickEvents);
  SetControlStyle(style);
}

TZqTBCustomCombo::~TZqTBCustomCombo() {
  // An open list goes without telling anybody: the handlers may be gone.
  FDroppedDown = false;
  OnCloseUp = nullptr;
  // The popup keeps a raw pointer to this list, so it is destroyed while the list still exists.
  FPopup.reset();
  Destroying();
}

// Sets the field without raising Change and without looking for a matching item, so ItemIndex
// stays as it was. The edit state and the caret are reset before the comparison, which means that
// even an equal text ends a pending edit.
void TZqTBCustomCombo::SetText(const UnicodeString& Value) {
  FFieldEdited = false;
  FCaret = FAnchor = static_cast<int32_t>(Value.size());
  if (Value == FText) return;
  FText = Value;
  Invalidate();
}

// Makes the text follow the index; -1 empties the field. Where the text has to survive, the code
// calls TCustomComboBox::SetItemIndex directly, which moves the index only. No click or change is
// raised here.
void TZqTBCustomCombo::SetItemIndex(int32_t Value) {
  TCustomComboBox::SetItemIndex(Value);
  FText = ItemIndex() >= 0 ? Items().Strings(ItemIndex()) : UnicodeString();
  FFieldEdited = false;
  FCaret = FAnchor = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TZqTBCustomCombo::SetEditField(bool Value) {
  FEditField = Value;
  FFieldEdited = false;
  Invalidate();
}

// ------------------------------------------------- the field's keyboard

void TZqTBCustomCombo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Arrows move the choice; Return applies a typed text or a moved
    // choice, and otherwise goes on (a dialog's default button).
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // All keys are claimed by an edit field, and by a choose-only list once the arrows have moved
    // its choice, because Return then has something to apply and Escape something to undo.
    if (FEditField || FFieldEdited) Message.Result |= DLGC_WANTALLKEYS;
    return;
  }
  TCustomComboBox::WndProc(Message);
}

// Saves the text and index that Escape goes back to. It acts only on the first change of an edit,
// and must run before FText or the index is touched; the caller sets FFieldEdited afterwards.
void TZqTBCustomCombo::BeginFieldEdit() {
  if (FFieldEdited) return;
  FFieldText = FText;
  FFieldIndex = ItemIndex();
}

// The selection is the span between FAnchor and FCaret. Extend leaves the anchor in place and so
// grows or shrinks the selection; without it both meet and nothing is selected.
void TZqTBCustomCombo::MoveCaret(int32_t Position, bool Extend) {
  FCaret = std::clamp(Position, 0, static_cast<int32_t>(FText.size()));
  if (!Extend) FAnchor = FCaret;
  Invalidate();
}

// The one path by which typing and deleting change the field; an empty With deletes. With "Arial"
// fully selected, typing T leaves "T" and the caret at 1. Losing the index must not lose the text,
// so it is cleared through the base class.
void TZqTBCustomCombo::ReplaceSelection(const UnicodeString& With) {
  const int32_t from = std::min(FCaret, FAnchor);
  const int32_t count = std::abs(FCaret - FAnchor);
  UnicodeString text = FText;
  text.replace(static_cast<size_t>(from), static_cast<size_t>(count), With);
  // The limit refuses only a change that makes the text longer. A text that is already over the
  // limit, set by the program, can still be shortened.
  if (FMaxLength > 0 && static_cast<int32_t>(text.size()) > FMaxLength &&
      text.size() > FText.size()) {
    return;  // no room: the key is dropped
  }
  // A deletion that removes nothing must not start an edit, since that would drop the chosen
  // index.
  if (text == FText && With.empty()) return;
  BeginFieldEdit();
  FText = text;
  FFieldEdited = true;
  // The typed text is no choice until Return applies it.
  TCustomComboBox::SetItemIndex(-1);
  FCaret = FAnchor = from + static_cast<int32_t>(With.size());
  Invalidate();
  NotifyEditChange();
}

// Compares trimmed and without regard to case, so a typed "12" finds the item " 12". Among
// duplicates the first wins; -1 means no match.
int32_t TZqTBCustomCombo::ItemOfText(const UnicodeString& Text) {
  const UnicodeString wanted = Trim(Text);
  for (int32_t i = 0; i < Items().Count(); ++i) {
    if (SameText(Trim(Items().Strings(i)), wanted)) return i;
  }
  return -1;
}

// The index goes back through the base class, because the saved text need not be that of an item,
// for instance after an unlisted font name. SetText then restores the text and ends the edit.
void TZqTBCustomCombo::RestoreFieldText() {
  if (!FFieldEdited) return;
  const UnicodeString text = FFieldText;
  TCustomComboBox::SetItemIndex(FFieldIndex);
  SetText(text);
}

// A typed text that matches an item becomes that item; another text stays in the field with index
// -1. Click and Change run in both cases, so Return applies the value again even when nothing was
// edited. TZqTBCombo replaces this with its own checks.
void TZqTBCustomCombo::ApplyFieldText() {
  if (FFieldEdited && ItemIndex() < 0) {
    const int32_t i = ItemOfText(FText);
    if (i >= 0) SetItemIndex(i);
  }
  FFieldEdited = false;
  Click();
  Change();
}

// The inherited handling goes first and may consume the key by setting it to 0. Keys handled here
// are zeroed at the end; the early returns leave the key for others, such as a dialog that closes
// on Escape.
void TZqTBCustomCombo::KeyDown(WORD& Key, TShiftState Shift) {
  FEnteredByPress = false;
  TCustomComboBox::KeyDown(Key, Shift);
  if (Key == 0) return;
  const bool alt = Shift.Contains(ssAlt);
  const bool shift = Shift.Contains(ssShift);
  const int32_t count = Items().Count();
  auto choose = [this](int32_t index) {
    if (index == ItemIndex() && !FFieldEdited) return;
    BeginFieldEdit();
    SetItemIndex(index);
    // SetItemIndex has just cleared the flag. It is set again so that Escape returns to the state
    // before the first arrow press, however many items were passed since.
    FFieldEdited = true;
    FAnchor = 0;  // the chosen text is selected, so typing replaces it
    NotifySelChange();
  };
  switch (Key) {
    case kKeyF4:
      OpenPopup();
      break;
    case VK_DOWN:
    case VK_UP:
      if (alt) {
        OpenPopup();
      } else if (count > 0) {
        const int32_t i = ItemIndex();
        // With nothing chosen both arrows pick the first item. Otherwise the index moves by one
        // and stops at the ends, where choose finds it unchanged and sends nothing.
        choose(i < 0 ? 0 : std::clamp(i + (Key == VK_DOWN ? 1 : -1), 0, count - 1));
      }
      break;
    case VK_RETURN:
      ApplyFieldText();
      break;
    case VK_ESCAPE:
      if (!FFieldEdited) return;  // nothing to take back: the key goes on
      RestoreFieldText();
      break;
    case VK_HOME:
    case VK_END:
      if (FEditField) {
        MoveCaret(Key == VK_HOME ? 0 : static_cast<int32_t>(FText.size()), shift);
      } else if (count > 0) {
        choose(Key == VK_HOME ? 0 : count - 1);
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (!FEditField) return;
      // An arrow without Shift collapses a selection to the side it points at and does not move
      // further: with 2 to 5 selected, Left puts the caret at 2.
      if (!shift && FCaret != FAnchor) {
        MoveCaret(Key == VK_LEFT ? std::min(FCaret, FAnchor) : std::max(FCaret, FAnchor), false);
      } else {
        MoveCaret(FCaret + (Key == VK_LEFT ? -1 : 1), shift);
      }
      break;
    case VK_BACK:
    case VK_DELETE:
      if (!FEditField) return;
      if (FCaret == FAnchor) {
        if (Key == VK_BACK && FCaret == 0) break;
        if (Key == VK_DELETE && FCaret >= static_cast<int32_t>(FText.size())) break;
        // With no selection one character is selected first, so a single routine does the
        // deleting. At caret 3, Backspace covers 2 to 3 and Delete covers 3 to 4; the two tests
        // above keep the anchor inside the text.
        FAnchor = FCaret + (Key == VK_BACK ? -1 : 1);
      }
      ReplaceSelection(UnicodeString());
      break;
    default:
      if (FEditField && Key == 'A' && Shift.Contains(ssCtrl)) {
        FAnchor = 0;
        MoveCaret(static_cast<int32_t>(FText.size()), true);
        break;
      }
      return;
  }
  Key = 0;
}

void TZqTBCustomCombo::KeyPress(char16_t& Key) {
  TCustomComboBox::KeyPress(Key);
  // Control characters (Return, Escape, Backspace, Tab) are keys, not text.
  if (Key < 0x20 || Key == 0x7F) return;
  // A choose-only list ignores the character, yet the key is still consumed below.
  if (FEditField) ReplaceSelection(UnicodeString(1, Key));
  Key = 0;
}

void TZqTBCustomCombo::DoEnter() {
  TCustomComboBox::DoEnter();
  // Entering the field selects its text, so typing replaces it; also when
  // a click on the text brought the keyboard here: the press reaches the
  // field after the keyboard did, and leaves the selection.
  FAnchor = 0;
  FCaret = static_cast<int32_t>(FText.size());
  // Remains set until the next key, left press or exit. MouseDown reads it to tell the press that
  // brought the keyboard from a later one.
  FEnteredByPress = true;
  Invalidate();
}

void TZqTBCustomCombo::DoExit() {
  FEnteredByPress = false;
  TCustomComboBox::DoExit();
}

// Finds the caret position nearest to X by comparing with the middle of each character. With
// characters 8 wide the first spans 4 to 12, so X = 7 gives 0 and X = 9 gives 1. The left edge of
// 4 matches the text start in PaintWindow.
int32_t TZqTBCustomCombo::CaretAt(int32_t X) {
  TCanvas& c = MeasureCanvas();
  const int32_t left = 3 + 1;
  int32_t best = 0;
  for (int32_t i = 1; i <= static_cast<int32_t>(FText.size()); ++i) {
    const int32_t prev = left + c.TextWidth(FText.substr(0, static_cast<size_t>(i - 1)));
    const int32_t next = left + c.TextWidth(FText.substr(0, static_cast<size_t>(i)));
    if (X >= (prev + next) / 2) best = i;
  }
  return best;
}

void TZqTBCustomCombo::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  Invalidate();
}

void TZqTBCustomCombo::SetItemHeight(int32_t Value) { FItemHeight = std::max(1, Value); }

// Sorts once, at the call. The chosen text is copied beforehand because sorting moves the items
// under the index, and the text is then looked up at its new place.
void TZqTBCustomCombo::SetSorted(bool Value) {
  FSorted = Value;
  if (!Value) return;
  if (auto* list = dynamic_cast<TStringList*>(&Items())) {
    const UnicodeString text = FText;
    list->Sort();
    if (ItemIndex() >= 0) SetItemIndex(list->IndexOf(text));
  }
}

void TZqTBCustomCombo::SetHint(const UnicodeString& Value) {
  FHint = Value;
  SetShowHint(FShowHint);
}

void TZqTBCustomCombo::SetShowHint(bool Value) {
  FShowHint = Value;
  // Without a widget only the flag and the text are kept.
  if (QWidget* w = Widget()) {
    w->setToolTip(Value ? QString::fromUtf16(FHint.data(), static_cast<qsizetype>(FHint.size()))
                        : QString());
  }
}

// A small bitmap, made on first use, serves only to measure text. The font is set on each call, so
// a changed FontName or FontHeight takes effect the next time. The list owns the canvas it
// returns.
TCanvas& TZqTBCustomCombo::MeasureCanvas() {
  if (!FMeasureBitmap) FMeasureBitmap = std::make_unique<TBitmap>(4, 4, pf24bit);
  TCanvas& c = FMeasureBitmap->Canvas();
  c.Font().SetName(FontName);
  c.Font().SetHeight(FontHeight);
  return c;
}

// The flag is raised before the handler runs, so the handler already sees the list as dropped down
// and OpenPopup cannot be entered a second time.
void TZqTBCustomCombo::NotifyDropDown() {
  FDroppedDown = true;
  DoDropDown();
}

void TZqTBCustomCombo::NotifySelEndCancel() {}

void TZqTBCustomCombo::NotifyCloseUp() {
  FDroppedDown = false;
  if (OnCloseUp) OnCloseUp(this);
}

void TZqTBCustomCombo::NotifySelChange() {
  Click();
  Change();
}

void TZqTBCustomCombo::NotifyEditChange() { Change(); }

// Plays the full sequence of a user's choice. When called with the list closed it starts with
// NotifyDropDown, so that derived classes have their saved text and index before the close-up
// compares with them.
void TZqTBCustomCombo::ChooseItem(int32_t Index) {
  if (!FDroppedDown) NotifyDropDown();
  SetItemIndex(Index);
  NotifySelChange();
  NotifyCloseUp();
}

void TZqTBCustomCombo::CancelDropDown() {
  if (!FDroppedDown) return;
  NotifySelEndCancel();
  NotifyCloseUp();
}

void TZqTBCustomCombo::OpenPopup() {
  if (FDroppedDown) return;
  // While a modal window is up, only a list on that window opens: the
  // rest of the program waits for it.
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && (Widget() == nullptr || Widget()->window() != modal)) return;
  // Handlers may fill the items here, so this has to come before the popup works out its height
  // and first row.
  NotifyDropDown();
  if (!FPopup) FPopup = std::make_unique<TZqComboPopup>(this);
  static_cast<TZqComboPopup*>(FPopup.get())->Open();
}

void TZqTBCustomCombo::Click() { TWinControl::Click(); }

void TZqTBCustomCombo::Change() {
  if (OnChange) OnChange(this);
}

void TZqTBCustomCombo::DoDropDown() { TCustomComboBox::DropDown(); }

void TZqTBCustomCombo::DrawItem(TCanvas& Canvas, int32_t Index, const RECT& Rect,
                                TOwnerDrawState State) {
  // The OnDrawItem handlers get no canvas argument and ask for DrawCanvas() instead. The previous
  // pointer is put back by a destructor, which covers the early return and exceptions as well as
  // nested drawing.
  TCanvas* saved = FDrawCanvas;
  FDrawCanvas = &Canvas;
  struct TRestore {
    TCanvas*& Slot;
    TCanvas* Value;
    ~TRestore() { Slot = Value; }
  } restore{FDrawCanvas, saved};
  Canvas.Font().SetName(FontName);
  Canvas.Font().SetHeight(FontHeight);
  if (State.Contains(odSelected)) {
    Canvas.Brush().SetColor(clHighlight);
    Canvas.Font().SetColor(clHighlightText);
  } else {
    Canvas.Brush().SetColor(clWindow);
    Canvas.Font().SetColor(clWindowText);
  }
  // An owner painter gets the colours already set but must fill the ground itself, because the
  // default fill comes after this return.
  if (OwnerDrawn() && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  Canvas.FillRect(Rect);
  const UnicodeString text =
      Index >= 0 && Index < Items().Count() ? Items().Strings(Index) : FText;
  Canvas.Brush().SetStyle(bsClear);
  Canvas.TextRect(Rect, Rect.left + 2, Rect.top + (Rect.bottom - Rect.top -
                                                   Canvas.TextHeight(u"Ag")) / 2, text);
  Canvas.Brush().SetStyle(bsSolid);
}

void TZqTBCustomCombo::PaintWindow(HDC dc) {
  TCanvas canvas;
  canvas.SetHandle(dc);
  const int32_t w = Width(), h = Height();
  canvas.Brush().SetColor(Enabled() ? clWindow : clBtnFace);
  canvas.FillRect({0, 0, w, h});
  // The button with its arrow.
  const RECT button{w - kButtonWidth - 1, 1, w - 1, h - 1};
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect(button);
  canvas.Pen().SetColor(Enabled() ? clBlack : clGray);
  canvas.Brush().SetColor(Enabled() ? clBlack : clGray);
  const int32_t cx = (button.left + button.right) / 2, cy = (h - 3) / 2;
  const POINT arrow[3] = {{cx - 3, cy}, {cx + 4, cy}, {cx, cy + 4}};
  canvas.Polygon(arrow);
  canvas.Brush().SetColor(clGray);
  canvas.FrameRect({0, 0, w, h});
  // The field: the left of 3 tells the painters it is the closed field.
  const RECT field{3, 3, w - kButtonWidth - 2, h - 3};
  TOwnerDrawState state{odComboBoxEdit};
  const int32_t index = ItemIndex();
  // An edit field shows raw text with caret and selection while it has the keyboard, holds an
  // unapplied edit or has no item. The item painter takes over only when none of that holds.
  const bool editing = FEditField && (FFieldEdited || index < 0 || Focused());
  if (OwnerDrawn() && index >= 0 && !editing) {
    DrawItem(canvas, index, field, state);
  } else {
    canvas.Font().SetName(FontName);
    canvas.Font().SetHeight(FontHeight);
    canvas.Font().SetColor(Enabled() ? clWindowText : clGray);
    const int32_t y = field.top + (field.bottom - field.top - canvas.TextHeight(u"Ag")) / 2;
    int32_t x = field.left + 1;
    // Captures x by reference, so the scroll shift applied to x below also moves the caret and the
    // selection.
    auto at = [&](int32_t n) {
      return x + canvas.TextWidth(FText.substr(0, static_cast<size_t>(n)));
    };
    // A caret past the field's right end moves the text left, as a
    // one-line edit scrolls.
    if (editing && Focused()) x -= std::max(0, at(FCaret) - (field.right - 1));
    if (editing && Focused() && FCaret != FAnchor) {
      canvas.Brush().SetColor(clHighlight);
      canvas.FillRect({at(std::min(FCaret, FAnchor)), y, at(std::max(FCaret, FAnchor)),
                       y + canvas.TextHeight(u"Ag")});
    }
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(field, x, y, FText);
    if (editing && Focused()) {
      canvas.Pen().SetColor(clWindowText);
      canvas.MoveTo(at(FCaret), y);
      canvas.LineTo(at(FCaret), y + canvas.TextHeight(u"Ag"));
    }
  }
  // The device context belongs to the caller, so it is detached before the canvas goes out of
  // scope.
  canvas.SetHandle(nullptr);
}

void TZqTBCustomCombo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomComboBox::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  if (!Focused() && CanFocus()) SetFocus();
  // Read after SetFocus, because gaining the keyboard runs DoEnter, which sets this flag. Read
  // earlier, the entering click would move the caret and lose the selection.
  const bool entered = FEnteredByPress;
  FEnteredByPress = false;
  // In an edit field the text takes the click and the button opens the
  // list; elsewhere the whole field opens it. The click that gave the
  // field the keyboard leaves its text selected.
  if (FEditField && X < Width() - kButtonWidth - 1) {
    if (!entered) MoveCaret(CaretAt(X), Shift.Contains(ssShift));
    return;
  }
  OpenPopup();
}

// Forgets the linked editor when it is removed, so that later clicks and updates find nil and not
// a destroyed object.
void TZqTBCustomCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr &&
      AComponent == static_cast<TComponent*>(FRtfEdit)) {
    FRtfEdit = nullptr;
  }
}

// ============================================================ TZqTBCombo

TZqTBCombo::TZqTBCombo(TComponent* AOwner) : TZqTBCustomCombo(AOwner) {}

// Text and index are taken before the inherited call, whose handlers may refill the list and move
// the index. NotifyCloseUp needs the state from before that.
void TZqTBCombo::NotifyDropDown() {
  FCTStr = Text();
  SaveIndex = ItemIndex();
  WasCancelled = false;
  TZqTBCustomCombo::NotifyDropDown();
}

// Only records the cancel; the close-up that follows acts on it.
void TZqTBCombo::NotifySelEndCancel() { WasCancelled = true; }

void TZqTBCombo::NotifyCloseUp() {
  // The list is closed before the choice goes out, so a handler may open
  // it again.
  const bool cancelled = WasCancelled;
  // The inherited close-up is needed to mark the list closed, but would also run OnCloseUp. The
  // handler is therefore taken out for that call and put back; ApplyChoice decides whether it
  // runs.
  TNotifyEvent closeUp = OnCloseUp;
  TNotifyEvent none;
  OnCloseUp = none;
  TZqTBCustomCombo::NotifyCloseUp();
  OnCloseUp = closeUp;
  if (cancelled) {
    SetItemIndex(SaveIndex);
    if (FRtfEdit != nullptr && FRtfEdit->CanFocus()) FRtfEdit->SetFocus();
    return;
  }
  ApplyChoice(false);
}

// Return goes through the same ApplyChoice as the popup. This prepares the text and index to
// compare with, and turns back entries that cannot be used.
void TZqTBCombo::ApplyFieldText() {
  // Compared with the text of before the keyboard changed it, as a choice
  // is with the text of when the list opened.
  const bool edited = FieldEdited();
  FCTStr = edited ? FieldSavedText() : Text();
  SaveIndex = edited ? FieldSavedIndex() : ItemIndex();
  if (edited && ItemIndex() < 0) {
    const int32_t i = ItemOfText(Text());
    if (i >= 0) {
      // Sets the index alone and leaves the typed text, so that ApplyChoice still sees a
      // difference and then writes the item's own spelling, for example " 12" for a typed "12".
      TCustomComboBox::SetItemIndex(i);
    } else {
      const UnicodeString typed = Trim(Text());
      // In a number field "abc" and "0" both fail the test for a value above zero, while "10.5"
      // passes. In other edit fields only an empty text is turned back, so an unlisted font name
      // goes through.
      if (typed.empty() || (NumberField && !(StrToFloatDef(typed, 0.0) > 0.0))) {
        // Nothing a choice can be made of: the text goes back.
        RestoreFieldText();
        return;
      }
    }
  }
  EndFieldEdit();
  ApplyChoice(true);
}

// A changed text takes the spelling of its item, or, without an item, stays if typed and otherwise
// returns to SaveIndex. An unchanged text runs OnCloseUp, which for toolbar lists returns the
// keyboard to the editor. Click and Change follow in either case, so choosing the same value again
// still applies it.
void TZqTBCombo::ApplyChoice(bool Typed) {
  if (Text() != FCTStr) {
    if (ItemIndex() < 0) {
      if (!Typed) SetItemIndex(SaveIndex);
    } else {
      SetText(Items().Strings(ItemIndex()));
    }
  } else {
    if (OnCloseUp) OnCloseUp(this);
    if (ItemIndex() >= 0) SetText(Items().Strings(ItemIndex()));
  }
  Click();
  Change();
}

// ========================================================= toolbar lists

int32_t ZqToolbarListHintNumber(TZqToolbarListKind Kind) {
  switch (Kind) {
    case zqlkFontName: return 1;
    case zqlkFontSize: return 2;
    case zqlkFontColor: return 3;
    case zqlkStyle: return 86;
    case zqlkBKColor: return 4;
    case zqlkParColor: return 10;
  }
  return 0;
}

// Without an action text the hint is switched off. Otherwise the list stops following its parent's
// hint setting, so its own one counts.
void ZqSetListHint(TZqTBCustomCombo& List, int32_t Group, int32_t Number) {
  UnicodeString caption, hint;
  if (FindActionTexts(Group, Number, caption, hint)) {
    List.SetHint(hint);
    List.SetParentShowHint(false);
    List.SetShowHint(true);
  } else {
    List.SetShowHint(false);
  }
}

void ZqFillFontNames(TStrings& Items, bool ScreenFonts, bool TrueTypeOnly) {
  // The printer's fonts are the screen's here: both come from the font
  // configuration.
  (void)ScreenFonts;
  Items.BeginUpdate();
  Items.Clear();
  for (const UnicodeString& name : ZqInstalledFontNames()) {
    if (TrueTypeOnly && !IsTrueTypeFont(name)) continue;
    Items.Add(name);
  }
  Items.EndUpdate();
}

int32_t ZqFillStyleNames(TZqCustomRtfEdit* Editor, TStrings& Items, bool NoEditItems,
                         const UnicodeString& SelectName) {
  // Without a document or style collection the items are left as they are and -1 is returned,
  // which callers pass on to SetItemIndex as no selection.
  if (Editor == nullptr || Editor->Memo() == nullptr || !Editor->Memo()->HasData()) return -1;
  TZqRTFProps* props = Editor->RTFData()->RTFProps();
  if (props == nullptr || props->ParStyles() == nullptr) return -1;
  return props->ParStyles()->GetStringList(Items, !NoEditItems, SelectName);
}

// Sets up a new list or an existing one again, so a rebuild of the toolbar can keep its controls.
// The handlers hold Host by reference, so the host must outlive the list.
TZqTBCombo* ZqCreateToolbarList(IZqToolbarListHost& Host, TZqToolbarListKind Kind,
                                TZqTBCombo* Existing) {
  TZqCustomToolCtrl* toolbar = Host.ListToolCtrl();
  TZqTBCombo* list = Existing;
  if (list == nullptr) {
    list = new TZqTBCombo(toolbar);
    // The tag is what the painters go by to tell the kinds apart. It is set only on creation, so
    // an existing list must be passed with the kind it was made for.
    list->SetTag(Kind);
  }
  list->SetParent(toolbar);
  list->SetTabStop(false);
  list->FontName = Host.ListFontName();
  list->OnChange = [&Host](TObject* Sender) { Host.ListChange(Sender); };
  list->OnCloseUp = [&Host, list](TObject*) { ZqListCloseUp(Host, *list); };
  list->OnClick = [&Host](TObject* Sender) { Host.ListElementClick(Sender); };
  list->SetStyle(csOwnerDrawFixed);
  const int32_t bh = Host.ListButtonHeight();
  // Four fifths of the button height: buttons of 25 give items of 20.
  list->SetItemHeight(MulDiv(bh, 4, 5));
  int32_t width = 2 * bh;
  switch (Kind) {
    case zqlkStyle: {
      // A sample as long as a usual style name fits the field beside the
      // drop-down button.
      width = list->MeasureCanvas().TextWidth(u"Heading 1 (Paragraph)") + kButtonWidth;
      list->OnDrawItem = [&Host, list](TWinControl*, int32_t i, const RECT& r, TOwnerDrawState) {
        ZqDrawTextItem(Host, *list, list->DrawCanvas(), i, r);
      };
      list->OnDropDown = [&Host, list](TObject*) { ZqStyleListDropDown(Host, *list); };
      break;
    }
    case zqlkFontName: {
      list->SetMaxLength(31);
      list->SetEditField(true);
      ZqFillFontNames(list->Items(), Host.ListFontChoice() == fsScreenFonts,
                      Host.ListTrueTypeOnly());
      list->SetSorted(true);
      // Counted after filling and sorting. This fixed part stays at the end of the list, and
      // InsertDocumentFonts removes what exceeds the count from the top before it adds the
      // document's fonts.
      list->iFontNameLocked = list->Items().Count();
      int32_t widest = 0;
      TCanvas& c = list->MeasureCanvas();
      for (int32_t i = 0; i < list->Items().Count(); ++i) {
        widest = std::max(widest, c.TextWidth(list->Items().Strings(i) + u"    "));
      }
      width = widest;
      list->OnDrawItem = [&Host, list](TWinControl*, int32_t i, const RECT& r, TOwnerDrawState) {
        ZqDrawTextItem(Host, *list, list->DrawCanvas(), i, r);
      };
      list->OnDropDown = [list](TObject*) { ZqFontListDropDown(*list); };
      break;
    }
    case zqlkFontSize: {
      width = bh < 16 ? 44 : 2 * bh;
      list->SetEditField(true);
      list->NumberField = true;
      list->Items().Clear();
      // A start of 0 counts as 1. If the end lies below the start, the list stays empty.
      const int32_t from = Host.ListFontSizeFrom() == 0 ? 1 : Host.ListFontSizeFrom();
      for (int32_t n = from; n <= Host.ListFontSizeTo(); ++n) {
        list->Items().AddObject(u" " + IntToStr(n), AsObject(n));
      }
      list->OnDrawItem = [&Host, list](TWinControl*, int32_t i, const RECT& r, TOwnerDrawState) {
        ZqDrawTextItem(Host, *list, list->DrawCanvas(), i, r);
      };
      list->OnDropDown = nullptr;
      break;
    }
    case zqlkFontColor:
    case zqlkBKColor:
    case zqlkParColor: {
      width = Kind == zqlkBKColor ? 3 * bh : 2 * bh;
      list->SetDropDownCount(16);
      list->Items().Clear();
      // One entry stands in until a drop-down asks the toolbar for the colours.
      list->Items().Add(u"0");
      list->OnDrawItem = [&Host, list](TWinControl*, int32_t i, const RECT& r, TOwnerDrawState) {
        ZqDrawColorItem(Host, *list, list->DrawCanvas(), i, r);
      };
      list->OnDropDown = [toolbar](TObject* Sender) { toolbar->OnColorDropDown(Sender); };
      break;
    }
  }
  list->SetBounds(Kind == zqlkFontName ? 4 : list->Left(), 4, width, bh);
  list->_AddSpace = Host.ListTakeGap();
  ZqSetListHint(*list, zqgListSelection, ZqToolbarListHintNumber(Kind));
  Host.ListAppendElement(list);
  return list;
}

// Returns true when the caller must not fill the ground: an image was drawn, or the mode wants
// none. In the solid mode, or when the image is not there, it sets the brush and font colours and
// returns false, so the caller's own FillRect paints in them.
bool ZqPaintItemBackground(IZqToolbarListHost& Host, TCanvas& Canvas, const RECT& Rect) {
  TZqCustomToolCtrl* toolbar = Host.ListToolCtrl();
  const TZqSpeedButtonBackgroundMode mode = toolbar->ImageBackgroundMode();
  if (mode == zqBKMClear) return true;
  auto* images = dynamic_cast<TZqImageList*>(toolbar->ZqImageList());
  if ((mode == zqImagebackground || mode == zqBKSolidColor) && images != nullptr) {
    const int32_t bh = Host.ListButtonHeight();
    TZqImageListItem* item = images->GetImage(bh, bh, false, false, false);
    bool painted = false;
    if (mode == zqImagebackground && item != nullptr) {
      item->Draw(Canvas, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top,
                 toolbar->ImagebackgroundNr(), false, false, 0);
      painted = true;
    }
    Canvas.Brush().SetColor(images->ImageBackgroundColor);
    Canvas.Font().SetColor(images->ImageBackgroundTextColor);
    return painted;
  }
  return false;
}

// The grey letter is drawn first and the front one three pixels right and down over it. Together
// they take 11 by 12 pixels, the height ZqDrawTextItem centres with.
void ZqDrawTrueTypeMark(TCanvas& Canvas, int32_t x, int32_t y, TColor Front) {
  Canvas.Pen().SetWidth(1);
  Canvas.Pen().SetStyle(psSolid);
  Canvas.Pen().SetColor(clGray);
  DrawT(Canvas, x, y);
  Canvas.Pen().SetColor(Front);
  DrawT(Canvas, x + 3, y + 3);
}

void ZqDrawTextItem(IZqToolbarListHost& Host, TZqTBCombo& List, TCanvas& Canvas, int32_t Index,
                    RECT Rect) {
  const bool painted = ZqPaintItemBackground(Host, Canvas, Rect);
  const UnicodeString text =
      Index >= 0 && Index < List.Items().Count() ? List.Items().Strings(Index) : List.Text();
  if (IsSeparator(text)) {
    if (!painted) Canvas.FillRect(Rect);
    const int32_t mid = (Rect.top + Rect.bottom) / 2;
    Canvas.Pen().SetColor(Canvas.Font().Color());
    Canvas.MoveTo(Rect.left, mid);
    Canvas.LineTo(Rect.right, mid);
    return;
  }
  const bool fontList = List.Tag() == zqlkFontName;
  // PaintWindow passes a field whose left is 3, while popup rows start at 1, so the position alone
  // tells the closed field from the open list.
  const bool closed = Rect.left == 3;
  Canvas.Font().SetName(fontList && Host.ListShowFont() && !closed ? text : Host.ListFontName());
  Canvas.Font().SetStyle({});
  // Three fifths of the item height: 20 gives -12. The negative sign asks for a character height,
  // without the internal leading.
  Canvas.Font().SetHeight(-MulDiv(List.ItemHeight(), 3, 5));
  if (!painted) Canvas.FillRect(Rect);
  int32_t x = Rect.left + 2;
  if (fontList) {
    if (IsTrueTypeFont(text)) {
      ZqDrawTrueTypeMark(Canvas, Rect.left + 2, (Rect.top + Rect.bottom - 12) / 2, clBlack);
    }
    Rect.left += 16;
    x = Rect.left + (closed ? 19 : 16);
  }
  Canvas.Brush().SetStyle(bsClear);
  const int32_t y = (Rect.top + Rect.bottom - Canvas.TextHeight(u"Ag")) / 2;
  Canvas.TextRect(Rect, x, y, text);
  Canvas.Brush().SetStyle(bsSolid);
}

void ZqDrawColorItem(IZqToolbarListHost& Host, TZqTBCombo& List, TCanvas& Canvas,
                     int32_t Index, RECT Rect) {
  const bool painted = ZqPaintItemBackground(Host, Canvas, Rect);
  if (!painted) Canvas.FillRect(Rect);
  Rect.left += 2;
  Rect.right -= 2;
  Rect.top += 1;
  Rect.bottom -= 1;
  TColor color = clWindow;
  // Item 0, or no item, shows the window colour in the background and paragraph lists. In the text
  // colour list number 0 is looked up like the others.
  if (Index > 0 || List.Tag() == zqlkFontColor) {
    const UnicodeString text =
        Index >= 0 && Index < List.Items().Count() ? List.Items().Strings(Index) : List.Text();
    const int32_t n = NumberOf(text);
    TZqCustomRichText* editor = Host.ListToolCtrl()->RtfEdit();
    if (editor != nullptr && editor->Memo() != nullptr && editor->Memo()->HasData()) {
      color = editor->GetTextColor(n);
    } else {
      // Without a document the number wraps into 16 palette entries: 18 shows entry 2.
      color = Host.ListPaletteColor(n & 15);
    }
  }
  Canvas.Brush().SetStyle(bsSolid);
  Canvas.Brush().SetColor(color);
  Canvas.Pen().SetStyle(psSolid);
  Canvas.Pen().SetWidth(1);
  Canvas.Pen().SetColor(clBlack);
  Canvas.Rectangle(Rect);
  if (List.Tag() == zqlkParColor) {
    const int32_t y = Rect.bottom - (Rect.bottom - Rect.top) / 3;
    Canvas.Pen().SetColor(clGray);
    Canvas.MoveTo(Rect.left + 2, y);
    Canvas.LineTo(Rect.right - 2, y);
  }
}

namespace {

// The document's fonts at the top of a font list, above its fixed part.
void InsertDocumentFonts(TZqTBCombo& List) {
  TStrings& items = List.Items();
  items.BeginUpdate();
  // Removes the previous document's entries: with 60 items and 50 fixed, ten are deleted from the
  // top. This holds only while additions go in at the start.
  for (int32_t n = items.Count() - List.iFontNameLocked; n > 0; --n) items.Delete(0);
  if (List.FRtfEdit != nullptr && List.FRtfEdit->Memo() != nullptr &&
      List.FRtfEdit->Memo()->HasData()) {
    List.FRtfEdit->FontListAssign(
        items, TZqFontListAssignMode{zqfla_Favorites, zqfla_InsertAtStart, zqfla_Seperator});
  }
  items.EndUpdate();
  // The old index no longer fits the changed list. Clearing it through the base class keeps the
  // text in the field; the index is set again only if the last font name is found.
  List.TCustomComboBox::SetItemIndex(-1);
  if (!List.fLastFontName.empty()) {
    for (int32_t i = 0; i < items.Count(); ++i) {
      if (SameText(items.Strings(i), List.fLastFontName)) {
        List.SetItemIndex(i);
        break;
      }
    }
  }
}

}  // namespace

void ZqFontListDropDown(TZqTBCombo& List) { InsertDocumentFonts(List); }

void ZqStyleListDropDown(IZqToolbarListHost& Host, TZqTBCombo& List) {
  TZqCustomRtfEdit* editor = Host.ListToolCtrl()->RtfEdit();
  if (editor == nullptr) return;
  const int32_t index = ZqFillStyleNames(editor, List.Items(), Host.ListNoEditItemsInStyleList(),
                                         editor->ActiveStyleName());
  List.SetItemIndex(index);
}

void ZqListCloseUp(IZqToolbarListHost& Host, TZqTBCombo& List) {
  (void)List;
  TZqCustomRichText* editor = Host.ListToolCtrl()->RtfEdit();
  if (editor != nullptr && editor->CanFocus()) editor->SetFocus();
  Host.ListExit(Host.ListToolCtrl());
}

// Selects a number and adds it when it is missing, which relies on ascending items. With 8, 10 and
// 12 listed, 11 meets 12 first and goes in at index 2; a number above all of them is appended. A
// negative value means no number and clears the field.
void SelectNumberItem(TZqTBCustomCombo& List, int32_t Value) {
  if (Value < 0) {
    List.SetItemIndex(-1);
    return;
  }
  const UnicodeString text = IntToStr(Value);
  if (List.Text() == text) return;
  TStrings& items = List.Items();
  for (int32_t i = 0; i < items.Count(); ++i) {
    const int32_t n = StrToIntDef(Trim(items.Strings(i)), 0);
    if (n == Value) {
      List.SetItemIndex(i);
      return;
    }
    if (n > Value) {
      items.InsertObject(i, u" " + text, AsObject(Value));
      List.SetItemIndex(i);
      return;
    }
  }
  List.SetItemIndex(items.AddObject(u" " + text, AsObject(Value)));
}

// =========================================================== TZqComboBox

bool ZqIsFontStyle(TZqComboBoxStyle Style) {
  // Tests a range, so the order of the enumerators matters: a style placed between these two
  // counts as a font list.
  return Style >= cbsPrinterFonts && Style <= cbsTrueTypeFonts;
}

TZqComboBox::TZqComboBox(TComponent* AOwner)
    : TZqTBCombo(AOwner), FBitmap(std::make_unique<TBitmap>(12, 12, pf24bit)) {
  SetStyle(csDropDownList);
}

TZqComboBox::~TZqComboBox() = default;

TZqCustomRichText* TZqComboBox::RichEdit() const { return RichOf(FRtfEdit); }

void TZqComboBox::SetComboBoxStyle(TZqComboBoxStyle Value) {
  if (Value == FComboBoxStyle) return;
  if (Value == cbsStyleNamesEx) {
    SetStyle(csOwnerDrawFixed);
  } else if (FComboBoxStyle == cbsStyleNamesEx) {
    SetStyle(csDropDownList);
  }
  // Stored after the comparison with the old style and before UpdateItems, which picks the items
  // and the painter by it.
  FComboBoxStyle = Value;
  // Font names and sizes may be typed; the other lists only choose.
  const bool sizes = Value == cbsFontSize || Value == cbsFontSizeManual || Value == cbsHtmlFontSize;
  SetEditField(ZqIsFontStyle(Value) || Value == cbsIntelligentFontList || sizes);
  NumberField = sizes;
  UpdateItems();
}

// Chooses between the colour painter, the text painter and plain drawing. Going plain leaves the
// owner-drawn style alone for cbsStyleNamesEx, which needs it.
void TZqComboBox::SetPainter(bool Owner, bool Colour) {
  if (!Owner) {
    OnDrawItem = nullptr;
    if (FComboBoxStyle != cbsStyleNamesEx) SetStyle(csDropDownList);
    return;
  }
  SetStyle(csOwnerDrawFixed);
  if (Colour) {
    OnDrawItem = [this](TWinControl*, int32_t i, const RECT& r, TOwnerDrawState) {
      DrawColor(DrawCanvas(), i, r);
    };
  } else {
    OnDrawItem = [this](TWinControl*, int32_t i, const RECT& r, TOwnerDrawState s) {
      DrawText(DrawCanvas(), i, r, s);
    };
  }
}

int32_t TZqComboBox::IndexOf(const UnicodeString& Text) const {
  const UnicodeString wanted = Trim(Text);
  TStrings& items = const_cast<TZqComboBox*>(this)->Items();
  for (int32_t i = 0; i < items.Count(); ++i) {
    if (SameText(Trim(items.Strings(i)), wanted)) return i;
  }
  return -1;
}

// Rebuilds items and painter for the current style. The manual size list keeps the items it was
// given, and the standard and any-font lists are left wholly to the host, whose OnUpdateItems runs
// at the end for each style.
void TZqComboBox::UpdateItems() {
  TStrings& items = Items();
  auto addDocumentFonts = [this, &items] {
    if (FRtfEdit != nullptr && FRtfEdit->Memo() != nullptr && FRtfEdit->Memo()->HasData()) {
      FRtfEdit->FontListAssign(
          items, TZqFontListAssignMode{zqfla_Favorites, zqfla_InsertAtStart, zqfla_Seperator});
    }
  };
  switch (FComboBoxStyle) {
    case cbsPrinterFonts:
    case cbsScreenFonts:
      ZqFillFontNames(items, FComboBoxStyle != cbsPrinterFonts, false);
      addDocumentFonts();
      SetPainter(true, false);
      break;
    case cbsTrueTypeFonts:
      ZqFillFontNames(items, true, true);
      SetPainter(true, false);
      addDocumentFonts();
      break;
    case cbsFontSize:
      items.Clear();
      for (int32_t n = 6; n <= 72; ++n) items.AddObject(u" " + IntToStr(n), AsObject(n));
      SetPainter(true, false);
      break;
    case cbsFontSizeManual:
      SetPainter(true, false);
      break;
    case cbsColor:
    case cbsBKColor:
    case cbsParColor:
      SelectNumberItem(*this, 0);
      ZqFillColorCombo(RichEdit(), this);
      SetPainter(true, true);
      break;
    case cbsHtmlFontSize:
      items.Clear();
      for (int32_t n : {8, 10, 12, 14, 18, 24, 36}) items.AddObject(u" " + IntToStr(n), AsObject(n));
      SetPainter(true, false);
      break;
    case cbsParAlignment:
      items.Clear();
      // Click sends the item's index as the alignment value, so the order of these entries is part
      // of the meaning.
      for (TZqVCLString key : {meDiaAlLeft, meDiaAlCenter, meDiaAlRight, meDiaAlJustified}) {
        items.Add(GetVCLString(key));
      }
      SetItemIndex(0);
      SetPainter(false, false);
      break;
    case cbsStyleNames:
    case cbsStyleNamesEx: {
      items.Clear();
      const int32_t index =
          FRtfEdit != nullptr
              ? ZqFillStyleNames(FRtfEdit, items, NoEditItemsInStyleList, FRtfEdit->ActiveStyleName())
              : -1;
      SetItemIndex(index);
      SetPainter(FComboBoxStyle == cbsStyleNamesEx, false);
      break;
    }
    case cbsIntelligentFontList:
      // Below the document's fonts it keeps the usable TrueType fonts as
      // its fixed list, made at the first fill.
      if (iFontNameLocked == 0) {
        TStringList usable;
        CheckTrueTypeFonts(&usable, false);
        usable.Sort();
        items.Assign(&usable);
        iFontNameLocked = items.Count();
      }
      InsertDocumentFonts(*this);
      SetPainter(true, false);
      break;
    case cbsStandard:
    case cbsAnyFonts:
      break;
  }
  if (OnUpdateItems) OnUpdateItems(this);
}

void TZqComboBox::UpdateFromEditor() {
  // Click holds the lock while its command runs, so an editor that reports its new state meanwhile
  // does not change the list.
  if (FRtfEdit == nullptr || FLockUpdate) return;
  TZqCustomRichText* rich = RichEdit();
  if (ZqIsFontStyle(FComboBoxStyle)) {
    UnicodeString name;
    if (rich != nullptr) {
      name = rich->CurrAttr()->FontName();
    } else if (FRtfEdit->IsSelected()) {
      FRtfEdit->SelectedTextAttr()->GetFontName(name);
    } else {
      int32_t size = 0;
      CursorFontOf(FRtfEdit, name, size);
    }
    if (name.empty()) {
      if (TZqAbstractCharAttrInterface* defaults = DefaultTextAttr(FRtfEdit)) defaults->GetFontName(name);
    }
    if (name.empty()) {
      SetItemIndex(-1);
      return;
    }
    int32_t i = -1;
    for (int32_t k = 0; k < Items().Count(); ++k) {
      if (SameText(Items().Strings(k), name)) {
        i = k;
        break;
      }
    }
    // A font the list does not know is added, so the text's real font can still be shown.
    if (i < 0) i = Items().Add(name);
    SetItemIndex(i);
    return;
  }
  switch (FComboBoxStyle) {
    case cbsFontSize: {
      float size = 0.0f;
      bool found = false;
      if (FRtfEdit->IsSelected()) {
        found = FRtfEdit->SelectedTextAttr()->GetFontSize(size);
      } else {
        UnicodeString name;
        int32_t hundredths = 0;
        found = CursorFontOf(FRtfEdit, name, hundredths);
        // 1050 hundredths become 10.5.
        size = static_cast<float>(hundredths) / 100.0f;
      }
      // When selection or cursor give no usable size, the document's defaults are asked, and after
      // them the editor's current attributes. If those fail too, the field is emptied.
      if (!found || size <= 0.0f) {
        if (TZqAbstractCharAttrInterface* defaults = DefaultTextAttr(FRtfEdit)) {
          found = defaults->GetFontSize(size);
        }
      }
      if ((!found || size <= 0.0f) && rich != nullptr) {
        size = rich->CurrAttr()->Size();
        found = size > 0.0f;
      }
      if (!found || size <= 0.0f) {
        SetItemIndex(-1);
        return;
      }
      const UnicodeString text = FloatToStr(static_cast<double>(size));
      if (IndexOf(text) < 0) {
        // An unlisted size goes in after its whole number: 10.5 follows 10. When that is not
        // listed either, it goes to the top.
        const int32_t whole = IndexOf(IntToStr(static_cast<int32_t>(size)));
        Items().Insert(whole < 0 ? 0 : whole + 1, u" " + text);
      }
      SetItemIndex(IndexOf(text));
      break;
    }
    case cbsColor:
    case cbsBKColor: {
      int32_t nr = -1;
      bool found = false;
      TZqAbstractCharAttrInterface* attr = FRtfEdit->IsSelected()
                                               ? static_cast<TZqAbstractCharAttrInterface*>(
                                                     FRtfEdit->SelectedTextAttr())
                                               : FRtfEdit->CurrentCharAttr();
      if (attr != nullptr) {
        found = FComboBoxStyle == cbsColor ? attr->GetColorNr(nr) : attr->GetBGColorNr(nr);
      }
      if (!found && rich != nullptr) {
        nr = FComboBoxStyle == cbsColor ? rich->CurrAttr()->Color() : rich->CurrAttr()->BKColor();
        found = nr >= 0;
      }
      SelectNumberItem(*this, found ? nr : -1);
      break;
    }
    case cbsParColor: {
      int32_t nr = -1;
      // The current attributes are asked only when the first query fails. A number still at -1
      // makes SelectNumberItem clear the field.
      if (!FRtfEdit->AGet(ZqAT_BGColor, nr) && rich != nullptr) nr = rich->CurrAttr()->ParColor();
      SelectNumberItem(*this, nr);
      break;
    }
    case cbsStyleNames:
    case cbsStyleNamesEx:
      SetItemIndex(ZqFillStyleNames(FRtfEdit, Items(), NoEditItemsInStyleList,
                                    FRtfEdit->ActiveStyleName()));
      break;
    default:
      break;
  }
}

// Refreshes the items from the editor before the inherited call runs the drop-down handler. Font
// lists also select the editor's font again, since refilling discards the old positions.
void TZqComboBox::DoDropDown() {
  if (FRtfEdit != nullptr) {
    if (ZqIsFontStyle(FComboBoxStyle)) {
      UpdateItems();
      UpdateFromEditor();
    } else if (FComboBoxStyle == cbsColor || FComboBoxStyle == cbsBKColor ||
               FComboBoxStyle == cbsParColor) {
      ZqFillColorCombo(RichEdit(), this);
    } else if (FComboBoxStyle == cbsStyleNames || FComboBoxStyle == cbsStyleNamesEx) {
      ZqFillStyleNames(FRtfEdit, Items(), NoEditItemsInStyleList, UnicodeString());
    } else if (FComboBoxStyle == cbsIntelligentFontList) {
      InsertDocumentFonts(*this);
    }
  }
  TZqTBCombo::DoDropDown();
}

// Turns the choice into an editor command. OnClick runs in any case, but DontApplyChanges stops
// before _OnClick and the editor. Sizes pass a whole number in value, so 10.5 arrives as 10 there,
// while the text carries the exact entry.
void TZqComboBox::Click() {
  TZqTBCombo::Click();
  if (DontApplyChanges) return;
  if (_OnClick) _OnClick(this);
  if (FRtfEdit == nullptr) return;
  // The chosen item's text, or the text typed into the field.
  const UnicodeString text = ItemIndex() >= 0 ? Items().Strings(ItemIndex()) : Text();
  TZqSelNr typ = zqtNone;
  int32_t value = 0;
  switch (FComboBoxStyle) {
    case cbsPrinterFonts:
    case cbsScreenFonts:
    case cbsAnyFonts:
    case cbsTrueTypeFonts: typ = zqtName; break;
    case cbsColor: typ = zqtColor; value = NumberOf(text); break;
    case cbsBKColor: typ = zqtBkColor; value = NumberOf(text); break;
    case cbsParColor: typ = zqtParColor; value = NumberOf(text); break;
    case cbsParAlignment: typ = zqtParAlign; value = ItemIndex(); break;
    case cbsStyleNames:
    case cbsStyleNamesEx: typ = zqtStyleNames; break;
    case cbsFontSize:
    case cbsFontSizeManual:
    case cbsHtmlFontSize: typ = zqtSize; value = NumberOf(text); break;
    case cbsStandard:
    case cbsIntelligentFontList: break;
  }
  // Taken before the focus change and the command, as both can make the editor report back. It is
  // released on an exception too; otherwise the list would stop following the editor.
  FLockUpdate = true;
  try {
    if (FRtfEdit->Visible() && FRtfEdit->CanFocus()) FRtfEdit->SetFocus();
    if (typ != zqtNone) {
      TObject* sender = Parent() != nullptr ? static_cast<TObject*>(Parent()) : this;
      FRtfEdit->OnToolBarSelection(sender, typ, text, value);
    }
  } catch (...) {
    FLockUpdate = false;
    throw;
  }
  FLockUpdate = false;
}

void TZqComboBox::WndProc(TMessage& Message) {
  if (Message.Msg == ZqMsgLinkEditor) {
    auto* editor = reinterpret_cast<TZqCustomRtfEdit*>(Message.LParam);
    if (editor != FRtfEdit) {
      FRtfEdit = editor;
      // Asks the editor to announce its removal, which Notification relies on to clear the
      // pointer. A nil editor simply unlinks the list.
      if (editor != nullptr) editor->FreeNotification(this);
    }
    UpdateFromEditor();
    Message.Result = 0;
    return;
  }
  TZqTBCombo::WndProc(Message);
}

TColor TZqComboBox::ColorOf(int32_t Number) {
  TZqCustomRichText* editor = RichEdit();
  // A list without its own rich text editor borrows the one of the toolbar it sits on; failing
  // that, the fixed palette answers.
  if (editor == nullptr) {
    if (auto* tool = dynamic_cast<TZqCustomToolCtrl*>(Parent())) editor = tool->RtfEdit();
  }
  if (editor != nullptr && editor->Memo() != nullptr && editor->Memo()->HasData()) {
    return editor->GetTextColor(Number);
  }
  // Colours are in TColor order, blue-green-red, so 0x0000FF is red. The mask keeps the index
  // within the 16 entries.
  static const TColor kPalette[16] = {0x000000, 0x0000FF, 0x008000, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                      0x800080, 0x000080, 0x00FF00, 0xFFFF00, 0x808000, 0x800000,
                                      0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
  return kPalette[Number & 15];
}

void TZqComboBox::DrawColor(TCanvas& Canvas, int32_t Index, RECT Rect) {
  Canvas.FillRect(Rect);
  Rect.left += 2;
  Rect.right -= 2;
  Rect.top += 1;
  Rect.bottom -= 1;
  // Stands for item 0 and for an empty field: black for text, the window colour for backgrounds.
  TColor color = FComboBoxStyle == cbsColor ? clBlack : clWindow;
  if (Index > 0) {
    color = ColorOf(NumberOf(Items().Strings(Index)));
  }
  // The outline takes the font colour, so it stays visible on a highlighted row.
  const TColor line = Canvas.Font().Color();
  Canvas.Brush().SetColor(color);
  Canvas.Pen().SetColor(line);
  Canvas.Pen().SetWidth(1);
  Canvas.Rectangle(Rect);
  if (FComboBoxStyle == cbsParColor) {
    const int32_t y = Rect.bottom - (Rect.bottom - Rect.top) / 4;
    Canvas.Pen().SetColor(clGray);
    Canvas.MoveTo(Rect.left + 2, y);
    Canvas.LineTo(Rect.right - 2, y);
  }
}

void TZqComboBox::DrawText(TCanvas& Canvas, int32_t Index, RECT Rect, TOwnerDrawState State) {
  const UnicodeString text =
      Index >= 0 && Index < Items().Count() ? Items().Strings(Index) : Text();
  Canvas.FillRect(Rect);
  if (FComboBoxStyle == cbsStyleNamesEx) {
    // A paragraph of the style in its own look when the editor knows it.
    if (FRtfEdit != nullptr && FRtfEdit->Memo() != nullptr && FRtfEdit->Memo()->HasData()) {
      FRtfEdit->ParStylePaint(text, &Canvas, Rect);
    } else {
      Canvas.Brush().SetStyle(bsClear);
      Canvas.TextOut(Rect.left + 1, Rect.top + 1, text);
      Canvas.Brush().SetStyle(bsSolid);
    }
    if (State.Contains(odFocused)) Canvas.DrawFocusRect(Rect);
    return;
  }
  const bool fonts = ZqIsFontStyle(FComboBoxStyle) || FComboBoxStyle == cbsIntelligentFontList;
  if (fonts && IsSeparator(text)) {
    const int32_t mid = (Rect.top + Rect.bottom) / 2;
    Canvas.Pen().SetColor(Canvas.Font().Color());
    Canvas.MoveTo(Rect.left, mid);
    Canvas.LineTo(Rect.right, mid);
    return;
  }
  int32_t x = Rect.left + 2;
  if (fonts) {
    if (IsTrueTypeFont(text)) {
      // The sign goes through its own bitmap on the ground of the brush.
      TCanvas& b = FBitmap->Canvas();
      // Takes the row's current brush colour, so the mark blends into a highlighted row as well as
      // a plain one.
      b.Brush().SetColor(Canvas.Brush().Color());
      b.FillRect({0, 0, 12, 12});
      ZqDrawTrueTypeMark(b, 0, 0, Canvas.Font().Color());
      Canvas.Draw(Rect.left + 2, Rect.top, FBitmap.get());
    }
    // The text starts where the moved rectangle does: 16 in the open
    // list, 19 in the closed field.
    Rect.left += 16;
    x = Rect.left;
  }
  Canvas.Brush().SetStyle(bsClear);
  Canvas.TextRect(Rect, x, Rect.top, text);
  Canvas.Brush().SetStyle(bsSolid);
}
