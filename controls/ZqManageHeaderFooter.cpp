/*
 * Runs the window that lists a document's headers and footers and lets the user add, open, delete,
 * load, save, copy and replace them while the editor stays usable beside it. The dialog component
 * builds the form, hands it an editor and shows it modelessly; list clicks and menu picks then act
 * directly on that editor's data and cursor. List entries hold block IDs, which are looked up
 * again at each use. Remembered state, two layout modes, an automatic-switch flag and a body
 * cursor position, lets the window bring the editor back to the body text.
 */
#include "controls/ZqManageHeaderFooter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <utility>

#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFLayoutUndo.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReaderWriter.h"

namespace {

// The window has a fixed size. The list spans x 8 to 250 and the button column 258 to 357, which
// leaves a margin of 8 inside the width of 365.
constexpr int kClientWidth = 365;
constexpr int kClientHeight = 247;
constexpr int kEntryHeight = 20;
// The block's identity number in a list entry.
constexpr int kBlockIdRole = Qt::UserRole + 1;

constexpr char16_t kReadonlyText[] = u"This text is readonly!";
constexpr char16_t kGoneText[] = u"Cannot find this text";
constexpr char16_t kNoEditor[] = u"property ZqRichText has not been assigned";

// Accepts null, so callers can pass the result of a block lookup without testing it first.
bool IsHeaderOrFooter(const TZqRTFDataBlock* block) {
  return block != nullptr && (block->Kind() == zqIsHeader || block->Kind() == zqIsFooter);
}

// The extension of a file name, with its dot; empty when it has none.
UnicodeString ExtensionOfName(const UnicodeString& name) {
  // A dot counts only behind the last slash of either kind. In "dir.v2/notes" the dot is at 3 and
  // the slash at 6, so the result is empty; "dir/notes.rtf" gives ".rtf".
  const size_t slash = name.find_last_of(u"/\\");
  const size_t dot = name.rfind(u'.');
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return {};
  return name.substr(dot);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int y) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(258, y, 99, 26);
  return button;
}

// The group decides whether the toggles exclude one another, so the caller sets that on the group
// and not here.
QToolButton* MakeToggle(QWidget* parent, const char* name, QButtonGroup* group) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCheckable(true);
  button->setAutoRaise(true);
  group->addButton(button);
  return button;
}

// A null name leaves the item unnamed, as for separators; items whose captions are translated need
// a name, because it is part of their lookup path.
TMenuItem* MakeItem(TMenuItem& parent, const char16_t* name, const char16_t* caption) {
  auto* item = new TMenuItem(nullptr);
  if (name != nullptr) item->SetName(name);
  item->SetCaption(caption);
  parent.Add(item);
  return item;
}

// Tells the form each time its window becomes the active one.
class TActivateFilter : public QObject {
public:
  explicit TActivateFilter(std::function<void()> onActivate) : FOnActivate(std::move(onActivate)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The callback runs before the window handles the event, and the event is then passed on, so
    // activation itself is not held up.
    if (event->type() == QEvent::WindowActivate) FOnActivate();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> FOnActivate;
};

// Right-button presses on the list's entries.
class TListPressFilter : public QObject {
public:
  // Parented to the list, so the filter is destroyed together with it and needs no owner in the
  // form.
  explicit TListPressFilter(TZqManageHeaderFooter* form, QObject* parent)
      : QObject(parent), FForm(form) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        // The filter sits on the list's viewport, so this position is already in the coordinates
        // that itemAt expects.
        const QPoint at = mouse->position().toPoint();
        FForm->AllHeaderFooterMouseDown(mbRight, at.x(), at.y());
        // Consumes the right press: the form does the selecting itself, and the list must not
        // handle the same press again.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TZqManageHeaderFooter* FForm;
};

}  // namespace

// Form and component both start from this set, so a component left at its defaults causes no
// rebuild of the add menu in SetPossibleRanges.
TZqPagePropertyRanges ZqDefaultHeaderFooterRanges() {
  return {zqraOnAllPages,   zqraOnOddPages, zqraOnEvenPages,
          zqraOnFirstPage,  zqraOnLastPage, zqraNotOnFirstAndLastPages,
          zqraNotOnLastPage};
}

// ================================================================== form

TZqManageHeaderFooter::TZqManageHeaderFooter(TComponent* AOwner)
    : TZqShadedForm(AOwner), FPossibleRanges(ZqDefaultHeaderFooterRanges()) {
  SetName(u"ZqManageHeaderFooter");
  SetCaption(u"Manage Header and Footer");
  QWidget* w = Widget();
  // A dialog frame that stays above the editor while both are in use.
  w->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                    Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  AllHeaderFooter = new QListWidget(w);
  AllHeaderFooter->setObjectName(QStringLiteral("AllHeaderFooter"));
  AllHeaderFooter->setGeometry(8, 8, 242, 231);
  AllHeaderFooter->setUniformItemSizes(true);
  AllHeaderFooter->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt delivers mouse presses on a scroll area to its viewport, so a filter on the list widget
  // itself would not see them.
  AllHeaderFooter->viewport()->installEventFilter(new TListPressFilter(this, AllHeaderFooter));

  auto* layoutGroup = new QButtonGroup(w);
  layoutGroup->setExclusive(true);
  PageLayoutMode = MakeToggle(w, "PageLayoutMode", layoutGroup);
  PageLayoutMode->setToolTip(QStringLiteral("Edit in Page Layout Mode"));
  PageLayoutMode->setIcon(w->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  PageLayoutMode->setGeometry(258, 8, 48, 26);
  NormalMode = MakeToggle(w, "NormalMode", layoutGroup);
  NormalMode->setToolTip(QStringLiteral("Edit in Normal Mode"));
  NormalMode->setIcon(w->style()->standardIcon(QStyle::SP_FileDialogListView));
  NormalMode->setGeometry(309, 8, 48, 26);
  NormalMode->setChecked(true);

  AddHeader = MakeButton(w, "AddHeader", "Add Header", 44);
  AddFooter = MakeButton(w, "AddFooter", "Add Footer", 74);
  OptionsBut = MakeButton(w, "OptionsBut", "Options", 112);
  OptionsBut->setEnabled(false);
  GotoBody = MakeButton(w, "GotoBody", "Go to Body", 142);
  CloseButton = MakeButton(w, "CloseButton", "Close", 213);
  SetCancelButton(CloseButton);

  FSectionGroup = new QButtonGroup(w);
  FSectionGroup->setExclusive(true);
  btnForBody = MakeToggle(w, "btnForBody", FSectionGroup);
  btnForBody->setGeometry(258, 180, 48, 26);
  btnForBody->setChecked(true);
  btnForSection = MakeToggle(w, "btnForSection", FSectionGroup);
  btnForSection->setGeometry(309, 180, 48, 26);
  btnForBody->hide();
  btnForSection->hide();
  btnSectionDropdown = new QToolButton(w);
  btnSectionDropdown->setObjectName(QStringLiteral("btnSectionDropdown"));
  btnSectionDropdown->setArrowType(Qt::DownArrow);
  // Takes the same space as the two section toggles together, 258 to 357, so the dropdown and the
  // toggles are not meant to be visible at the same time.
  btnSectionDropdown->setGeometry(258, 180, 99, 26);
  btnSectionDropdown->hide();
  // Carries the localized caption of the menu item "New Section".
  labNew_Section = new QLabel(QStringLiteral("New Section"), w);
  labNew_Section->setObjectName(QStringLiteral("labNew_Section"));
  labNew_Section->hide();

  DeleteText = MakeItem(SaveLoadHeaderOrFooter.Items(), u"DeleteText", u"Delete");
  MakeItem(SaveLoadHeaderOrFooter.Items(), nullptr, u"-");
  LoadText1 = MakeItem(SaveLoadHeaderOrFooter.Items(), u"LoadText1", u"Load Text");
  SaveText1 = MakeItem(SaveLoadHeaderOrFooter.Items(), u"SaveText1", u"Save Text");
  MakeItem(SaveLoadHeaderOrFooter.Items(), nullptr, u"-");
  CopyText = MakeItem(SaveLoadHeaderOrFooter.Items(), u"CopyText", u"Copy Text");
  InsertText1 =
      MakeItem(SaveLoadHeaderOrFooter.Items(), u"InsertText1", u"Replace with copied Text");
  // Stays disabled until CopyClick has stored some text; UpdateOptionsMenu sets it anew before the
  // menu opens.
  InsertText1->SetEnabled(false);
  DeleteText->OnClick = [this](TObject*) { DeleteTextClick(); };
  LoadText1->OnClick = [this](TObject*) { LoadText1Click(); };
  SaveText1->OnClick = [this](TObject*) { SaveText1Click(); };
  CopyText->OnClick = [this](TObject*) { CopyClick(); };
  InsertText1->OnClick = [this](TObject*) { InsertText1Click(); };

  menNewSection = MakeItem(SectionDropdown.Items(), u"menNewSection", u"New Section");
  MakeItem(SectionDropdown.Items(), nullptr, u"-");
  menNewSection->OnClick = [this](TObject*) { menNewSectionClick(); };

  // Only a click opens a block. The step goes through Guarded because an exception must not travel
  // through Qt's signal delivery.
  QObject::connect(AllHeaderFooter, &QListWidget::itemClicked,
                   [this](QListWidgetItem*) { Guarded([this] { EdHeaderClick(); }); });
  // A selection moved by the keys enables the options as a click does.
  QObject::connect(AllHeaderFooter, &QListWidget::itemSelectionChanged,
                   [this] { UpdateSelectionState(); });
  // Connected to clicked, which setChecked does not emit. FillList and SwitchToPageGap can
  // therefore set the toggles to match the editor without starting another layout change.
  QObject::connect(PageLayoutMode, &QToolButton::clicked,
                   [this] { Guarded([this] { PageLayoutModeClick(); }); });
  QObject::connect(NormalMode, &QToolButton::clicked,
                   [this] { Guarded([this] { PageLayoutModeClick(); }); });
  QObject::connect(AddHeader, &QPushButton::clicked,
                   [this] { Guarded([this] { AddHeaderClick(AddHeader); }); });
  QObject::connect(AddFooter, &QPushButton::clicked,
                   [this] { Guarded([this] { AddHeaderClick(AddFooter); }); });
  QObject::connect(OptionsBut, &QPushButton::clicked,
                   [this] { Guarded([this] { OptionsButClick(); }); });
  QObject::connect(GotoBody, &QPushButton::clicked,
                   [this] { Guarded([this] { ShowBodyClick(); }); });
  QObject::connect(CloseButton, &QPushButton::clicked,
                   [this] { Guarded([this] { CloseButtonClick(); }); });
  QObject::connect(btnForBody, &QToolButton::clicked,
                   [this] { Guarded([this] { btnForSectionClick(); }); });
  QObject::connect(btnForSection, &QToolButton::clicked,
                   [this] { Guarded([this] { btnForSectionClick(); }); });
  QObject::connect(btnSectionDropdown, &QToolButton::clicked,
                   [this] { Guarded([this] { btnSectionDropdownClick(); }); });

  FActivateFilter =
      std::make_unique<TActivateFilter>([this] { Guarded([this] { FormActivate(); }); });
  w->installEventFilter(FActivateFilter.get());
  OnShow = [this](TObject*) { FormShow(); };

  SetBounds(0, 0, kClientWidth, kClientHeight);
  w->setFixedSize(kClientWidth, kClientHeight);
}

// The filter's callback uses this form, so it is taken off the window before the members go.
// Setting the editor to null then withdraws the free notification, so the editor keeps no
// reference to a destroyed form.
TZqManageHeaderFooter::~TZqManageHeaderFooter() {
  if (FActivateFilter && HandleAllocated()) Widget()->removeEventFilter(FActivateFilter.get());
  SetZqRichText(nullptr);
}

// Runs a step and hands any std::exception to the application's handler from inside the catch
// block, while the exception is still current. The caller simply continues afterwards, so a step
// that fails midway is not rolled back.
void TZqManageHeaderFooter::Guarded(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const std::exception&) {
    Application().HandleException(this);
  }
}

void TZqManageHeaderFooter::SetZqRichText(TZqCustomRtfEdit* Value) {
  // Setting the same editor again changes nothing, which also keeps the remembered body position
  // when the dialog is executed twice for one editor.
  if (FZqRichText == Value) return;
  if (FZqRichText != nullptr) FZqRichText->RemoveFreeNotification(this);
  FZqRichText = Value;
  // The position belongs to the old editor's text and would mean nothing in another; -1 stands for
  // none remembered.
  FBodyPosition = -1;
  if (FZqRichText != nullptr) FZqRichText->FreeNotification(this);
}

void TZqManageHeaderFooter::Notification(TComponent* AComponent, TOperation Operation) {
  TZqShadedForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == FZqRichText) {
    // The pointer is dropped without FormClose, since that would call into an editor that is being
    // removed. Every later handler then meets null and returns early or finds no data.
    FZqRichText = nullptr;
    // Nothing is left to manage.
    AllHeaderFooter->clear();
    Hide();
  }
}

void TZqManageHeaderFooter::SetPossibleRanges(const TZqPagePropertyRanges& Value) {
  if (Value == FPossibleRanges) return;
  FPossibleRanges = Value;
  // The add menu holds one item per allowed range, so a changed set makes the present items
  // outdated.
  BuildAddMenu();
}

TZqRTFDataCollection* TZqManageHeaderFooter::Data() const {
  return FZqRichText != nullptr ? FZqRichText->RTFData() : nullptr;
}

bool TZqManageHeaderFooter::InPageLayout() const {
  // The comparison depends on the order in which the layout modes are declared; a mode inserted
  // there changes what counts as page layout.
  return FZqRichText != nullptr && FZqRichText->LayoutMode() > zqlayShrunkenLayout;
}

TZqRTFDataBlock* TZqManageHeaderFooter::CursorBlock() const {
  // The memo must exist and hold data before the text cursor is asked for; otherwise the answer is
  // null, the same as for no editor.
  if (FZqRichText == nullptr || FZqRichText->Memo() == nullptr || !FZqRichText->Memo()->HasData())
    return nullptr;
  TZqRTFDataCursor* cursor = FZqRichText->TextCursor();
  return cursor != nullptr ? cursor->RTFData() : nullptr;
}

UnicodeString TZqManageHeaderFooter::EntryText(const TZqRTFDataBlock& Block) {
  // Joins kind, range and name with spaces, then adds the marks. A read-only block used for
  // section 3 ends in " (3)#"; a section ID of 0 adds no number.
  UnicodeString text =
      GetBlockKindName(Block.Kind()) + u" " + GetPageRangeName(Block.Range()) + u" " + Block.Name();
  if (Block.UsedForSectionID() > 0) text += u" (" + IntToStr(Block.UsedForSectionID()) + u")";
  if (Block.Readonly()) text += u"#";
  return text;
}

// Null can mean two things: nothing is selected, or the entry's block is no longer in the data.
// Selected tells them apart, and EdHeaderClick needs that to report a vanished block. Looking up
// the stored ID avoids holding a pointer to a block that may have been deleted since the list was
// filled.
TZqRTFDataBlock* TZqManageHeaderFooter::SelectedBlock(bool* Selected) {
  QListWidgetItem* item = AllHeaderFooter->currentItem();
  const bool selected = item != nullptr && item->isSelected();
  if (Selected != nullptr) *Selected = selected;
  TZqRTFDataCollection* data = Data();
  if (!selected || data == nullptr) return nullptr;
  return data->FindItemID(item->data(kBlockIdRole).toInt());
}

void TZqManageHeaderFooter::SelectEntryOf(const TZqRTFDataBlock* Block) {
  // The old selection goes first, so a null block, or one the list does not show such as the body,
  // ends with no entry selected.
  AllHeaderFooter->clearSelection();
  AllHeaderFooter->setCurrentRow(-1);
  if (Block == nullptr) return;
  for (int row = 0; row < AllHeaderFooter->count(); ++row) {
    if (AllHeaderFooter->item(row)->data(kBlockIdRole).toInt() == Block->ID()) {
      AllHeaderFooter->setCurrentRow(row);
      return;
    }
  }
}

// ----------------------------------------------------------- showing

void TZqManageHeaderFooter::FormShow() {
  // Thrown before any state is stored, so a showing without an editor leaves the remembered layout
  // modes as they were.
  if (FZqRichText == nullptr) throw Exception(kNoEditor);
  // Two modes are kept. StartLayoutMode is what FormClose goes back to; StoredLayoutMode is
  // overwritten by SwitchToPageGap and serves the way back from an automatic switch while the
  // window stays open.
  StoredLayoutMode = FZqRichText->LayoutMode();
  StartLayoutMode = StoredLayoutMode;
  bAutoLayout = false;
  if (!FPlaced) {
    // The first showing centres the window on the editor's window (on the
    // screen while the editor has none).
    FPlaced = true;
    QRect area;
    // Climbs the parents to the outermost control, because the editor itself may be only a small
    // part of its window.
    TWinControl* top = FZqRichText;
    while (top->Parent() != nullptr) top = top->Parent();
    if (top->HandleAllocated() && top->Widget()->isVisible()) {
      area = top->Widget()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      area = screen->availableGeometry();
    }
    if (area.isValid()) {
      // Half the difference in size goes on each side. With an area starting at 100 and 1000 wide,
      // a window 365 wide goes to 100 + 635 / 2 = 417. A larger window than the area gives a
      // negative offset.
      SetBounds(area.left() + (area.width() - Width()) / 2,
                area.top() + (area.height() - Height()) / 2, Width(), Height());
    }
  }
  BuildAddMenu();
  FillList();
}

// Rebuilds the entries from the editor's data and sets the layout toggles to its present mode. The
// selection is lost with the old entries, so callers that want one must restore it afterwards.
void TZqManageHeaderFooter::FillList() {
  AllHeaderFooter->clear();
  if (FZqRichText == nullptr) return;
  TZqRTFDataCollection* data = Data();
  if (data == nullptr) return;
  int32_t current = 0;
  // The current section comes from the editor's active section, or, when there is none, from the
  // section that the active header or footer is used for. It stays 0 when neither applies.
  if (TZqRTFSectionProps* section = FZqRichText->ActiveSection()) {
    current = section->SectionID();
  } else {
    TZqRTFDataBlock* active = FZqRichText->ActiveText();
    if (IsHeaderOrFooter(active)) current = active->UsedForSectionID();
  }
  // Without a current section there is nothing to filter by. This must come before the section
  // toggle is read, because checking this button unchecks the other one in their exclusive group.
  if (current == 0) btnForBody->setChecked(true);
  const bool onlySection = btnForSection->isChecked();
  // One pass per kind puts the headers before the footers, with each kind in the order of the
  // data.
  for (TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter}) {
    for (int32_t i = 0; i < data->Count(); ++i) {
      TZqRTFDataBlock* block = data->GetItem(i);
      if (block == nullptr || block->Kind() != kind) continue;
      // With the section toggle on and section 2 current, blocks used for section 2 are listed,
      // while those marked 0 or 3 are left out.
      if (onlySection && block->UsedForSectionID() != current) continue;
      auto* item = new QListWidgetItem(ToQ(EntryText(*block)), AllHeaderFooter);
      item->setData(kBlockIdRole, block->ID());
      item->setSizeHint(QSize(item->sizeHint().width(), kEntryHeight));
    }
  }
  switch (FZqRichText->LayoutMode()) {
    case zqlayShrunkenLayout:
    case zqlayLayout:
    case zqlayFullLayout:
    case zqDualPageView:
    case zqThumbNailView:
      PageLayoutMode->setChecked(true);
      break;
    default:
      NormalMode->setChecked(true);
      break;
  }
}

void TZqManageHeaderFooter::UpdateSelectionState() {
  bool selected = false;
  // Called for the flag alone: an entry whose block is gone still counts as selected, so a click
  // on it can report the loss.
  SelectedBlock(&selected);
  OptionsBut->setEnabled(selected);
  FListPopupEnabled = selected;
}

void TZqManageHeaderFooter::FormActivate() {
  if (FZqRichText == nullptr) return;
  // The window is modeless, so the text may have changed while the editor was in use. The list is
  // rebuilt first, because the entry for the cursor's block can only be selected once it exists.
  FillList();
  SelectEntryOf(CursorBlock());
  UpdateSelectionState();
}

// Puts the editor back on its body and into the layout it had when the window was shown, whatever
// layouts were chosen meanwhile. It also runs before the form moves to another editor, so it must
// be called while FZqRichText is still the old one. Without an editor it just hides the window.
void TZqManageHeaderFooter::FormClose() {
  if (FZqRichText != nullptr) {
    if (TZqRTFDataBlock* body = FZqRichText->BodyText()) {
      ReturnToBody();
      FZqRichText->SetDisplayedText(body);
    }
    FZqRichText->SetLayoutMode(StartLayoutMode);
    bAutoLayout = false;
  }
  Hide();
}

void TZqManageHeaderFooter::GiveKeyboardToEditor() {
  if (FZqRichText == nullptr || !FZqRichText->HandleAllocated() || !FZqRichText->CanFocus()) return;
  // The click on Close may have given this window the keyboard a moment
  // ago, which the toolkit learns only later: the editor's window takes
  // it back whatever the toolkit believes now, so that the user goes on
  // typing in the text, without a click into it first.
  QWidget* window = FZqRichText->Widget()->window();
  // While a modal dialog or a popup is open, the editor's window is not activated, so that the
  // other one is not disturbed.
  if (window->isVisible() && QApplication::activeModalWidget() == nullptr &&
      QApplication::activePopupWidget() == nullptr) {
    window->activateWindow();
  }
  FocusEditor();
}

// Makes the body active and restores its cursor if another block was active. The caller must have
// checked the editor for null.
void TZqManageHeaderFooter::ReturnToBody() {
  TZqRTFDataBlock* body = FZqRichText->BodyText();
  if (body == nullptr) return;
  // Has to be read before SetActiveText, after which the body is active in any case.
  const bool fromOther = FZqRichText->ActiveText() != body;
  FZqRichText->SetActiveText(body);
  // The position is used up here, so a later return cannot jump to an outdated place. Position 0
  // is a valid cursor, which is why the test below is >= 0.
  const int32_t position = std::exchange(FBodyPosition, -1);
  if (fromOther && position >= 0 && FZqRichText->ActiveText() == body) {
    FZqRichText->SetCPPosition(position);
  }
}

bool TZqManageHeaderFooter::CloseQuery() {
  if (!TZqShadedForm::CloseQuery()) return false;
  // A failure while restoring the editor is reported but does not keep the window open: the answer
  // is still true.
  Guarded([this] {
    FormClose();
    GiveKeyboardToEditor();
  });
  return true;
}

void TZqManageHeaderFooter::CloseButtonClick() {
  FormClose();
  GiveKeyboardToEditor();
}

// --------------------------------------------------------- add menu

void TZqManageHeaderFooter::BuildAddMenu() {
  TMenuItem& root = PopupMenu1.Items();
  root.Clear();
  TZqRTFDataCollection* data = Data();
  auto addRanges = [this](TMenuItem& parent, bool sectioned, int32_t sectID) {
    for (int r = 0; r < ZqPagePropertyRangeCount; ++r) {
      const auto range = static_cast<TZqPagePropertyRange>(r);
      if (!FPossibleRanges.Contains(range)) continue;
      TMenuItem* item = nullptr;
      if (sectioned) {
        // The item carries its section ID along with the range. An ID of 0, as under "...", makes
        // AddRangeClick treat it like a plain item.
        auto* sectItem = new TSectTextMenuItem(nullptr);
        sectItem->SectID = sectID;
        item = sectItem;
      } else {
        item = new TMenuItem(nullptr);
      }
      item->SetCaption(GetPageRangeName(range));
      // The tag holds only the range. Whether a header or a footer is wanted is kept in the tag of
      // the whole menu, so one menu serves both buttons.
      item->SetTag(range);
      item->OnClick = [this](TObject* Sender) { AddRangeClick(static_cast<TMenuItem*>(Sender)); };
      parent.Add(item);
    }
  };
  if (data != nullptr && data->SectionPropertyCount() > 0) {
    TMenuItem* whole = MakeItem(root, nullptr, u"...");
    addRanges(*whole, true, 0);
    for (int32_t i = 0; i < data->SectionPropertyCount(); ++i) {
      TZqRTFSectionProps* section = data->GetSectionProperty(i);
      // A section that no paragraph uses has no place in the text to go to, so it gets no submenu.
      if (section == nullptr || section->UsedByPar() == nullptr) continue;
      auto* sub = new TMenuItem(nullptr);
      sub->SetCaption(Format(u"(%d)", {section->SectionID()}));
      root.Add(sub);
      addRanges(*sub, true, section->SectionID());
    }
  } else {
    addRanges(root, false, 0);
  }
  menNewSection->SetCaption(FromQ(labNew_Section->text()));
}

void TZqManageHeaderFooter::PopupUnder(TPopupMenu& Menu, QWidget* Button) {
  const QPoint at = Button->mapToGlobal(QPoint(0, Button->height()));
  Menu.Popup(at.x(), at.y());
}

void TZqManageHeaderFooter::AddHeaderClick(QPushButton* Sender) {
  // Sections may have come or gone since the last time, so the menu is made anew on each click.
  // The kind must be set before the popup, as AddRangeClick reads it from there.
  BuildAddMenu();
  PopupMenu1.SetTag(Sender == AddFooter ? zqIsFooter : zqIsHeader);
  PopupUnder(PopupMenu1, Sender);
}

void TZqManageHeaderFooter::AddRangeClick(TMenuItem* Item) {
  TZqRTFDataCollection* data = Data();
  if (data == nullptr || Item == nullptr) return;
  const auto kind = static_cast<TZqPagePropertyKind>(PopupMenu1.Tag());
  const auto range = static_cast<TZqPagePropertyRange>(Item->Tag());
  TZqRTFDataBlock* block = nullptr;
  // A header or footer that was not there is a change of the text.
  const int32_t blocksBefore = data->Count();
  auto* sectItem = dynamic_cast<TSectTextMenuItem*>(Item);
  if (sectItem != nullptr && sectItem->SectID > 0) {
    // Moves the cursor into the section first, so that the section's selection flags can be
    // changed and its ID used for the block. The flag set is copied, extended and written back,
    // which keeps the flags already in it.
    if (SelectSectionFkt(sectItem->SectID)) {
      if (TZqRTFSectionProps* section = FZqRichText->ActiveSection()) {
        TZqRTFSectionPropsSelect select = section->select();
        select.Include(zqsec_SelectHeaderFooter);
        section->Setselect(select);
      }
    }
    TZqRTFSectionProps* section = FZqRichText->ActiveSection();
    block = data->Get(kind, range, section != nullptr ? section->SectionID() : 0);
  } else {
    block = data->Get(kind, range, UnicodeString());
  }
  // Get may return an existing block, so the count decides. From 4 to 5 blocks is an addition that
  // goes into undo and marks a change; still 4 means the block was there and nothing is recorded.
  if (block != nullptr && data->Count() > blocksBefore) {
    ZqUndoSaveAddedBlock(*data, *block);
    FZqRichText->ChangeApplied();
  }
  // Refilled before the block is opened, so that a new block has an entry for SelectEntryOf to
  // find.
  FillList();
  if (block == nullptr) return;
  // An existing block that may not be changed is not opened either.
  if (block->Readonly()) {
    ShowMessage(kReadonlyText);
    return;
  }
  OpenBlock(block, true);
  SelectEntryOf(block);
  UpdateSelectionState();
}

void TZqManageHeaderFooter::SwitchToPageGap() {
  // The mode must be read before the switch below. Together with the flag it lets ShowBodyClick
  // and DeleteTextClick undo a switch the user did not ask for.
  StoredLayoutMode = FZqRichText->LayoutMode();
  bAutoLayout = true;
  NormalMode->setChecked(true);
  FZqRichText->SetLayoutMode(zqlayPageGap);
}

void TZqManageHeaderFooter::OpenBlock(TZqRTFDataBlock* Block, bool Prepare) {
  // The body's cursor is kept for the way back; the body then takes it
  // up where the user left it, not at the start of the text.
  TZqRTFDataBlock* active = FZqRichText->ActiveText();
  // Stored only when leaving the body. Going on from a header to a footer keeps the earlier body
  // position instead of replacing it with one inside the header.
  if (active != nullptr && active != Block && active == FZqRichText->BodyText()) {
    FBodyPosition = FZqRichText->CPPosition();
  }
  FZqRichText->LockScreen(false, false);
  {
    // Pairs with LockScreen on every way out of this block, exceptions included. Its scope ends
    // before FocusEditor, so the focus moves after the screen is unlocked.
    TFinally unlock([this] { FZqRichText->UnLockScreen(false); });
    if (InPageLayout()) {
      // A block picked from the add menu may be new and not yet laid out. Reformatting comes
      // before the visibility test, which would otherwise judge an outdated layout.
      if (Prepare) {
        Block->FirstPar();
        FZqRichText->ReformatAll(false, false);
      }
      // In page layout a visible block is edited in place on its page. One that is not visible
      // there is displayed by itself, and for that the layout has to be left.
      if (!Block->IsVisible(FZqRichText->Memo())) {
        SwitchToPageGap();
        FZqRichText->SetDisplayedText(Block);
      }
    } else {
      FZqRichText->SetDisplayedText(Block);
    }
    FZqRichText->SetActiveText(Block);
    FZqRichText->ShowCursor();
  }
  FocusEditor();
}

void TZqManageHeaderFooter::FocusEditor() {
  if (FZqRichText == nullptr) return;
  // The parent gets the focus first and the editor last, so the editor ends up with it wherever it
  // can take it.
  if (TWinControl* parent = FZqRichText->Parent(); parent != nullptr && parent->CanFocus()) {
    parent->SetFocus();
  }
  if (FZqRichText->CanFocus()) FZqRichText->SetFocus();
}

// --------------------------------------------------------- the list

void TZqManageHeaderFooter::EdHeaderClick() {
  if (FZqRichText == nullptr) return;
  bool selected = false;
  TZqRTFDataBlock* block = SelectedBlock(&selected);
  if (selected) {
    if (block == nullptr) {
      ShowMessage(kGoneText);
      FillList();
    } else if (block->Readonly()) {
      ShowMessage(kReadonlyText);
    } else {
      OpenBlock(block, false);
    }
  }
  UpdateSelectionState();
  // The section filter makes sense only with the cursor in a numbered section. Otherwise its
  // toggle is disabled and the other one checked, so that no filter stays on out of reach.
  TZqRTFSectionProps* section = FZqRichText->ActiveSection();
  if (section != nullptr && section->SectionID() != 0) {
    btnForSection->setEnabled(true);
  } else {
    btnForSection->setEnabled(false);
    btnForBody->setChecked(true);
  }
}

void TZqManageHeaderFooter::AllHeaderFooterMouseDown(TMouseButton Button, int X, int Y) {
  if (Button != mbRight) return;
  // Null for a press below the last entry. The selection is then cleared and not replaced, which
  // disables the options, and no menu opens.
  QListWidgetItem* item = AllHeaderFooter->itemAt(X, Y);
  AllHeaderFooter->clearSelection();
  AllHeaderFooter->setCurrentItem(item);
  UpdateSelectionState();
  if (!FListPopupEnabled) return;
  UpdateOptionsMenu();
  const QPoint at = AllHeaderFooter->viewport()->mapToGlobal(QPoint(X, Y));
  // This is reached from an event filter and not from one of the guarded signal connections, so it
  // needs its own guard.
  Guarded([&] { SaveLoadHeaderOrFooter.Popup(at.x(), at.y()); });
}

void TZqManageHeaderFooter::btnForSectionClick() { FillList(); }

// --------------------------------------------------------- layout

void TZqManageHeaderFooter::ShowBodyClick() {
  if (FZqRichText == nullptr) return;
  AllHeaderFooter->clearSelection();
  AllHeaderFooter->setCurrentRow(-1);
  // Goes back only from a switch made by SwitchToPageGap. If opening a header moved the editor
  // from full layout to page gap, full layout returns here; a mode the user picked is left alone.
  if (bAutoLayout) {
    FZqRichText->SetLayoutMode(StoredLayoutMode);
    bAutoLayout = false;
  }
  if (TZqRTFDataBlock* body = FZqRichText->BodyText()) {
    // The body is displayed before its cursor is restored, so the position is set in the text that
    // is on screen.
    FZqRichText->SetDisplayedText(body);
    ReturnToBody();
  }
  FZqRichText->ShowCursor();
  if (FZqRichText->HandleAllocated()) FocusEditor();
  FillList();
  UpdateSelectionState();
}

void TZqManageHeaderFooter::PageLayoutModeClick() {
  if (FZqRichText == nullptr) return;
  // The user has now chosen a mode, so the remembered one must no longer be brought back by
  // ShowBodyClick or DeleteTextClick.
  bAutoLayout = false;
  if (PageLayoutMode->isChecked()) {
    if (!InPageLayout()) {
      TZqRTFDataBlock* body = FZqRichText->BodyText();
      // Outside page layout a header may be displayed alone; the pages are built around the body,
      // so that one is displayed again first.
      if (body != nullptr && FZqRichText->DisplayedText() != body) {
        FZqRichText->SetDisplayedText(body);
      }
    }
    FZqRichText->SetLayoutMode(zqlayFullLayout);
  } else {
    if (InPageLayout()) {
      // Leaving page layout displays the block with the cursor, so someone editing a footer stays
      // in that footer and is not sent to the body.
      if (TZqRTFDataBlock* block = CursorBlock()) FZqRichText->SetDisplayedText(block);
    }
    FZqRichText->SetLayoutMode(zqlayPageGap);
  }
  FZqRichText->ShowCursor();
  FocusEditor();
}

// --------------------------------------------------------- options

void TZqManageHeaderFooter::UpdateOptionsMenu() {
  TZqRTFDataBlock* block = SelectedBlock();
  // Saving and copying only read the block, so their items are not touched here and stay usable
  // for read-only ones.
  const bool changeable = block != nullptr && !block->Readonly();
  DeleteText->SetEnabled(changeable);
  LoadText1->SetEnabled(changeable);
  InsertText1->SetEnabled(changeable && !FCopyText.empty());
}

void TZqManageHeaderFooter::OptionsButClick() {
  UpdateOptionsMenu();
  PopupUnder(SaveLoadHeaderOrFooter, OptionsBut);
}

void TZqManageHeaderFooter::DeleteTextClick() {
  if (FZqRichText == nullptr) return;
  bool selected = false;
  TZqRTFDataBlock* block = SelectedBlock(&selected);
  if (block != nullptr && block->Readonly()) {
    ShowMessage(kReadonlyText);
  } else if (block != nullptr && FZqRichText->Changing()) {
    // The editor must be off the block before it is deleted, or it would go on displaying and
    // editing text that no longer exists.
    if (TZqRTFDataBlock* body = FZqRichText->BodyText()) {
      FZqRichText->SetDisplayedText(body);
      FZqRichText->SetActiveText(body);
    }
    Data()->DeleteRTFData(block);
    // Back to the layout the manager left for the deleted block.
    if (bAutoLayout) {
      FZqRichText->SetLayoutMode(StoredLayoutMode);
      bAutoLayout = false;
    }
    FillList();
    FZqRichText->ReformatAll(false, false);
    FZqRichText->ReformatAll(false, true);
    FZqRichText->ChangeApplied();
  }
  UpdateSelectionState();
}

void TZqManageHeaderFooter::LoadText1Click() {
  // Opens the selected block first, with its messages. If that was refused, the cursor's block is
  // not the selected one and the checks below end the method.
  EdHeaderClick();
  TZqRTFDataBlock* block = CursorBlock();
  if (!IsHeaderOrFooter(block) || block->Readonly()) return;
  // Only the block of the selected entry takes the file.
  if (block != SelectedBlock()) return;
  OpenDialog1.Filter = GetVCLString(meFilter);
  if (!OpenDialog1.Execute()) return;
  // The file is opened before the editor is told of a change, so a file that cannot be opened
  // fails while the text is still untouched.
  TFileStream stream(OpenDialog1.FileName, fmOpenRead | fmShareDenyWrite);
  if (!FZqRichText->Changing()) return;
  TZqRTFDataContents contents(block);
  contents.LoadFromStream(stream);
  FZqRichText->ReformatAll(false, true);
  FZqRichText->ChangeApplied();
}

void TZqManageHeaderFooter::SaveText1Click() {
  TZqRTFDataBlock* block = SelectedBlock();
  // With nothing selected this does nothing more; with an entry whose block is gone, the call
  // shows the message and refills the list.
  if (block == nullptr) {
    EdHeaderClick();
    return;
  }
  // A read-only block is saved without being opened.
  if (!block->Readonly()) EdHeaderClick();
  if (!IsHeaderOrFooter(block) || Data()->FindItemID(block->ID()) != block) return;
  SaveDialog1.Filter = GetVCLString(meFilter);
  if (!SaveDialog1.Execute()) return;
  // Copied, so the extension test and the writing use the same name throughout.
  const UnicodeString fileName = SaveDialog1.FileName;
  TZqRTFDataCollection* data = Data();
  ZqWriteFileWithBackup(fileName, false, [&](TStream& stream) {
    // The writer that the file's extension names (RTF when none does).
    return data->SaveToStream(block, stream, u"AUTO", ExtensionOfName(fileName), 0, 0);
  });
}

void TZqManageHeaderFooter::CopyClick() {
  TZqRTFDataBlock* block = SelectedBlock();
  if (block == nullptr) {
    EdHeaderClick();
    return;
  }
  // A read-only block would only bring up the message, and copying does not need it open.
  if (!block->Readonly()) EdHeaderClick();
  if (!IsHeaderOrFooter(block) || Data()->FindItemID(block->ID()) != block) return;
  TZqRTFDataContents contents(block);
  // The text is kept in the form, not on the system clipboard, so it can be inserted into several
  // blocks one after another until the next copy.
  FCopyText = contents.AsString();
  InsertText1->SetEnabled(!FCopyText.empty());
}

void TZqManageHeaderFooter::InsertText1Click() {
  EdHeaderClick();
  if (FCopyText.empty()) return;
  TZqRTFDataBlock* block = CursorBlock();
  // The copied text replaces only the header or footer just opened, never
  // the body the cursor stays in when that block was refused.
  if (!IsHeaderOrFooter(block) || block->Readonly() || block != SelectedBlock()) return;
  // Asked after all checks, so that the editor is not prepared for a change that then does not
  // happen.
  if (!FZqRichText->Changing()) return;
  TZqRTFDataContents contents(block);
  contents.SetAsString(FCopyText);
  FZqRichText->ReformatAll(false, true);
  FZqRichText->ChangeApplied();
}

// --------------------------------------------------------- sections

bool TZqManageHeaderFooter::SelectSectionFkt(int32_t SectID) {
  TZqRTFDataCollection* data = Data();
  if (data == nullptr) return false;
  TZqRTFSectionProps* section = nullptr;
  for (int32_t i = 0; i < data->SectionPropertyCount(); ++i) {
    TZqRTFSectionProps* candidate = data->GetSectionProperty(i);
    if (candidate != nullptr && candidate->SectionID() == SectID) {
      section = candidate;
      break;
    }
  }
  // False means that no section has this ID. A section known to the data but used by no paragraph
  // still returns true below, though the cursor is not moved.
  if (section == nullptr) return false;
  TParagraph* par = section->UsedByPar();
  if (par == nullptr) return true;
  if (TZqRTFDataBlock* body = FZqRichText->BodyText()) {
    // The section's paragraph is looked for in the body, so the body has to be active before that
    // paragraph can become the active one.
    if (FZqRichText->ActiveText() != body) FZqRichText->SetActiveText(body);
  }
  FZqRichText->SetActiveParagraph(par);
  FZqRichText->ScrollLinePos(par, 0);
  FZqRichText->Invalidate();
  // The active section may be another one now, and the list depends on it when the section filter
  // is on.
  FillList();
  return true;
}

void TZqManageHeaderFooter::btnSectionDropdownClick() {
  // The first two entries, "New Section" and the separator, are made once in the constructor and
  // stay; the ones behind them are deleted from the end. The loop relies on a deleted item leaving
  // its parent's list, since only that lowers the count.
  TMenuItem& root = SectionDropdown.Items();
  while (root.Count() > 2) delete root.Items(root.Count() - 1);
  if (TZqRTFDataCollection* data = Data()) {
    for (int32_t i = 0; i < data->SectionPropertyCount(); ++i) {
      TZqRTFSectionProps* section = data->GetSectionProperty(i);
      if (section == nullptr || section->UsedByPar() == nullptr) continue;
      auto* item = new TMenuItem(nullptr);
      item->SetCaption(IntToStr(section->SectionID()));
      // The handler gets the section ID from the tag and not from a captured pointer, so it does
      // not depend on the section object still being there when the item is clicked.
      item->SetTag(section->SectionID());
      item->OnClick = [this](TObject* Sender) {
        SelectSectionFkt(static_cast<int32_t>(static_cast<TMenuItem*>(Sender)->Tag()));
      };
      root.Add(item);
    }
  }
  PopupUnder(SectionDropdown, btnSectionDropdown);
}

void TZqManageHeaderFooter::menNewSectionClick() {
  if (FZqRichText == nullptr) return;
  FZqRichText->InputSection({zqsec_SelectHeaderFooter}, {zqCreateParAtStartOfText});
  // Turns the filter on for the section just entered. If the editor has no active section with an
  // ID afterwards, FillList sets the toggles back itself.
  btnForSection->setChecked(true);
  FillList();
  FZqRichText->Invalidate();
}

// Leaves neither section toggle checked. An exclusive button group does not let its checked button
// be unchecked, so that rule is lifted for the two calls and then put back.
void TZqManageHeaderFooter::ReleaseSectionButtons() {
  FSectionGroup->setExclusive(false);
  btnForBody->setChecked(false);
  btnForSection->setChecked(false);
  FSectionGroup->setExclusive(true);
}

void TZqManageHeaderFooter::ShowModeless() {
  // A window already open is only brought forward: the layout mode it
  // remembered from its showing stays the one to go back to.
  if (!Visible()) DoShow();
  Show();
  Widget()->activateWindow();
  // Called directly because a window that is already active gets no new activation event, and its
  // list would stay as it was.
  FormActivate();
}

// --------------------------------------------------------- texts

void TZqManageHeaderFooter::LoadLocStrings() {
  TZqShadedForm::LoadLocStrings();
  if (!ZqLangInterface) return;
  // The popup menus are no parts of the window: their items are looked up
  // under the menu's name.
  const UnicodeString base = LocStringName();
  auto load = [&](const char16_t* menu, TMenuItem* item) {
    TStringList entries;
    int32_t charset = 1;
    // The path is built from base, menu and item names, for example
    // base/SaveLoadHeaderOrFooter/DeleteText. When nothing is stored there, or the entry "C" is
    // empty, the item keeps the caption it has.
    if (!ZqLangInterface->LoadStrings(base + u"/" + menu + u"/" + item->Name(), entries, charset))
      return;
    const UnicodeString caption = entries.Values(u"C");
    if (!caption.empty()) item->SetCaption(caption);
  };
  for (TMenuItem* item : {DeleteText, LoadText1, SaveText1, CopyText, InsertText1}) {
    load(u"SaveLoadHeaderOrFooter", item);
  }
  load(u"SectionDropdown", menNewSection);
}

void TZqManageHeaderFooter::SaveLocStrings() {
  TZqShadedForm::SaveLocStrings();
  if (!ZqLangInterface) return;
  const UnicodeString base = LocStringName();
  // Writes the same path and the same "C" entry that LoadLocStrings reads; a change to either must
  // be made in both.
  auto save = [&](const char16_t* menu, TMenuItem* item) {
    TStringList entries;
    entries.Add(u"C=" + item->Caption());
    ZqLangInterface->SaveStrings(base + u"/" + menu + u"/" + item->Name(), entries, 1);
  };
  for (TMenuItem* item : {DeleteText, LoadText1, SaveText1, CopyText, InsertText1}) {
    save(u"SaveLoadHeaderOrFooter", item);
  }
  save(u"SectionDropdown", menNewSection);
}

// ============================================================= component

TZqManageHeaderFooterDlg::TZqManageHeaderFooterDlg(TComponent* AOwner)
    : TZqCustomAttrDlg(AOwner), PossibleRanges(ZqDefaultHeaderFooterRanges()) {
  FImplementsID = 1;
  bNonModalDialog = true;
}

TZqManageHeaderFooterDlg::~TZqManageHeaderFooterDlg() { FForm.reset(); }

void TZqManageHeaderFooterDlg::Close() { FForm.reset(); }

bool TZqManageHeaderFooterDlg::Execute() {
  if (FCreateAndFreeDialog) FForm.reset();
  // The form is kept between calls, so the copied text and the window's place survive closing it.
  // The lines below therefore have to set everything that may differ from the previous call.
  if (!FForm) FForm = TZqLocalizeForm::Create<TZqManageHeaderFooter>(this);
  FForm->ReloadLocStringsWhenLanguageChanged();
  TZqManageHeaderFooter& form = *FForm;
  PositionForm(&form);
  form.btnSectionDropdown->setVisible(ShowSectionOptions);
  form.btnForBody->hide();
  form.btnForSection->hide();
  // Starts without the section filter. When section options are off, the body toggle is checked
  // right after, which gives the same unfiltered list.
  form.ReleaseSectionButtons();
  if (!ShowSectionOptions) form.btnForBody->setChecked(true);
  // A window still open for another editor first gives that one back its
  // body and layout, as closing would.
  if (form.Visible() && form.ZqRichText() != FEditBox) form.FormClose();
  // The editor is set before the ranges, because changed ranges rebuild the add menu from that
  // editor's sections.
  form.SetZqRichText(FEditBox);
  form.SetPossibleRanges(PossibleRanges);
  if (FCreateAndFreeDialog) {
    FForm.reset();
    return true;
  }
  // A refusal leaves the form prepared but not shown, and it is used again by the next call.
  if (!MayOpenDialog(&form)) return false;
  // The form's OnShow checks the editor and fills the window; what it
  // raises leaves the window hidden.
  form.ShowModeless();
  return true;
}
