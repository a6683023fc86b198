/*
 * Runs a modal dialog that edits paragraph styles on a private copy. Execute fills a template
 * editor inside the form from the style collection, the runtime properties or the edit box, in
 * that order of preference, and writes the styles back to the same source after Ok. In between,
 * the form's handlers list, preview, change, delete, load and save the template's styles. They
 * note what happened in StylesChanged and in the component's list of changed names, which the
 * write-back consults. Locating a style and normalizing paragraphs are the exception: they act on
 * the real edit box at once.
 */
#include "controls/ZqStyleDlg.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "controls/ZqCTRStyleCol.h"
#include "controls/ZqOneStyleDlg.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

// ------------------------------------------------------- style sheet kind

TZqStyleSheetKind ZqStyleSheetKindOf(std::string_view Head) {
  // Decides from the first 300 bytes which loader a sheet needs. Native means an equals sign comes
  // before the first brace, or before the first bracket when there is no brace. "Heading1=abc{"
  // has '=' at 8 and '{' at 12, so it is Native; "body { x=1 }" has '{' at 5 and '=' at 8, so it
  // is Collection. Text of ten bytes or less, text that starts with '[' and text without '=' are
  // Collection too.
  if (Head.size() > 300) Head = Head.substr(0, 300);
  if (Head.size() <= 10 || Head.front() == '[') return TZqStyleSheetKind::Collection;
  const size_t equals = Head.find('=');
  if (equals == std::string_view::npos) return TZqStyleSheetKind::Collection;
  const size_t brace = Head.find('{');
  const size_t bracket = Head.find('[');
  // Neither delimiter occurs in the head, so the equals sign found above settles it.
  if (brace == std::string_view::npos && bracket == std::string_view::npos) {
    return TZqStyleSheetKind::Native;
  }
  // A brace takes precedence over a bracket, even when the bracket comes first in the text.
  const size_t limit = brace != std::string_view::npos ? brace : bracket;
  return equals < limit ? TZqStyleSheetKind::Native : TZqStyleSheetKind::Collection;
}

namespace {

// Last attribute code that ListBox1Click lays on the font preview: codes 1 to 16 go there, 17 to
// 255 go to the paragraph preview.
constexpr int kCharCodeLast = 16;

// Yields nil when the editor or its data is missing, so callers test the result once and not each
// step of the chain.
TZqRTFProps* PropsOf(TZqCustomRtfEdit* editor) {
  if (editor == nullptr || editor->RTFData() == nullptr) return nullptr;
  return editor->RTFData()->RTFProps();
}

// The top-level paragraph of that number (0 the first); nil when the
// document has fewer.
TParagraph* ParagraphAt(TZqCustomRtfEdit* editor, int index) {
  if (editor == nullptr || !editor->CheckHasBody()) return nullptr;
  TParagraph* par = editor->FirstPar();
  // Walks the chain of siblings, so the cost grows with the index; the loop stops early when the
  // chain ends and nil is returned.
  for (int i = 0; i < index && par != nullptr; ++i) par = par->NextPar();
  return par;
}

// The length test comes first: without it the subtraction would wrap around for a text shorter
// than the tail. SameText ignores case, so "A.CSS" ends with ".css".
bool EndsWithText(const UnicodeString& text, std::u16string_view tail) {
  return text.size() >= tail.size() &&
         SameText(std::u16string_view(text).substr(text.size() - tail.size()), tail);
}

// The first bytes of a file, at most count.
std::string FileHead(const UnicodeString& fileName, int64_t count) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  // The buffer is sized to the smaller of count and the file size, so an empty file gives an empty
  // string and is never read.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(0, std::min(count, file.Size()))), '\0');
  if (!bytes.empty()) {
    const int64_t got = file.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    // A read may deliver less than was asked for; the string is cut to what arrived, so no filler
    // zeros reach the check of the sheet kind.
    bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  }
  return bytes;
}

// Runs a handler of the form; what it raises is reported and the form
// stays open.
void Guarded(TObject* sender, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
    Application().HandleException(sender);
  }
}

// Paints the list's entries through the form.
class TStyleListDelegate : public QStyledItemDelegate {
public:
  TStyleListDelegate(TZqStyleDefinition* form, QObject* parent)
      : QStyledItemDelegate(parent), FForm(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The delegate holds no style data: it passes the row number and the selected state on, and
    // the form looks the name up in the list.
    FForm->ListBox1DrawItem(*painter, index.row(), option.rect,
                            (option.state & QStyle::State_Selected) != 0);
  }
  // Each row reports the same size, which is what setUniformItemSizes on the list relies on: it
  // may measure one row and use that for the rest.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {100, 26};
  }

private:
  // Borrowed, not owned. The delegate is a child of the list box, which is itself a child of the
  // form's window.
  TZqStyleDefinition* FForm;
};

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const char* hint, const char* glyph,
                             int x, int y) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setAutoRaise(true);
  // The glyph is read as UTF-8, unlike the name and the hint, because callers pass arrows and the
  // minus sign as multi-byte sequences; Latin-1 would show each byte as a character of its own.
  button->setText(QString::fromUtf8(glyph));
  button->setGeometry(x, y, 26, 26);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, w, 18);
  return label;
}

// The name given here is more than a label: LoadLocStrings and SaveLocStrings build the key of the
// item's translated caption from it, so renaming an item loses its stored text.
TMenuItem* MakeItem(TMenuItem& parent, const char16_t* name, const char16_t* caption) {
  auto* item = new TMenuItem(nullptr);
  item->SetName(name);
  item->SetCaption(caption);
  parent.Add(item);
  return item;
}

}  // namespace

// ==================================================================== form

TZqStyleDefinition::TZqStyleDefinition(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqStyleDefinition");
  SetCaption(u"Paragraph Styles");
  QWidget* w = Widget();

  ListBox1 = new QListWidget(w);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(8, 40, 200, 290);
  // Parented to the list, because setItemDelegate does not take ownership of the delegate.
  ListBox1->setItemDelegate(new TStyleListDelegate(this, ListBox1));
  ListBox1->setUniformItemSizes(true);

  NewStyle = MakeSpeedButton(w, "NewStyle", "Create a new Style", "+", 8, 8);
  DelStyle = MakeSpeedButton(w, "DelStyle", "Delete the style", "\xE2\x88\x92", 36, 8);
  LoadStyleSheet = MakeSpeedButton(w, "LoadStyleSheet", "Load a stylesheet", "\xE2\x87\xA9", 72, 8);
  SaveStyleSheet = MakeSpeedButton(w, "SaveStyleSheet", "Save this stylesheet", "\xE2\x87\xA7", 100,
                                   8);
  LocateThisStyleInText = MakeSpeedButton(w, "LocateThisStyleInText",
                                          "Locate the selected style in the text", "\xE2\x86\x92",
                                          182, 8);
  // Makes Qt emit customContextMenuRequested on a right click; the handler connected below opens
  // the popup menu with the two normalize commands.
  LocateThisStyleInText->setContextMenuPolicy(Qt::CustomContextMenu);
  NormalizethisParagraph1 =
      MakeItem(ParCommands.Items(), u"NormalizethisParagraph1", u"Normalize this Paragraph");
  NormalizeAllParagraphs1 =
      MakeItem(ParCommands.Items(), u"NormalizeAllParagraphs1", u"Normalize all Paragraphs");

  labName = MakeLabel(w, "labName", "Name:", 220, 40, 80);
  NameEdit = new QLineEdit(w);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  NameEdit->setGeometry(300, 38, 220, 22);
  // Both name boxes are display only. ListBox1Click fills them, and the change, locate and
  // normalize handlers read the style name back from NameEdit.
  NameEdit->setEnabled(false);
  labBasedOn = MakeLabel(w, "labBasedOn", "Based on:", 220, 68, 80);
  BasedOn = new QLineEdit(w);
  BasedOn->setObjectName(QStringLiteral("BasedOn"));
  BasedOn->setGeometry(300, 66, 220, 22);
  BasedOn->setEnabled(false);

  labPreviewFont = MakeLabel(w, "labPreviewFont", "Preview - Font:", 220, 98, 300);
  labPreviewText = MakeLabel(w, "labPreviewText", "The quick brown fox jumps", 220, 98, 300);
  // Hidden labels serve as holders of text: FormShow types this one into the font preview, and
  // NewStyleClick takes the suggested name from labNewStyleName.
  labPreviewText->hide();
  labPreviewParagraph = MakeLabel(w, "labPreviewParagraph", "Preview - Paragraph:", 220, 188, 300);
  labPreviewParagraph->hide();
  labNewStyleName = MakeLabel(w, "labNewStyleName", "New Style", 0, 0, 100);
  labNewStyleName->hide();
  labReplaceWithMsg = MakeLabel(w, "labReplaceWithMsg", "Replace with:", 0, 0, 100);
  labReplaceWithMsg->hide();

  ValueLines = new QPlainTextEdit(w);
  ValueLines->setObjectName(QStringLiteral("ValueLines"));
  ValueLines->setReadOnly(true);
  // Takes the same rectangle as TemplateZq_A. ListBox1Click shows it over the font preview when
  // the controller asks for a list of values, and hides it when nothing is selected.
  ValueLines->setGeometry(220, 118, 300, 70);
  ValueLines->hide();

  btnChangeStyle = new QPushButton(QStringLiteral("&Change"), w);
  btnChangeStyle->setObjectName(QStringLiteral("btnChangeStyle"));
  btnChangeStyle->setToolTip(QStringLiteral("Change this Style"));
  btnChangeStyle->setGeometry(220, 304, 96, 26);
  btnOk = new QPushButton(QStringLiteral("&Ok"), w);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnOk->setGeometry(344, 304, 84, 26);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(436, 304, 84, 26);
  SetBounds(0, 0, 530, 340);

  // The two editors: children of the form, freed with it.
  TemplateZq_A = new TZqCustomRtfEdit(this);
  TemplateZq_A->SetName(u"TemplateZq_A");
  TemplateZq_A->SetScrollBars(ssNone);
  TemplateZq_A->SetParent(this);
  TemplateZq_A->SetBounds(220, 118, 300, 70);
  ZqRichText1 = new TZqCustomRtfEdit(this);
  ZqRichText1->SetName(u"ZqRichText1");
  ZqRichText1->SetScrollBars(ssNone);
  ZqRichText1->SetParent(this);
  ZqRichText1->SetBounds(220, 196, 300, 100);
  ZqRichText1->SetZooming(50);
  ZqRichText1->SetEnabled(false);
  // The editors' windows are made here, over the form's other parts.
  TemplateZq_A->Widget()->raise();
  ZqRichText1->Widget()->raise();

  // The selection signal is used rather than a click signal, so moving through the list with the
  // keyboard refreshes the previews as well.
  QObject::connect(ListBox1, &QListWidget::itemSelectionChanged,
                   [this] { Guarded(this, [this] { ListBox1Click(); }); });
  QObject::connect(ListBox1, &QListWidget::itemDoubleClicked,
                   [this](QListWidgetItem*) { Guarded(this, [this] { ListBox1DblClick(); }); });
  QObject::connect(NewStyle, &QToolButton::clicked,
                   [this] { Guarded(this, [this] { NewStyleClick(); }); });
  QObject::connect(DelStyle, &QToolButton::clicked,
                   [this] { Guarded(this, [this] { DelStyleClick(); }); });
  QObject::connect(LoadStyleSheet, &QToolButton::clicked,
                   [this] { Guarded(this, [this] { LoadStyleSheetClick(); }); });
  QObject::connect(SaveStyleSheet, &QToolButton::clicked,
                   [this] { Guarded(this, [this] { SaveStyleSheetClick(); }); });
  QObject::connect(LocateThisStyleInText, &QToolButton::clicked,
                   [this] { Guarded(this, [this] { LocateThisStyleInTextClick(); }); });
  QObject::connect(LocateThisStyleInText, &QWidget::customContextMenuRequested,
                   [this](const QPoint& at) {
                     // The signal reports a position relative to the button, while the popup menu
                     // is opened at screen coordinates.
                     const QPoint global = LocateThisStyleInText->mapToGlobal(at);
                     Guarded(this, [&] { ParCommands.Popup(global.x(), global.y()); });
                   });
  NormalizethisParagraph1->OnClick = [this](TObject*) {
    Guarded(this, [this] { NormalizethisParagraph1Click(); });
  };
  NormalizeAllParagraphs1->OnClick = [this](TObject*) {
    Guarded(this, [this] { NormalizeAllParagraphs1Click(); });
  };
  QObject::connect(btnChangeStyle, &QPushButton::clicked,
                   [this] { Guarded(this, [this] { btnChangeStyleClick(); }); });
  // Ok only ends the modal loop. The edited styles are handed over by Execute once ShowModal has
  // returned mrOk, so the form never touches the source styles itself.
  QObject::connect(btnOk, &QPushButton::clicked, [this] {
    aModalResult = mrOk;
    SetModalResult(mrOk);
  });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  // Has to stay last: FormCreate fills both editors and gives one of them to the one-style dialog.
  // Controller is still unset at this point, as Execute assigns it after construction.
  FormCreate();
}

TZqStyleDefinition::~TZqStyleDefinition() = default;

// Returns an empty name when nothing is selected, and callers use that as their test. It asks for
// the selection and not for the current row, since a list can have a current row that is not
// selected.
UnicodeString TZqStyleDefinition::SelectedName() const {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  if (selected.isEmpty()) return {};
  return FromQ(selected.front()->text());
}

void TZqStyleDefinition::FormCreate() {
  ZqOneStyleDlg1 = new TZqOneStyleDlg(this);
  // The one-style dialog works on the template editor, so what it changes stays in the private
  // copy until Execute writes it back.
  ZqOneStyleDlg1->SetEditBox(TemplateZq_A);

  // Writing is allowed only while the sample text goes in; the editor is set back to read-only
  // once both fills are done.
  TemplateZq_A->SetReadonly(false);
  TemplateZq_A->ClearEx(false, false, true);
  TemplateZq_A->SetTextColor(0, GetTextColor());
  TemplateZq_A->SetHighLightColor(GetHighlightColor());
  TemplateZq_A->SetHighLightTextColor(GetHighlightTextColor());
  ZqRichText1->Clear();

  // The font preview shows its text without pages; the paragraph preview
  // shows a page as wide as its window (at half size).
  auto fill = [this](TZqCustomRtfEdit* editor, const std::vector<int32_t>& words, int32_t widthTw) {
    if (editor == TemplateZq_A) editor->SetLayoutMode(zqlayNormal);
    TZqStoredCharAttrInterface* attr = editor->AttrHelper();
    TZqRTFDataCollection* data = editor->RTFData();
    if (attr == nullptr || data == nullptr) return;
    if (TZqRTFSectionProps* page = data->GetSectionProps(0)) {
      page->SetPageWidth(widthTw);
      page->SetLeftMargin(60);
      page->SetRightMargin(60);
      page->SetTopMargin(60);
    }
    attr->Clear();
    InsertSampleText(data, words, attr->GetCharAttr());
  };
  // Widths are in twips, 1440 to the inch. At 96 dots per inch 8200 twips make about 547 pixels,
  // or 273 at half size, and 4400 make about 293, so both pages fit windows 300 pixels wide.
  // ListBox1Click lays the selected style on the second paragraph of this editor.
  fill(ZqRichText1, {18, 12, 18}, 8200);
  fill(TemplateZq_A, {12}, 4400);
  TemplateZq_A->SetReadonly(true);
  for (TZqCustomRtfEdit* editor : {TemplateZq_A, ZqRichText1}) {
    TZqViewOptions options = editor->ViewOptions();
    options.Exclude(zqNoEndOfDocumentLine);
    editor->SetViewOptions(options);
  }
}

void TZqStyleDefinition::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
}

void TZqStyleDefinition::FormShow() {
  // The first paragraph shows the preview text in the style's font; the
  // template takes typing although it is read-only to the user.
  TemplateZq_A->SelectAll();
  TemplateZq_A->InputStringW(FromQ(labPreviewText->text()));
  if (TZqRTFDataCursor* cursor = TemplateZq_A->TextCursor()) cursor->HideSelection();
  TemplateZq_A->SetCPPosition(0);
  // Typing over the text gave the paragraph fresh attributes: the preview
  // of the selected style is laid on again.
  ListBox1Click();
  ListBox1->setFocus();
}

// Rebuilds the list from the template's styles and leaves nothing selected. Call it after any
// change to the set of styles; the user has to pick a style again afterwards.
void TZqStyleDefinition::UpdateList() {
  {
    // Without the block, clearing and refilling would raise selection signals and run
    // ListBox1Click on a half-filled list. The block ends with the inner scope, and one explicit
    // call at the end does the refresh.
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    if (TZqRTFStyleCollection* styles = TemplateZq_A->ParStyles()) {
      TStringList names;
      styles->GetStringList(names, false, UnicodeString());
      for (int32_t i = 0; i < names.Count(); ++i) ListBox1->addItem(ToQ(names.Strings(i)));
    }
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
  }
  // Depends on whether there are styles at all, not on a selection; DelStyleClick returns by
  // itself when no style is selected.
  DelStyle->setEnabled(ListBox1->count() > 0);
  btnChangeStyle->setEnabled(false);
  ListBox1Click();
}

// Brings the previews, the name boxes and the buttons in line with the selection. It starts from a
// cleared state each time, so it can be called repeatedly and in any state of the list.
void TZqStyleDefinition::ListBox1Click() {
  TZqStyleDlg* controller = Controller;
  const bool showValues = controller != nullptr && controller->ShowValueList;
  // 1. The previews start plain.
  TParagraph* fontPar = ParagraphAt(TemplateZq_A, 0);
  // Index 1 is the second paragraph, so the style shows between unstyled neighbours. Both pointers
  // can be nil and are tested before each use.
  TParagraph* samplePar = ParagraphAt(ZqRichText1, 1);
  if (fontPar != nullptr) {
    fontPar->ClearCharAttributes(false);
    fontPar->AClear();
    // Drops the link to the style shown before; otherwise its values would still come through
    // wherever the new style sets none.
    fontPar->ASetBaseStyle(0);
  }
  if (samplePar != nullptr) samplePar->AClear();
  if (TZqRTFProps* previewProps = PropsOf(ZqRichText1)) {
    if (TZqRTFProps* templateProps = PropsOf(TemplateZq_A)) {
      // The paragraph preview has its own properties, so it needs the template's number styles
      // before a numbered style is laid on it.
      previewProps->SetNumberStyles(templateProps->NumberStyles());
    }
  }
  NameEdit->clear();
  BasedOn->clear();

  const UnicodeString name = SelectedName();
  if (name.empty()) {
    // 2. Nothing selected.
    btnOk->setDefault(true);
    btnChangeStyle->setDefault(false);
    btnChangeStyle->setEnabled(false);
    LocateThisStyleInText->setEnabled(false);
    if (showValues) {
      ValueLines->hide();
      labPreviewFont->show();
    }
  } else {
    // 3. The selected style.
    btnChangeStyle->setDefault(true);
    btnChangeStyle->setEnabled(true);
    btnOk->setDefault(false);
    LocateThisStyleInText->setEnabled(true);
    NameEdit->setText(ToQ(name));
    // The paragraph is linked to the style by name, before the style's own values are copied onto
    // it further down.
    if (fontPar != nullptr) fontPar->SetABaseStyleName(name);
    TZqRTFStyleCollection* styles = TemplateZq_A->ParStyles();
    TZqRTFStyleElement* element =
        styles != nullptr ? styles->FindStyle(name, UnicodeString(), ZqStyleUsedByAll) : nullptr;
    if (element != nullptr && element->GetTextStyle() != nullptr) {
      TZqTextStyle* style = element->GetTextStyle();
      // Shows the name as the style element itself holds it, replacing the list text set above.
      NameEdit->setText(ToQ(element->Name()));
      BasedOn->setText(ToQ(style->ABaseStyleName()));
      if (fontPar != nullptr) {
        // The copied range must not disturb the link made by SetABaseStyleName: the base number is
        // remembered and put back if the copy changed it.
        const int32_t base = fontPar->BaseStyleNr();
        fontPar->ACopy(style, 1, kCharCodeLast);
        if (fontPar->BaseStyleNr() != base) fontPar->ASetBaseStyle(base);
      }
      if (samplePar != nullptr && samplePar->RTFProps() != nullptr) {
        // The preview has properties of its own: fonts, colours and texts
        // are carried over by value.
        TZqTextStyle copy(samplePar->RTFProps());
        copy.Assign(style);
        // The counterpart of the font preview's copy: it starts at code 17, where the other
        // stopped, so character attributes do not show up in the paragraph sample.
        samplePar->ACopy(&copy, kCharCodeLast + 1, 255);
        samplePar->ADel(ZqAT_NextStyleName);
        samplePar->ADel(ZqAT_MissingBaseStyle);
        // Tab stops are carried over by a call of their own, in addition to the copied range of
        // attributes.
        samplePar->TabstopAssign(&copy);
      }
      if (showValues) {
        ValueLines->setPlainText(ToQ(style->StyleString()));
        ValueLines->show();
        ValueLines->raise();
        labPreviewFont->hide();
      }
    }
  }
  // 4. Both previews again.
  if (fontPar != nullptr) fontPar->prop.Include(paprMustInit);
  if (samplePar != nullptr) samplePar->prop.Include(paprMustInit);
  TemplateZq_A->ReformatAll(true, true);
  ZqRichText1->ReformatAll(true, true);
  // The rows are drawn with the template editor's styles and colours, so they are repainted after
  // it changed.
  ListBox1->viewport()->update();
}

void TZqStyleDefinition::ListBox1DblClick() {
  if (!SelectedName().empty()) btnChangeStyleClick();
}

void TZqStyleDefinition::ListBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect,
                                          bool Selected) {
  // Guards against a paint request for a row that is already gone, and against an empty rectangle,
  // which would ask for a bitmap without pixels.
  if (Index < 0 || Index >= ListBox1->count() || Rect.width() <= 0 || Rect.height() <= 0) return;
  const UnicodeString name = FromQ(ListBox1->item(Index)->text());
  TBitmap bmp(Rect.width(), Rect.height(), pf24bit);
  TCanvas& canvas = bmp.Canvas();
  const RECT r{0, 0, Rect.width(), Rect.height()};
  const QColor base = ListBox1->palette().color(QPalette::Base);
  canvas.Brush().SetColor(Selected ? TemplateZq_A->HighLightColor()
                                   : RGB(base.red(), base.green(), base.blue()));
  canvas.FillRect(r);
  // Drawn in layers: background first, then the style's own rendering of its name, then the frame
  // of a selected row. Another order would cover the text.
  TemplateZq_A->ParStylePaint(name, &canvas, r);
  if (Selected) {
    canvas.Pen().SetColor(clBtnShadow);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(0);
    // A clear brush makes Rectangle draw only the outline; a filled one would wipe out the name
    // just painted.
    canvas.Brush().SetStyle(bsClear);
    canvas.Rectangle(r);
  }
  Painter.drawImage(Rect.topLeft(),
                    QImage(reinterpret_cast<const uchar*>(bmp.PixelRow(0)), bmp.Width(),
                           bmp.Height(), bmp.Stride(), QImage::Format_RGB32));
}

// Records a name once, in order of first change. The list belongs to the component, not to the
// form; Execute empties it before each run and reads it after Ok when OverwriteAttr is set.
void TZqStyleDefinition::AddChangedStyle(const UnicodeString& Name) {
  if (Controller == nullptr || Name.empty()) return;
  TStringList& changed = *Controller->FChangedStyles;
  for (int32_t i = 0; i < changed.Count(); ++i) {
    if (changed.Strings(i) == Name) return;
  }
  changed.Add(Name);
}

// Common setup for changing and creating a style. It must run before the one-style dialog opens,
// as it passes this window's position and the name to start with.
void TZqStyleDefinition::PrepareOneStyle(const UnicodeString& Name) {
  ZqOneStyleDlg1->FWindowLeft = Left();
  ZqOneStyleDlg1->FWindowTop = Top();
  ZqOneStyleDlg1->SetStyleName(Name);
  ZqOneStyleDlg1->ProcessUpdate = false;
}

void TZqStyleDefinition::btnChangeStyleClick() {
  // The handler is asked about the template's active style. The cursor stands in the preview
  // paragraph, to which ListBox1Click has attached the selected style.
  const UnicodeString active = TemplateZq_A->ActiveStyleName();
  if (!active.empty() && Controller != nullptr && Controller->OnBeforeStyleEdit) {
    bool cancel = false;
    Controller->OnBeforeStyleEdit(this, active, cancel);
    if (cancel) return;
  }
  PrepareOneStyle(FromQ(NameEdit->text()));
  if (ZqOneStyleDlg1->Execute()) {
    StylesChanged = true;
    // A change may include a new name, so the whole list is rebuilt and not just repainted.
    UpdateList();
    ListBox1Click();
  }
  // The name in the one-style dialog's name box counts as changed also
  // when that dialog was cancelled.
  AddChangedStyle(ZqOneStyleDlg1->StyleName());
}

void TZqStyleDefinition::NewStyleClick() {
  PrepareOneStyle(FromQ(labNewStyleName->text()));
  ZqOneStyleDlg1->CreateNewStyleDlg();
  // A cancelled creation made no style: the text of its name box names
  // none and is not recorded.
  const UnicodeString name = Trim(ZqOneStyleDlg1->StyleName());
  TZqRTFStyleCollection* styles = TemplateZq_A->ParStyles();
  // Success is judged by looking the name up in the template's styles, not by a result of the
  // dialog. The name is trimmed first, so blanks around it do not spoil the search.
  if (styles != nullptr && styles->GetStyle(name) != nullptr) {
    AddChangedStyle(name);
    StylesChanged = true;
  }
  UpdateList();
}

void TZqStyleDefinition::DelStyleClick() {
  const UnicodeString name = SelectedName();
  if (name.empty()) return;
  // The application may veto the deletion, and is asked before the user is: a vetoed style never
  // brings up the question.
  if (Controller != nullptr && Controller->OnBeforeStyleDelete) {
    bool cancel = false;
    Controller->OnBeforeStyleDelete(this, name, cancel);
    if (cancel) return;
  }
  // The question reuses the button's hint: with "Delete the style" and a style called Body it
  // reads "Delete the style Body". A translated hint therefore translates the question too.
  const UnicodeString question = FromQ(DelStyle->toolTip()) + u" " + name;
  if (MessageBox(HandleAllocated() ? Handle() : nullptr, question, Caption(),
                 MB_YESNO | MB_ICONWARNING) != IDYES) {
    return;
  }
  if (TZqRTFStyleCollection* styles = TemplateZq_A->ParStyles()) {
    if (TZqRTFStyleElement* element = styles->GetStyle(name)) {
      // The preview paragraph lets go of the style first.
      if (TParagraph* fontPar = ParagraphAt(TemplateZq_A, 0)) fontPar->ASetBaseStyle(0);
      // The element must not be used after this call. A name recorded earlier as changed may stay
      // in the list; Execute skips names it can no longer find.
      styles->DeleteItem(element);
      StylesChanged = true;
    }
  }
  UpdateList();
  ListBox1Click();
}

UnicodeString TZqStyleDefinition::InitialDir() const {
  if (Controller == nullptr) return {};
  // A cast of nil gives nil, so an absent edit box and one that is not a rich text control both
  // end in an empty directory.
  auto* rich = dynamic_cast<TZqCustomRichText*>(Controller->EditBox());
  return rich != nullptr ? rich->InitialStyleDir() : UnicodeString();
}

// A filter set on the component wins over the built-in one; the load and save dialogs share the
// result.
UnicodeString TZqStyleDefinition::Filter() const {
  if (Controller != nullptr && !Controller->FilterString.empty()) return Controller->FilterString;
  return GetVCLString(meFilterCSS);
}

void TZqStyleDefinition::LoadStyleSheetClick() {
  TOpenDialog dialog(this);
  dialog.InitialDir = InitialDir();
  dialog.Filter = Filter();
  if (!dialog.Execute() || dialog.FileName.empty()) return;
  LoadStyleSheetFile(dialog.FileName);
}

void TZqStyleDefinition::LoadStyleSheetFile(const UnicodeString& FileName) {
  const std::string head = FileHead(FileName, 300);
  // The content decides, not the file's extension: a .css file holding native text is still read
  // by the native loader.
  if (ZqStyleSheetKindOf(head) == TZqStyleSheetKind::Native) {
    if (TZqRTFStyleCollection* styles = TemplateZq_A->ParStyles()) {
      // The preview paragraph is detached first, because loading may replace the style it refers
      // to.
      if (TParagraph* fontPar = ParagraphAt(TemplateZq_A, 0)) fontPar->ASetBaseStyle(0);
      styles->LoadFromFile(FileName, false, ZqStyleUsedByAll);
    }
  } else {
    // The sheet is read whole before the private copy changes: a file that
    // cannot be read leaves the styles as they were.
    TZqStyleCollection sheet(nullptr);
    sheet.LoadFromFile(FileName);
    sheet.WriteStyles(TemplateZq_A);
  }
  // Not reached when loading throws: Guarded then reports the error for a load started by the
  // button, and the styles do not count as changed.
  StylesChanged = true;
  UpdateList();
  ListBox1Click();
}

void TZqStyleDefinition::SaveStyleSheetClick() {
  TSaveDialog dialog(this);
  dialog.InitialDir = InitialDir();
  dialog.Filter = Filter();
  if (!dialog.Execute() || dialog.FileName.empty()) return;
  SaveStyleSheetFile(dialog.FileName);
}

void TZqStyleDefinition::SaveStyleSheetFile(const UnicodeString& FileName) {
  // The extension decides here. "a.zqcss" is written natively in any case, "a.css" only when the
  // controller sets SaveCSSAsZqCSS, and other names go through a style collection.
  const bool native = EndsWithText(FileName, u".zqcss") ||
                      (EndsWithText(FileName, u".css") && Controller != nullptr &&
                       Controller->SaveCSSAsZqCSS);
  if (native) {
    TZqRTFStyleCollection* styles = TemplateZq_A->ParStyles();
    if (styles == nullptr) return;
    // The writer saves to the name it is handed, which need not be FileName; using FileName inside
    // it would bypass the helper.
    ZqWriteFileSafely(FileName, [styles](const UnicodeString& name) { styles->SaveToFile(name); });
    return;
  }
  TZqStyleCollection sheet(nullptr);
  sheet.ControlledMemos().Add()->SetEditBox(TemplateZq_A);
  sheet.ReadStyles(TemplateZq_A);
  sheet.SaveToFile(FileName);
}

void TZqStyleDefinition::LocateThisStyleInTextClick() {
  TZqCustomRtfEdit* editor = Controller != nullptr ? Controller->EditBox() : nullptr;
  if (editor == nullptr || SelectedName().empty()) return;
  const UnicodeString name = FromQ(NameEdit->text());
  const bool found =
      FNeedFromStart ? editor->ParStyleLocateFirst(name, nullptr) : editor->ParStyleCPMoveTo(name);
  FNeedFromStart = !found;
}

// Works on the real edit box and on the paragraph at its cursor, whatever style is selected in the
// list. The change takes effect at once, and Cancel in this form does not take it back.
void TZqStyleDefinition::NormalizethisParagraph1Click() {
  TZqCustomRtfEdit* editor = Controller != nullptr ? Controller->EditBox() : nullptr;
  if (editor == nullptr || !editor->CheckHasBody()) return;
  TZqRTFDataCursor* cursor = editor->TextCursor();
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return;
  par->ClearCharAttributes(false);
  editor->SetModified(true);
  editor->DelayedReformat();
}

// Handles the paragraphs of the style in NameEdit, again directly in the document. The document is
// marked as modified only when at least one paragraph was treated.
void TZqStyleDefinition::NormalizeAllParagraphs1Click() {
  TZqCustomRtfEdit* editor = Controller != nullptr ? Controller->EditBox() : nullptr;
  if (editor == nullptr || SelectedName().empty()) return;
  if (editor->ParStyleNormalizePar(FromQ(NameEdit->text())) > 0) editor->SetModified(true);
}

// ------------------------------------------------------------------ texts

void TZqStyleDefinition::LoadLocStrings() {
  TZqShadedForm::LoadLocStrings();
  if (!ZqLangInterface) return;
  // The popup menu is no part of the window: its items are looked up under
  // the menu's name.
  const UnicodeString base = LocStringName();
  for (TMenuItem* item : {NormalizethisParagraph1, NormalizeAllParagraphs1}) {
    TStringList entries;
    int32_t charset = 1;
    // An item without stored strings keeps its present caption, and the loop goes on to the next
    // one.
    if (!ZqLangInterface->LoadStrings(base + u"/ParCommands/" + item->Name(), entries, charset)) {
      continue;
    }
    // The caption is stored under the key C: an entry "C=Normalize" gives the caption "Normalize".
    // An empty value is ignored, so an item never loses its text.
    const UnicodeString caption = entries.Values(u"C");
    if (!caption.empty()) item->SetCaption(caption);
  }
}

void TZqStyleDefinition::SaveLocStrings() {
  TZqShadedForm::SaveLocStrings();
  if (!ZqLangInterface) return;
  const UnicodeString base = LocStringName();
  for (TMenuItem* item : {NormalizethisParagraph1, NormalizeAllParagraphs1}) {
    TStringList entries;
    // Key and path must match those in LoadLocStrings, or saved captions are not found again.
    entries.Add(u"C=" + item->Caption());
    ZqLangInterface->SaveStrings(base + u"/ParCommands/" + item->Name(), entries, 1);
  }
}

// =============================================================== component

TZqStyleDlg::TZqStyleDlg(TComponent* AOwner)
    : TZqCustomAttrDlg(AOwner), FChangedStyles(std::make_unique<TStringList>()) {
  FImplementsID = 7;
}

// Takes this object off the notification lists of the components it refers to, so that neither
// calls back into a destroyed dialog when it is freed later.
TZqStyleDlg::~TZqStyleDlg() {
  if (FStyleCollection != nullptr) FStyleCollection->RemoveFreeNotification(this);
  if (FRTFProps != nullptr) FRTFProps->RemoveFreeNotification(this);
}

// The edit box and the style collection exclude each other, and the one set last wins. Setting nil
// leaves the collection alone.
void TZqStyleDlg::SetEditBox(TZqCustomRtfEdit* Value) {
  TZqCustomAttrDlg::SetEditBox(Value);
  if (Value != nullptr) SetStyleCollection(nullptr);
}

void TZqStyleDlg::SetStyleCollection(TZqStyleCollection* Value) {
  if (FStyleCollection == Value) return;
  if (FStyleCollection != nullptr) FStyleCollection->RemoveFreeNotification(this);
  FStyleCollection = Value;
  if (FStyleCollection != nullptr) {
    FStyleCollection->FreeNotification(this);
    // Calls the inherited setter, because only the edit box has to be dropped here; the collection
    // has just been stored.
    TZqCustomAttrDlg::SetEditBox(nullptr);
  }
}

// Unlike the collection, these properties may be set together with an edit box; Execute then takes
// the styles from here and uses the edit box for locating.
void TZqStyleDlg::SetZqRTFPropsComponent(TZqRTFProps* Value) {
  if (FRTFProps == Value) return;
  if (FRTFProps != nullptr) FRTFProps->RemoveFreeNotification(this);
  FRTFProps = Value;
  if (FRTFProps != nullptr) FRTFProps->FreeNotification(this);
}

// Clears the reference when a linked component is destroyed. Execute then sees that source as
// absent and turns to the next one, or raises its error if none is left.
void TZqStyleDlg::Notification(TComponent* AComponent, TOperation Operation) {
  TZqCustomAttrDlg::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FStyleCollection) FStyleCollection = nullptr;
  if (AComponent == FRTFProps) FRTFProps = nullptr;
}

namespace {

// The collection takes the styles of the private copy: styles of the copy
// replace those of the same name, new ones are added, and those the user
// deleted go (comment entries of a sheet stay).
void CopyBackToCollection(TZqStyleCollection& collection, TZqCustomRtfEdit* templateEditor) {
  // Works as a merge by name. With A and B in the collection and B and C in the copy, A is
  // deleted, B takes the copy's values and C is added.
  TZqStyleCollection edited(nullptr);
  edited.ReadStyles(templateEditor);
  collection.BeginUpdate();
  // Ends the update also when something below throws; otherwise the collection would stay in its
  // updating state.
  TFinally done([&] { collection.EndUpdate(); });
  // Runs backwards, since deleting a style takes it out of the list and moves the later ones down;
  // going forwards would skip the neighbour of each deleted style.
  for (int32_t i = collection.StyleCount() - 1; i >= 0; --i) {
    TZqParStyle* style = collection.Styles().Params(i);
    if (style->Name().starts_with(u"/*")) continue;
    if (edited.Find(style->Name()) == nullptr) delete style;
  }
  for (int32_t i = 0; i < edited.StyleCount(); ++i) {
    const TZqParStyle* source = edited.Styles().Params(i);
    TZqParStyle* target = collection.Find(source->Name());
    if (target == nullptr) target = collection.Add(source->Name());
    // An existing style gets new values and is not replaced by a new object, so references to it
    // stay valid.
    target->SetValues(source->Values());
  }
}

}  // namespace

// Returns true only when the user left with Ok, which does not imply that a style changed. When
// the dialog may not open or is left another way, the styles of the source are not written.
bool TZqStyleDlg::Execute() {
  if (FStyleCollection == nullptr && FEditBox == nullptr && FRTFProps == nullptr) {
    throw Exception(u"Need Style Collection or Editor or runtime property RTFProps!");
  }
  // Declared before the form, so it runs after the form is destroyed: locals are torn down in
  // reverse order.
  TFinally forget([this] { dia = nullptr; });
  std::unique_ptr<TZqStyleDefinition> form = TZqLocalizeForm::Create<TZqStyleDefinition>(this);
  dia = form.get();
  form->Controller = this;
  // The list describes one run only; names from an earlier run would otherwise have their
  // paragraphs overwritten again.
  FChangedStyles->Clear();
  TZqCustomRtfEdit* templateEditor = form->TemplateZq_A;
  TZqRTFProps* templateProps = PropsOf(templateEditor);

  // The order of these branches must match the one after ShowModal, so that styles return to the
  // source they came from.
  if (FStyleCollection != nullptr) {
    FStyleCollection->WriteStyles(templateEditor);
    form->LocateThisStyleInText->setVisible(true);
  } else if (FRTFProps != nullptr) {
    if (templateProps != nullptr) {
      templateProps->SetNumberStyles(FRTFProps->NumberStyles());
      templateProps->SetParStyles(FRTFProps->ParStyles());
    }
    // Locating needs a document, so the button is shown here only if an edit box is set as well.
    form->LocateThisStyleInText->setVisible(FEditBox != nullptr);
  } else {
    if (templateProps != nullptr) {
      templateProps->SetNumberStyles(FEditBox->NumberStyles());
      templateProps->SetParStyles(FEditBox->ParStyles());
    }
    const uint32_t mask = zqfNumberingControlledByStyles;
    // Takes over a single option and keeps the template's others. With template bits 0101, mask
    // 0010 and edit box bits 0011 the result is 0111.
    templateEditor->SetFormatOptionsEx((templateEditor->FormatOptionsEx() & ~mask) |
                                       (FEditBox->FormatOptionsEx() & mask));
    form->LocateThisStyleInText->setVisible(true);
  }

  if (FCreateAndFreeDialog || !MayOpenDialog(form.get())) return false;
  form->UpdateList();
  if (FEditBox != nullptr) {
    const QString active = ToQ(FEditBox->ActiveStyleName());
    // Selecting the row would run ListBox1Click through the signal; it is blocked because the call
    // after the loop does this once, also when no row matched.
    const QSignalBlocker block(form->ListBox1);
    for (int i = 0; i < form->ListBox1->count(); ++i) {
      if (!active.isEmpty() && form->ListBox1->item(i)->text() == active) {
        form->ListBox1->setCurrentRow(i);
        break;
      }
    }
  }
  form->ListBox1Click();
  PositionForm(form.get());
  if (form->ShowModal() != mrOk) return false;

  TZqRTFStyleCollection* templateStyles = templateEditor->ParStyles();
  if (FStyleCollection != nullptr) {
    CopyBackToCollection(*FStyleCollection, templateEditor);
    FStyleCollection->Update(nullptr, false);
  } else if (FRTFProps != nullptr) {
    if (templateProps != nullptr) {
      FRTFProps->SetNumberStyles(templateProps->NumberStyles());
      FRTFProps->SetParStyles(templateStyles);
    }
    if (OverwriteAttr) {
      for (int32_t i = 0; i < FChangedStyles->Count(); ++i) {
        TZqRTFStyleElement* element = FRTFProps->ParStyles()->GetStyle(FChangedStyles->Strings(i));
        // A changed style may have been deleted later in the same run, so the name is looked up
        // afresh and a missing one is skipped.
        if (element != nullptr) element->OverwritePar(true, true);
      }
    }
    FRTFProps->ReformatAll();
  } else if (FEditBox != nullptr) {
    // The styles as they came, and no paragraphs to give their styles'
    // values again: the document stays as it was, unmodified.
    if (!form->StylesChanged && (!OverwriteAttr || FChangedStyles->Count() == 0)) return true;
    TZqRTFProps* props = PropsOf(FEditBox);
    if (props != nullptr && templateProps != nullptr) {
      props->SetNumberStyles(templateProps->NumberStyles());
      props->SetParStyles(templateStyles);
    }
    if (OverwriteAttr && FEditBox->ParStyles() != nullptr) {
      // Must come after SetParStyles: the names are looked up in the document's own collection,
      // which has to hold the edited styles by then.
      for (int32_t i = 0; i < FChangedStyles->Count(); ++i) {
        TZqRTFStyleElement* element = FEditBox->ParStyles()->GetStyle(FChangedStyles->Strings(i));
        if (element != nullptr) element->OverwritePar(true, true);
      }
    }
    // The document's styles changed: it has to be saved again.
    FEditBox->SetModified(true);
    // Reformatting follows the last change to styles and paragraphs, so the layout is worked out
    // from the final values before the repaint is requested.
    FEditBox->ReformatAll(true, true);
    FEditBox->Invalidate();
    FEditBox->SetFocusValues(true);
  }
  return true;
}
