// The header and footer manager: a small window that stays beside the
// editor and lists the header and footer blocks of its document. From it
// the user adds a block for a page range (for the whole document or for
// one section), opens one for editing, goes back to the body, deletes a
// block, loads or saves its text and copies one block's text into another.
// While a block is edited that the page layout does not show, the manager
// switches the editor to the page-gap mode and back again.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/ZqUtil.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/menus.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqRTFDataBlock.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TZqCustomRtfEdit;
class TZqRTFDataBlock;
class TZqRTFDataCollection;

// The ranges the add menu offers unless told otherwise: all pages to "not
// on last page".
TZqPagePropertyRanges ZqDefaultHeaderFooterRanges();

// An item of the add menu that adds a text for one section (0: the whole
// document).
class TSectTextMenuItem : public TMenuItem {
public:
  explicit TSectTextMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}
  int32_t SectID = 0;
};

class TZqManageHeaderFooter : public TZqShadedForm {
public:
  explicit TZqManageHeaderFooter(TComponent* AOwner);
  ~TZqManageHeaderFooter() override;

  // ------------------------------------------------------------ parts
  QListWidget* AllHeaderFooter = nullptr;
  QToolButton* PageLayoutMode = nullptr;
  QToolButton* NormalMode = nullptr;
  QPushButton* AddHeader = nullptr;
  QPushButton* AddFooter = nullptr;
  QPushButton* OptionsBut = nullptr;
  QPushButton* GotoBody = nullptr;
  QPushButton* CloseButton = nullptr;
  QToolButton* btnForBody = nullptr;
  QToolButton* btnForSection = nullptr;
  QToolButton* btnSectionDropdown = nullptr;
  QLabel* labNew_Section = nullptr;

  // The add menu; its Tag holds the kind being added (1 header, 2 footer).
  TPopupMenu PopupMenu1{nullptr};
  // The options of a listed block.
  TPopupMenu SaveLoadHeaderOrFooter{nullptr};
  TMenuItem* DeleteText = nullptr;
  TMenuItem* LoadText1 = nullptr;
  TMenuItem* SaveText1 = nullptr;
  TMenuItem* CopyText = nullptr;
  TMenuItem* InsertText1 = nullptr;
  // "New Section", a line, then one item per section.
  TPopupMenu SectionDropdown{nullptr};
  TMenuItem* menNewSection = nullptr;
  TOpenDialog OpenDialog1{nullptr};
  TSaveDialog SaveDialog1{nullptr};

  // --------------------------------------------------------- state
  TZqCustomRtfEdit* ZqRichText() const { return FZqRichText; }
  void SetZqRichText(TZqCustomRtfEdit* Value);
  const TZqPagePropertyRanges& PossibleRanges() const { return FPossibleRanges; }
  // A changed set rebuilds the add menu.
  void SetPossibleRanges(const TZqPagePropertyRanges& Value);

  // The layout mode to go back to after the manager switched it itself.
  TZqLayoutMode StoredLayoutMode = zqlayNormal;
  // The layout mode when the window was shown.
  TZqLayoutMode StartLayoutMode = zqlayNormal;
  // The manager switched the layout mode itself.
  bool bAutoLayout = false;
  // The copied text, in the block's own format.
  AnsiString FCopyText;
  // Whether the list's popup menu may show (an entry is selected).
  bool ListPopupEnabled() const { return FListPopupEnabled; }

  // -------------------------------------------------------- handlers
  void FormShow();
  void FormActivate();
  void FormClose();
  // Lists the header and footer blocks and shows the layout mode.
  void FillList();
  void BuildAddMenu();
  // Pops the add menu up for a header (Sender AddHeader) or a footer.
  void AddHeaderClick(QPushButton* Sender);
  // A range of the add menu was chosen.
  void AddRangeClick(TMenuItem* Item);
  void EdHeaderClick();
  // A press on the list: the right button selects the entry under the
  // pointer (or none) and opens the options of a selected entry.
  void AllHeaderFooterMouseDown(TMouseButton Button, int X, int Y);
  void ShowBodyClick();
  void PageLayoutModeClick();
  void OptionsButClick();
  void DeleteTextClick();
  void LoadText1Click();
  void SaveText1Click();
  void CopyClick();
  void InsertText1Click();
  void btnSectionDropdownClick();
  void menNewSectionClick();
  void btnForSectionClick();
  void CloseButtonClick();
  // Moves the editor's cursor to the section that id starts; false when
  // the document has no such section.
  bool SelectSectionFkt(int32_t SectID);

  // The block of the selected entry; nil without a selection or when the
  // block has gone (Selected tells which).
  TZqRTFDataBlock* SelectedBlock(bool* Selected = nullptr);
  // The list entry of a block as the list shows it.
  static UnicodeString EntryText(const TZqRTFDataBlock& Block);

  void LoadLocStrings() override;
  void SaveLocStrings() override;

  // Shows the window without a modal loop and activates it.
  void ShowModeless();
  // Releases both section buttons (a group that keeps one pressed
  // otherwise).
  void ReleaseSectionButtons();

protected:
  bool CloseQuery() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool HasEditor() const { return FZqRichText != nullptr; }
  TZqRTFDataCollection* Data() const;
  bool InPageLayout() const;
  // Shows a block for editing; switches to the page-gap mode when the
  // page layout does not show it.
  void OpenBlock(TZqRTFDataBlock* Block, bool Prepare);
  void SwitchToPageGap();
  void FocusEditor();
  // After the user closed the window: the editor's window and the editor
  // take the keyboard.
  void GiveKeyboardToEditor();
  // Makes the body the text being edited, its cursor where it stood
  // before a header or footer was opened.
  void ReturnToBody();
  void UpdateSelectionState();
  // The enabled state of the options for the selected entry.
  void UpdateOptionsMenu();
  // The block the cursor stands in.
  TZqRTFDataBlock* CursorBlock() const;
  void SelectEntryOf(const TZqRTFDataBlock* Block);
  // Runs a handler of a toolkit event; what it raises is shown.
  void Guarded(const std::function<void()>& Step);
  void PopupUnder(TPopupMenu& Menu, QWidget* Button);

  TZqCustomRtfEdit* FZqRichText = nullptr;
  TZqPagePropertyRanges FPossibleRanges;
  bool FListPopupEnabled = false;
  bool FPlaced = false;
  // Where the cursor stood in the body when a header or footer was opened
  // from it (a place in the body's text; -1: none).
  int32_t FBodyPosition = -1;
  QButtonGroup* FSectionGroup = nullptr;
  std::unique_ptr<QObject> FActivateFilter;
  friend class TZqManageHeaderFooterDlg;
};

// The dialog component of the dialog collection.
class TZqManageHeaderFooterDlg : public TZqCustomAttrDlg {
public:
  explicit TZqManageHeaderFooterDlg(TComponent* AOwner = nullptr);
  ~TZqManageHeaderFooterDlg() override;

  // Shows the manager for EditBox and answers true at once; the window
  // stays open beside the editor.
  bool Execute() override;
  // Closes and frees the window.
  void Close() override;

  TZqPagePropertyRanges PossibleRanges;
  bool ShowSectionOptions = false;
  // The window while it exists.
  TZqManageHeaderFooter* ManHeadFoot() const { return FForm.get(); }

private:
  std::unique_ptr<TZqManageHeaderFooter> FForm;
};
