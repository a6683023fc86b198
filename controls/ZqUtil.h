// What every dialog shares: the localization service and its process-wide
// settings, the form bases (a form that localizes itself when it is made,
// and the base of every dialog form), the dialog component base with its
// run protocol, and the splitter of "name=value" parameter texts.
//
// Forms are built in code from toolkit widgets placed on the form's window.
// Each widget's object name is its component name; its caption is its
// "text" (or "title") and its hint its tool tip, so the language data
// addresses the widgets by those names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QGroupBox>

#include "platform/qt/controls.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqCustomAttrDlgAbstract.h"

class QLabel;
class QObject;
class QRadioButton;
class QVBoxLayout;
class TZqCustomRtfEdit;
class TZqRTFProps;

// ------------------------------------------------------------ localization

// The localization service of forms and texts.
class IZqLocalizationInterface {
public:
  virtual ~IZqLocalizationInterface() = default;
  virtual void SaveForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool Captions,
                        bool Hints) = 0;
  virtual void LoadForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool Captions,
                        bool Hints) = 0;
  virtual void SaveStrings(const UnicodeString& Name, TStrings& Entries, int32_t Charset) = 0;
  // True when the entry exists.
  virtual bool LoadStrings(const UnicodeString& Name, TStrings& Entries, int32_t& Charset) = 0;
  virtual void SaveString(const UnicodeString& Name, const UnicodeString& Text,
                          int32_t Charset) = 0;
  virtual bool LoadString(const UnicodeString& Name, UnicodeString& Text, int32_t& Charset) = 0;
};

// A reference to the service of an object; nil stays nil. The object must
// outlive the reference. An object without the service raises EInvalidCast.
class TZqLocalizationInterface {
public:
  // Raises EInvalidCast when the object offers no localization service.
  explicit TZqLocalizationInterface(TObject* Obj);

  IZqLocalizationInterface* Interface() const { return FInterface; }

  // Each forwards to the service; without one the save and form
  // operations do nothing and the load operations answer false.
  void SaveForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool Captions,
                bool Hints);
  void LoadForm(const UnicodeString& Name, TWinControl* Form, bool Menus, bool Captions,
                bool Hints);
  void SaveStrings(const UnicodeString& Name, TStrings& Entries, int32_t Charset);
  bool LoadStrings(const UnicodeString& Name, TStrings& Entries, int32_t& Charset);
  void SaveString(const UnicodeString& Name, const UnicodeString& Text, int32_t Charset);
  bool LoadString(const UnicodeString& Name, UnicodeString& Text, int32_t& Charset);

private:
  IZqLocalizationInterface* FInterface = nullptr;
};

// The localization service of the process (nil: texts stay as built); the
// application sets it.
extern std::unique_ptr<TZqLocalizationInterface> ZqLangInterface;
// Forms derived from TZqLocalizeForm localize themselves when made.
extern bool ZqLocalizeDialogsOnCreate;

// The font every dialog form takes before it shows: a name (empty: keep)
// and a size (0: keep; negative: height in pixels; positive: points).
extern UnicodeString ZqDialogFontName;
extern int32_t ZqDialogFontSize;

// The default measuring unit of length edits: 1 inch, 2 centimetre.
enum : uint8_t { ZqUnitInch = 1, ZqUnitCm = 2 };
extern uint8_t ZqDefaultMeasureUnit;

// "name=value": the part before the first '=' and the part after it; a
// text without '=' is all name.
void ZqSplitNameValue(const UnicodeString& Text, UnicodeString& Name, UnicodeString& Value);

// ------------------------------------------------------------- form parts

// A group of radio buttons with a title; its items are the buttons'
// texts.
class TZqRadioGroup : public QGroupBox {
public:
  explicit TZqRadioGroup(QWidget* parent = nullptr);
  int ItemCount() const { return static_cast<int>(FButtons.size()); }
  UnicodeString Item(int index) const;
  void SetItem(int index, const UnicodeString& text);
  void AddItem(const UnicodeString& text);
  // -1: none chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);

private:
  QVBoxLayout* FLayout;
  std::vector<QRadioButton*> FButtons;
};

// Texts between our strings and the toolkit's.
QString ToQ(const UnicodeString& s);
UnicodeString FromQ(const QString& s);

// The texts of a form's parts, as the language data names them.
namespace ZqFormText {
// The form's parts that carry a name, in the order they were made.
std::vector<QObject*> Components(TWinControl& Form);
// The part of that name, compared without regard to case; nil when none.
QObject* FindComponent(TWinControl& Form, const UnicodeString& Name);
UnicodeString NameOf(const QObject* Component);
// Caption: false when the part has no caption ("text" or "title" of a
// part that is no edit field).
bool GetCaption(const QObject* Component, UnicodeString& Text);
bool SetCaption(QObject* Component, const UnicodeString& Text);
bool GetHint(const QObject* Component, UnicodeString& Text);
bool SetHint(QObject* Component, const UnicodeString& Text);
bool IsMenu(const QObject* Component);
bool IsMenuItem(const QObject* Component);
// The top-level items of a menu.
std::vector<QObject*> MenuItems(const QObject* Menu);
}  // namespace ZqFormText

// ------------------------------------------------------------------ forms

constexpr int32_t mrNone = 0;
constexpr int32_t mrOk = 1;
constexpr int32_t mrCancel = 2;

// A form that localizes its captions and hints when it is made (when
// ZqLocalizeDialogsOnCreate is set and DontLocalize is not). Forms are made
// through Create<>, so that they localize once their parts exist.
class TZqLocalizeForm : public TCustomControl {
public:
  explicit TZqLocalizeForm(TComponent* AOwner);
  ~TZqLocalizeForm() override;

  // Makes a form of class F and completes its creation.
  template <class F, class... Args>
  static std::unique_ptr<F> Create(Args&&... args) {
    auto form = std::make_unique<F>(std::forward<Args>(args)...);
    form->DoCreate();
    return form;
  }

  bool DontLocalize = false;
  bool DontSaveLanguage = false;
  // The group of the language data that holds the form's entry.
  UnicodeString XMLParent;
  // The entry's name; the form's component name when empty.
  UnicodeString XMLName;

  virtual void LoadLocStrings();
  virtual void SaveLocStrings();
  // A form kept between showings took its texts in the language of its
  // making: when the language changed since, it takes them again.
  void ReloadLocStringsWhenLanguageChanged();
  virtual UnicodeString LocStringName();

  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& hint) { FHint = hint; }
  // The character set of the form's font (kept for the language data).
  int32_t FontCharset() const { return FFontCharset; }
  void SetFontCharset(int32_t value) { FFontCharset = value; }
  // The form's font, given to every part.
  void SetFont(const UnicodeString& name, int32_t size);
  UnicodeString FontName() const;
  // Points (positive) or pixels (negative), as set.
  int32_t FontSize() const { return FFontSize; }

  // Shows the form and waits until a modal result is set or the form is
  // closed (mrCancel); answers the result.
  virtual int32_t ShowModal();
  int32_t ModalResult() const { return FModalResult; }
  void SetModalResult(int32_t value);
  bool Modal() const { return FModal; }
  void Close();
  TNotifyEvent OnShow;
  TNotifyEvent OnCreate;

  // Key releases of every part reach the form first.
  bool KeyPreview = false;

protected:
  // Runs once the form is made.
  virtual void DoCreate();
  // Runs before every showing.
  virtual void DoShow();
  void Paint() override;
  bool CloseQuery() override;

private:
  friend class TZqKeyPreviewFilter;
  void PreviewKeyUp(WORD& Key, TShiftState Shift) { KeyUp(Key, Shift); }
  UnicodeString FHint;
  // The language the texts were last taken in.
  UnicodeString FLocLanguage;
  int32_t FFontCharset = 1;
  UnicodeString FFontName;
  int32_t FFontSize = 0;
  int32_t FModalResult = mrNone;
  bool FModal = false;
};

class TZqCustomAttrDlg;

// The base of every dialog form.
class TZqShadedForm : public TZqLocalizeForm {
public:
  // An owner that is a dialog component becomes the form's dialog.
  explicit TZqShadedForm(TComponent* AOwner);

  // The dialog component that made the form (nil otherwise).
  TZqCustomAttrDlg* FZqCustomAttrDlg = nullptr;
  // The result the form's own buttons record; 0 at each showing, 2 after
  // Escape.
  int32_t aModalResult = 0;

  // For dialogs that paint their own list items: the colours of the active
  // style.
  TColor GetTextColor();
  TColor GetHighlightTextColor();
  TColor GetHighlightColor();

protected:
  void DoShow() override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
};

// --------------------------------------------------------- dialog component

// A dialog component: made for one editor, it makes its form for a run,
// fills it from the editor, shows it and frees it again.
class TZqCustomAttrDlg : public TZqCustomAttrDlgAbstract {
public:
  explicit TZqCustomAttrDlg(TComponent* AOwner);
  ~TZqCustomAttrDlg() override;

  // Runs the dialog for EditBox; true when the user confirmed. The base
  // has no form and answers false.
  bool Execute() override;
  // Runs the dialog for another editor with a parameter text. An object
  // that is no editor raises EInvalidCast.
  bool ExecuteFor(TObject* ZqRichText, const UnicodeString& Params) override;
  bool Show() override { return Execute(); }
  // Places the form at (X, Y) on the screen and, when both are above 0,
  // sizes it.
  bool ExecuteAt(int32_t X, int32_t Y, int32_t Width, int32_t Height);
  // The form as the child of another program's window. Such windows are
  // not ours to parent to: the form runs as with Execute.
  bool ExecuteParented(HWND ParentHandle);
  // Runs over the top-level window around Wnd (0: as Execute).
  bool ShowNearWindow(HWND Wnd, bool Resize);
  // Builds and frees the form without showing it.
  void _CreateFormAndFree();
  // Closes a form that stays open; nothing in the base.
  virtual void Close() {}

  TZqCustomRtfEdit* EditBox() const { return FEditBox; }
  virtual void SetEditBox(TZqCustomRtfEdit* Value);
  TNotifyEvent OnShowDialog;

  // Asks the editor for a change; false stops the run.
  virtual bool StartChange();
  virtual bool MayOpenDialog(TWinControl* Form);
  virtual void DoBeforeShow(TWinControl* Form);
  virtual void PositionForm(TWinControl* Form);

  // The run's state, for forms and descendants.
  bool CreateAndFreeDialog() const { return FCreateAndFreeDialog; }
  const UnicodeString& OnShowParams() const { return FOnShowParams; }
  const UnicodeString& ExecuteForParams() const { return FExecuteForParams; }
  bool HasXY() const { return FHasXY; }
  HWND ParentWnd() const { return FWnd; }

protected:
  // The run protocol: finds the editor (also the focused one when
  // UseFocused), asks StartChange, makes the form with Make, fills it with
  // Fill, shows it unless only building or refused, and frees it on every
  // path. True when the form ended with mrOk.
  bool RunDialog(const std::function<std::unique_ptr<TZqShadedForm>(TZqCustomAttrDlg*)>& Make,
                 const std::function<void(TZqShadedForm&, TZqCustomRtfEdit*)>& Fill,
                 bool UseFocused = false);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  bool FCreateAndFreeDialog = false;
  UnicodeString FOnShowParams;
  TZqRTFProps* FRTFProps = nullptr;
  HWND FWnd = nullptr;
  int32_t FX = 0, FY = 0;
  int32_t FW = 0, FH = 0;
  bool FHasXY = false;
  TZqCustomRtfEdit* FEditBox = nullptr;
  UnicodeString FExecuteForParams;
  bool bNonModalDialog = false;
};

// Widens the captions of a form built in code (labels, check boxes, radio
// buttons, buttons) that are too narrow for their text, as after a change
// of language: what lies right of a caption on its row moves right by as
// much, and the boxes, pages and the form grow to hold what moved.
void ZqFitCaptions(TWinControl& Form);

// A label of a form built in code: its component name, caption (UTF-8)
// and place on the parent.
QLabel* ZqMakeLabel(const char* Name, const char* Text, QWidget* Parent, int X, int Y, int Width,
                    int Height = 22);
