/*
 * Builds the print preview window and runs the component that opens it. Execute creates or reuses
 * the form, places it, gives its preview either the editor itself or a hidden unwrapped copy,
 * applies view options and zoom, and shows it modally or modelessly. Inside the form the toolbar,
 * zoom list, page buttons and an application-wide key filter all act on the one preview, and
 * ZqPreview1ChangeViewMode writes its page position back to the page fields. Form and component
 * point at each other, so the form's back pointer is cleared before either side goes away; on that
 * occasion the window's placement is usually saved for the next Execute.
 */
#include "controls/ZqPreviewDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <utility>

#include "controls/ZqTbar.h"
#include "controls/ZqToolbarCodes.h"
#include "platform/rtl/strutils.h"
#include "platform/qt/messages.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/editor/ZqCTRRich.h"

namespace {

constexpr int kToolBarHeight = 38;
constexpr int kPanelHeight = 30;
constexpr int kPageButtonWidth = 26;

// The zoom list's entries, in the order of TZqPvZoomMode.
constexpr const char16_t* kZoomEntries[] = {u"500%", u"200%",       u"150%",      u"100%",
                                            u"75%",  u"50%",        u"25%",       u"10%",
                                            u"Page Width", u"Full Page", u"Two Pages"};
// Has to equal the number of entries in kZoomEntries, because the loops and the range check use
// this count. The codes below run parallel to the entries: index 4 is "75%" and 75, index 9 is
// "Full Page" and -14.
constexpr int kZoomEntryCount = 11;
constexpr int32_t kZoomCodes[kZoomEntryCount] = {500, 200, 150, 100, 75, 50, 25, 10, -13, -14, -15};

QToolButton* PageButton(QWidget* parent, const char* name, const char* text, int x) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromUtf8(text));
  button->setGeometry(x, 2, kPageButtonWidth, kPanelHeight - 4);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// Turns a list position into the code for SetZoomMode; positive codes are percentages, negative
// ones the page layouts. A position outside the list gives 0.
int32_t ZqPvZoomCode(int32_t Mode) {
  if (Mode < 0 || Mode >= kZoomEntryCount) return 0;
  return kZoomCodes[Mode];
}

// Keys of the window reach the form before its parts (Page Up, Page Down,
// Home, End); keys typed into the page number go through its filter; the
// window's activation refreshes the page display.
class TZqPreviewKeyFilter : public QObject {
public:
  explicit TZqPreviewKeyFilter(TZqPreviewForm* form) : FForm(form) {}

protected:
  // Installed on the application, so it sees the events of every object and must first sort out
  // those of this window. Returning true swallows the event; returning false lets it go on to its
  // receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    QWidget* formWidget = FForm->Widget();
    if (event->type() == QEvent::WindowActivate && watched == formWidget) {
      FForm->FormActivate();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets, and widgets of other windows, keep their keys.
    if (widget == nullptr || widget->window() != formWidget) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    WORD vk = 0;
    switch (key->key()) {
      case Qt::Key_PageUp: vk = VK_PRIOR; break;
      case Qt::Key_PageDown: vk = VK_NEXT; break;
      case Qt::Key_Home: vk = VK_HOME; break;
      case Qt::Key_End: vk = VK_END; break;
      default: break;
    }
    // This comes before the page number test, so Home and End turn pages even while the cursor is
    // in a text field. FormKeyDown takes the key by reference and sets it to 0 once handled, which
    // is what swallows the event here.
    if (vk != 0) {
      TShiftState shift;
      if (key->modifiers() & Qt::ShiftModifier) shift.Include(ssShift);
      if (key->modifiers() & Qt::ControlModifier) shift.Include(ssCtrl);
      FForm->FormKeyDown(vk, shift);
      return vk == 0;
    }
    if (watched != FForm->PageNo) return false;
    char16_t ch = 0;
    // Return and Backspace are mapped to fixed character codes, since NumPagKeyPress works on
    // characters, not on Qt keys.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      ch = 13;
    } else if (key->key() == Qt::Key_Backspace) {
      ch = 8;
    } else if (!key->text().isEmpty()) {
      ch = key->text().at(0).unicode();
    } else {
      // Moving keys type nothing.
      return false;
    }
    FForm->NumPagKeyPress(ch);
    // A character the filter set to 0 never reaches the field: "a" is swallowed, "7" is left for
    // the line edit to insert.
    return ch == 0;
  }

private:
  TZqPreviewForm* FForm;
};

// ====================================================================== form

TZqPreviewForm::TZqPreviewForm(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqPreviewForm");
  SetCaption(u"Print-Preview");
  SetBounds(0, 0, 662, 392);
  QWidget* w = Widget();

  ToolBar = std::make_unique<TZqToolbar>(nullptr);
  // The toolbar serves the window, not an editor: its buttons are always
  // enabled and their commands come here.
  ToolBar->SetAutoEnabling(false);
  ToolBar->SetAutoEnablingControls(false);
  ToolBar->SetParent(this);
  ToolBar->SetBounds(0, 0, 662, kToolBarHeight);
  ToolBar->HandleNeeded();
  ToolBar->Widget()->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->SetButtonHeight(30);
  ToolBar->SetBevelOuter(bvRaised);
  ToolBar->SetPreviewButtons();
  ToolBar->SetSel_TableIcons({});
  ToolBar->Init();
  ToolBar->SetEnabled(true);
  ToolBar->UpdateEnabledState(true);
  ToolBar->OnIconSelection = [this](TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                                    int32_t group, int32_t num, int32_t index) {
    ToolBarIconSelection(Sender, Typ, str, group, num, index);
  };
  // A child of the toolbar's widget, so Qt deletes it together with the toolbar. LayOut places it
  // behind the buttons.
  cbxZoomModes = new QComboBox(ToolBar->Widget());
  cbxZoomModes->setObjectName(QStringLiteral("cbxZoomModes"));
  cbxZoomModes->setEditable(true);
  cbxZoomModes->setInsertPolicy(QComboBox::NoInsert);
  for (const char16_t* entry : kZoomEntries) cbxZoomModes->addItem(ToQ(entry));
  // Entry 3 is "100%". It is selected before the signal is connected, because the change handler
  // uses ZqPreview1, which does not exist yet.
  cbxZoomModes->setCurrentIndex(3);
  QObject::connect(cbxZoomModes, &QComboBox::currentTextChanged,
                   [this](const QString&) { cbxZoomModesChange(); });

  ZqPreview1 = std::make_unique<TZqPreview>(nullptr);
  ZqPreview1->SetParent(this);
  ZqPreview1->HandleNeeded();
  ZqPreview1->Widget()->setObjectName(QStringLiteral("ZqPreview1"));
  ZqPreview1->OnChangeViewMode = [this](TObject*) { ZqPreview1ChangeViewMode(); };
  // Scrolling can bring another page to the front, so scroll bar updates refresh the page number
  // just as view mode changes do.
  ZqPreview1->OnUpdateExternScrollbar = [this](TZqCustomRtfEdit*, TScrollStyle, int32_t, int32_t,
                                               int32_t) { ZqPreview1ChangeViewMode(); };

  Panel1 = new QWidget(w);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  ZoomValue = new QLabel(QStringLiteral("100%"), Panel1);
  ZoomValue->setObjectName(QStringLiteral("ZoomValue"));
  ZoomValue->setGeometry(8, 4, 56, kPanelHeight - 8);
  auto* separator = new QFrame(Panel1);
  separator->setFrameShape(QFrame::VLine);
  separator->setGeometry(68, 4, 4, kPanelHeight - 8);
  grpPageButtons = new QWidget(Panel1);
  grpPageButtons->setObjectName(QStringLiteral("grpPageButtons"));
  // x runs along the strip as the parts are made: the buttons and fields start at 0, 26, 52, 92,
  // 140, 166 and 192, which makes the group 218 wide. Changing a field's width means changing the
  // step after it too.
  int x = 0;
  btnFirstPage = PageButton(grpPageButtons, "btnFirstPage", "|<", x);
  btnPrevPage = PageButton(grpPageButtons, "btnPrevPage", "<", x += kPageButtonWidth);
  PageNo = new QLineEdit(grpPageButtons);
  PageNo->setObjectName(QStringLiteral("PageNo"));
  PageNo->setGeometry(x += kPageButtonWidth, 3, 40, kPanelHeight - 6);
  PageNo->setText(QStringLiteral("1"));
  NumPages = new QLineEdit(grpPageButtons);
  NumPages->setObjectName(QStringLiteral("NumPages"));
  NumPages->setReadOnly(true);
  NumPages->setFrame(false);
  // Together with read-only this makes the page total a plain display that cannot take the focus
  // from PageNo.
  NumPages->setFocusPolicy(Qt::NoFocus);
  NumPages->setGeometry(x += 40, 3, 48, kPanelHeight - 6);
  NumPages->setText(QStringLiteral(" /1"));
  btnNextPage = PageButton(grpPageButtons, "btnNextPage", ">", x += 48);
  btnLastPage = PageButton(grpPageButtons, "btnLastPage", ">|", x += kPageButtonWidth);
  btnSpare = PageButton(grpPageButtons, "btnSpare", "", x += kPageButtonWidth);
  btnSpare->setEnabled(false);
  grpPageButtons->setGeometry(80, 0, x + kPageButtonWidth, kPanelHeight);
  QObject::connect(btnFirstPage, &QToolButton::clicked, [this] { btnFirstPageClick(); });
  QObject::connect(btnPrevPage, &QToolButton::clicked, [this] { btnPrevPageClick(); });
  QObject::connect(btnNextPage, &QToolButton::clicked, [this] { btnNextPageClick(); });
  QObject::connect(btnLastPage, &QToolButton::clicked, [this] { btnLastPageClick(); });

  // FormCreate: the key routes, and the preview in full page layout with
  // one column and one row of pages.
  FKeyFilter = std::make_unique<TZqPreviewKeyFilter>(this);
  // The filter keeps a bare pointer to this form, so the destructor has to remove it before the
  // form's parts go.
  qApp->installEventFilter(FKeyFilter.get());
  ZqPreview1->SetLayoutMode(zqlayFullLayout);
  ZqPreview1->SetColumns(1);
  ZqPreview1->SetRows(1);
  ZqPreview1->SetAutoZoom(zqAutoZoomWidth);
  LayOut();
  PageNo->setFocus(Qt::OtherFocusReason);
}

// LetGo comes first because it reads the window's geometry, which needs a living widget. The
// handlers are cleared before the objects that could call them are torn down.
TZqPreviewForm::~TZqPreviewForm() {
  LetGo();
  if (FKeyFilter) qApp->removeEventFilter(FKeyFilter.get());
  FKeyFilter.reset();
  // The preview lets go of its editor before the copy goes.
  ZqPreview1->OnChangeViewMode = nullptr;
  ZqPreview1->OnUpdateExternScrollbar = nullptr;
  // Detaching may change the view, and with both handlers already cleared that cannot call back
  // into the half-destroyed form.
  ZqPreview1->SetZqRichText(nullptr);
  ZqPreview1.reset();
  FHiddenEditor.reset();
  ToolBar->OnIconSelection = nullptr;
  ToolBar.reset();
}

// Tells the component once that this form is going. The pointer is cleared before the call, so a
// later call, such as the one from the destructor after CloseQuery, does nothing.
void TZqPreviewForm::LetGo() {
  TZqPreviewDlg* component = FParentCtrl;
  if (component == nullptr) return;
  FParentCtrl = nullptr;
  component->FormGoes(this);
}

// Makes an unwrapped copy of the editor's text for the preview, by saving it to memory and loading
// it again. The preview is detached first, since it may still hold the previous copy that is freed
// here. The form owns the result; the caller only borrows the pointer.
TZqCustomRichText* TZqPreviewForm::MakeHiddenEditor(TZqCustomRichText* Editor) {
  ZqPreview1->SetZqRichText(nullptr);
  FHiddenEditor.reset();
  auto hidden = std::make_unique<TZqCustomRichText>(nullptr);
  // The copy only lays out pages for the preview: it never shows, so it
  // gets no window of its own when the form shows.
  hidden->SetVisible(false);
  hidden->SetParent(this);
  hidden->SetBounds(-5, -5, 4, 4);
  hidden->AssignPrintProperties(Editor);
  hidden->SetViewOptions(Editor->ViewOptions());
  // The reason for the copy: the source editor wraps its text, and switching that off there would
  // change what the user sees.
  hidden->SetWordWrap(false);
  TMemoryStream stream;
  Editor->SaveToStream(stream, u"QUORVEX");
  // Saving leaves the stream at its end, so it is rewound before loading.
  stream.SetPosition(0);
  hidden->LoadFromStream(stream, u"QUORVEX", true);
  // The cursor position is carried over only when the copy has a body to place it in.
  if (hidden->CheckHasBody()) hidden->SetCPPosition(Editor->CPPosition());
  hidden->ReformatAll(false, false);
  FHiddenEditor = std::move(hidden);
  return FHiddenEditor.get();
}

// The values are stored as given, but the widget gets at least 0, as Qt accepts no negative
// minimum size.
void TZqPreviewForm::SetMinSize(int32_t Width, int32_t Height) {
  FMinWidth = Width;
  FMinHeight = Height;
  Widget()->setMinimumSize(std::max(Width, 0), std::max(Height, 0));
}

// Stacks toolbar, preview and page strip from top to bottom. With a client height of 392 the
// preview gets 392 - 38 - 30 = 324 and the strip starts at 362; in a very low window the preview
// shrinks to 0, not below.
void TZqPreviewForm::LayOut() {
  const int width = ClientWidth();
  const int height = ClientHeight();
  ToolBar->SetBounds(0, 0, width, kToolBarHeight);
  // The zoom list follows the toolbar's buttons.
  int right = 4;
  for (TWinControl* control : ToolBar->ConfigStringControls()) {
    right = std::max(right, control->Left() + control->Width());
  }
  // If the last button ends at 300, the list starts at 308, and (38 - 26) / 2 = 6 centres it
  // vertically.
  cbxZoomModes->setGeometry(right + 8, (kToolBarHeight - 26) / 2, 104, 26);
  cbxZoomModes->raise();
  const int previewHeight = std::max(height - kToolBarHeight - kPanelHeight, 0);
  ZqPreview1->SetBounds(0, kToolBarHeight, width, previewHeight);
  Panel1->setGeometry(0, kToolBarHeight + previewHeight, width, kPanelHeight);
}

void TZqPreviewForm::Resize() {
  TZqShadedForm::Resize();
  // The form can be resized before the preview exists, and LayOut would then use a null pointer.
  if (!ZqPreview1) return;
  LayOut();
  ZoomValue->setText(ToQ(ZoomText()));
}

void TZqPreviewForm::ShowModeless() {
  DoShow();
  Show();
  Widget()->activateWindow();
}

void TZqPreviewForm::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
}

// Every showing starts on the first page. The edit mode and the zoom display are brought up to
// date here, after Execute has set up the preview.
void TZqPreviewForm::FormShow() {
  GoToPage(0);
  // The page tool bar exactly as wide as its buttons.
  int right = 0;
  for (QWidget* child : grpPageButtons->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get a width.
    right = std::max(right, child->geometry().right() + 1);
  }
  grpPageButtons->resize(right, kPanelHeight);
  ApplyEditMode();
  ZqPreview1ChangeViewMode();
  ZqPreview1->Invalidate();
}

void TZqPreviewForm::FormActivate() {
  ZqPreview1ChangeViewMode();
  ZqPreview1->Invalidate();
}

UnicodeString TZqPreviewForm::ZoomText() {
  return IntToStr(ZqPreview1->CurrentZooming()) + u"%";
}

// Only writes the fields and never moves the preview, so the preview's own events can call it.
// Page numbers count from 0 inside and from 1 on screen: page 2 of 5 shows "3" and " /5". A
// negative page shows as 1, and an empty document as " /1".
void TZqPreviewForm::ZqPreview1ChangeViewMode() {
  int32_t page = ZqPreview1->Pagenumber();
  page = page < 0 ? 1 : page + 1;
  PageNo->setText(ToQ(IntToStr(page)));
  NumPages->setText(ToQ(u" /" + IntToStr(std::max(ZqPreview1->PageCount(), 1))));
}

// Passes FInEditMode on to the preview: without edit mode it is read-only and hides caret and
// selection. The zoom displays are refreshed as well.
void TZqPreviewForm::ApplyEditMode() {
  const bool readOnly = !FInEditMode;
  ZqPreview1->SetReadonly(readOnly);
  ZqPreview1->SetCaretDisabled(readOnly);
  // The option sets are read, changed and written back, so options not named below keep their
  // state.
  TZqViewOptions view = ZqPreview1->ViewOptions();
  TZqEditOptionsEx edit = ZqPreview1->EditOptionsEx();
  for (TZqViewOption option : {zqHideSelection, zqCenterPaintPages}) {
    if (readOnly) view.Include(option);
    else view.Exclude(option);
  }
  for (TZqEditOptionsExItem option : {zqDisableSelection, zqDisableCaret}) {
    if (readOnly) edit.Include(option);
    else edit.Exclude(option);
  }
  ZqPreview1->SetViewOptions(view);
  ZqPreview1->SetEditOptionsEx(edit);
  const int32_t zoom = ZqPreview1->CurrentZooming();
  ZoomValue->setText(ToQ(ZoomText()));
  ToolBar->UpdateZoomDisplay(zoom);
  UnicodeString text;
  // A layout is shown by its list entry, taken from the list itself so that it matches the
  // displayed language. Any other state shows the plain percentage.
  if (ZqPreview1->AutoZoom() == zqAutoZoomWidth) {
    text = FromQ(cbxZoomModes->itemText(zqPvFullWidth));
  } else if (ZqPreview1->LayoutMode() == zqlayFullLayout && ZqPreview1->Columns() == 2) {
    text = FromQ(cbxZoomModes->itemText(zqPvDoublePage));
  } else if (ZqPreview1->AutoZoom() == zqAutoZoomFullPage && ZqPreview1->Columns() == 1) {
    text = FromQ(cbxZoomModes->itemText(zqPvFullPage));
  } else {
    text = ZoomText();
  }
  // Setting the text fires the change signal. The lock keeps cbxZoomModesChange from taking this
  // display update for a user's choice and applying it as a zoom.
  FLockZoom = true;
  cbxZoomModes->setCurrentText(ToQ(text));
  FLockZoom = false;
}

// Runs on each text change, whether picked or typed. A list entry is looked up by its text;
// otherwise a plain number counts as a percentage.
void TZqPreviewForm::cbxZoomModesChange() {
  if (FLockZoom) return;
  const UnicodeString text = FromQ(cbxZoomModes->currentText());
  // "80" gives 80, but "75%" is no number and gives -1; its value comes from the matching entry
  // further down. A text that is neither leaves the zoom as it was.
  int32_t value = StrToIntDef(Trim(text), -1);
  TZqPreview& preview = *ZqPreview1;
  int entry = -1;
  // The entries as the list shows them (in the form's language).
  for (int i = 0; i < kZoomEntryCount && i < cbxZoomModes->count(); ++i) {
    if (WideCompareText(text, FromQ(cbxZoomModes->itemText(i))) == 0) entry = i;
  }
  if (entry >= 0) {
    // The entry becomes the start zoom of the next preview too; its zoom
    // code applies first, the entry's own layout after it.
    if (FParentCtrl != nullptr) {
      FParentCtrl->SetZoomMode(static_cast<TZqPvZoomMode>(entry));
    } else {
      preview.SetZoomMode(ZqPvZoomCode(entry));
    }
    // Percentage entries hand their number to the ranges below. For the page layouts value stays
    // -1, so the ranges do not undo the layout set here.
    if (entry < zqPvFullWidth) {
      value = kZoomCodes[entry];
    } else {
      preview.SetLayoutMode(zqlayFullLayout);
      preview.SetAutoZoom(entry == zqPvFullWidth ? zqAutoZoomWidth : zqAutoZoomFullPage);
      preview.SetColumns(entry == zqPvDoublePage ? 2 : 1);
    }
  }
  // The size decides the layout: 10 shows thumbnails, 50 fits as many columns as the width allows,
  // and 75 shows a single column at a fixed zoom.
  if (value >= 1 && value <= 10) {
    preview.SetLayoutMode(zqThumbNailView);
    preview.SetAutoZoom(zqAutoZoomFullPage);
  } else if (value >= 11 && value <= 50) {
    preview.SetAutoZoom(zqAutoZoomAdjustColumnCount);
    preview.SetLayoutMode(zqlayFullLayout);
    preview.SetZooming(value);
  } else if (value > 50) {
    preview.SetLayoutMode(zqlayFullLayout);
    preview.SetAutoZoom(zqAutoZoomOff);
    preview.SetColumns(1);
    preview.SetZooming(value);
  }
  // The page is noted before the refresh and set again after it, so that a new zoom keeps the
  // user's place.
  const int32_t page = preview.Pagenumber();
  preview.Refresh();
  preview.SetPagenumber(std::max(page, 0));
  ZoomValue->setText(ToQ(ZoomText()));
  ZqPreview1ChangeViewMode();
}

// Takes a page counted from 0. Negative values become 0, which covers Previous on the first page
// and Last in a document without pages.
void TZqPreviewForm::GoToPage(int32_t Page) {
  ZqPreview1->SetPagenumber(std::max(Page, 0));
  ZqPreview1ChangeViewMode();
}

void TZqPreviewForm::btnFirstPageClick() { GoToPage(0); }

void TZqPreviewForm::btnLastPageClick() { GoToPage(ZqPreview1->PageCount() - 1); }

// Steps by a whole row of pages: with two columns, page 4 goes back to page 2.
void TZqPreviewForm::btnPrevPageClick() {
  GoToPage(ZqPreview1->Pagenumber() - ZqPreview1->Columns());
}

void TZqPreviewForm::btnNextPageClick() {
  GoToPage(ZqPreview1->Pagenumber() + ZqPreview1->Columns());
}

// Key is set to 0 when it has been used up or is not allowed. Return jumps to the typed page;
// otherwise only digits and Backspace pass.
void TZqPreviewForm::NumPagKeyPress(char16_t& Key) {
  if (Key == 13) {
    const UnicodeString text = Trim(FromQ(PageNo->text()));
    Key = 0;
    if (text.empty()) {
      GoToPage(0);
    } else {
      // INT32_MIN marks text that is no number, which leaves the page alone. "3" goes to page 2
      // counted from 0, and "0" is raised to 1 and so goes to the first page.
      const int32_t number = StrToIntDef(text, INT32_MIN);
      if (number != INT32_MIN) GoToPage(std::max(number, 1) - 1);
    }
    // GoToPage has rewritten the field, so the cursor is put behind the new number.
    PageNo->setCursorPosition(static_cast<int>(PageNo->text().size()));
    return;
  }
  if (Key != 8 && (Key < u'0' || Key > u'9')) Key = 0;
}

// Handles the four paging keys and sets Key to 0 for them; any other key returns early with Key
// unchanged, so the filter passes it on.
void TZqPreviewForm::FormKeyDown(WORD& Key, TShiftState Shift) {
  (void)Shift;
  TZqPreview& preview = *ZqPreview1;
  switch (Key) {
    case VK_PRIOR:
      preview.SetPagenumber(std::max(preview.Pagenumber() - preview.PageColumns(), 0));
      break;
    case VK_NEXT:
      preview.SetPagenumber(preview.Pagenumber() + preview.PageColumns());
      break;
    case VK_END:
      // Asks for the highest possible number, so the page count is not needed here.
      preview.SetPagenumber(INT32_MAX);
      break;
    case VK_HOME:
      preview.SetPagenumber(0);
      break;
    default:
      return;
  }
  Key = 0;
  if (preview.SinglePageMode()) preview.SetScrollBarSize(false);
  ZqPreview1ChangeViewMode();
}

void TZqPreviewForm::ToolBarIconSelection(TObject* Sender, TZqSelNr& Typ,
                                          const UnicodeString& str, int32_t group, int32_t num,
                                          int32_t index) {
  (void)Sender;
  (void)index;
  ToolBar->UpdateIconAfterClick = true;
  // Buttons do not stay down after a click; only the edit mode button below changes this when it
  // has been switched on.
  Typ = zqtIconDeSel;
  TZqPreview& preview = *ZqPreview1;
  // Dialogs open on the component's editor, not on the hidden copy. Without a component or an
  // editor, open does nothing.
  TZqCustomRtfEdit* editor = FParentCtrl != nullptr ? FParentCtrl->EditBox() : nullptr;
  auto open = [editor](TZqCustomRtfEditDialog kind, const UnicodeString& param) {
    if (editor != nullptr) editor->OpenDialog(kind, param);
  };
  auto zoom = [this, &preview](int32_t code) {
    preview.SetZoomMode(code);
    ZoomValue->setText(ToQ(ZoomText()));
  };
  if (group == zqgView) {
    switch (num) {
      case 1:
        // A handler set on the component replaces the built-in print dialog; saving below follows
        // the same pattern.
        if (FParentCtrl != nullptr && FParentCtrl->OnPrintClick) {
          FParentCtrl->OnPrintClick(FParentCtrl);
        } else {
          open(zqdiaPrint, UnicodeString());
        }
        break;
      case 2: open(zqdiaPrinterSetup, UnicodeString()); break;
      case 3: zoom(-13); break;
      case 4: zoom(-14); break;
      // Zoom In zooms in one step and Zoom Out out one step, as the editor
      // does for these buttons.
      case 5: zoom(-25); break;
      case 6: zoom(-26); break;
      case 7: btnNextPageClick(); break;
      case 8: btnPrevPageClick(); break;
      case 9: open(zqdiaPrint, u"DIALOG"); break;
      case 10: open(zqdiaPreview, UnicodeString()); break;
      case 11: open(zqdiaSaveAsPDF, UnicodeString()); break;
      case 12: open(zqdiaSendByEMail, UnicodeString()); break;
      case 14: zoom(StrToIntDef(Trim(str), -1000)); break;
      default: break;
    }
    return;
  }
  if (group != zqgFile) return;
  switch (num) {
    case 1: CloseWindow(mrOk); break;
    case 4:
      if (FParentCtrl != nullptr && FParentCtrl->OnSaveClick) {
        FParentCtrl->OnSaveClick(FParentCtrl);
      } else {
        open(zqdiaSaveAs, UnicodeString());
      }
      break;
    case 6:
      FInEditMode = !FInEditMode;
      ApplyEditMode();
      preview.Invalidate();
      if (FInEditMode) Typ = zqtIconSel;
      break;
    default: break;
  }
}

// A modal window ends through its modal result, after which Execute frees it. A modeless one is
// closed like any other window.
void TZqPreviewForm::CloseWindow(int32_t Result) {
  if (Modal()) {
    SetModalResult(Result);
    return;
  }
  Widget()->close();
}

bool TZqPreviewForm::CloseQuery() {
  const bool result = TZqShadedForm::CloseQuery();
  // Only an accepted close of a modeless window gets here; a modal one is freed by Execute. LetGo
  // saves the placement and clears FParentCtrl, so the component pointer is copied first for the
  // call to FormClosed.
  if (result && !Modal() && FParentCtrl != nullptr) {
    TZqPreviewDlg* component = FParentCtrl;
    LetGo();
    component->FormClosed(this);
  }
  return result;
}

// ================================================================= component

TZqPreviewDlg::TZqPreviewDlg(TComponent* AOwner)
    : TZqCustomAttrDlg(AOwner), FContext(std::make_unique<QObject>()) {
  FImplementsID = 10;
}

TZqPreviewDlg::~TZqPreviewDlg() {
  // Without the back pointer the form's destructor cannot call FormGoes on a component that is
  // itself being destroyed.
  if (FForm) FForm->FParentCtrl = nullptr;
  FForm.reset();
  FClosing.reset();
}

// Stores the window's placement as the defaults for the next Execute. For a maximized window it
// takes the normal geometry, so that the full screen size does not become the default size.
void TZqPreviewDlg::FormGoes(TZqPreviewForm* Form) {
  QWidget* widget = Form->Widget();
  QRect rect = widget->geometry();
  if (widget->isMaximized() && widget->normalGeometry().isValid()) rect = widget->normalGeometry();
  DefaultLeft = rect.x();
  DefaultTop = rect.y();
  DefaultWidth = rect.width();
  DefaultHeight = rect.height();
  // Otherwise a centred default position would override the stored one the next time.
  DefaultPosition = zqposDesigned;
}

// Moves the form from FForm to FClosing, so a new Execute can already create another window while
// this one waits to be freed. A form that is not the current one is ignored.
void TZqPreviewDlg::FormClosed(TZqPreviewForm* Form) {
  if (FForm.get() != Form) return;
  // The close runs inside the window's own event: the window is freed
  // once that is over.
  FClosing = std::move(FForm);
  // With FContext as its context, the timer is cancelled if the component is destroyed first.
  QTimer::singleShot(0, FContext.get(), [this] { FClosing.reset(); });
}

// A modal window only gets its result here, because Execute is still using it. A modeless one is
// freed before this returns, so code running inside that form must not call it and then go on
// using the form.
void TZqPreviewDlg::Close() {
  if (!FForm) return;
  if (FForm->Modal()) {
    FForm->SetModalResult(mrCancel);
    return;
  }
  FForm->Hide();
  FForm.reset();
}

// Remembered for the next preview and applied at once to an open one.
void TZqPreviewDlg::SetZoomMode(TZqPvZoomMode Value) {
  FZoomMode = Value;
  if (FForm) FForm->ZqPreview1->SetZoomMode(ZqPvZoomCode(Value));
}

void TZqPreviewDlg::SetSinglePageMode(bool Value) {
  FSinglePageMode = Value;
  if (FForm) FForm->ZqPreview1->SetSinglePageMode(Value);
}

int32_t TZqPreviewDlg::CurrentZooming() const {
  return FForm ? FForm->ZqPreview1->CurrentZooming() : 100;
}

// Returns false when there is no editor, when a modal preview is already running or when opening
// is refused. Otherwise it returns true, for a modal window regardless of how it was closed.
bool TZqPreviewDlg::Execute() {
  TZqCustomRtfEdit* editor = FEditBox;
  if (editor == nullptr) return false;
  // The window's own preview button asks for the preview again.
  if (FRunning) return false;
  bNonModalDialog = !Modal;
  // A modeless window that is still open is used again and set up anew.
  if (!FForm) {
    FForm = TZqLocalizeForm::Create<TZqPreviewForm>(this);
    FForm->FParentCtrl = this;
  }
  TZqPreviewForm& form = *FForm;
  if (!Caption.empty()) form.SetCaption(Caption);

  QWidget* window = form.Widget();
  form.SetBounds(DefaultLeft, DefaultTop, DefaultWidth, DefaultHeight);
  form.SetMinSize(MinWidth, MinHeight);
  if (WindowState == zqwsMaximized) {
    window->setWindowState(Qt::WindowMaximized);
  } else {
    if (DefaultPosition == zqposScreenCenter) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a 1920 by 1080 area starting at 0, 0, a window of 800 by 600 goes to 560, 240.
        form.SetBounds(area.x() + (area.width() - DefaultWidth) / 2,
                       area.y() + (area.height() - DefaultHeight) / 2, DefaultWidth,
                       DefaultHeight);
      }
    }
    window->setWindowState(WindowState == zqwsMinimized ? Qt::WindowMinimized
                                                         : Qt::WindowNoState);
  }
  PositionForm(&form);

  TZqPreview& preview = *form.ZqPreview1;
  preview.SetSinglePageMode(FSinglePageMode);
  auto* rich = dynamic_cast<TZqCustomRichText*>(editor);
  // A wrapped editor is previewed through the hidden copy. Any other is attached directly, and its
  // print properties are then assigned here, which MakeHiddenEditor does for the copy.
  if (editor->WordWrap() && rich != nullptr) {
    preview.SetZqRichText(form.MakeHiddenEditor(rich));
  } else {
    preview.SetZqRichText(editor);
    preview.AssignPrintProperties(editor);
  }
  preview.SetViewOptions(ViewOptions);
  preview.SetZoomMode(ZqPvZoomCode(FZoomMode));
  // Called after all settings are in place, so the handler can still override them.
  if (OnPrepareDlg) OnPrepareDlg(this, &form, &preview);

  if (FCreateAndFreeDialog || !MayOpenDialog(&form)) {
    // Clearing the pointer first keeps a window that was never shown from overwriting the stored
    // placement.
    form.FParentCtrl = nullptr;
    FForm.reset();
    return false;
  }
  if (Modal) {
    FRunning = true;
    form.OnShow = [this, &form](TObject*) {
      if (OnModalShown) {
        // The timer delays the handler until the modal loop is running, and the widget as context
        // drops the call if the window has gone by then.
        QTimer::singleShot(0, form.Widget(), [this, &form] {
          if (OnModalShown) OnModalShown(form);
        });
      }
    };
    try {
      form.ShowModal();
    } catch (...) {
      // The flag must be cleared on this path too, or every later Execute would return false.
      FRunning = false;
      FForm.reset();
      throw;
    }
    FRunning = false;
    // Freeing the form also saves its placement, through LetGo in the destructor.
    FForm.reset();
    return true;
  }
  form.OnShow = nullptr;
  // Returns at once. FForm keeps the window alive until the user closes it, Close is called or the
  // component is destroyed.
  form.ShowModeless();
  return true;
}
