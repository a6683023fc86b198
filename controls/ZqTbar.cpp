/*
 * Builds a toolbar's buttons and drop-down lists, lays them out in rows, and passes commands and
 * state between them and an editor. Init does the building, either from a configuration string or
 * from the element sets; both ways fill numbered button records that InitSpeedButton turns into
 * controls. AlignElements then places what exists, and runs again on WM_SIZE. Clicks enter through
 * ElementClick, which finds the element by its tag and informs events, mirrored widgets and the
 * editor, while UpdateSelection and the icon methods bring state back. Building waits until
 * loading is over, the window exists and no update lock is held.
 */
#include "controls/ZqTbar.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cwctype>

#include "controls/ZqActnStr.h"
#include "controls/ZqTBFonts.h"
#include "controls/ZqUtil.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"

namespace {

// The list is created at the first call, so a toolbar constructed during static initialisation
// finds it ready. It does not own the toolbars: the constructor adds a pointer and the destructor
// takes it out.
std::vector<TZqToolbar*>& ToolbarList() {
  static std::vector<TZqToolbar*> list;
  return list;
}

// The list codes "1a" to "1f" by tag.
const char16_t* ListCode(int32_t tag) {
  switch (tag) {
    case zqTagStyle: return u"1a";
    case zqTagFontName: return u"1b";
    case zqTagFontSize: return u"1c";
    case zqTagFontColor: return u"1d";
    case zqTagBKColor: return u"1e";
    case zqTagParColor: return u"1f";
    default: return u"";
  }
}

// The list tag of a code, 0 for none.
int32_t ListTagOfCode(std::u16string_view code) {
  // Relies on the six list tags being 1 to 6, as do the other loops over ListField.
  for (int32_t tag = 1; tag <= 6; ++tag)
    if (code == ListCode(tag)) return tag;
  return 0;
}

// Call it with a list tag only: whatever the other cases do not catch is taken as the paragraph
// colour.
TZqTbElement ListMember(int32_t tag) {
  switch (tag) {
    case zqTagStyle: return SelStyle;
    case zqTagFontName: return SelFontName;
    case zqTagFontSize: return SelFontSize;
    case zqTagFontColor: return SelFontColor;
    case zqTagBKColor: return SelBackgroundColor;
    default: return SelParColor;
  }
}

// Colour elements exist in two forms, as lists or as buttons; FStandardColorDropdowns decides
// which, and this test finds the tags it applies to.
bool IsColourTag(int32_t tag) {
  return tag == zqTagFontColor || tag == zqTagBKColor || tag == zqTagParColor;
}

// The first decimal number in a text (0 when there is none).
int32_t NumberIn(const UnicodeString& text) {
  // The whole trimmed text has to be a number: " 7 " gives 7, but "7 pt" gives 0.
  const UnicodeString t = Trim(text);
  return StrToIntDef(t, 0);
}

UnicodeString TrimmedUpper(const UnicodeString& s) { return UpperCase(Trim(s)); }

// The handler that was in the chain before this one; it has a meaning only while ChainLinked is
// true.
TZqRelocalizeProc SavedRelocalize = nullptr;
bool ChainLinked = false;

// Updates the toolbars first, then hands on to the handler that was installed before, so linking
// in here does not cut that one off.
void RelocalizeLink() {
  RelocalizeToolbars();
  if (SavedRelocalize != nullptr) SavedRelocalize();
}

}  // namespace

// ================================================================= toolbar

TZqToolbar::TZqToolbar(TComponent* AOwner) : TZqCustomToolPanel(AOwner) {
  // Slot 0 stays unused because button numbers start at 1, so 40 slots hold 39 buttons before
  // AddButtonRec has to grow the vector.
  FSpeedb.resize(40);
  FButtonHeight = 22;
  FButtonDistance = 0;
  ToolbarList().push_back(this);
  FMeasure = std::make_unique<TBitmap>(4, 4, pf24bit);
  SetBounds(Left(), Top(), 300, 31);
  FStandardColorDropdowns = false;
  ShowFont = true;
  FChildsEnabled = false;
  FFontChoice = fsPrinterFonts;
  SetBevelWidth(1);
  // Default range of font sizes, set only when neither limit has a value yet.
  if (FontSizeFrom == 0 && FontSizeTo == 0) {
    FontSizeFrom = 8;
    FontSizeTo = 72;
  }
  static const TColor palette[16] = {
      RGB(0, 0, 0),       RGB(255, 0, 0),   RGB(0, 128, 0),   RGB(0, 0, 255),
      RGB(255, 255, 0),   RGB(255, 0, 255), RGB(128, 0, 128), RGB(128, 0, 0),
      RGB(0, 255, 0),     RGB(0, 255, 255), RGB(0, 128, 128), RGB(0, 0, 128),
      RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 0)};
  for (int i = 0; i < 16; ++i) FDefaultPalette[static_cast<size_t>(i)] = palette[i];
  // The defaults are written straight into the sets; SetElementSet would ask for a rebuild with
  // each one.
  FSets[zqsListBoxes] = {SelFontName, SelFontSize, SelFontColor, SelParColor};
  FSets[zqsStatusIcons] = {SelBold, SelItalic, SelUnder, SelLeft, SelRight, SelBlock, SelCenter};
  FSets[zqsActionIcons] = {SelOpen, SelSave, SelPrint, SelPrintSetup};
  FSets[zqsEditIcons] = {SelCopy, SelCut, SelPaste, SelFind, SelReplace};
  FSets[zqsTableIcons] = {SelCreateTable};
  SetCaption(UnicodeString());
  FWidthBetweenGroups = 4;
  FKeepGroupsTogether = true;
}

TZqToolbar::~TZqToolbar() {
  Destroying();
  // Holds plain pointers to the controls deleted below, so it is emptied before they go.
  FConfigStringControls.clear();
  auto& all = ToolbarList();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  for (TZqSpeedButtonRec& rec : FSpeedb) {
    if (rec.Face != nullptr) {
      // Taken out of the parent first, so the panel's control list does not keep a pointer to a
      // deleted button.
      rec.Face->SetParent(nullptr);
      delete rec.Face;
    }
    rec = TZqSpeedButtonRec{};
  }
  FSpeedb.clear();
}

const std::vector<TZqToolbar*>& TZqToolbar::AllToolbars() { return ToolbarList(); }

TCanvas& TZqToolbar::MeasureCanvas() {
  TCanvas& c = FMeasure->Canvas();
  // The font is assigned at each call, so measurements follow later changes to the toolbar's font.
  c.Font().Assign(&FFont);
  return c;
}

int32_t TZqToolbar::DefaultButtonSize() {
  const int32_t h = MeasureCanvas().TextHeight(u"Ag");
  // A font height that is set wins over the measured one, whatever its sign: -13 gives 13 + 9 =
  // 22. With height 0 the measured text height is used.
  return std::abs(FFont.Height() != 0 ? std::max(std::abs(FFont.Height()), 0) : h) + 9;
}

TStrings* TZqToolbar::GetStyleItems() const { return ParStyle != nullptr ? &ParStyle->Items() : nullptr; }
TStrings* TZqToolbar::GetFontItems() const { return FontName != nullptr ? &FontName->Items() : nullptr; }
TStrings* TZqToolbar::GetSizeItems() const { return FontSize != nullptr ? &FontSize->Items() : nullptr; }

// ---------------------------------------------------------------- setters

void TZqToolbar::Rebuild() {
  // During loading the setters only store their values; Loaded then builds once for all of them.
  if (!Loading()) Init();
}

void TZqToolbar::SetConfigString(const TZqToolBarConfigString& Value) {
  if (Value == FConfigString) return;
  FConfigString = Value;
  Rebuild();
}

void TZqToolbar::SetShowAllElements(TZqToolBarShowAllElements Value) {
  if (Value == FShowAllElements) return;
  FShowAllElements = Value;
  Rebuild();
}

void TZqToolbar::SetStandardColorDropdowns(bool Value) {
  if (Value == FStandardColorDropdowns) return;
  FStandardColorDropdowns = Value;
  Rebuild();
}

void TZqToolbar::SetElementSet(TZqTbElementSet s, TZqTbElements Value) {
  // Elements that do not belong to set s are dropped, so an element can be switched on only
  // through its own set.
  FSets[s] = Value * ZqTbSetMembers(s);
  Rebuild();
}

void TZqToolbar::SetFontChoice(TFontSelChoice Value) {
  if (Value == FFontChoice) return;
  FFontChoice = Value;
  Rebuild();
}

void TZqToolbar::SetTrueTypeOnly(bool Value) {
  if (Value == FTrueTypeOnly) return;
  FTrueTypeOnly = Value;
  EnumerateFonts();
  // The font list is filled anew with the rule in force.
  if (FontName != nullptr && !Loading()) {
    ZqFillFontNames(FontName->Items(), FFontChoice == fsScreenFonts, FTrueTypeOnly);
    // Counts the names the fill produced, before UpdateSelection appends fonts that the list
    // lacks.
    FontName->iFontNameLocked = FontName->Items().Count();
  }
  Rebuild();
}

void TZqToolbar::SetKeepGroupsTogether(bool Value) {
  // Affects positions only, so a new layout is enough and the controls are kept. The same goes for
  // the distance and margin setters below.
  FKeepGroupsTogether = Value;
  AlignElements();
}

void TZqToolbar::SetWidthBetweenGroups(int32_t Value) {
  if (Value == FWidthBetweenGroups) return;
  FWidthBetweenGroups = Value;
  AlignElements();
}

void TZqToolbar::SetMarginTop(int32_t Value) {
  if (Value == FMarginTop) return;
  FMarginTop = Value;
  AlignElements();
}

void TZqToolbar::SetMarginBottom(int32_t Value) {
  if (Value == FMarginBottom) return;
  FMarginBottom = Value;
  AlignElements();
}

void TZqToolbar::SetButtonDistance(int32_t Value) {
  if (Value == FButtonDistance) return;
  FButtonDistance = Value;
  AlignElements();
}

void TZqToolbar::SetButtonHeight(int32_t Value) {
  if (Value == FButtonHeight) return;
  FButtonHeight = Value;
  // Zero or a negative height means a size derived from the font.
  const int32_t size = Value > 0 ? Value : DefaultButtonSize();
  for (int i = 0; i < ControlCount(); ++i) {
    TWinControl* c = Controls(i);
    if (auto* b = dynamic_cast<TZqSpeedButton*>(c)) {
      // The zoom button keeps its width, so that its caption stays whole.
      const intptr_t r = b->Tag() - 10;
      // Foreign speed buttons can carry any tag, so the owner, the range and the record's own
      // button are checked before the record is believed.
      const bool zoom = b->FOwnerTB == this && r >= 1 && r <= FSpeedButtonCount &&
                        FSpeedb[static_cast<size_t>(r)].Face == b &&
                        FSpeedb[static_cast<size_t>(r)].group == zqZoomGroup &&
                        FSpeedb[static_cast<size_t>(r)].number == zqZoomNumber;
      b->SetBounds(b->Left(), b->Top(), zoom ? b->Width() : size, size);
    } else if (auto* list = dynamic_cast<TZqTBCustomCombo*>(c)) {
      if (list->Style() == csOwnerDrawFixed) {
        list->SetBounds(list->Left(), list->Top(), list->Width(), size);
        // List items get four fifths of the height, rounded by MulDiv: 22 gives 17.6 and so 18.
        list->SetItemHeight(MulDiv(size, 4, 5));
      }
    }
  }
  AlignElements();
}

void TZqToolbar::SetChildsEnabled(bool Value) {
  FChildsEnabled = Value;
  for (int32_t tag = 1; tag <= 6; ++tag)
    if (TZqTBCombo* list = ListField(tag)) list->SetEnabled(Value);
}

// Clears the pointers this toolbar keeps to a component that is going away: list fields, layout
// order, buttons and actions. A kind of pointer added to the class later needs its line here too,
// or it would dangle.
void TZqToolbar::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    for (int32_t tag = 1; tag <= 6; ++tag) {
      // A reference to the member itself, so the assignment below clears the toolbar's field and
      // not a copy.
      TZqTBCombo*& field = ListField(tag);
      if (field == AComponent) field = nullptr;
    }
    FConfigStringControls.erase(std::remove(FConfigStringControls.begin(),
                                            FConfigStringControls.end(), AComponent),
                                FConfigStringControls.end());
    for (TZqSpeedButtonRec& rec : FSpeedb) {
      if (rec.Face == AComponent) rec.Face = nullptr;
      if (rec.Action == AComponent) rec.Action = nullptr;
    }
  }
  TZqCustomToolPanel::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------- building

void TZqToolbar::EndUpdate() {
  // Only the outermost call rebuilds. An extra call is harmless to the count, which is put back to
  // 0.
  --FLockedCount;
  if (FLockedCount <= 0) {
    FLockedCount = 0;
    // Init ends its own lock through this method, so without the test it would start itself again.
    if (!FInitInProgress) Init();
  }
}

void TZqToolbar::Loaded() {
  TZqCustomToolPanel::Loaded();
  // A toolbar linked to itself would hand calls back to itself, so such a link is dropped.
  if (FNextToolBar == this) FNextToolBar = nullptr;
  Init();
  UpdateEnabledState(Enabled());
}

void TZqToolbar::CreateWnd() {
  TZqCustomToolPanel::CreateWnd();
  // Init refuses to work without a window handle, so a build asked for earlier is made up for
  // here.
  Init();
}

void TZqToolbar::AddControl(TWinControl* Control) {
  if (Control == nullptr || Control->Parent() == this) return;
  Control->SetParent(this);
  // The layout is left to the message queue: WndProc answers WM_SIZE with AlignElements, by which
  // time the caller can have finished setting up the control.
  PostMessage(Handle(), WM_SIZE, SIZE_RESTORED, 0);
}

// Replaces the five sets named here and leaves the others, such as the table icons, as they were.
void TZqToolbar::SetPreviewButtons() {
  SetSel_ActionIcons({SelExit, SelPrint, SelPrintSetup, SelFitWidth, SelFitHeight, SelZoomIn,
                      SelZoomOut, SelNextPage, SelPriorPage});
  SetSel_DatabaseIcons({});
  SetSel_EditIcons({});
  SetSel_ListBoxes({});
  SetSel_StatusIcons({});
}

// Returns the field by reference so that callers can fill or clear it. Any tag not listed leads to
// ParBKColor.
TZqTBCombo*& TZqToolbar::ListField(int32_t tag) {
  switch (tag) {
    case zqTagFontName: return FontName;
    case zqTagFontSize: return FontSize;
    case zqTagFontColor: return FontColor;
    case zqTagStyle: return ParStyle;
    case zqTagBKColor: return FontBKColor;
    default: return ParBKColor;
  }
}

void TZqToolbar::MakeList(int32_t tag) {
  TZqTBCombo*& field = ListField(tag);
  const bool existed = field != nullptr;
  // A list that exists is handed to the factory again, so a rebuild can keep it along with its
  // state.
  field = ZqCreateToolbarList(*this, static_cast<TZqToolbarListKind>(tag), field);
  // Asks for the removal notice once, when the list is new; Notification then clears the field if
  // someone else deletes it.
  if (!existed && field != nullptr) field->FreeNotification(this);
  if (field != nullptr && !FRtfEdit) field->FRtfEdit = nullptr;
}

void TZqToolbar::FreeList(int32_t tag) {
  TZqTBCombo*& field = ListField(tag);
  if (field == nullptr) return;
  TZqTBCombo* list = field;
  // The field and the layout order forget the list before it is deleted, so code that runs during
  // the deletion cannot reach it through them.
  field = nullptr;
  FConfigStringControls.erase(
      std::remove(FConfigStringControls.begin(), FConfigStringControls.end(), list),
      FConfigStringControls.end());
  list->SetParent(nullptr);
  delete list;
}

bool TZqToolbar::IsToolbarList(const TWinControl* c) const {
  return dynamic_cast<const TZqTBCombo*>(c) != nullptr;
}

bool TZqToolbar::IsOwnButton(const TWinControl* c) const {
  // InitSpeedButton gives its buttons no name, so an unnamed speed button counts as the toolbar's
  // own. Named ones belong to the host and are placed last by AlignElements.
  return dynamic_cast<const TZqSpeedButton*>(c) != nullptr && c->Name().empty();
}

// Rebuilds the elements in place: button records are numbered anew from 1, existing button
// controls are reused by number, and surplus controls are deleted at the end.
void TZqToolbar::Init() {
  // A call that comes too early is dropped, not queued; Loaded, CreateWnd and EndUpdate call again
  // once their condition is met.
  if (FInitInProgress || Loading() || !HandleAllocated() || FLockedCount >= 1) return;
  BeginUpdate();
  FConfigStringControls.clear();
  FInitInProgress = true;
  try {
    FAutoConfigString.clear();
    // A caption equal to the component name is only the default one and should not show on the
    // bar.
    if (Caption() == Name()) SetCaption(UnicodeString());
    FSpeedButtonCount = 0;
    PendingGap = 0;
    // AlignElements returns at once while this is false, so half-built contents are not laid out.
    may_align = false;
    // The string counts only when selected elements are asked for and it has contents; otherwise
    // the sets decide.
    const bool stringMode = FShowAllElements == zqSelectedElements && !FConfigString.empty();
    FMadeLists.clear();
    if (stringMode) {
      ParseConfigString();
      UseConfigString = true;
    } else {
      BuildFromSets();
      UseConfigString = false;
    }
    FIconsLoaded = true;
    UnicodeString listCodes;
    for (int32_t tag : {zqTagStyle, zqTagFontName, zqTagFontSize, zqTagFontColor, zqTagBKColor,
                        zqTagParColor}) {
      // Showing buttons and lists wants all six lists. Otherwise a list is wanted if the string
      // named it or, without a string, if its set contains it.
      bool wanted = FShowAllElements == zqButtonsAndLists ||
                    (stringMode ? std::find(FMadeLists.begin(), FMadeLists.end(), tag) !=
                                      FMadeLists.end()
                                : FSets[zqsListBoxes].Contains(ListMember(tag)));
      // Without the standard dropdowns the colours appear as buttons, so their lists are freed
      // below.
      if (IsColourTag(tag)) wanted = wanted && FStandardColorDropdowns;
      // With a configuration string the wanted lists were already made while parsing, in the order
      // of the string.
      if (wanted && !stringMode) {
        MakeList(tag);
        if (!IsColourTag(tag)) listCodes += ListCode(tag);
      } else if (!wanted) {
        FreeList(tag);
      }
    }
    // The list codes go in front of the button codes collected by BuildFromSets: with font name
    // and size the text starts with "1b1c". In string mode nothing was collected and only ";"
    // remains.
    FAutoConfigString = listCodes + FAutoConfigString + u";";
    // The parser sets up its buttons one by one, because each has to take the gap written before
    // it. Here the records are complete and can be done in one run.
    if (!stringMode)
      for (int32_t i = 1; i <= FSpeedButtonCount; ++i) InitSpeedButton(i);
    // Removes buttons left from a longer build: after 12 buttons and now 9, the controls in
    // records 10 to 12 go.
    for (size_t i = static_cast<size_t>(FSpeedButtonCount) + 1; i < FSpeedb.size(); ++i) {
      TZqSpeedButtonRec& rec = FSpeedb[i];
      if (rec.Face == nullptr) continue;
      TZqSpeedButton* face = rec.Face;
      // Cleared before the deletion, so the record does not point to a button that is being
      // destroyed.
      rec.Face = nullptr;
      face->Hide();
      face->SetParent(nullptr);
      delete face;
    }
    may_align = true;
    // The first option switches the toolbar itself with the editor, the second only its elements.
    if (AutoEnabling()) {
      SetEnabled(FRtfEdit != nullptr);
      UpdateEnabledState(Enabled());
    } else if (AutoEnablingControls()) {
      UpdateEnabledState(FRtfEdit != nullptr);
    }
  } catch (...) {
    // Init starts only when no lock is held, so 0 restores the state it found and a failed build
    // does not block the next one.
    FLockedCount = 0;
    AlignElements();
    FInitInProgress = false;
    throw;
  }
  // FInitInProgress must still be true here, or EndUpdate would begin another build.
  EndUpdate();
  AlignElements();
  FInitInProgress = false;
}

// Takes the next record and returns its number, counted from 1. The record's button is left alone,
// so InitSpeedButton can reuse the control from the last build. Growing the vector moves the
// records: hold no reference to one across this call.
int32_t TZqToolbar::AddButtonRec(const UnicodeString& name, int32_t group, int32_t number,
                                 int32_t iconnr, TCustomAction* action) {
  // With 40 slots and 39 buttons in use the vector grows to 69, and the new button gets slot 40.
  if (FSpeedButtonCount >= static_cast<int32_t>(FSpeedb.size()) - 1)
    FSpeedb.resize(static_cast<size_t>(FSpeedButtonCount) + 30);
  ++FSpeedButtonCount;
  TZqSpeedButtonRec& rec = FSpeedb[static_cast<size_t>(FSpeedButtonCount)];
  rec.name = name;
  rec.index = 0;
  rec.group = group;
  rec.number = number;
  rec.iconnr = iconnr;
  rec.Action = action;
  return FSpeedButtonCount;
}

// Reads the string from left to right: two characters form an element code, "|" or "-" adds a gap,
// and "[name]" stands for an action. Spaces and ";" are skipped. In "||[Open]" two gaps are
// counted and InitSpeedButton gives them to the button of the action Open.
void TZqToolbar::ParseConfigString() {
  const UnicodeString& s = FConfigString;
  const size_t len = s.size();
  size_t i = 0;
  PendingGap = 0;
  // A code needs two characters, so a single one left at the end is ignored.
  while (i + 1 < len) {
    const char16_t ch = s[i];
    if (ch <= u' ' || ch == u';') {
      ++i;
    } else if (ch == u'|' || ch == u'-') {
      ++PendingGap;
      ++i;
    } else if (ch == u'[') {
      // Without a closing bracket the rest of the string is taken as the name and parsing ends.
      const size_t close = s.find(u']', i + 1);
      const UnicodeString name =
          s.substr(i + 1, close == UnicodeString::npos ? UnicodeString::npos : close - i - 1);
      i = close == UnicodeString::npos ? len : close + 1;
      if (FActionList == nullptr) continue;
      for (int32_t a = 0; a < FActionList->ActionCount(); ++a) {
        TCustomAction* action = FActionList->Actions(a);
        // Case does not matter in the name, and the first action that matches is used. A name that
        // matches none adds nothing.
        if (action == nullptr || !SameText(action->Name(), name)) continue;
        InitSpeedButton(AddButtonRec(UnicodeString(), 0, 0, 0, action));
        break;
      }
    } else {
      const std::u16string_view code(s.data() + i, 2);
      i += 2;
      const int32_t tag = ListTagOfCode(code);
      // A colour code passes this test only with the standard dropdowns on; otherwise it goes on
      // to the button table below.
      if (tag != 0 && (!IsColourTag(tag) || FStandardColorDropdowns)) {
        // There is one field for each list, so a repeated code is skipped.
        if (std::find(FMadeLists.begin(), FMadeLists.end(), tag) != FMadeLists.end()) continue;
        FMadeLists.push_back(tag);
        MakeList(tag);
        continue;
      }
      const TZqToolbarButton* b = ZqFindToolbarCode(code);
      // An unknown code is passed over with both its characters, and reading goes on after it.
      if (b == nullptr) continue;
      InitSpeedButton(AddButtonRec(b->IconName, b->Group, b->Number, b->ImageIndex, nullptr));
    }
  }
}

void TZqToolbar::AddStandardButton(int32_t group, int32_t number, bool& lastGroupSet,
                                   int32_t& lastGroup) {
  const TZqToolbarButton* b = ZqFindToolbarCommand(group, number);
  // A command without a table entry still gets a record, but it has no code to write and does not
  // change the current group.
  if (b == nullptr) {
    AddButtonRec(UnicodeString(), group, number, 0, nullptr);
    return;
  }
  // A bar separates groups in the collected text. The first code gets none, as the text is still
  // empty then.
  if ((!lastGroupSet || b->Group != lastGroup) && !FAutoConfigString.empty())
    FAutoConfigString += u"|";
  FAutoConfigString += UnicodeString(b->Code, b->Code + 2);
  AddButtonRec(b->IconName, b->Group, b->Number, b->ImageIndex, nullptr);
  lastGroup = b->Group;
  lastGroupSet = true;
}

void TZqToolbar::BuildFromSets() {
  // Any setting other than selected elements takes all the standard buttons, whatever the sets
  // contain.
  const bool all = FShowAllElements != zqSelectedElements;
  bool lastSet = false;
  int32_t lastGroup = -1;
  auto inSet = [&](TZqTbElement e) {
    const TZqTbElementSet s = ZqTbElementSet(e);
    return s != zqsNoSet && FSets[s].Contains(e);
  };
  if (!FStandardColorDropdowns) {
    // These codes belong to lists as well; here they become colour buttons that stand in for the
    // dropdowns.
    for (const char* code : {"1d", "1e", "1f"}) {
      const TZqToolbarButton* b = ZqFindToolbarCode(std::string_view(code));
      if (FShowAllElements == zqButtonsAndLists || FSets[zqsListBoxes].Contains(b->Element))
        AddStandardButton(b->Group, b->Number, lastSet, lastGroup);
    }
  }
  for (const char* code : ZqToolbarSetsOrder) {
    const TZqToolbarButton* b = ZqFindToolbarCode(std::string_view(code));
    // The entry is used directly, so a code added to ZqToolbarSetsOrder also needs an entry that
    // ZqFindToolbarCode finds. With the sets in force, an element that belongs to no set is left
    // out.
    if (all || (b->Element != SelNone && inSet(b->Element)))
      AddStandardButton(b->Group, b->Number, lastSet, lastGroup);
  }
}

void TZqToolbar::SetButtonHint(TZqSpeedButton* face, int32_t group, int32_t number) {
  int32_t kg = 0, kn = 0;
  ZqToolbarHintKey(group, number, kg, kn);
  UnicodeString caption, hint;
  // When no text is found the button keeps the hint it has.
  if (FindActionTexts(kg, kn, caption, hint)) {
    face->Hint = hint;
    face->ParentShowHint = true;
    face->ShowHint = FShowHint;
  }
}

void TZqToolbar::SetShowHint(bool Value) {
  FShowHint = Value;
  for (TZqSpeedButtonRec& rec : FSpeedb) {
    // A button with its own ShowHint setting is left as it is.
    if (rec.Face != nullptr && rec.Face->ParentShowHint) rec.Face->ShowHint = Value;
  }
}

// Turns record i into a working button, making the control only if the slot has none. A reused
// control can come from a different command, so action, image, state, caption and click handler
// are all set anew.
void TZqToolbar::InitSpeedButton(int32_t i) {
  TZqSpeedButtonRec& rec = FSpeedb.at(static_cast<size_t>(i));
  if (rec.Face == nullptr) {
    rec.Face = new TZqSpeedButton(this);
    rec.Face->FOwnerTB = this;
    rec.Face->SetParent(this);
    // A button made on a toolbar that shows gets its window at once.
    if (HandleAllocated()) rec.Face->HandleNeeded();
  }
  TZqSpeedButton* face = rec.Face;
  face->BeginUpdate();
  try {
    // Takes the gaps counted by the parser and resets the count, so they apply to this button
    // alone.
    face->_AddSpace = PendingGap;
    PendingGap = 0;
    if (rec.Action != nullptr) {
      face->SetImageSource(nullptr);
      face->SetAction(rec.Action);
    } else {
      face->SetAction(nullptr);
    }
    FConfigStringControls.push_back(face);
    if (face->ParentShowHint) face->ShowHint = FShowHint;
    face->SetFlat(FlatButtons);
    face->SetImageNr(rec.iconnr);
    if (rec.Action == nullptr) {
      // The button has to be allowed to stand up before it can be released; a reused one may come
      // from the alignment group, where that is forbidden.
      face->SetAllowAllUp(true);
      face->SetDown(false);
      // The alignment buttons share one group index and cannot all be up, so pressing one releases
      // the others. Number 1 starts pressed.
      if (rec.group == zqgAlignment) {
        face->SetAllowAllUp(false);
        face->SetGroupIndex(zqgAlignment);
        if (rec.number == 1) face->SetDown(true);
      } else {
        // Adding i gives buttons of the same command group different indices, so pressing one does
        // not release its neighbour. AlignElements later divides this index by 256 to tell groups
        // apart.
        face->SetGroupIndex(i + rec.group);
      }
    }
    // The offset keeps button tags clear of the list tags 1 to 6: button 3 gets tag 13, and
    // ElementClick subtracts 10 again.
    face->SetTag(i + 10);
    const int32_t size = FButtonHeight > 0 ? FButtonHeight : DefaultButtonSize();
    int32_t width = size;
    if (rec.Action != nullptr) {
      // Without an image the width is just the caption and a space; with one, a square for the
      // image is added to the caption and three spaces.
      if (rec.Action->ImageIndex() < 0)
        width = MeasureCanvas().TextWidth(rec.Action->Caption() + u" ");
      else
        width += MeasureCanvas().TextWidth(rec.Action->Caption() + u"   ");
    }
    face->SetBounds(face->Left(), face->Top(), width, size);
    if (rec.Action == nullptr) {
      const TBitmap* glyph = GetActionIcon(rec.name, false);
      if (glyph != nullptr && !glyph->Empty()) {
        face->SetGlyph(glyph);
        // A bitmap wider than 16 pixels is taken to hold two images side by side.
        face->SetNumGlyphs(glyph->Width() > 16 ? 2 : 1);
      } else {
        face->SetGlyph(nullptr);
      }
      SetButtonHint(face, rec.group, rec.number);
    }
    if (rec.group == zqZoomGroup && rec.number == zqZoomNumber) {
      // The width is fixed so the button does not change size as the percentage gains or loses a
      // digit.
      face->SetBounds(face->Left(), face->Top(), 80, size);
      face->SetCaption(u"100%");
      face->SetLayout(blGlyphRight);
      face->OnClick = [this](TObject* s) { ZoomButtonClick(s); };
    } else {
      // Action buttons are recorded with group 0 and so keep the caption their action gave them.
      if (rec.group != 0) face->SetCaption(UnicodeString());
      if (rec.Action != nullptr) {
        // Drops a handler left from an earlier use of the control; the click is the action's
        // business.
        face->OnClick = nullptr;
        if (OnInitActionButton) OnInitActionButton(this, face);
      } else {
        face->OnClick = [this](TObject* s) { ElementClick(s); };
      }
    }
  } catch (...) {
    // Balances BeginUpdate on the failing path too, or the button would stay locked.
    face->EndUpdate();
    throw;
  }
  face->EndUpdate();
  face->Invalidate();
}

// ------------------------------------------------------------------ layout

void TZqToolbar::AlignElements() {
  if (!may_align) return;
  // One inset serves the left, top and right edges. With bevel width 1, an outer bevel and no top
  // margin L is 2, so x and y start at 4.
  const int32_t L = BevelWidth() + (BevelOuter() != bvNone ? BevelWidth() : 0) + FMarginTop;
  int32_t x = L + 2, y = L + 2, h = 0;
  const int32_t W = Width();
  // Starts the next row 2 pixels below the tallest control of the current one.
  auto newRow = [&](int32_t startX) {
    y += h + 2;
    h = 0;
    x = startX;
  };
  // Moves a control without resizing it and keeps the row height up to date.
  auto place = [&](TWinControl* c, int32_t px, int32_t py) {
    c->SetBounds(px, py, c->Width(), c->Height());
    h = std::max(h, c->Height());
  };
  int32_t currentGroup = -1;
  if (UseConfigString) {
    for (TWinControl* c : FConfigStringControls) {
      // Hidden controls take up no room in any of the passes.
      if (!c->Visible()) continue;
      const bool list = IsToolbarList(c);
      if (!list && !IsOwnButton(c)) continue;
      // A control without a width would sit under its neighbour, so a list gets 100 pixels and a
      // button becomes square.
      if (c->Width() == 0) c->SetBounds(c->Left(), c->Top(), list ? 100 : c->Height(), c->Height());
      int32_t gaps = 0;
      if (auto* b = dynamic_cast<TZqSpeedButton*>(c)) gaps = b->_AddSpace;
      if (auto* l = dynamic_cast<TZqTBCombo*>(c)) gaps = l->_AddSpace;
      // Two gaps at the default group distance of 4 move the control 8 pixels to the right.
      x += gaps * FWidthBetweenGroups;
      // The test on x keeps a control wider than the bar from being wrapped again when it already
      // stands at the start of a row.
      if (W - L < x + c->Width() && x > 4) newRow(L + 2);
      place(c, x, y - 1);
      x += c->Width() + FButtonDistance;
    }
  } else {
    // Without a configuration string the lists come first, then the buttons, both in the order of
    // the panel's controls.
    for (int k = 0; k < ControlCount(); ++k) {
      TWinControl* c = Controls(k);
      if (!c->Visible() || !IsToolbarList(c)) continue;
      if (W - L < x + c->Width() && x > 4) newRow(L + 2);
      place(c, x, y - 1);
      x += c->Width() + FButtonDistance;
    }
    // first is the position of the control that opened the current group, -1 until a second group
    // begins; counter tells whether that group may still be moved to a new row.
    int32_t first = -1, counter = 1;
    for (int k = 0; k < ControlCount(); ++k) {
      TWinControl* c = Controls(k);
      if (!c->Visible() || !IsOwnButton(c)) continue;
      const int32_t g = static_cast<TZqSpeedButton*>(c)->GroupIndex() / 256;
      if (currentGroup < 0) currentGroup = g;
      if (x + c->Width() + FWidthBetweenGroups > W - L && x >= 5) {
        newRow(L);
        currentGroup = -1;
        // When a group does not fit, the loop returns to its first button and lays the whole group
        // out on the new row. Setting counter to 0 allows this once per group: one that is wider
        // than the bar is simply broken at the edge, and the loop still ends.
        if (FKeepGroupsTogether && counter >= 1 && first >= 1) {
          counter = 0;
          // The loop's own increment brings k to first.
          k = first - 1;
          continue;
        }
      }
      // No gap is added at the start of a row, where x is still small.
      if (g != currentGroup && x > 10) {
        x += FWidthBetweenGroups;
        currentGroup = g;
        first = k;
        ++counter;
      }
      place(c, x, y);
      x += c->Width() + FButtonDistance;
    }
  }
  for (int k = 0; k < ControlCount(); ++k) {
    TWinControl* c = Controls(k);
    // Places what the host put on the bar, named speed buttons included. Controls with an
    // alignment of their own are left to the panel.
    if (!c->Visible() || IsToolbarList(c) || IsOwnButton(c) || c->Align() != alNone) continue;
    if (W - L < x + c->Width() && x > 4) newRow(L + FButtonDistance);
    if (auto* b = dynamic_cast<TZqSpeedButton*>(c)) {
      const int32_t g = b->GroupIndex() / 256;
      // With a configuration string there is no current group to compare with, so such a button
      // gets a gap whenever it is not at the start of a row.
      if (g != (UseConfigString ? -1 : currentGroup) && x > 10) {
        x += FWidthBetweenGroups;
        currentGroup = g;
      }
    }
    place(c, x, y);
    x += c->Width();
  }
  const int32_t wanted = y + h + FMarginBottom + L + 2;
  // Only a bar docked at the top or bottom adapts its height to the rows. When the height already
  // fits nothing is set, which also ends the round of size messages.
  if (wanted != Height() && (Align() == alTop || Align() == alBottom)) {
    SetBounds(Left(), Top(), Width(), wanted);
    // The parent is asked to lay out again, since its other controls have to move when the bar
    // grows or shrinks.
    if (Parent() != nullptr && Parent()->HandleAllocated())
      PostMessage(Parent()->Handle(), WM_SIZE, SIZE_RESTORED, 0);
  }
}

void TZqToolbar::WndProc(TMessage& message) {
  if (message.Msg == WM_SIZE && !Loading()) {
    // A size message permits layout even if Init has not finished a build yet.
    may_align = true;
    AlignElements();
  }
  TZqCustomToolPanel::WndProc(message);
}

// ---------------------------------------------------------------- commands

void TZqToolbar::ListChange(TObject* Sender) {
  (void)Sender;
  Change();
}

void TZqToolbar::Change() {
  if (OnChange) OnChange(this);
}

void TZqToolbar::ListExit(TObject* Sender) {
  (void)Sender;
  if (OnExit) OnExit(this);
}

// Common handler for lists and buttons. The tag selects the element: list tags only collect a type
// and a value for the code at the end, while buttons are reported at once within the default case.
void TZqToolbar::ElementClick(TObject* Sender) {
  // Setting controls from the editor's state can fire this event; the lock keeps that from coming
  // back as a command.
  if (fUpdateCount > 0) return;
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (component == nullptr) return;
  int32_t index = 0, group = 0, value = 0;
  UnicodeString text;
  TZqSelNr typ = zqtNone;
  const intptr_t tag = component->Tag();
  auto* list = dynamic_cast<TZqTBCustomCombo*>(Sender);
  switch (tag) {
    case zqTagFontName:
      typ = zqtName;
      if (list) text = list->Text();
      break;
    case zqTagFontSize:
      typ = zqtSize;
      if (list) text = list->Text();
      // A typed size may have a fraction (" 10.5"): the value is its
      // whole part, the text carries the rest.
      value = static_cast<int32_t>(StrToFloatDef(Trim(text), 1.0));
      break;
    case zqTagFontColor:
      typ = zqtColor;
      if (list) value = NumberIn(list->Text());
      break;
    case zqTagStyle:
      typ = zqtTyp;
      if (list) {
        text = list->Text();
        value = list->ItemIndex();
      }
      break;
    case zqTagBKColor:
      typ = zqtBkColor;
      if (list) value = NumberIn(list->Text());
      break;
    case zqTagParColor:
      typ = zqtParColor;
      if (list) value = NumberIn(list->Text());
      break;
    default: {
      // Button tags begin at 11; lower ones that are no list tag belong to no element.
      if (tag < 11) return;
      const int32_t r = static_cast<int32_t>(tag - 10);
      // The number may come from a longer, earlier build and have no valid record now.
      if (r > FSpeedButtonCount) return;
      TZqSpeedButtonRec& rec = FSpeedb.at(static_cast<size_t>(r));
      auto* button = dynamic_cast<TZqSpeedButton*>(Sender);
      text = rec.name;
      index = rec.index;
      group = rec.group;
      value = rec.number;
      // The button has already changed when the click arrives, so Down gives the new state.
      typ = button != nullptr && button->Down() ? zqtIconSel : zqtIconDeSel;
      if (OnIconSelection) OnIconSelection(this, typ, text, group, value, index);
      if (FRtfEdit != nullptr && typ != zqtNone) {
        // The focus returns to the editor before the command reaches it, so the user can go on
        // typing.
        FRtfEdit->SetFocus();
        FRtfEdit->OnToolBarIconSelection(Sender, typ, text, group, value, index);
      }
      // Puts the button into the state named by typ, whatever the handlers did to it meanwhile.
      if (UpdateIconAfterClick && button != nullptr) button->SetDown(typ == zqtIconSel);
      // Only character attributes can be shown on a mirrored widget, so other buttons are finished
      // here.
      if (group != zqgCharAttr) return;
      break;
    }
  }
  if (!UpdateObjectName.empty()) {
    QObject* target = Parent() != nullptr ? ZqFormText::FindComponent(*Parent(), UpdateObjectName)
                                          : nullptr;
    if (target != nullptr) ApplyToUpdateObject(target, typ, value, text);
    else UpdateObjectName.clear();
  }
  // Buttons were reported above; the rest serves the lists.
  if (typ == zqtIconSel || typ == zqtIconDeSel) return;
  if (FUpdateObject != nullptr) ApplyToUpdateObject(FUpdateObject, typ, value, text);
  if (OnSelection) OnSelection(this, typ, text, value);
  if (FRtfEdit != nullptr && typ != zqtNone) {
    FRtfEdit->SetFocus();
    FRtfEdit->OnToolBarSelection(this, typ, text, value);
  }
}

TColor TZqToolbar::ListNumberColor(int32_t n) {
  TZqCustomRichText* editor = RtfEdit();
  // Uses the document's own colours once there is one. Otherwise the number is wrapped into the 16
  // default colours: 17 gives entry 1.
  if (editor != nullptr && editor->Memo() != nullptr && editor->Memo()->HasData()) {
    return editor->GetTextColor(n);
  }
  return DefaultPalette(n & 15);
}

namespace {

// The plain text controls a toolbar mirrors its selections into: a memo, a
// one-line edit, a label or a panel (a bare frame or container).
bool MirrorsSelections(const QWidget* w) {
  if (w == nullptr) return false;
  if (qobject_cast<const QLabel*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr ||
      qobject_cast<const QTextEdit*>(w) != nullptr ||
      qobject_cast<const QPlainTextEdit*>(w) != nullptr) {
    return true;
  }
  const QMetaObject* kind = w->metaObject();
  // Compares the exact class, because nearly all widgets derive from QWidget and a cast would let
  // in buttons and lists as well.
  return kind == &QFrame::staticMetaObject || kind == &QWidget::staticMetaObject;
}

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  // A TColor keeps red in the lowest byte and blue in the third, so 0x0000FF is pure red.
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace

void TZqToolbar::ApplyToUpdateObject(QObject* Control, TZqSelNr Typ, int32_t value,
                                     const UnicodeString& text) {
  if (!Enabled()) return;
  auto* w = qobject_cast<QWidget*>(Control);
  if (!MirrorsSelections(w)) return;
  // Changes are made on copies and set at the end, so a case that returns early leaves font and
  // palette untouched.
  QFont font = w->font();
  QPalette palette = w->palette();
  switch (Typ) {
    case zqtName:
      font.setFamily(QString::fromStdU16String(text));
      break;
    case zqtSize:
      // Qt accepts only point sizes above 0.
      if (value <= 0) return;
      font.setPointSize(value);
      break;
    case zqtColor:
      // Labels draw their text with WindowText and edit fields with Text, so both are set. The
      // background below needs Window and Base for the same reason.
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(role, ToQColor(ListNumberColor(value)));
      }
      break;
    case zqtBkColor:
      for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        palette.setColor(role, ToQColor(ListNumberColor(value)));
      }
      // Qt does not fill a plain child widget's background by itself, so the colour would not show
      // without this.
      w->setAutoFillBackground(true);
      break;
    case zqtIconSel:
      // Exactly one style; character buttons without a plain font style
      // (normal, superscript, hidden, ...) make the text bold.
      font.setBold(value != 3 && value != 4 && value != 6);
      font.setItalic(value == 3);
      font.setUnderline(value == 4);
      font.setStrikeOut(value == 6);
      break;
    case zqtIconDeSel:
      // Releasing any character button clears all four styles, not just its own.
      font.setBold(false);
      font.setItalic(false);
      font.setUnderline(false);
      font.setStrikeOut(false);
      break;
    default:
      return;
  }
  w->setFont(font);
  w->setPalette(palette);
  w->repaint();
}

TZqSpeedButton* TZqToolbar::GetIcon(int32_t index, int32_t group, int32_t num) {
  for (int32_t i = 1; i <= FSpeedButtonCount; ++i) {
    const TZqSpeedButtonRec& rec = FSpeedb[static_cast<size_t>(i)];
    // A nonzero index decides alone. Otherwise group and number must match, and number 0 accepts
    // the first button of the group.
    const bool match = index != 0 ? rec.index == index
                                  : rec.group == group && (num == 0 || rec.number == num);
    if (match) return rec.Face;
  }
  return nullptr;
}

bool TZqToolbar::SelectIcon(int32_t index, int32_t group, int32_t num) {
  if (TZqSpeedButton* b = GetIcon(index, group, num)) {
    // The earlier state is returned so that the caller can restore it. Only a button this toolbar
    // lacks is looked for through the base class.
    const bool was = b->Down();
    b->SetDown(true);
    return was;
  }
  return TZqCustomToolPanel::SelectIcon(index, group, num);
}

bool TZqToolbar::DeselectIcon(int32_t index, int32_t group, int32_t num) {
  if (TZqSpeedButton* b = GetIcon(index, group, num)) {
    const bool was = b->Down();
    b->SetDown(false);
    return was;
  }
  return TZqCustomToolPanel::DeselectIcon(index, group, num);
}

bool TZqToolbar::EnableIcon(int32_t index, int32_t group, bool enable, int32_t num) {
  bool result = false;
  if (index != 0) {
    for (int32_t i = 1; i <= FSpeedButtonCount; ++i) {
      TZqSpeedButtonRec& rec = FSpeedb[static_cast<size_t>(i)];
      if (rec.index != index) continue;
      if (rec.Face != nullptr) {
        result = rec.Face->Enabled();
        rec.Face->SetEnabled(enable);
      }
      break;
    }
  } else {
    for (int32_t i = 1; i <= FSpeedButtonCount; ++i) {
      TZqSpeedButtonRec& rec = FSpeedb[static_cast<size_t>(i)];
      if (rec.group != group || rec.Face == nullptr) continue;
      // A negative number means all but that one: -3 switches the whole group except number 3. A
      // positive one means that button alone, and 0 the whole group.
      if (num < 0 && rec.number == -num) continue;
      if (num > 0 && rec.number != num) continue;
      // With several matches the result is the earlier state of the last one.
      result = rec.Face->Enabled();
      if (result != enable) rec.Face->SetEnabled(enable);
    }
  }
  // Passed on even when a button was found here, unlike SelectIcon and DeselectIcon.
  TZqCustomToolPanel::EnableIcon(index, group, enable, num);
  return result;
}

void TZqToolbar::UpdateSelection(TZqSelNr Typ, const UnicodeString& str, int32_t num) {
  if (fUpdateCount > 0) return;
  switch (Typ) {
    case zqtName: {
      // Remembered even without a font list on this toolbar.
      fLastFontName = str;
      if (FontName != nullptr) FontName->fLastFontName = str;
      const UnicodeString want = TrimmedUpper(str);
      if (FontName == nullptr) break;
      if (want.empty()) {
        FontName->SetItemIndex(-1);
        break;
      }
      // The right entry is already selected, so the search is spared; this runs at each change of
      // selection in the editor.
      if (TrimmedUpper(FontName->Text()) == want && FontName->ItemIndex() >= 0) break;
      TStrings& items = FontName->Items();
      int32_t found = -1;
      for (int32_t i = 0; i < items.Count() && found < 0; ++i)
        if (TrimmedUpper(items.Strings(i)) == want) found = i;
      // A font used in the document but missing from the list is appended, so that it can be
      // shown.
      if (found < 0) found = items.Add(str);
      FontName->SetItemIndex(found);
      break;
    }
    case zqtSize:
      if (FontSize != nullptr) SelectNumberItem(*FontSize, num);
      break;
    case zqtColor:
    case zqtBkColor:
    case zqtParColor: {
      TZqRTFProps* props = RTFProps();
      // A number beyond the colour table has no entry to select; the list then stays as it is.
      if (props == nullptr || num >= props->ColorTableCount()) break;
      TZqTBCombo* list = Typ == zqtColor ? FontColor : Typ == zqtBkColor ? FontBKColor : ParBKColor;
      if (list != nullptr) SelectNumberItem(*list, num);
      break;
    }
    case zqtTyp: {
      if (ParStyle == nullptr || !ParStyle->Visible()) break;
      const UnicodeString name = Trim(str);
      TStrings& items = ParStyle->Items();
      int32_t found = -1;
      if (!name.empty()) {
        for (int32_t i = 0; i < items.Count() && found < 0; ++i)
          if (items.Strings(i) == name) found = i;
        // An unknown style means the list is out of date: it is filled again, and the result is
        // the position of the name.
        if (found < 0)
          found = ZqFillStyleNames(FRtfEdit, items, NoEditItemsInStyleList, name);
      } else {
        // Text without a style selects the entry for undefined styles, or nothing if the list has
        // none.
        const UnicodeString undefined = GetVCLString(meUndefinedStyle);
        for (int32_t i = 0; i < items.Count() && found < 0; ++i)
          if (items.Strings(i) == undefined) found = i;
      }
      ParStyle->SetItemIndex(found);
      break;
    }
    default: break;
  }
  // Reached from the cases above even where they stop early, so the base class learns of the
  // selection as well.
  TZqCustomToolPanel::UpdateSelection(Typ, str, num);
}

void TZqToolbar::UpdateZoomDisplay(int32_t val) {
  if (InChain()) return;
  for (int32_t i = 1; i <= FSpeedButtonCount; ++i) {
    TZqSpeedButtonRec& rec = FSpeedb[static_cast<size_t>(i)];
    if (rec.group == zqZoomGroup && rec.number == zqZoomNumber) {
      if (rec.Face != nullptr) rec.Face->SetCaption(IntToStr(val) + u"%");
      // The first zoom button found ends the call; the base class is asked only when this toolbar
      // has none.
      return;
    }
  }
  TZqCustomToolPanel::UpdateZoomDisplay(val);
}

void TZqToolbar::RefreshLists() {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* list = dynamic_cast<TZqTBCombo*>(Controls(i))) list->UpdateFromEditor();
}

void TZqToolbar::ListsFollowEditor(TZqCustomRichText* Value) {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* list = dynamic_cast<TZqTBCombo*>(Controls(i));
    // Lists already tied to this editor are skipped, which avoids filling them again for nothing.
    if (list == nullptr || list->FRtfEdit == Value) continue;
    list->FRtfEdit = Value;
    list->UpdateFromEditor();
  }
}

void TZqToolbar::ListsEnabledState(bool State) {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* list = dynamic_cast<TZqTBCombo*>(Controls(i));
    if (list == nullptr) continue;
    // The state is saved only once until it is restored. If an enabled list is disabled twice, the
    // second call does not overwrite the saved true, and the next enabling call brings it back.
    if (!list->FLastEnabledValid) {
      list->FLastEnabled = list->Enabled();
      list->FLastEnabledValid = true;
    }
    if (State) {
      list->SetEnabled(list->FLastEnabled);
      list->FLastEnabledValid = false;
    } else {
      list->SetEnabled(false);
    }
  }
}

void TZqToolbar::SetFontSelect(const TFont& Font) {
  if (FontSize != nullptr) FontSize->SetText(IntToStr(Font.Size()));
}

void TZqToolbar::LocalizeToolbarHints() {
  for (int32_t tag = 1; tag <= 6; ++tag) {
    TZqTBCombo* list = ListField(tag);
    if (list == nullptr) continue;
    UnicodeString caption, hint;
    if (FindActionTexts(zqgListSelection,
                        ZqToolbarListHintNumber(static_cast<TZqToolbarListKind>(tag)), caption,
                        hint))
      list->SetHint(hint);
  }
  for (int32_t i = 1; i <= FSpeedButtonCount; ++i) {
    TZqSpeedButtonRec& rec = FSpeedb[static_cast<size_t>(i)];
    // A button with an action takes its hint from that action, so it is left out here.
    if (rec.Face == nullptr || rec.Action != nullptr) continue;
    int32_t kg = 0, kn = 0;
    ZqToolbarHintKey(rec.group, rec.number, kg, kn);
    UnicodeString caption, hint;
    if (FindActionTexts(kg, kn, caption, hint)) rec.Face->Hint = hint;
  }
}

void RelocalizeToolbars() {
  for (TZqToolbar* toolbar : ToolbarList()) toolbar->LocalizeToolbarHints();
}

void ZqTbarStartup() {
  // A second link would save RelocalizeLink as its own predecessor, and the chain would then call
  // itself without end.
  if (ChainLinked) return;
  SavedRelocalize = ZqRelocalizeChain;
  ZqRelocalizeChain = &RelocalizeLink;
  ChainLinked = true;
}

void ZqTbarShutdown() {
  if (!ChainLinked) return;
  // Puts back the handler found at startup, so handlers linked in after this one have to be
  // unlinked before it.
  ZqRelocalizeChain = SavedRelocalize;
  SavedRelocalize = nullptr;
  ChainLinked = false;
}
