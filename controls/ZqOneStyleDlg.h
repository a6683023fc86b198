// The dialog that defines one paragraph style: its name, the style that
// follows it and the one it is based on, its font, size, bold, italic,
// underline, colours, outline flag and numbering level, and through a
// format menu its alignment and spacing, borders and shading, and bullets
// and numbering. The attributes are edited on the first paragraph of a
// small template editor in the form, which also shows them as a sample.
// The style belongs to an editor's document, to a style collection, or is
// a free-standing definition held in a value list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/ZqUtil.h"
#include "source/model/ZqValueList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPainter;
class QPlainTextEdit;
class QRect;
class QPushButton;
class QToolButton;
class TParagraph;
class TZqBulletDlg;
class TZqParagraphBorderDlg;
class TZqParagraphPropDlg;
class TZqStyleCollection;
class TZqTabDlg;

// The form of one run.
class TZqOneStyleDefinition : public TZqShadedForm {
public:
  explicit TZqOneStyleDefinition(TComponent* AOwner);
  ~TZqOneStyleDefinition() override;

  QLabel* labName = nullptr;
  QLineEdit* NameEdit = nullptr;
  QLabel* labNext = nullptr;
  QComboBox* NextSel = nullptr;
  QLabel* labBasedOn = nullptr;
  QComboBox* BasedOnSel = nullptr;
  QLabel* labLevel = nullptr;
  QComboBox* LevelSel = nullptr;
  // Hidden: its caption is the first entry of LevelSel.
  QLabel* NONE_str = nullptr;
  QLabel* labIsOutline = nullptr;
  QCheckBox* IsOutline = nullptr;
  QLabel* labFont = nullptr;
  QComboBox* FontCombo = nullptr;
  QLabel* labSize = nullptr;
  QComboBox* SizeCombo = nullptr;
  QLabel* labBold = nullptr;
  QCheckBox* BoldCheck = nullptr;
  QLabel* labItalic = nullptr;
  QCheckBox* ItalicCheck = nullptr;
  QLabel* labUnder = nullptr;
  QCheckBox* UnderCheck = nullptr;
  QLabel* labColors = nullptr;
  QToolButton* BtnFontColor = nullptr;
  QToolButton* BtnBkColor = nullptr;
  // Hidden colour lists kept in step with the style.
  QComboBox* FontColor = nullptr;
  QComboBox* BKColor = nullptr;
  // Disabled, no scrolling; its first paragraph carries the style.
  TZqCustomRtfEdit* TemplateZq = nullptr;
  QPushButton* ModifyEntry = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* ParagraphProperties1 = nullptr;
  QAction* Borders1 = nullptr;
  QAction* Tabstops1 = nullptr;
  QAction* Numbers1 = nullptr;
  QCheckBox* ckOverwriteParProps = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  // Hidden; a Ctrl+click on it shows the style's attribute string.
  QPlainTextEdit* Memo1 = nullptr;

  // The dialogs of the format menu, bound to TemplateZq; owned by the form.
  TZqParagraphPropDlg* ZqParagraphPropDlg1 = nullptr;
  TZqParagraphBorderDlg* ZqParagraphBorderDlg1 = nullptr;
  TZqTabDlg* ZqTabDlg1 = nullptr;
  TZqBulletDlg* ZqBulletDlg1 = nullptr;

  // The first paragraph of TemplateZq (nil before the template is filled).
  TParagraph* SourcePar() const;
  // The localized text of a name box that names no style yet.
  UnicodeString NewStyleName() const;
  // The text the size box shows for a size in points times 100 (empty
  // for 0 or less).
  static UnicodeString SizeText(int32_t Size);

  // Event handlers, named as the controls' events.
  void FormCreate();
  void FormShow();
  void NameEditChange();
  void FontComboChange();
  // A text that is no number raises EConvertError.
  void SizeComboChange();
  // True when the key is taken (digits, ",", "." and backspace).
  bool SizeComboKeyPress(char16_t Key);
  // Tag: 0 bold, 1 italic, 2 underline.
  void BoldCheckClick(int32_t Tag);
  // Background: false for the text colour button, true for the other.
  void BtnBkColorClick(bool Background);
  // The colour popup's pick for a colour button (0x1FFFFFFF: no colour).
  void ApplyPickedColor(bool Background, TColor Color);
  // An entry chosen in a hidden colour list (FontColor, or BKColor when
  // Background).
  void FontColorClick(bool Background);
  // Draws an entry of a colour list: its colour as a swatch.
  void FontColorDrawItem(QComboBox* List, QPainter& Painter, int Index, const QRect& Rect,
                         bool Selected);
  void LevelSelChange();
  void IsOutlineClick();
  void ModifyEntryClick();
  // Tag: 1 paragraph, 3 borders, 4 tab stops, 5 bullets and numbering.
  void Numbers1Click(int32_t Tag);
  // Runs the bullet style dialog on the numbering codes of a paragraph;
  // true when it ended with OK.
  bool EditStyleNumbering(TParagraph* Par);
  // The style's attribute string (names, character attributes, tab stops).
  UnicodeString StyleAttributesText() const;
  void Memo1MouseDown(bool ControlHeld);

  // Completes the form once its parts exist (before it localizes).
  void DoCreate() override;

protected:
  void DoShow() override;

private:
  // Lays out the template again and repaints it.
  void Reformat();
  void ConnectHandlers();
  // Fills a hidden colour list with the template's colour table and
  // selects the colour the source paragraph holds under Code.
  void FillColorList(QComboBox* List, int32_t Code);
  // Places the anchor under a button and opens the colour popup there.
  bool PickColor(QWidget* Button, TColor& Color);
  // The colour popup's anchor, moved under the button that opens it.
  TWinControl* FColorAnchor = nullptr;
  bool FFilling = false;
};

class TZqOneStyleDlg : public TZqCustomAttrDlg {
public:
  explicit TZqOneStyleDlg(TComponent* AOwner = nullptr);
  ~TZqOneStyleDlg() override;

  // Runs the dialog; true when a style was written (OK on a document's
  // style left as it was writes nothing). Raises "Please assign
  // EditBox" when it has neither a collection, an editor nor UseStyleDef.
  bool Execute() override;
  // Execute in create-new mode.
  bool CreateNewStyleDlg();

  // Setting an editor forgets the style collection.
  void SetEditBox(TZqCustomRtfEdit* Value) override;
  TZqStyleCollection* StyleCollection() const { return FStyleCollection; }
  // Setting a collection forgets the editor.
  void SetStyleCollection(TZqStyleCollection* Value);

  // The style to edit (empty: the editor's current style). While the form
  // exists this is the text of its name box; after a run, until it is set
  // again, the name the box held when the form closed. A run edits the
  // style last set, not the name an earlier run closed with.
  UnicodeString StyleName() const;
  void SetStyleName(const UnicodeString& Value);

  // Stored with the component; the dialog does not read them.
  UnicodeString StyleBasedOn;
  UnicodeString StyleNext;
  bool ProcessUpdate = false;

  // Whether the "Overwrite paragraph properties" box is offered at all.
  bool OverwriteMode_Show = true;
  // The box's state when the form opens; after OK its last state.
  bool OverwriteMode_Preset = false;

  // The name cannot be edited; next and base style are hidden.
  bool ProtectNames = false;
  // Edit the free-standing definition StyleDef instead of a named style.
  bool UseStyleDef = false;
  // The free-standing definition as a comma text of attribute settings.
  TZqValueList& StyleDef() { return *FStyleDef; }

  // The form's screen position; used when both are non-zero, else the
  // form is centred.
  int32_t FWindowLeft = 0;
  int32_t FWindowTop = 0;
  // Create-new mode, set only during CreateNewStyleDlg.
  bool FCreateNew = false;
  // The form during a run.
  TZqOneStyleDefinition* dia = nullptr;
  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqOneStyleDefinition&)> OnFormShown;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::unique_ptr<TZqValueList> FStyleDef;
  TZqStyleCollection* FStyleCollection = nullptr;
  UnicodeString FStyleName;
  // The name box's text when the last run's form closed; StyleName gives
  // it until the name is set again.
  UnicodeString FClosedName;
  bool FHasClosedName = false;
};
