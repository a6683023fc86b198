// The editor's configurable toolbar: standard buttons, buttons made from the
// actions of an action list, and up to six drop-down lists. Which elements
// it shows, and in which order, comes from its configuration string, a
// sequence of two-character codes, or, when that string is empty or the
// toolbar is told to show all elements, from eight sets of standard
// elements taken in a fixed order. The toolbar places its elements in rows,
// passes button presses and list choices to the linked high-level editor,
// and shows the state the editor pushes into it.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/ZqPanel.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqToolbarCodes.h"
#include "platform/graphics/bitmap.h"

class TZqToolbar;

// The configuration string: two-character codes (ZqToolbarButtonTable and
// the list codes "1a" to "1f"), "|" or "-" for a group break, "[Name]" for
// an action of ActionList; blanks, control characters and ";" are skipped.
using TZqToolBarConfigString = UnicodeString;

enum TZqToolBarShowAllElements : uint8_t { zqSelectedElements, zqAllButtons, zqButtonsAndLists };

// One toolbar button, numbered from 1 in Speedb.
struct TZqSpeedButtonRec {
  UnicodeString name;   // the icon name, empty for action buttons
  int32_t index = 0;    // 0 for every button the toolbar makes itself
  int32_t group = 0;
  int32_t number = 0;
  int32_t iconnr = 0;   // the image index
  TZqSpeedButton* Face = nullptr;  // owned by the toolbar
  TCustomAction* Action = nullptr;
};

// Sender (the toolbar), var Typ, str (the list's text), num (its value).
using TZqSelectEvent =
    std::function<void(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str, int32_t num)>;
using TZqInitActionButtonEvent = std::function<void(TObject* Sender, TZqSpeedButton* Button)>;

// The list tags by which the click handler knows the lists.
constexpr int32_t zqTagFontName = 1;
constexpr int32_t zqTagFontSize = 2;
constexpr int32_t zqTagFontColor = 3;
constexpr int32_t zqTagStyle = 4;
constexpr int32_t zqTagBKColor = 5;
constexpr int32_t zqTagParColor = 6;

class TZqToolbar : public TZqCustomToolPanel, public IZqToolbarListHost {
public:
  explicit TZqToolbar(TComponent* AOwner);
  ~TZqToolbar() override;

  // ---- Building ----
  void Init() override;
  void BeginUpdate() { ++FLockedCount; }
  void EndUpdate();
  void Loaded() override;
  // Places a control on the toolbar (the layout runs on the posted size
  // message).
  void AddControl(TWinControl* Control);
  void RemoveControl(TWinControl* Control) { (void)Control; }
  void SetPreviewButtons() override;

  const TZqToolBarConfigString& ConfigString() const { return FConfigString; }
  void SetConfigString(const TZqToolBarConfigString& Value);
  TZqToolBarShowAllElements ShowAllElements() const { return FShowAllElements; }
  void SetShowAllElements(TZqToolBarShowAllElements Value);
  bool StandardColorDropdowns() const { return FStandardColorDropdowns; }
  void SetStandardColorDropdowns(bool Value);
  // The eight element sets; writing one keeps only members of its own set
  // and rebuilds.
  TZqTbElements ElementSet(TZqTbElementSet s) const { return FSets[s]; }
  void SetElementSet(TZqTbElementSet s, TZqTbElements Value);
  TZqTbElements sel_ListBoxes() const { return FSets[zqsListBoxes]; }
  void SetSel_ListBoxes(TZqTbElements v) { SetElementSet(zqsListBoxes, v); }
  TZqTbElements sel_StatusIcons() const { return FSets[zqsStatusIcons]; }
  void SetSel_StatusIcons(TZqTbElements v) { SetElementSet(zqsStatusIcons, v); }
  TZqTbElements sel_ActionIcons() const { return FSets[zqsActionIcons]; }
  void SetSel_ActionIcons(TZqTbElements v) { SetElementSet(zqsActionIcons, v); }
  TZqTbElements sel_DatabaseIcons() const { return FSets[zqsDatabaseIcons]; }
  void SetSel_DatabaseIcons(TZqTbElements v) { SetElementSet(zqsDatabaseIcons, v); }
  TZqTbElements sel_EditIcons() const { return FSets[zqsEditIcons]; }
  void SetSel_EditIcons(TZqTbElements v) { SetElementSet(zqsEditIcons, v); }
  TZqTbElements sel_InsertIcons() const { return FSets[zqsInsertIcons]; }
  void SetSel_InsertIcons(TZqTbElements v) { SetElementSet(zqsInsertIcons, v); }
  TZqTbElements sel_TableIcons() const { return FSets[zqsTableIcons]; }
  void SetSel_TableIcons(TZqTbElements v) { SetElementSet(zqsTableIcons, v); }
  TZqTbElements sel_OutlineIcons() const { return FSets[zqsOutlineIcons]; }
  void SetSel_OutlineIcons(TZqTbElements v) { SetElementSet(zqsOutlineIcons, v); }

  TFontSelChoice FontChoice() const { return FFontChoice; }
  void SetFontChoice(TFontSelChoice Value);
  bool TrueTypeOnly() const { return FTrueTypeOnly; }
  void SetTrueTypeOnly(bool Value);
  int32_t FontSizeFrom = 8;
  int32_t FontSizeTo = 72;
  bool ShowFont = true;
  bool NoEditItemsInStyleList = false;
  bool FlatButtons = false;
  // The buttons show their hints as tool tips (those whose ParentShowHint
  // is set follow the toolbar).
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);

  // ---- Placing ----
  bool KeepGroupsTogether() const { return FKeepGroupsTogether; }
  void SetKeepGroupsTogether(bool Value);
  int32_t WidthBetweenGroups() const { return FWidthBetweenGroups; }
  void SetWidthBetweenGroups(int32_t Value);
  int32_t MarginTop() const { return FMarginTop; }
  void SetMarginTop(int32_t Value);
  int32_t MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int32_t Value);
  int32_t ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int32_t Value);
  int32_t ButtonDistance() const { return FButtonDistance; }
  void SetButtonDistance(int32_t Value);
  // Places the elements in rows.
  void AlignElements();
  // The default button size: the font's height in pixels plus 9.
  int32_t DefaultButtonSize();

  // ---- Elements ----
  int32_t SpeedButton_Count() const { return FSpeedButtonCount; }
  // Record i, 1 to SpeedButton_Count.
  TZqSpeedButtonRec& Speedb(int32_t i) { return FSpeedb.at(static_cast<size_t>(i)); }
  int32_t SpeedbLength() const { return static_cast<int32_t>(FSpeedb.size()); }
  // The toolbar's own buttons and lists in the order of the last build.
  const std::vector<TWinControl*>& ConfigStringControls() const { return FConfigStringControls; }
  const UnicodeString& _AutoConfigString() const { return FAutoConfigString; }
  bool IconsLoaded() const { return FIconsLoaded; }
  bool may_align = false;
  TZqTBCombo* FontName = nullptr;
  TZqTBCombo* FontSize = nullptr;
  TZqTBCombo* ParStyle = nullptr;
  TZqTBCombo* FontColor = nullptr;
  TZqTBCombo* FontBKColor = nullptr;
  TZqTBCombo* ParBKColor = nullptr;
  TZqTBCombo* GetStyleBox() const { return ParStyle; }
  TZqTBCombo* GetFontBox() const { return FontName; }
  TZqTBCombo* GetSizeBox() const { return FontSize; }
  TStrings* GetStyleItems() const;
  TStrings* GetFontItems() const;
  TStrings* GetSizeItems() const;
  // The canvas on which texts are measured (the toolbar's font).
  TCanvas& MeasureCanvas();
  // The 16 colours shown without an editor.
  TColor DefaultPalette(int i) const { return FDefaultPalette.at(static_cast<size_t>(i)); }
  // Gap count waiting for the next element made.
  int32_t PendingGap = 0;

  // ---- Commands and state ----
  void ElementClick(TObject* Sender);
  TZqSpeedButton* GetIcon(int32_t index, int32_t group, int32_t num);
  bool SelectIcon(int32_t index, int32_t group, int32_t num) override;
  bool DeselectIcon(int32_t index, int32_t group, int32_t num) override;
  bool EnableIcon(int32_t index, int32_t group, bool enable, int32_t num) override;
  void UpdateSelection(TZqSelNr Typ, const UnicodeString& str, int32_t num) override;
  void UpdateZoomDisplay(int32_t val) override;
  void RefreshLists() override;
  bool ChildsEnabled() const { return FChildsEnabled; }
  void SetChildsEnabled(bool Value);
  void SetFontSelect(const TFont& Font);
  void Change();
  void LocalizeToolbarHints();
  bool UpdateIconAfterClick = false;
  // A plain text control (a memo, a one-line edit, a label or a panel)
  // that mirrors the list selections and the character buttons; it is
  // forgotten when it goes.
  QObject* UpdateObject() const { return FUpdateObject.data(); }
  void SetUpdateObject(QObject* Value) { FUpdateObject = Value; }
  // The same by name, among the named controls of the toolbar's parent;
  // cleared the first time no control of that name is found.
  UnicodeString UpdateObjectName;
  UnicodeString fLastFontName;

  TZqIconSelectEvent& OnIconSelectionEvent() { return OnIconSelection; }
  TZqSelectEvent OnSelection;
  TZqInitActionButtonEvent OnInitActionButton;
  // A list's text changed; OnExit (of the control): a list closed.
  TNotifyEvent OnChange;

  // Every toolbar of the process.
  static const std::vector<TZqToolbar*>& AllToolbars();

  // ---- What the lists read of the toolbar ----
  TZqCustomToolCtrl* ListToolCtrl() override { return this; }
  int32_t ListButtonHeight() override { return FButtonHeight > 0 ? FButtonHeight : DefaultButtonSize(); }
  int32_t ListFontSizeFrom() override { return FontSizeFrom; }
  int32_t ListFontSizeTo() override { return FontSizeTo; }
  TFontSelChoice ListFontChoice() override { return FFontChoice; }
  bool ListTrueTypeOnly() override { return FTrueTypeOnly; }
  bool ListShowFont() override { return ShowFont; }
  bool ListNoEditItemsInStyleList() override { return NoEditItemsInStyleList; }
  UnicodeString ListFontName() override { return FFont.Name(); }
  TColor ListPaletteColor(int32_t n) override { return DefaultPalette(n & 15); }
  int32_t ListTakeGap() override {
    const int32_t gap = PendingGap;
    PendingGap = 0;
    return gap;
  }
  void ListChange(TObject* Sender) override;
  void ListElementClick(TObject* Sender) override { ElementClick(Sender); }
  void ListExit(TObject* Sender) override;
  void ListAppendElement(TWinControl* List) override { FConfigStringControls.push_back(List); }

protected:
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ListsFollowEditor(TZqCustomRichText* Value) override;
  void ListsEnabledState(bool State) override;

private:
  friend class TZqToolbarAccess;
  bool Loading() const { return ComponentState().Contains(csLoading); }
  void Rebuild();
  void ParseConfigString();
  void BuildFromSets();
  void AddStandardButton(int32_t group, int32_t number, bool& lastGroupSet, int32_t& lastGroup);
  int32_t AddButtonRec(const UnicodeString& name, int32_t group, int32_t number, int32_t iconnr,
                       TCustomAction* action);
  void InitSpeedButton(int32_t i);
  // The lists: made on demand, freed when no longer wanted.
  TZqTBCombo*& ListField(int32_t tag);
  void MakeList(int32_t tag);
  void FreeList(int32_t tag);
  bool IsToolbarList(const TWinControl* c) const;
  bool IsOwnButton(const TWinControl* c) const;
  void ApplyToUpdateObject(QObject* Control, TZqSelNr Typ, int32_t value,
                           const UnicodeString& text);
  // The colour a colour list's number stands for: the linked editor's,
  // else the toolbar's own palette (as the list shows it).
  TColor ListNumberColor(int32_t n);
  void SetButtonHint(TZqSpeedButton* face, int32_t group, int32_t number);

  TZqToolBarConfigString FConfigString;
  TZqToolBarShowAllElements FShowAllElements = zqSelectedElements;
  bool FStandardColorDropdowns = false;
  std::array<TZqTbElements, 8> FSets{};
  TFontSelChoice FFontChoice = fsPrinterFonts;
  bool FKeepGroupsTogether = true;
  int32_t FWidthBetweenGroups = 4;
  int32_t FMarginTop = 0;
  int32_t FMarginBottom = 0;
  int32_t FButtonHeight = 22;
  int32_t FButtonDistance = 0;
  std::vector<TZqSpeedButtonRec> FSpeedb;
  int32_t FSpeedButtonCount = 0;
  bool FShowHint = false;
  std::vector<TWinControl*> FConfigStringControls;
  UnicodeString FAutoConfigString;
  bool FIconsLoaded = false;
  bool FInitInProgress = false;
  int32_t FLockedCount = 0;
  bool FChildsEnabled = false;
  QPointer<QObject> FUpdateObject;
  std::unique_ptr<TBitmap> FMeasure;
  // The lists the configuration string made in this build (their tags).
  std::vector<int32_t> FMadeLists;
};

// The toolbars' link in the re-localize chain: every toolbar takes the
// hints of the current language.
void RelocalizeToolbars();

// The unit's start-up (the toolbars' link in the re-localize chain) and
// shut-down.
void ZqTbarStartup();
void ZqTbarShutdown();
