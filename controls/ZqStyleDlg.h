// The style sheet dialog: lists the paragraph styles of a document (or of
// a style collection or a shared document-properties component), previews
// the selected style's font and paragraph look, creates, changes and
// deletes styles, loads and saves style sheet files, finds the paragraphs
// of a style in the text and strips their character attributes. All
// editing happens on a private copy held by a hidden template editor in
// the form; OK copies the styles back to their owner, Cancel drops them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "controls/ZqUtil.h"
#include "platform/qt/menus.h"
#include "platform/rtl/stringlist.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QToolButton;
class TZqCustomRtfEdit;
class TZqOneStyleDlg;
class TZqRTFProps;
class TZqStyleCollection;
class TZqStyleDlg;

// Asked before a style is changed or deleted; setting CancelOperation
// stops it.
using TZqOnBeforeChangeStyleEvent =
    std::function<void(TObject* Sender, const UnicodeString& ThisStyleName, bool& CancelOperation)>;

// How a style sheet file is read: the native "name=value" text, or through
// a style collection (INI-like sections, CSS).
enum class TZqStyleSheetKind : uint8_t { Native, Collection };

// Decides the kind from the first bytes of a file (at most 300 are looked
// at): native text is longer than 10 bytes, does not start with "[",
// holds "=" and its first "=" comes before the first "{" (or, without a
// "{", before the first "["), or neither bracket occurs.
TZqStyleSheetKind ZqStyleSheetKindOf(std::string_view Head);

// The form.
class TZqStyleDefinition : public TZqShadedForm {
public:
  explicit TZqStyleDefinition(TComponent* AOwner);
  ~TZqStyleDefinition() override;

  QListWidget* ListBox1 = nullptr;
  QLabel* labName = nullptr;
  QLineEdit* NameEdit = nullptr;
  QLabel* labBasedOn = nullptr;
  QLineEdit* BasedOn = nullptr;
  // Paragraph preview: three sample paragraphs, the middle one in the
  // style.
  TZqCustomRtfEdit* ZqRichText1 = nullptr;
  // The private copy of all styles; its first paragraph shows the style's
  // font.
  TZqCustomRtfEdit* TemplateZq_A = nullptr;
  // The style's attributes as text (with ShowValueList).
  QPlainTextEdit* ValueLines = nullptr;
  QLabel* labPreviewFont = nullptr;
  QLabel* labPreviewParagraph = nullptr;
  QLabel* labPreviewText = nullptr;
  QToolButton* NewStyle = nullptr;
  QToolButton* DelStyle = nullptr;
  QToolButton* LoadStyleSheet = nullptr;
  QToolButton* SaveStyleSheet = nullptr;
  // Its context menu is ParCommands.
  QToolButton* LocateThisStyleInText = nullptr;
  TPopupMenu ParCommands{nullptr};
  TMenuItem* NormalizethisParagraph1 = nullptr;
  TMenuItem* NormalizeAllParagraphs1 = nullptr;
  QPushButton* btnChangeStyle = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* labNewStyleName = nullptr;
  QLabel* labReplaceWithMsg = nullptr;

  // The component that runs the form.
  TZqStyleDlg* Controller = nullptr;
  // Edits single styles of TemplateZq_A; owned by the form.
  TZqOneStyleDlg* ZqOneStyleDlg1 = nullptr;
  // The next locate starts at the document's start.
  bool FNeedFromStart = false;
  // A style of the private copy was made, changed, deleted or loaded.
  bool StylesChanged = false;

  // The selected entry's text; empty without a selection.
  UnicodeString SelectedName() const;

  void FormCreate();
  void FormShow();
  void UpdateList();
  void ListBox1Click();
  void ListBox1DblClick();
  void ListBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected);
  void btnChangeStyleClick();
  void NewStyleClick();
  void DelStyleClick();
  void LoadStyleSheetClick();
  void SaveStyleSheetClick();
  void LocateThisStyleInTextClick();
  void NormalizethisParagraph1Click();
  void NormalizeAllParagraphs1Click();

  // Loads a style sheet file into the private copy, as the load button
  // does after the file was chosen.
  void LoadStyleSheetFile(const UnicodeString& FileName);
  // Saves the private copy, as the save button does after the name was
  // chosen.
  void SaveStyleSheetFile(const UnicodeString& FileName);

  void LoadLocStrings() override;
  void SaveLocStrings() override;

protected:
  void DoShow() override;

private:
  // The initial folder of the file dialogs.
  UnicodeString InitialDir() const;
  UnicodeString Filter() const;
  void AddChangedStyle(const UnicodeString& Name);
  // The one-style dialog at the form's position.
  void PrepareOneStyle(const UnicodeString& Name);
};

// The dialog component (the dialog collection's style sheet dialog).
class TZqStyleDlg : public TZqCustomAttrDlg {
public:
  explicit TZqStyleDlg(TComponent* AOwner = nullptr);
  ~TZqStyleDlg() override;

  // Runs the dialog; true when closed with OK. Raises "Need Style
  // Collection or Editor or runtime property RTFProps!" without an owner
  // of styles.
  bool Execute() override;

  // Setting an editor forgets the style collection.
  void SetEditBox(TZqCustomRtfEdit* Value) override;
  TZqStyleCollection* StyleCollection() const { return FStyleCollection; }
  // Setting a collection forgets the editor.
  void SetStyleCollection(TZqStyleCollection* Value);
  TZqRTFProps* ZqRTFPropsComponent() const { return FRTFProps; }
  void SetZqRTFPropsComponent(TZqRTFProps* Value);

  TZqOnBeforeChangeStyleEvent OnBeforeStyleDelete;
  TZqOnBeforeChangeStyleEvent OnBeforeStyleEdit;
  // File filter of the load and save dialogs; empty: the localized
  // "meFilterCSS".
  UnicodeString FilterString;
  // Show the selected style's attributes as text instead of the font
  // preview.
  bool ShowValueList = false;
  // ".css" files are saved as native style sheet text too.
  bool SaveCSSAsZqCSS = false;
  // After OK, the paragraphs of each changed style lose the attributes the
  // style defines.
  bool OverwriteAttr = false;
  // The styles created or changed during the last run.
  const TStringList& ChangedStyles() const { return *FChangedStyles; }

  // The form during a run.
  TZqStyleDefinition* dia = nullptr;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TZqStyleDefinition;
  std::unique_ptr<TStringList> FChangedStyles;
  TZqStyleCollection* FStyleCollection = nullptr;
};
