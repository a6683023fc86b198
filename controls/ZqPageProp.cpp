/*
 * Shows and edits a section's paper size, orientation and margins, held as twips (1440 to the
 * inch) behind edits that display cm, inches or points. TZqPagePropDlg::Execute picks the section,
 * builds the form, puts in the paper size and runs it modally; the first activation adds the
 * margins, and btnOKClick writes changed values back. Numbers pass through PutTwips and Twips,
 * which keep the exact value in FExact beside the rounded text. FLocked holds off matching the
 * size to a paper while width and height are being set, and FInUnitChange stops one unit switch
 * from starting others. The picture is computed by ZqPagePictureGeometry and drawn by
 * PagePreviewPaint.
 */
#include "controls/ZqPageProp.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "controls/ZqValueEdit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/printer_dc.h"
#include "platform/print/printer.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/print_dialogs.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRMemoPapers.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFLayoutUndo.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// Height of the picture strip at the top of the form. Arrange moves Panel2 up by this much when
// the preview is hidden.
constexpr int kPreviewHeight = 169;
constexpr int kFormWidth = 432;

// A default unit other than cm gives inches, so the edits never start in points.
TZqEditUnit DefaultEditUnit() { return ZqDefaultMeasureUnit == ZqUnitCm ? euCm : euInch; }

// Nearest integer, halves to the even one.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Saturates instead of wrapping: CheckMargins subtracts in 64 bits, and its result has to fit an
// edit's 32-bit value again.
int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A step the toolkit called: what it raises is shown, not thrown through
// the toolkit.
template <class F>
void Guarded(F&& step) {
  // A step that fails is cut short where it threw. What it had changed by then stays; its own
  // TFinally objects have already run when the handler is reached.
  try {
    step();
  } catch (...) {
    Application().HandleException(nullptr);
  }
}

// A paint box: paints through the form.
class TPaintBox : public QWidget {
public:
  // The paint function may be empty: PaintBox1 is made with nullptr and so draws nothing of its
  // own.
  TPaintBox(QWidget* parent, std::function<void(QPainter&)> paint)
      : QWidget(parent), FPaint(std::move(paint)) {}

protected:
  void paintEvent(QPaintEvent*) override {
    if (!FPaint) return;
    QPainter painter(this);
    Guarded([&] { FPaint(painter); });
  }

private:
  std::function<void(QPainter&)> FPaint;
};

// Hands activation of the form's window and the focus leaving a margin
// edit to the form.
class TPagePropFilter : public QObject {
public:
  // One filter object serves the form's window and the six margin edits; eventFilter tells them
  // apart by comparing the watched object with the form's widget.
  TPagePropFilter(TZqPageProp* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && watched == FForm->Widget()) {
      Guarded([&] { FForm->FormActivate(); });
    } else if (event->type() == QEvent::FocusOut && watched != FForm->Widget()) {
      // A filter runs ahead of the watched object, so the margins are bounded before the edit
      // handles its own loss of focus.
      Guarded([&] { FForm->CheckMargins(); });
    }
    // The event is passed on, not consumed; the window and the edits still need it for their
    // normal work.
    return QObject::eventFilter(watched, event);
  }

private:
  TZqPageProp* FForm;
};

// Edits start in cm whatever the user's default is; FormActivate switches them to the default unit
// later. The precision is 2 for paper and margins and 3 for header and footer.
TZqValueEdit* MakeEdit(QWidget* parent, const char* name, int32_t precision) {
  auto* edit = new TZqValueEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetAvailableUnits(TZqEditUnits{euInch, euCm, euPt});
  edit->AllowNegative = false;
  edit->Precision = precision;
  edit->SetUnitType(euCm);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, 70, 24);
  return label;
}

// The colour comes from the application's palette, not the edit's own. Once the edit's Base had
// been set to the button colour, reading it back from there could not restore the normal one.
void SetEditColor(TZqValueEdit* edit, QPalette::ColorRole role) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(role));
  edit->setPalette(palette);
}

}  // namespace

// -------------------------------------------------------------- picture

TZqPagePicture ZqPagePictureGeometry(int32_t BoxWidth, int32_t BoxHeight, int32_t w, int32_t h,
                                     bool Landscape, int32_t ML, int32_t MT, int32_t MR,
                                     int32_t MB) {
  // Scales the page so that its longer side fills the box height less 20 pixels. Example: a 432 by
  // 169 box and a portrait page of 11906 by 16838 give a scale of 149/16838, a page of 105 by 149
  // pixels, left 163 and top 10. A left margin of 1440 becomes 13 pixels, so TextLeft is 163 + 1 +
  // 13 = 177.
  TZqPagePicture p;
  // Width and height come in portrait order with the orientation apart, so a landscape page is
  // turned here, before measuring.
  if (Landscape) std::swap(w, h);
  int32_t m = std::max(w, h);
  // An empty size would divide by zero. With 1 here and the lower bound of 1 on W and H, it gives
  // a page of one pixel.
  if (m == 0) m = 1;
  p.Scale = static_cast<float>(BoxHeight - 20) / static_cast<float>(m);
  const float s = p.Scale;
  const int32_t W = std::max(1, RoundEven(static_cast<double>(w * s)));
  const int32_t H = std::max(1, RoundEven(static_cast<double>(h * s)));
  p.Page.left = (BoxWidth - W) / 2;
  p.Page.top = (BoxHeight - H) / 2;
  p.Page.right = p.Page.left + W;
  p.Page.bottom = p.Page.top + H;
  // The frame takes one pixel on each side.
  const RECT inner{p.Page.left + 1, p.Page.top + 1, p.Page.right - 1, p.Page.bottom - 1};
  // Large margins can make the text edges cross. That is not corrected here; PagePreviewPaint
  // compares the edges before it draws lines between them.
  p.TextLeft = inner.left + RoundEven(static_cast<double>(ML * s));
  p.TextRight = inner.right - RoundEven(static_cast<double>(MR * s));
  p.TextTop = inner.top + RoundEven(static_cast<double>(MT * s));
  p.TextBottom = inner.bottom - RoundEven(static_cast<double>(MB * s));
  // At least one pixel, because PagePreviewPaint advances its line loop by this step and would not
  // end with 0. At the scale of 149/16838 the 288 twips round to 3 pixels.
  p.LineStep = std::max(RoundEven(static_cast<double>(288 * s)), 1);
  return p;
}

// ------------------------------------------------------------------ form

TZqPageProp::TZqPageProp(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqPageProp");
  SetCaption(u"Page Layout");
  QWidget* w = Widget();

  PreviewPanel = new QWidget(w);
  PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
  PreviewPanel->setGeometry(0, 0, kFormWidth, kPreviewHeight);
  PagePreview = new TPaintBox(PreviewPanel, [this](QPainter& p) { PagePreviewPaint(p); });
  PagePreview->setObjectName(QStringLiteral("PagePreview"));
  PagePreview->setGeometry(0, 0, kFormWidth, kPreviewHeight);

  Panel2 = new QWidget(w);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(0, kPreviewHeight, kFormWidth, 230);
  PaintBox1 = new TPaintBox(Panel2, nullptr);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(0, 0, kFormWidth, 230);
  // Kept beneath the groups and buttons, since it covers the whole panel.
  PaintBox1->lower();

  PaperSize = new QGroupBox(QStringLiteral(" Paper Size "), Panel2);
  PaperSize->setObjectName(QStringLiteral("PaperSize"));
  PaperSize->setGeometry(8, 8, 204, 130);
  cbxPaperSize = new QComboBox(PaperSize);
  cbxPaperSize->setObjectName(QStringLiteral("cbxPaperSize"));
  cbxPaperSize->setGeometry(8, 24, 188, 24);
  lblWidth = MakeLabel(PaperSize, "lblWidth", "Width:", 8, 60);
  PW = MakeEdit(PaperSize, "PW", 2);
  PW->setGeometry(80, 60, 116, 24);
  lblHeight = MakeLabel(PaperSize, "lblHeight", "Height:", 8, 92);
  PH = MakeEdit(PaperSize, "PH", 2);
  PH->setGeometry(80, 92, 116, 24);

  Margins = new QGroupBox(QStringLiteral(" Margins "), Panel2);
  Margins->setObjectName(QStringLiteral("Margins"));
  Margins->setGeometry(220, 8, 204, 134);
  lblLeft = MakeLabel(Margins, "lblLeft", "Left:", 8, 24);
  ML = MakeEdit(Margins, "ML", 2);
  ML->setGeometry(80, 24, 116, 24);
  lblRight = MakeLabel(Margins, "lblRight", "Right:", 8, 50);
  MR = MakeEdit(Margins, "MR", 2);
  MR->setGeometry(80, 50, 116, 24);
  lblTop = MakeLabel(Margins, "lblTop", "Top:", 8, 76);
  MT = MakeEdit(Margins, "MT", 2);
  MT->setGeometry(80, 76, 116, 24);
  lblBottom = MakeLabel(Margins, "lblBottom", "Bottom:", 8, 102);
  MB = MakeEdit(Margins, "MB", 2);
  MB->setGeometry(80, 102, 116, 24);
  // The header and footer rows start below or reach past the group's 134 pixel height. They stay
  // hidden until ShowHeaderFooter enlarges the group.
  lblHeader = MakeLabel(Margins, "lblHeader", "Header", 8, 132);
  MH = MakeEdit(Margins, "MH", 3);
  MH->setGeometry(80, 132, 116, 24);
  lblFooter = MakeLabel(Margins, "lblFooter", "Footer", 8, 158);
  MF = MakeEdit(Margins, "MF", 3);
  MF->setGeometry(80, 158, 116, 24);
  for (QWidget* hidden : {static_cast<QWidget*>(lblHeader), static_cast<QWidget*>(MH),
                          static_cast<QWidget*>(lblFooter), static_cast<QWidget*>(MF)}) {
    hidden->hide();
  }

  Orientation = new TZqRadioGroup(Panel2);
  Orientation->setObjectName(QStringLiteral("Orientation"));
  Orientation->setTitle(QStringLiteral(" Orientation "));
  // The order matters: the code reads and sets item 0 as portrait and item 1 as landscape.
  Orientation->AddItem(u"P&ortrait");
  Orientation->AddItem(u"L&andscape");
  Orientation->setGeometry(8, 146, 204, 76);

  btnPrinter = new QPushButton(QStringLiteral("&Printer..."), Panel2);
  btnPrinter->setObjectName(QStringLiteral("btnPrinter"));
  btnPrinter->setGeometry(220, 154, 100, 26);
  btnOK = new QPushButton(QStringLiteral("OK"), Panel2);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setGeometry(220, 194, 100, 26);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel2);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(324, 194, 100, 26);
  SetBounds(0, 0, kFormWidth, kPreviewHeight + Panel2->height());

  PW->OnChange = [this](TObject*) { PaperSizeChange(); };
  PH->OnChange = [this](TObject*) { PaperSizeChange(); };
  ML->OnChange = [this](TObject*) { MLChange(); };
  MT->OnChange = [this](TObject*) { MTChange(); };
  MR->OnChange = [this](TObject*) { MRChange(); };
  MB->OnChange = [this](TObject*) { MBChange(); };
  MH->OnChange = [this](TObject*) { MHChange(); };
  // Header and footer share one handler, as both need no more than a repaint.
  MF->OnChange = [this](TObject*) { MHChange(); };
  for (TZqValueEdit* edit : {PH, PW, ML, MR, MT, MB, MH, MF}) {
    edit->OnUnitChange = [this, edit](TObject*) { MLUnitChange(edit); };
    // Qt sends textEdited for typing but not for setText, so typing drops the exact value while
    // text set by program does not pass through here.
    QObject::connect(edit, &QLineEdit::textEdited, [this, edit] { FExact.erase(edit); });
  }
  auto* filter = new TPagePropFilter(this, Panel2);
  w->installEventFilter(filter);
  // The paper edits are left out: leaving them does not check the margins.
  for (TZqValueEdit* edit : {ML, MR, MT, MB, MH, MF}) edit->installEventFilter(filter);
  // Only the user's choice counts as a change of the paper.
  QObject::connect(cbxPaperSize, QOverload<int>::of(&QComboBox::activated),
                   [this](int) { Guarded([this] { cbxPaperSizeChange(); }); });
  // The search comes after both AddItem calls; a button added later would not be connected.
  for (QRadioButton* button : Orientation->findChildren<QRadioButton*>()) {
    QObject::connect(button, &QRadioButton::clicked,
                     [this] { Guarded([this] { OrientationClick(); }); });
  }
  QObject::connect(btnOK, &QPushButton::clicked, [this] { Guarded([this] { btnOKClick(); }); });
  // Cancel writes nothing to the section, because the edits reach it in btnOKClick alone.
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  QObject::connect(btnPrinter, &QPushButton::clicked,
                   [this] { Guarded([this] { btnPrinterClick(this); }); });
}

TZqPageProp::~TZqPageProp() = default;

// Looked up anew at each call, since the component sets FSecProp while it runs and clears it
// afterwards. Null when the form has no component or the component has no section.
TZqRTFSectionProps* TZqPageProp::Section() const {
  return FDialogCtr != nullptr ? FDialogCtr->FSecProp : nullptr;
}

// Places Panel2 below the picture, or at the top without it, and fits the form around both. With
// the panel's first height the form is 169 + 230 = 399 pixels high, or 230 without the picture.
void TZqPageProp::Arrange() {
  Panel2->move(0, FPreviewShown ? kPreviewHeight : 0);
  PaintBox1->resize(Panel2->size());
  const int height = Panel2->height() + (FPreviewShown ? kPreviewHeight : 0);
  SetClientSize(kFormWidth, height);
}

void TZqPageProp::ShowPreview(bool Show) {
  FPreviewShown = Show;
  PreviewPanel->setVisible(Show);
  Arrange();
}

void TZqPageProp::ShowHeaderFooter() {
  if (FHeaderFooterShown) return;
  FHeaderFooterShown = true;
  for (QWidget* shown : {static_cast<QWidget*>(lblHeader), static_cast<QWidget*>(MH),
                         static_cast<QWidget*>(lblFooter), static_cast<QWidget*>(MF)}) {
    shown->show();
  }
  // The growth that leaves 6 pixels under the footer row: 158 + 24 - 134 + 6 = 54. The group goes
  // from 134 to 188 pixels and the panel from 230 to 284.
  const int d = MF->y() + MF->height() - Margins->height() + 6;
  Margins->resize(Margins->width(), Margins->height() + d);
  Panel2->resize(Panel2->width(), Panel2->height() + d);
  // Orientation stands in the other column but moves as well, to stay level with the buttons.
  for (QWidget* moved : {static_cast<QWidget*>(Orientation), static_cast<QWidget*>(btnOK),
                         static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnPrinter)}) {
    moved->move(moved->x(), moved->y() + d);
  }
  Arrange();
}

// The counter counts requests, not paintings: Qt may merge several update calls into one paint
// event.
void TZqPageProp::RepaintPicture() {
  ++FPictureRepaints;
  PagePreview->update();
}

void TZqPageProp::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
  // Platforms that report no activation still get the values filled.
  FormActivate();
}

// ------------------------------------------------------------ values

int32_t TZqPageProp::Twips(TZqValueEdit* Edit) {
  // The value the dialog put in stays exact while its text is unchanged:
  // the text shows it rounded to the unit's places.
  const auto it = FExact.find(Edit);
  // Both unit and text must match, so an outdated entry is ignored rather than trusted. Example:
  // 721 twips show as 1.27 cm at two places, and reading that text back would give 720.
  if (it != FExact.end() && it->second.Unit == Edit->UnitType() &&
      it->second.Text == Edit->text()) {
    return it->second.Twips;
  }
  try {
    return Edit->Value();
  } catch (const ERangeError&) {
    // A number too large for the edit reads as the largest integer. CheckMargins then brings such
    // a margin down to what the paper allows.
    return INT32_MAX;
  }
}

// Tells whether the stored value still stands for what the edit shows, when a unit switch is under
// way. On false, Value is left untouched and the caller relies on the edit's own conversion.
bool TZqPageProp::ExactBeforeUnitChange(TZqValueEdit* Edit, int32_t& Value) const {
  const auto it = FExact.find(Edit);
  if (it == FExact.end()) return false;
  // An edit whose unit changed already shows the value anew.
  if (it->second.Unit != Edit->UnitType() || it->second.Text == Edit->text()) {
    Value = it->second.Twips;
    return true;
  }
  // Same unit but another text: the text was changed since, so it counts and not the stored
  // number.
  return false;
}

void TZqPageProp::PutTwips(TZqValueEdit* Edit, int32_t Value, bool Fire) {
  // The change handler reads the exact value already.
  Edit->SetValue(Value);
  // Stored after SetValue, because the entry must hold the text and unit the edit now shows; Twips
  // compares against them.
  FExact[Edit] = {Value, Edit->text(), Edit->UnitType()};
  if (Fire && Edit->OnChange) Edit->OnChange(Edit->Sender());
}

void TZqPageProp::FormActivate() {
  // Stands before the check for the first activation, so the button follows the printer state each
  // time the form is activated.
  btnPrinter->setEnabled(!ZqNoPrinterInstalled);
  // The values are filled once: an activation after the printer setup
  // must not take back what the user or the printer changed.
  if (FActivated) return;
  FActivated = true;
  const TZqEditUnit unit = DefaultEditUnit();
  {
    const TFinally done([this] { FInUnitChange = false; });
    // Without the flag, switching the unit here could run MLUnitChange, which writes the global
    // default unit.
    FInUnitChange = true;
    for (TZqValueEdit* edit : {PH, PW, ML, MR, MT, MB, MH, MF}) {
      int32_t value = 0;
      // The paper size and the header and footer margins may already hold exact values from
      // Execute; they are put in again after the switch instead of being converted from rounded
      // text.
      const bool exact = ExactBeforeUnitChange(edit, value);
      edit->SetUnitType(unit);
      if (exact) PutTwips(edit, value, false);
    }
  }
  // The paper size is not loaded here: Execute has put it in before the form shows.
  if (TZqRTFSectionProps* section = Section()) {
    PutTwips(MT, section->TopMargin(), false);
    PutTwips(MB, section->BottomMargin(), false);
    PutTwips(ML, section->LeftMargin(), false);
    PutTwips(MR, section->RightMargin(), false);
    PutTwips(MH, section->MarginHeader(), false);
    PutTwips(MF, section->MarginFooter(), false);
    Orientation->SetItemIndex(section->Landscape() ? 1 : 0);
  }
  // Starting points for MarginChange, so that a change notice without a new value causes no
  // repaint.
  OldMT = Twips(MT);
  OldML = Twips(ML);
  OldMB = Twips(MB);
  OldMR = Twips(MR);
  // The values above went in without firing handlers, so the picture and the paper selection are
  // brought up to date once, here.
  PaperSizeChange();
}

void TZqPageProp::PaperSizeChange() {
  RepaintPicture();
  SelectPaperBySize();
}

namespace {
void MarginChange(TZqPageProp& form, int32_t value, int32_t& old) {
  // Compares twips, not text: turning "2.5" into "2.50" repaints nothing.
  if (value == old) return;
  old = value;
  form.RepaintPicture();
}
}  // namespace

void TZqPageProp::MLChange() { MarginChange(*this, Twips(ML), OldML); }
void TZqPageProp::MTChange() { MarginChange(*this, Twips(MT), OldMT); }
void TZqPageProp::MRChange() { MarginChange(*this, Twips(MR), OldMR); }
void TZqPageProp::MBChange() { MarginChange(*this, Twips(MB), OldMB); }
void TZqPageProp::MHChange() { RepaintPicture(); }
void TZqPageProp::OrientationClick() { RepaintPicture(); }

// Carries the unit chosen in one edit over to the other seven. Their own unit notices come back
// here and end at the FInUnitChange check.
void TZqPageProp::MLUnitChange(TZqValueEdit* Edit) {
  if (FInUnitChange) return;
  const TFinally done([this] { FInUnitChange = false; });
  FInUnitChange = true;
  const TZqEditUnit unit = Edit->UnitType();
  // The default unit is global and keeps the choice even if the dialog is cancelled. Choosing
  // points leaves the default as it was.
  if (unit == euCm) ZqDefaultMeasureUnit = ZqUnitCm;
  if (unit == euInch) ZqDefaultMeasureUnit = ZqUnitInch;
  for (TZqValueEdit* edit : {PH, PW, ML, MR, MT, MB, MH, MF}) {
    // An exact value shows again in the new unit, not its rounded text.
    int32_t value = 0;
    const bool exact = ExactBeforeUnitChange(edit, value);
    edit->SetUnitType(unit);
    if (exact) PutTwips(edit, value, false);
  }
}

void TZqPageProp::CheckMargins() {
  // The lower bound is applied first and the upper one second, so where the two conflict the upper
  // one wins. The handler is fired, which keeps the old margin values and the picture in step.
  auto bound = [this](TZqValueEdit* edit, int32_t least, int64_t most) {
    const int32_t value = Twips(edit);
    int64_t wanted = value;
    if (wanted < least) wanted = least;
    if (wanted > most) wanted = most;
    if (wanted != value) PutTwips(edit, ClampToInt(wanted), true);
  };
  // Each call sees what the earlier ones corrected, so left gives way before right and top before
  // bottom. Example: on a width of 11906 with left 8000 and right 6000, left is cut to 5906 and
  // right then fits as it is.
  bound(ML, MinML, int64_t{Twips(PW)} - Twips(MR));
  bound(MT, MinMT, int64_t{Twips(PH)} - Twips(MB));
  bound(MR, MinMR, int64_t{Twips(PW)} - Twips(ML));
  bound(MB, MinMB, int64_t{Twips(PH)} - Twips(MT));
}

// ------------------------------------------------------------- papers

void TZqPageProp::FillPaperList(int32_t w, int32_t h) {
  // Keeps listeners from seeing the list while it is cleared and half filled.
  const QSignalBlocker block(cbxPaperSize);
  cbxPaperSize->clear();
  // Entry 0 is the custom size, so paper i of the collection is entry i + 1. The other methods
  // that read or set the selection depend on this shift.
  cbxPaperSize->addItem(ToQ(GetVCLString(mePaperCustom)));
  TZqPaperDefinitionCollection* papers = EditBox != nullptr ? EditBox->PaperDefs() : nullptr;
  if (papers != nullptr) {
    for (int32_t i = 0; i < papers->Count(); ++i) {
      cbxPaperSize->addItem(ToQ(papers->Items(i)->DisplayName()));
    }
  }
  int index = 0;
  // The shift by one also turns an index of -1 into entry 0, the custom size.
  if (w > 0 && h > 0 && papers != nullptr) index = papers->FindWH(w, h) + 1;
  cbxPaperSize->setCurrentIndex(index);
  UpdateSizeEdits();
}

// Selects the paper that has the size in the edits. A typed size that equals a listed paper
// selects it, which also disables the size edits; without a match the selection stays where it
// was.
void TZqPageProp::SelectPaperBySize() {
  if (FLocked || EditBox == nullptr) return;
  const int32_t index = EditBox->PaperDefs()->FindWH(Twips(PW), Twips(PH));
  if (index >= 0) {
    const QSignalBlocker block(cbxPaperSize);
    cbxPaperSize->setCurrentIndex(index + 1);
  }
  UpdateSizeEdits();
}

void TZqPageProp::UpdateSizeEdits() {
  // Covers -1, a combo box without a selection, as well as entry 0.
  const bool custom = cbxPaperSize->currentIndex() <= 0;
  for (TZqValueEdit* edit : {PW, PH}) {
    edit->setEnabled(custom);
    SetEditColor(edit, custom ? QPalette::Base : QPalette::Button);
  }
}

void TZqPageProp::cbxPaperSizeChange() {
  const int item = cbxPaperSize->currentIndex();
  // Choosing the custom entry keeps the numbers in the edits and just unlocks them.
  if (item > 0 && !FLocked && EditBox != nullptr) {
    TZqPaperDefinitionCollection* papers = EditBox->PaperDefs();
    // The collection can be loaded anew, so the entry is checked against its present count.
    if (item - 1 < papers->Count()) {
      const TFinally unlock([this] { FLocked = false; });
      // Width and height are set one after the other, and each fires PaperSizeChange. From A4 to
      // Letter the edits pass through 12240 by 16838; matching such an in-between size could
      // select the wrong paper.
      FLocked = true;
      const TZqPaperDefinition* paper = papers->Items(item - 1);
      PutTwips(PW, paper->Width(), true);
      PutTwips(PH, paper->Height(), true);
    }
  }
  UpdateSizeEdits();
  RepaintPicture();
}

// ------------------------------------------------------------ printer

bool TZqPageProp::RunPrinterSetup() { return ZqPrinterSetupDialog(Printer()); }

void TZqPageProp::PassPageToPrinter() {
  if (EditBox == nullptr || ZqNoPrinterInstalled) return;
  int32_t width = Twips(PW);
  int32_t height = Twips(PH);
  // The edits keep portrait order, while the printer gets the page as it lies: 11906 by 16838 in
  // landscape is passed as 16838 by 11906.
  if (Orientation->ItemIndex() == 1) std::swap(width, height);
  EditBox->UpdatePrinterProperties(&Printer(), 0, width, height);
}

void TZqPageProp::btnPrinterClick(TObject* Sender) {
  if (Sender == nullptr || ZqNoPrinterInstalled) return;
  TPrinter& printer = Printer();
  // Remembered to see after the setup dialog whether another printer was chosen.
  const int before = printer.PrinterIndex();
  // Done before the setup dialog opens, so that the dialog starts from the page in the edits.
  PassPageToPrinter();
  if (!RunPrinterSetup()) return;
  // Tells whether Execute already loaded the printer's own papers. If so, they are reloaded below
  // just for a different printer; if not, they are loaded now in any case.
  const bool fromPrinter =
      FDialogCtr == nullptr || FDialogCtr->Options.Contains(ppoGetPrinterPaperList);
  if (EditBox != nullptr && (printer.PrinterIndex() != before || !fromPrinter)) {
    EditBox->PaperDefs()->Init(true);
  }
  HDC handle = printer.Handle();
  // The lower bound of 1 keeps a resolution reported as 0 from becoming a division by zero.
  const int32_t dpiX = std::max(1, GetDeviceCaps(handle, LOGPIXELSX));
  const int32_t dpiY = std::max(1, GetDeviceCaps(handle, LOGPIXELSY));
  // Device pixels to twips: 4960 pixels at 600 dpi give 11904. Such rounding is why
  // ReadPrinterPaper may replace the result with the listed paper's exact size.
  int32_t width = MulDiv(GetDeviceCaps(handle, PHYSICALWIDTH), 1440, dpiX);
  int32_t height = MulDiv(GetDeviceCaps(handle, PHYSICALHEIGHT), 1440, dpiY);
  // The list has to be filled before ReadPrinterPaper, which selects an entry in it by index.
  FillPaperList(width, height);
  ReadPrinterPaper(width, height);
  // If ReadPrinterPaper found no better size, these are still the values measured from the device.
  // FLocked is off again, so the handlers match them to a paper.
  PutTwips(PW, width, true);
  PutTwips(PH, height, true);
}

// Takes paper, orientation and smallest margins from the printer's settings. Width and Height come
// in with the measured size and are replaced only where the settings give a better one.
void TZqPageProp::ReadPrinterPaper(int32_t& Width, int32_t& Height) {
  TPrinter& printer = Printer();
  UnicodeString device, driver, port;
  HDEVMODE block = nullptr;
  printer.GetPrinter(device, driver, port, block);
  DEVMODEW* mode = DevModeLock(block);
  if (mode == nullptr) return;
  // The settings block must stay locked to the end, since mode points into it and CreateICW below
  // still reads it. Early returns release it too.
  const TFinally unlock([&] {
    DevModeUnlock(block);
    FLocked = false;
  });
  FLocked = true;
  TZqPaperDefinitionCollection* papers = EditBox != nullptr ? EditBox->PaperDefs() : nullptr;
  if (mode->dmPaperSize == DMPAPER_USER) {
    // The settings hold tenths of a millimetre; dividing by 100 gives cm, and a cm is 566.929
    // twips. Example: 2100 is 21 cm, which rounds to 11906.
    Width = RoundEven(mode->dmPaperWidth / 100.0 * 566.929);
    Height = RoundEven(mode->dmPaperLength / 100.0 * 566.929);
    const QSignalBlocker quiet(cbxPaperSize);
    cbxPaperSize->setCurrentIndex(0);
  } else if (papers != nullptr) {
    // Found by the printer's paper number and not by size, so two papers of equal size are not
    // confused. FLocked keeps the edits' handlers from choosing by size meanwhile.
    const int32_t index = papers->FindDEF(mode->dmPaperSize);
    if (index >= 0) {
      const TZqPaperDefinition* paper = papers->Items(index);
      Width = paper->Width();
      Height = paper->Height();
      PutTwips(PW, Width, true);
      PutTwips(PH, Height, true);
      const QSignalBlocker quiet(cbxPaperSize);
      cbxPaperSize->setCurrentIndex(index + 1);
    }
  }
  UpdateSizeEdits();
  Orientation->SetItemIndex(mode->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0);
  // With this option the smallest margins keep their former values and no margin is raised.
  if (FNoMimimumMargins) return;
  // An information context is enough, as the device is only asked for its measures.
  HDC ic = CreateICW(nullptr, device.c_str(), nullptr, mode);
  if (ic == nullptr) return;
  const TFinally release([ic] { DeleteDC(ic); });
  const int32_t dpiX = std::max(1, GetDeviceCaps(ic, LOGPIXELSX));
  const int32_t dpiY = std::max(1, GetDeviceCaps(ic, LOGPIXELSY));
  // The unprintable border in twips: 100 pixels at 600 dpi are 240. The offset at the top also
  // serves for the bottom, and the one at the left for the right.
  const int32_t vertical = RoundEven(GetDeviceCaps(ic, PHYSICALOFFSETY) * 1440.0 / dpiY);
  const int32_t horizontal = RoundEven(GetDeviceCaps(ic, PHYSICALOFFSETX) * 1440.0 / dpiX);
  // From now on the margins keep clear of this printer's border.
  MinMT = MinMB = vertical;
  MinML = MinMR = horizontal;
  // Raises margins that are too small and leaves larger ones alone. The upper bounds are left to
  // CheckMargins.
  for (auto [edit, least] : {std::pair{MT, vertical}, std::pair{MB, vertical},
                             std::pair{ML, horizontal}, std::pair{MR, horizontal}}) {
    if (Twips(edit) < least) PutTwips(edit, least, true);
  }
}

// -------------------------------------------------------------- OK

namespace {

// A section that is edited on its own takes the groups that change as its
// own values (starting from those it showed), so that OK reaches that
// section only.
void OwnChangedGroups(TZqRTFSectionProps& section, bool sizeChanged, bool marginsChanged) {
  // A local copy of the flags; the section gets it back in one call at the end.
  TZqRTFSectionPropsSelect select = section.select();
  if (sizeChanged && !select.Contains(zqsec_PageSize)) {
    // A flag covers its whole group, so the unchanged members are copied as well. They are read
    // before the flag is set, while the section still reports the values it showed.
    section._Layout.paperw = section.LogPageWidth();
    section._Layout.paperh = section.LogPageHeight();
    section._Layout.landscape = section.Landscape();
    select.Include(zqsec_PageSize);
  }
  if (marginsChanged && !select.Contains(zqsec_Margins)) {
    section._Layout.margl = section.LeftMargin();
    section._Layout.margr = section.RightMargin();
    section._Layout.margt = section.TopMargin();
    section._Layout.margb = section.BottomMargin();
    section._Layout.marg_header = section.MarginHeader();
    section._Layout.marg_footer = section.MarginFooter();
    select.Include(zqsec_Margins);
  }
  section.Setselect(select);
}

}  // namespace

// Reads the edits, compares them with the section and writes the differences as one undoable
// change. Works without an editor or a section too; then the matching parts are skipped.
void TZqPageProp::btnOKClick() {
  TZqCustomRtfEdit* editor = EditBox;
  TZqRTFSectionProps* section = Section();
  if (editor != nullptr) editor->Changing();
  {
    // Only a page that changed is a change of the document: OK on the
    // values as they came leaves it, and its modified mark, alone.
    bool changed = false;
    // Declared before the update guard further down, so it runs after EndUpdate: the editor is
    // told once the section is complete.
    const TFinally applied([editor, &changed] {
      if (editor != nullptr && changed) editor->ChangeApplied();
    });
    if (section != nullptr) {
      const bool landscape = Orientation->ItemIndex() == 1;
      const int32_t pw = Twips(PW), ph = Twips(PH);
      const int32_t mt = Twips(MT), mb = Twips(MB), ml = Twips(ML), mr = Twips(MR);
      const int32_t mh = Twips(MH), mf = Twips(MF);
      // Orientation belongs to the size group, so turning the page alone counts as a size change.
      const bool sizeChanged = landscape != section->Landscape() ||
                               pw != section->LogPageWidth() || ph != section->LogPageHeight();
      const bool marginsChanged =
          mt != section->TopMargin() || mb != section->BottomMargin() ||
          ml != section->LeftMargin() || mr != section->RightMargin() ||
          mh != section->MarginHeader() || mf != section->MarginFooter();
      changed = sizeChanged || marginsChanged;
      // The page as it was is one undo step, taken before the section
      // owns the groups that change.
      if (changed && section->RTFData() != nullptr) ZqUndoSaveLayout(*section->RTFData(), *section);
      // Must come before the setters, so that they meet a section that already owns the groups
      // concerned.
      if (FSectionMode) OwnChangedGroups(*section, sizeChanged, marginsChanged);
      section->BeginUpdate();
      const TFinally end([section] { section->EndUpdate(); });
      // Values that stay are not written again: each write would lay the
      // document out anew, and in section mode reach the default layout.
      section->SetLandscape(landscape);
      if (pw != section->LogPageWidth()) section->SetLogPageWidth(pw);
      if (ph != section->LogPageHeight()) section->SetLogPageHeight(ph);
      if (mt != section->TopMargin()) section->SetTopMargin(mt);
      if (mb != section->BottomMargin()) section->SetBottomMargin(mb);
      if (ml != section->LeftMargin()) section->SetLeftMargin(ml);
      if (mr != section->RightMargin()) section->SetRightMargin(mr);
      if (mh != section->MarginHeader()) section->SetMarginHeader(mh);
      if (mf != section->MarginFooter()) section->SetMarginFooter(mf);
    }
  }
  // Reached only if nothing above threw. After an error, which Guarded shows, the result stays
  // unset and the form stays open.
  aModalResult = mrOk;
  SetModalResult(mrOk);
}

// ----------------------------------------------------------- picture

void TZqPageProp::PagePreviewPaint(QPainter& Painter) {
  const int boxW = PagePreview->width();
  const int boxH = PagePreview->height();
  const bool landscape = Orientation->ItemIndex() == 1;
  // Read through Twips, so the picture follows the exact values and not the rounded text.
  const TZqPagePicture p = ZqPagePictureGeometry(boxW, boxH, Twips(PW), Twips(PH), landscape,
                                                 Twips(ML), Twips(MT), Twips(MR), Twips(MB));
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  // A rectangle from (l, t) to (r, b), right and bottom outside.
  auto frame = [&Painter](int32_t l, int32_t t, int32_t r, int32_t b) {
    // A one-pixel outline covers one pixel more than the rectangle's width, hence the - 1: from 0
    // to 10 it paints pixels 0 to 9. Edges that cross shrink to a single pixel.
    Painter.drawRect(QRect(l, t, std::max(1, r - l) - 1, std::max(1, b - t) - 1));
  };
  const RECT page = p.Page;
  Painter.setPen(QPen(Qt::black, 0));
  Painter.setBrush(Qt::NoBrush);
  // A frame shifted by one pixel down and right; the white page painted over it leaves a thin
  // shadow at the right and bottom edges.
  frame(page.left + 1, page.top + 1, page.right + 1, page.bottom + 1);
  Painter.setBrush(Qt::white);
  frame(page.left, page.top, page.right, page.bottom);
  const int32_t top = page.top + 1;
  const int32_t bottom = page.bottom - 1;
  Painter.setBrush(Qt::NoBrush);
  const float s = p.Scale;
  if (FHeaderFooterShown) {
    Painter.setPen(QPen(Qt::darkGreen, 0, Qt::DotLine));
    const int32_t headerTop = top + RoundEven(static_cast<double>(Twips(MH) * s));
    // Drawn only if the header margin leaves room above the text; the frame ends one pixel short
    // of it.
    if (headerTop < p.TextTop - 1) frame(p.TextLeft, headerTop, p.TextRight, p.TextTop - 1);
    // The footer's area lies between the bottom margin and the footer margin. It is left out when
    // the footer margin is so large that nothing remains.
    const int32_t footerTop = bottom - RoundEven(static_cast<double>(Twips(MB) * s)) + 1;
    const int32_t footerBottom = bottom - RoundEven(static_cast<double>(Twips(MF) * s)) - 1;
    if (footerTop < footerBottom) frame(p.TextLeft, footerTop, p.TextRight, footerBottom);
  }
  Painter.setPen(QPen(Qt::black, 0));
  if (p.TextLeft < p.TextRight) {
    int line = 0;
    for (int32_t y = p.TextTop + 1; y < p.TextBottom; y += p.LineStep) {
      // Lines come in groups of five: three full ones, one shortened by a quarter and a gap that
      // ends the paragraph. With text from 177 to 254 the short line's right bound is 254 - 19 =
      // 235.
      const int cycle = line % 5;
      ++line;
      int32_t right = p.TextRight - 1;
      if (cycle == 3) right = p.TextRight - (p.TextRight - p.TextLeft) / 4;
      if (cycle == 4) continue;
      // The end point itself stays unpainted.
      if (right - 1 >= p.TextLeft + 1) Painter.drawLine(p.TextLeft + 1, y, right - 1, y);
    }
  }
  // With header and footer shown, their own frames mark the text's limits, so this outline is left
  // out.
  if (!FHeaderFooterShown) {
    Painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
    frame(p.TextLeft, p.TextTop, p.TextRight, p.TextBottom);
  }
  Painter.restore();
}

// ---------------------------------------------------------- component

TZqPagePropDlg::TZqPagePropDlg(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) {
  FImplementsID = 3;
}

// Runs the dialog for a given section. The section is forgotten afterwards, even on an exception,
// so a later plain Execute chooses its own.
bool TZqPagePropDlg::ExecuteEx(TZqRTFSectionProps* Sec, HWND ParentHandle) {
  const TFinally forget([this] { FSecProp = nullptr; });
  FSecProp = Sec;
  if (ParentHandle != nullptr) return ExecuteParented(ParentHandle);
  return Execute();
}

// Returns true only after OK, when btnOKClick has already written the values into the section.
bool TZqPagePropDlg::Execute() {
  // Declared before the form, so it runs after the form is destroyed; until then Section still
  // finds the component's section.
  const TFinally forget([this] {
    dia = nullptr;
    FSecProp = nullptr;
  });
  TZqCustomRtfEdit* editor = FEditBox != nullptr ? FEditBox : ZqGetEditBox(nullptr);
  if (editor == nullptr) return false;
  std::unique_ptr<TZqPageProp> form = TZqLocalizeForm::Create<TZqPageProp>(this);
  dia = form.get();
  // Needed before the form is shown, because Section reaches the section through this pointer.
  form->FDialogCtr = this;
  form->EditBox = editor;
  // A section handed to ExecuteEx comes first, then the editor's current section, and last the
  // layout from Header.
  if (FSecProp == nullptr && editor->_CurrentSection != nullptr) {
    FSecProp = editor->_CurrentSection;
  }
  // Must be decided before the fallback to Header, after which FSecProp no longer tells a single
  // section from the default layout.
  form->FSectionMode = FSecProp != nullptr;
  if (FSecProp == nullptr) FSecProp = editor->Header();
  if (FSecProp == nullptr) return false;
  form->ShowPreview(!Options.Contains(ppoNoPagePreview) && !form->FSectionMode);
  const TZqPrintParameter* parameter = editor->PrintParameter();
  if (Options.Contains(ppoHeaderFooterMargins) && !form->FSectionMode &&
      (parameter == nullptr || parameter->PrintHeaderFooter() != zqrNever)) {
    form->ShowHeaderFooter();
  }
  form->FNoMimimumMargins = Options.Contains(ppoNoMimimumMargins);
  // Held until the paper list is filled, so that the size put in is not matched against a list
  // that is not there yet.
  form->FLocked = true;
  TZqPaperDefinitionCollection* papers = editor->PaperDefs();
  papers->Init(Options.Contains(ppoGetPrinterPaperList));
  // Without printers the list would stay empty: the common sizes are
  // offered still.
  if (ZqNoPrinterInstalled && papers->Count() == 0) papers->AddBuiltIn();
  // The size in effect for the section, also when it is the default
  // layout's.
  const int32_t paperw = FSecProp->LogPageWidth();
  const int32_t paperh = FSecProp->LogPageHeight();
  // PutTwips records the exact size, so it survives the change of unit at the first activation.
  form->PutTwips(form->PW, paperw, false);
  form->PutTwips(form->PH, paperh, false);
  form->PutTwips(form->MH, FSecProp->MarginHeader(), false);
  form->PutTwips(form->MF, FSecProp->MarginFooter(), false);
  form->FillPaperList(paperw, paperh);
  form->FLocked = false;
  // With this flag the form is built and filled, then freed without being shown.
  if (FCreateAndFreeDialog) return false;
  if (!MayOpenDialog(form.get())) return false;
  PositionForm(form.get());
  TZqPageProp* shown = form.get();
  form->OnShow = [this, shown](TObject*) {
    if (OnFormShown) {
      // A timer of zero runs in the modal loop, after the showing is finished. With the form's
      // widget as its context it is dropped if the widget goes first.
      QTimer::singleShot(0, shown->Widget(), [this, shown] {
        // Tested again, since the callback may have been cleared before the timer fired.
        if (OnFormShown) OnFormShown(*shown);
      });
    }
  };
  if (form->ShowModal() != mrOk) return false;
  // The printer takes the chosen paper size and orientation.
  if (UpdatePrinter && !form->FSectionMode) form->PassPageToPrinter();
  return true;
}

void TZqPageProp::LoadLocStrings() {
  TZqShadedForm::LoadLocStrings();
  // Comes after the inherited call, because the captions are fitted to the texts that call loads.
  ZqFitCaptions(*this);
}
