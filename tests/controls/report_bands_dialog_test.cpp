// The report bands dialog beside a template editor: opening when the
// cursor enters a band, what each kind of band shows and allows, writing
// every change into the band with a repaint of the template, the formula
// and option pages, new bands and groups, and the field menu with its
// merge fields and page-number fields.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ZqLngCtr.h"
#include "controls/ZqPreviewDlg.h"
#include "controls/ZqReportBandsDlg.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/menus.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/editor/editor_test_support.h"

namespace report_bands_dialog_test {

using editor_test::Pump;

std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// The body as text: groups as G{...}, band marks as <H>, <D>, <F>.
std::string Node(TParagraph* p);
// Walks siblings while Node descends into groups, so the two call each other, which is why Node is
// declared first. A null start gives an empty string, so a group without children prints as "G{}".
std::string Chain(TParagraph* first) {
  std::string out;
  for (TParagraph* p = first; p != nullptr; p = p->NextPar()) {
    if (p != first) out += "|";
    out += Node(p);
  }
  return out;
}
// A band prints only its mark. The text belonging to it follows as sibling paragraphs, so a header
// with its text reads "<H>|a".
std::string Node(TParagraph* p) {
  switch (p->ParagraphType()) {
    case zqIsReportGroup: return "G{" + Chain(p->ChildPar()) + "}";
    case zqIsReportHeaderBand: return "<H>";
    case zqIsReportDataBand: return "<D>";
    case zqIsReportFooterBand: return "<F>";
    default: break;
  }
  std::string text;
  // An inline object prints as "#" in place of its character. The characters are converted one
  // code unit at a time, which is enough for the plain letters of these templates.
  for (int32_t i = 0; i < p->CharCount; ++i) {
    text += p->GetObjectRef(i) != nullptr ? "#" : U8(UnicodeString(1, p->CharItem[i]));
  }
  // An empty paragraph prints "_", so it can be told from a missing one between two bars.
  return text.empty() ? "_" : text;
}

// The item of a menu (or of its submenus) with that caption.
TMenuItem* Find(TMenuItem& parent, const UnicodeString& caption) {
  // Searches depth first and returns the first exact match. An item is compared before its own
  // submenu, and a caption used twice yields the earlier one.
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (item->Caption() == caption) return item;
    if (TMenuItem* inner = Find(*item, caption)) return inner;
  }
  return nullptr;
}

// Lists the direct items only. A submenu appears as its own caption, without its entries.
std::vector<std::string> Captions(TMenuItem& parent) {
  std::vector<std::string> out;
  for (int i = 0; i < parent.Count(); ++i) out.push_back(U8(parent.Items(i)->Caption()));
  return out;
}

// A template "<H>|a|G{<H>|b|<D>|c|<F>}|d" in an editor, the report merge
// over it and the dialog following the merge.
class ReportBandsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(
        editor_test::ShowLoaded(Editor, editor_test::Paragraphs({"a", "b", "c", "d"}), 600, 400));
    // The steps below address paragraphs by their current top-level index, so their order matters.
    // InsertPar puts the new paragraph before the given one: the first call turns a|b|c|d into
    // <H>|a|b|c|d.
    TZqRTFDataBlock* body = Doc()->Body();
    TopHeader = body->InsertPar(Top(0), zqIsReportHeaderBand);
    // Top(2) is "b" here, so the still empty group lands between "a" and "b".
    Group = body->InsertPar(Top(2), zqIsReportGroup);
    // With the group at index 2, index 3 is the first paragraph behind it. Each AppendChild takes
    // that paragraph out of the top level, so the next one moves up to index 3: the header, "b",
    // the data band, "c", and last the footer, before "d".
    GroupHeader = body->InsertPar(Top(3), zqIsReportHeaderBand);
    Group->AppendChild(GroupHeader);
    Group->AppendChild(Top(3));
    Data = body->InsertPar(Top(3), zqIsReportDataBand);
    Group->AppendChild(Data);
    Group->AppendChild(Top(3));
    Footer = body->InsertPar(Top(3), zqIsReportFooterBand);
    Group->AppendChild(Footer);
    Editor.ReformatAll(false, false);
    // The tests rely on fixed indexes and on the stored pointers, so a template of any other shape
    // stops the test here.
    ASSERT_EQ(Chain(body->FirstPar()), "<H>|a|G{<H>|b|<D>|c|<F>}|d");
    Merge.SetSource(Doc());
    Dialog.SetEditBox(&Editor);
    Dialog.SetSuperMerge(&Merge);
    // The watermark event serves as a paint counter: it draws nothing and only counts its calls,
    // which Repaints compares.
    Editor.OnPaintWatermark = [this](TObject*, TZqRTFEngineEdit*, TCanvas*, const RECT&, int32_t,
                                     int32_t, TObject*, int32_t, int32_t, float,
                                     const TZqPaintModes&) { ++Paints; };
    Pump();
  }
  // The menu responder captures the fixture, so it is removed before the fixture is destroyed.
  void TearDown() override {
    SetMenuResponder(nullptr);
    Dialog.Close();
  }
  TZqRTFDataCollection* Doc() { return dynamic_cast<TZqRTFDataCollection*>(Editor.RTFData()); }
  // Counts top-level paragraphs only, a group being one step: in the starting template Top(3) is
  // "d". An index past the end gives null.
  TParagraph* Top(int index) {
    TParagraph* p = Doc()->Body()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  std::string Tree() { return Chain(Doc()->Body()->FirstPar()); }
  // The events are pumped so that the dialog has followed the cursor before the caller looks at
  // it. A failed ASSERT here leaves only this helper; the test itself continues.
  void CursorTo(TParagraph* par, int32_t pos = 0) {
    ASSERT_TRUE(Doc()->Cursor()->MoveTo(par, pos));
    Pump();
  }
  // Dereferences without a check, so the window must be open. After Dialog.Close() the form is
  // gone and a reference taken earlier must not be used.
  TZqReportBandsDialogForm& Form() { return *Dialog.Form(); }
  // Runs a change and tells whether the template was painted again.
  bool Repaints(const std::function<void()>& change) {
    // Paints still pending from earlier steps are flushed first, otherwise they would be counted
    // as caused by the change.
    Pump();
    const int before = Paints;
    change();
    Pump();
    return Paints > before;
  }
  // The next menu that opens chooses the item of that caption (empty:
  // nothing) and is kept for a look.
  void Choose(const UnicodeString& caption) {
    // The responder stays installed until another Choose or TearDown, so several menus in a row
    // get the same answer. It outlives this call, hence the caption is captured by value. Opened
    // receives the top level of the menu, while the choice may lie in a submenu.
    SetMenuResponder([this, caption](TPopupMenu& menu, int, int) -> TMenuItem* {
      Opened = Captions(menu.Items());
      return caption.empty() ? nullptr : Find(menu.Items(), caption);
    });
  }

  // Members are destroyed in reverse order, so the dialog goes first, while the merge and the
  // editor it was given still exist.
  TZqRichText Editor{nullptr};
  TZqSuperMerge Merge{nullptr};
  TZqReportBandsDialog Dialog{nullptr};
  TParagraph* TopHeader = nullptr;
  TParagraph* Group = nullptr;
  TParagraph* GroupHeader = nullptr;
  TParagraph* Data = nullptr;
  TParagraph* Footer = nullptr;
  int Paints = 0;
  std::vector<std::string> Opened;
};

TEST_F(ReportBandsDialog, OpensWhenTheCursorEntersABandAndPlainTextDisablesEveryField) {
  // Top(1) is "a", the text of the top header. While the window is closed, moving there does not
  // open it; moving onto the band's mark does. Once open, the window also follows the band's text.
  CursorTo(Top(1));
  EXPECT_EQ(Dialog.Form(), nullptr) << "plain text opens nothing";
  CursorTo(TopHeader);
  ASSERT_NE(Dialog.Form(), nullptr);
  EXPECT_TRUE(Form().Widget()->isVisible());
  EXPECT_TRUE(Form().Widget()->windowFlags() & Qt::Tool);
  EXPECT_EQ(Form().Caption(), u"Report band properties");
  EXPECT_TRUE(Form().VisibleCombo->isEnabled());

  // The text after a band's mark is that band's: the window shows it.
  CursorTo(Top(1));
  EXPECT_TRUE(Form().VisibleCombo->isEnabled()) << "the header's text";
  EXPECT_EQ(Form().VisibleCombo->currentIndex(), zqmShowAll);

  // Text after a group is in no band.
  CursorTo(TopHeader);
  // Index 3 is "d", because the whole group counts as one paragraph.
  CursorTo(Top(3));
  ASSERT_NE(Dialog.Form(), nullptr) << "the window stays open";
  TZqReportBandsDialogForm& form = Form();
  for (QComboBox* list : {form.VisibleCombo, form.DatabaseCombo, form.BandTypeCombo}) {
    EXPECT_FALSE(list->isEnabled()) << list->objectName().toStdString();
    // Index -1 means no entry is selected, so nothing of the band shown before stays visible.
    EXPECT_EQ(list->currentIndex(), -1);
  }
  for (QLineEdit* edit : {form.StartCode, form.PrepareCode, form.FinishCode}) {
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(edit->text().isEmpty());
  }
  for (QCheckBox* box : {form.CheckOutsideData, form.CheckBetweenData, form.CheckStretchedData,
                         form.CheckForceNewPage, form.CheckStretchable}) {
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
  EXPECT_FALSE(form.ApplyFormulas->isEnabled());
  EXPECT_FALSE(form.IgnoreChange->isEnabled());
  EXPECT_FALSE(form.ApplyOptions->isEnabled());
  EXPECT_TRUE(form.OptionsStrings->toPlainText().isEmpty());
  // Nothing to write into.
  form.OnOffCheck->setChecked(true);
  // The handler is called directly, since a disabled check box would not react to a click. It has
  // to cope with having no current band, and the next line checks that the header shown before was
  // not written to.
  form.OnOffCheckClick();
  EXPECT_EQ(ZqReportBand(TopHeader)->ShowOnPage(), zqmShowAll);

  // Without AutoActivate the cursor opens nothing.
  Dialog.Close();
  Dialog.AutoActivate = false;
  CursorTo(Group);
  EXPECT_EQ(Dialog.Form(), nullptr);
  // The false result does not mean failure: the window is open afterwards.
  EXPECT_FALSE(Dialog.Execute()) << "Execute answers false";
  ASSERT_NE(Dialog.Form(), nullptr);
  EXPECT_TRUE(Form().DatabaseCombo->isEnabled()) << "Execute shows the current band";
}

TEST_F(ReportBandsDialog, AGroupShowsTheDatabaseListAndAlwaysHidden) {
  CursorTo(Group);
  // Cursor moves reuse the open window, so this reference stays valid until the dialog is closed.
  TZqReportBandsDialogForm& form = Form();
  EXPECT_TRUE(form.DatabaseCombo->isEnabled());
  ASSERT_EQ(form.DatabaseCombo->count(), 2);
  EXPECT_EQ(form.DatabaseCombo->itemText(0).toStdString(), "MASTER");
  EXPECT_FALSE(form.BandTypeCombo->isEnabled());
  EXPECT_EQ(form.BandTypeCombo->currentIndex(), -1);
  // A group has only shown or hidden as its choice, so the check box stands in for the list of
  // seven visibilities.
  EXPECT_TRUE(form.VisibleCombo->isHidden());
  EXPECT_FALSE(form.OnOffCheck->isHidden());
  EXPECT_TRUE(form.CheckForceNewPage->isEnabled());

  TZqBand* band = ZqReportBand(Group);
  // List and check box changes go into the band at once; only the formula and option pages wait
  // for their Apply buttons.
  EXPECT_TRUE(Repaints([&] { form.DatabaseCombo->setCurrentIndex(1); }));
  EXPECT_EQ(U8(band->Alias), "CLIENT");
  EXPECT_TRUE(Repaints([&] { form.OnOffCheck->click(); }));
  // Ticked stores zqmHide, and clearing the box stores zqmShowAll again.
  EXPECT_EQ(band->ShowOnPage(), zqmHide);
  form.OnOffCheck->click();
  EXPECT_EQ(band->ShowOnPage(), zqmShowAll);
  EXPECT_TRUE(Repaints([&] { form.CheckForceNewPage->click(); }));
  EXPECT_TRUE(band->Options.Contains(zqpNewPageAfter));

  // The alias shows again; one that is not listed shows no entry.
  CursorTo(Top(1));
  // Leaving the group and coming back makes the window read the band anew, so the alias seen next
  // comes from the band and not from the earlier selection.
  CursorTo(Group);
  EXPECT_EQ(form.DatabaseCombo->currentText().toStdString(), "CLIENT");
  // Written straight into the band, behind the window's back; the window picks it up when the
  // cursor returns.
  band->Alias = u"OTHER";
  CursorTo(Top(1));
  CursorTo(Group);
  EXPECT_EQ(form.DatabaseCombo->currentIndex(), -1);

  // A new list reaches the open window.
  TStringList lists;
  lists.Add(u"ORDERS");
  Dialog.SetDataBases(&lists);
  ASSERT_EQ(form.DatabaseCombo->count(), 1);
  EXPECT_EQ(form.DatabaseCombo->itemText(0).toStdString(), "ORDERS");
}

TEST_F(ReportBandsDialog, TopLevelHeaderAndHeaderInAGroup) {
  CursorTo(TopHeader);
  TZqReportBandsDialogForm& form = Form();
  EXPECT_FALSE(form.VisibleCombo->isHidden());
  EXPECT_TRUE(form.VisibleCombo->isEnabled());
  EXPECT_EQ(form.VisibleCombo->count(), 7);
  EXPECT_EQ(form.VisibleCombo->currentIndex(), 0);
  EXPECT_TRUE(form.OnOffCheck->isHidden());
  EXPECT_FALSE(form.CheckOutsideData->isEnabled());
  EXPECT_TRUE(form.PrepareCode->isEnabled());
  EXPECT_FALSE(form.DatabaseCombo->isEnabled());
  EXPECT_EQ(form.BandTypeCombo->currentText().toStdString(), "Header");
  EXPECT_FALSE(form.CheckForceNewPage->isEnabled());
  // The list positions match the visibility values: 0 is zqmShowAll and 5 is zqmShowOddNotFirst.
  EXPECT_TRUE(Repaints([&] { form.VisibleCombo->setCurrentIndex(5); }));
  EXPECT_EQ(ZqReportBand(TopHeader)->ShowOnPage(), zqmShowOddNotFirst);

  // Inside a group the header swaps its fields: the check box replaces the list, the two data
  // conditions become available, and the prepare formula is locked.
  CursorTo(GroupHeader);
  EXPECT_TRUE(form.VisibleCombo->isHidden());
  EXPECT_FALSE(form.OnOffCheck->isHidden());
  EXPECT_TRUE(form.CheckOutsideData->isEnabled());
  EXPECT_TRUE(form.CheckBetweenData->isEnabled());
  EXPECT_FALSE(form.PrepareCode->isEnabled());
  EXPECT_TRUE(form.StartCode->isEnabled());
  TZqBand* band = ZqReportBand(GroupHeader);
  EXPECT_TRUE(Repaints([&] { form.CheckBetweenData->click(); }));
  EXPECT_TRUE(band->Cond.Contains(zqmBetweenData));
  // Ticks one condition and clears the other, which shows that the two flags are kept
  // independently in Cond.
  form.CheckOutsideData->click();
  form.CheckBetweenData->click();
  EXPECT_TRUE(band->Cond.Contains(zqmOutsideData));
  EXPECT_FALSE(band->Cond.Contains(zqmBetweenData));

  // A data band always stretches.
  CursorTo(Data);
  // Checked and locked together: the window states the fact but offers no way to change it.
  EXPECT_TRUE(form.CheckStretchable->isChecked());
  EXPECT_FALSE(form.CheckStretchable->isEnabled());
  EXPECT_TRUE(form.CheckForceNewPage->isEnabled());
  EXPECT_EQ(form.BandTypeCombo->currentText().toStdString(), "Text");
  EXPECT_FALSE(form.OnOffCheck->isHidden());
}

TEST_F(ReportBandsDialog, AFooterTurnedHeaderChangesStyleAndParagraphType) {
  CursorTo(Footer);
  TZqReportBandsDialogForm& form = Form();
  EXPECT_EQ(form.BandTypeCombo->currentText().toStdString(), "Footer");
  // The kinds are listed as header, text, footer, so index 0 turns the footer into a header.
  EXPECT_TRUE(Repaints([&] { form.BandTypeCombo->setCurrentIndex(0); }));
  EXPECT_EQ(ZqReportBand(Footer)->Style(), zqmHeader);
  // Style and paragraph type have to change together, because the band keeps one and the document
  // tree the other. Tree() reads the paragraph type.
  EXPECT_EQ(Footer->ParagraphType(), zqIsReportHeaderBand);
  EXPECT_EQ(Tree(), "<H>|a|G{<H>|b|<D>|c|<H>}|d");
  form.BandTypeCombo->setCurrentIndex(1);
  EXPECT_EQ(Footer->ParagraphType(), zqIsReportDataBand);
  EXPECT_TRUE(form.CheckStretchable->isChecked()) << "the window shows the new kind";
}

TEST_F(ReportBandsDialog, FormulasApplyAndResetAndOptionLines) {
  Dialog.SetShowOptions(true);
  CursorTo(Data);
  TZqReportBandsDialogForm& form = Form();
  TZqBand* band = ZqReportBand(Data);
  EXPECT_FALSE(form.ApplyFormulas->isEnabled());
  form.StartCode->setFocus();
  // Keys are typed instead of setting the text, so the edit goes through the same path as a user's
  // input.
  QTest::keyClicks(form.StartCode, "x:=1");
  EXPECT_TRUE(form.ApplyFormulas->isEnabled());
  EXPECT_TRUE(form.IgnoreChange->isEnabled());
  EXPECT_TRUE(band->StartCode.empty()) << "nothing stored before Apply";
  EXPECT_TRUE(Repaints([&] { form.ApplyFormulas->click(); }));
  EXPECT_EQ(U8(band->StartCode), "x:=1");
  EXPECT_FALSE(form.ApplyFormulas->isEnabled());

  QTest::keyClicks(form.FinishCode, "y");
  // Reset reloads the formulas from the band: the unapplied "y" disappears, while "x:=1", applied
  // before, stays.
  form.IgnoreChange->click();
  EXPECT_TRUE(form.FinishCode->text().isEmpty());
  EXPECT_EQ(form.StartCode->text().toStdString(), "x:=1");
  EXPECT_FALSE(form.IgnoreChange->isEnabled());

  form.OptionsStrings->setPlainText(QStringLiteral("?NAME\nKEEP"));
  EXPECT_TRUE(form.ApplyOptions->isEnabled());
  form.ApplyOptions->click();
  // Each line of the text becomes one entry of the band's options, so two lines give a count of 2.
  ASSERT_EQ(band->BandOptions()->Count(), 2);
  EXPECT_EQ(U8(band->BandOptions()->Strings(0)), "?NAME");
  EXPECT_FALSE(form.ApplyOptions->isEnabled());
  CursorTo(Top(1));
  CursorTo(Data);
  // Only the first ten characters are compared, five for "?NAME", one line break and four for
  // "KEEP", so a trailing line break makes no difference.
  EXPECT_EQ(form.OptionsStrings->toPlainText().toStdString().substr(0, 10), "?NAME\nKEEP");
}

TEST_F(ReportBandsDialog, PagesAndPanelsFollowTheComponent) {
  CursorTo(TopHeader);
  TZqReportBandsDialogForm& form = Form();
  QTabWidget* pages = form.PageControl;
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_TRUE(pages->isTabVisible(1));
  // The formula page is made current before it is hidden, so that the window has to fall back to
  // the first page.
  pages->setCurrentIndex(1);
  Dialog.SetShowFormulas(false);
  EXPECT_FALSE(pages->isTabVisible(1));
  EXPECT_EQ(pages->currentIndex(), 0);
  Dialog.SetShowOptions(true);
  EXPECT_TRUE(pages->isTabVisible(2));
  Dialog.SetShowOptions(false);
  EXPECT_FALSE(pages->isTabVisible(2));
  Dialog.SetShowAddDeleteButton(false);
  EXPECT_TRUE(form.InsertPanel->isHidden());
  Dialog.SetShowInsertField(false);
  EXPECT_TRUE(form.FieldPanel->isHidden());
  Dialog.SetShowInsertField(true);
  EXPECT_FALSE(form.FieldPanel->isHidden());
  // QRect::bottom() is top + height - 1, so one is added to get the true lower edge: a panel at
  // 100 with height 30 has bottom 129 and ends at 130. The panel shown again must touch the
  // window's lower edge.
  EXPECT_EQ(form.FieldPanel->geometry().bottom() + 1, form.ClientHeight());
}

TEST_F(ReportBandsDialog, NewBandNewGroupAndDelete) {
  CursorTo(Top(1));
  // The cursor stands in "a", which does not open the window by itself, so it is opened by hand.
  ASSERT_FALSE(Dialog.Execute());
  TZqReportBandsDialogForm& form = Form();
  // The answer has to be set before the click, because the menu opens and is answered in the
  // course of it.
  Choose(u"Data Band");
  form.NewBand->click();
  EXPECT_EQ(Opened, (std::vector<std::string>{"Header Band", "Data Band", "Footer Band"}));
  // The new band follows the cursor's paragraph: it stands behind "a" and before the group.
  EXPECT_EQ(Tree(), "<H>|a|<D>|G{<H>|b|<D>|c|<F>}|d");
  EXPECT_EQ(form.BandTypeCombo->currentText().toStdString(), "Text")
      << "the cursor went to the new band";

  // Outside any group only a group at the cursor can be made.
  CursorTo(Top(1));
  // Opens the menu without choosing anything, just to read which items are enabled for this cursor
  // position.
  Choose(u"");
  form.NewGroup->click();
  EXPECT_TRUE(form.GroupItems[zqatPosition]->Enabled());
  EXPECT_FALSE(form.GroupItems[zqatOutside]->Enabled());
  EXPECT_FALSE(form.GroupItems[zqatInsideEnd]->Enabled());
  EXPECT_FALSE(form.ConvertTableItem->Enabled()) << "no table at the cursor";
  // The group's first child is its header mark and the next one is "b", so the cursor is now
  // inside the group.
  CursorTo(Group->ChildPar()->NextPar());
  Choose(u"end of current group");
  form.NewGroup->click();
  EXPECT_EQ(Tree(), "<H>|a|<D>|G{<H>|b|<D>|c|<F>|G{}}|d");

  // Index 2 is the data band inserted above. Deleting it leaves the neighbouring paragraphs as
  // they were.
  CursorTo(Top(2));
  form.DeleteBand->click();
  EXPECT_EQ(Tree(), "<H>|a|G{<H>|b|<D>|c|<F>|G{}}|d");
}

TEST_F(ReportBandsDialog, TheEditorOpensItThroughItsDialogCollection) {
  Dialog._CreateFormAndFree();
  EXPECT_EQ(Dialog.Form(), nullptr) << "building alone makes and frees the window";
  TZqDialogCollection dialogs(nullptr);
  dialogs.SetReportBandsDialog(&Dialog);
  Editor.SetZqDialogCollection(&dialogs);
  CursorTo(Data);
  // Moving into the data band already opened the window. It is closed so that the editor's request
  // has to open it again.
  Dialog.Close();
  EXPECT_FALSE(Editor.OpenDialog(zqdiaReportBands, UnicodeString())) << "never modal: false";
  ASSERT_NE(Dialog.Form(), nullptr);
  EXPECT_TRUE(Form().CheckStretchable->isChecked());
  // The collection is a local object and the editor outlives it, so the editor lets go of it
  // before the test ends.
  Editor.SetZqDialogCollection(nullptr);
}

TEST_F(ReportBandsDialog, AFailureOfTheMergeIsShownAndTheWindowGoesOn) {
  // This merge has no source, which makes inserting a band fail. It also dies before the dialog
  // that refers to it, which works because the dialog drops a merge that is destroyed, as
  // AMergeThatGoesLeavesAnEmptyWindow checks.
  TZqSuperMerge lonely(nullptr);
  Dialog.SetSuperMerge(&lonely);
  ASSERT_FALSE(Dialog.Execute());
  std::vector<std::string> shown;
  // The responder refers to a local list, so it is removed again before the list goes out of
  // scope.
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    shown.push_back(U8(request.Text));
    return IDOK;
  });
  Choose(u"Header Band");
  Form().NewBand->click();
  Pump();
  SetMessageBoxResponder(nullptr);
  // Checked with ASSERT, since the next line indexes the list and would read past the end of an
  // empty one.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Source has not been assigned");
  // The failed insertion must leave the document as it was.
  EXPECT_EQ(Tree(), "<H>|a|G{<H>|b|<D>|c|<F>}|d");
  EXPECT_NE(Dialog.Form(), nullptr);
}

TEST_F(ReportBandsDialog, InsertFieldRebuildsItsMenuAndInsertsFields) {
  Merge.Fields()->AddFields(u"MASTER", u"Master", {u"Name=Customer name", u"City"});
  CursorTo(TopHeader);
  TZqReportBandsDialogForm& form = Form();
  // Until the menu is first opened, a placeholder stands where the field lists will go.
  EXPECT_EQ(Captions(form.FieldPopup->Items()),
            (std::vector<std::string>{"Page Numbers", "Fields...."}));
  Choose(u"");
  form.InsertField->click();
  EXPECT_EQ(Opened, (std::vector<std::string>{"Page Numbers", "Master"}));
  form.InsertField->click();
  // A second opening must not append the lists again.
  EXPECT_EQ(Opened, (std::vector<std::string>{"Page Numbers", "Master"})) << "built once";
  EXPECT_EQ(Captions(*form.PageNumbersItem).size(), 7u);

  // A list name with "=" gives the field's name and its display text.
  std::vector<std::string> asked;
  Dialog.BeforeInsertField = [&](TObject* Sender, TZqCustomRtfEdit* editor,
                                 const UnicodeString& text, TMenuItem* item, bool& abort) {
    EXPECT_EQ(Sender, &Dialog);
    EXPECT_EQ(editor, &Editor);
    EXPECT_NE(item, nullptr);
    asked.push_back(U8(text));
    // Refuses the first request only: the list then holds one entry, at the second request two.
    abort = asked.size() == 1;
  };
  CursorTo(Top(1), 1);
  Choose(u"Customer name");
  form.InsertField->click();
  EXPECT_EQ(Node(Top(1)), "a") << "the first one is refused";
  form.InsertField->click();
  // The text handed to the event is the list name, a dot and the entry exactly as it was added,
  // including its "=" part.
  EXPECT_EQ(asked, (std::vector<std::string>{"MASTER.Name=Customer name",
                                             "MASTER.Name=Customer name"}));
  TZqTextObj* field = nullptr;
  // Searches by object type instead of a fixed position, since the paragraph also holds the letter
  // "a" and may hold other objects.
  for (int32_t i = 0; i < Top(1)->CharCount && field == nullptr; ++i) {
    TZqTextObj* obj = Top(1)->GetObjectRef(i);
    if (obj != nullptr && obj->ObjType() == zqobjMergeField) field = obj;
  }
  ASSERT_NE(field, nullptr);
  // "MASTER.Name=Customer name" is split at the "=": the left part becomes the field's name, the
  // right part its parameters.
  EXPECT_EQ(U8(field->Name()), "MASTER.Name");
  EXPECT_EQ(U8(field->Params()), "Customer name");

  // A name without "=" is name and text.
  Dialog.BeforeInsertField = nullptr;
  CursorTo(Top(3), 0);
  // An entry without "=" is listed under its full name, list name included, and so it is chosen by
  // that.
  Choose(u"MASTER.City");
  form.InsertField->click();
  field = Top(3)->GetObjectRef(0);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(U8(field->Name()), "MASTER.City");
}

TEST_F(ReportBandsDialog, PageNumberItemsInsertTheirFields) {
  CursorTo(TopHeader);
  TZqReportBandsDialogForm& form = Form();
  // Same order as PageNumberItems, since the loop pairs the two by index.
  const char* names[] = {"PAGE", "NEXTPAGE", "PRIORPAGE", "NUMPAGES", "DATE", "TIME",
                         "SECTIONPAGES"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(names[i]);
    // Each field goes in at position 0 and pushes the earlier ones to the right, so the newest is
    // found at index 0.
    CursorTo(Top(3), 0);
    Choose(form.PageNumberItems[i]->Caption());
    form.InsertField->click();
    TZqTextObj* field = Top(3)->GetObjectRef(0);
    ASSERT_NE(field, nullptr);
    // Page-number fields are text objects, unlike the merge fields of the previous test.
    EXPECT_EQ(field->ObjType(), zqobjTextObject);
    EXPECT_EQ(U8(field->Name()), names[i]);
  }
}

TEST_F(ReportBandsDialog, AMergeThatGoesLeavesAnEmptyWindow) {
  CursorTo(Group);
  // Held by a pointer so that it can be destroyed in the middle of the test while dialog and
  // window still refer to it.
  auto other = std::make_unique<TZqSuperMerge>(nullptr);
  Dialog.SetSuperMerge(other.get());
  EXPECT_EQ(Merge.BandChangeNotifier, nullptr) << "the former merge is let go";
  EXPECT_FALSE(Form().DatabaseCombo->isEnabled()) << "an open window shows no merge";
  // Hands the merge to the window itself as well, so that destroying it must clear two references:
  // the dialog's and the form's.
  Form().UpdateFrom(other.get());
  other.reset();
  EXPECT_EQ(Dialog.SuperMerge(), nullptr);
  EXPECT_EQ(Form().ZqSuperMerge, nullptr);
  EXPECT_FALSE(Form().BandTypeCombo->isEnabled());
}

TEST(ReportBandsAndPreviewTexts, TheFormsTakeTheirTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char* preview;
    const char* caption;
    const char* database;
    const char* newPageHint;
    // The menus and lists: a band kind, "Convert Table", "Date" under
    // "Page Numbers", the last visibility, the footer kind, "Two Pages".
    const char* menus[6];
  };
  const Case cases[] = {
      {u"EN", "Print-Preview", "Report band properties", "Database:",
       "Create a new page after this band.",
       {"Data Band", "Convert Table", "Date", "never visible", "Footer", "Two Pages"}},
      {u"DE", "Druckvorschau", "Eigenschaften des Berichtsbands", "Datenbank:",
       "Nach diesem Band eine neue Seite beginnen.",
       {"Datenband", "Tabelle umwandeln", "Datum", "nie sichtbar", "Fuß", "Zwei Seiten"}},
      {u"FR", "Aperçu avant impression", "Propriétés de la bande", "Base de données :",
       "Créer une nouvelle page après cette bande.",
       {"Bande de données", "Convertir le tableau", "Date", "jamais visible", "Pied",
        "Deux pages"}},
      {u"ES", "Vista preliminar", "Propiedades de la banda", "Base de datos:",
       "Crear una página nueva después de esta banda.",
       {"Banda de datos", "Convertir tabla", "Fecha", "nunca visible", "Pie", "Dos páginas"}}};
  TZqLanguageControl language;
  language.LoadBuiltInData();
  // Global state that works on the local language object, so it is reset at the end of the test,
  // before that object is destroyed.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.language));
    // The language is set before the forms are built, because they take their texts while being
    // created.
    language.SetGlobalLanguage(c.language);
    auto bands = TZqLocalizeForm::Create<TZqReportBandsDialogForm>(nullptr);
    EXPECT_EQ(U8(bands->Caption()), c.caption);
    EXPECT_EQ(bands->DatabaseLabel->text().toStdString(), c.database);
    EXPECT_EQ(bands->CheckForceNewPage->toolTip().toStdString(), c.newPageHint);
    // Index 1 is the second entry of the band menu, the data band.
    EXPECT_EQ(U8(bands->AddBandPoupup->Items().Items(1)->Caption()), c.menus[0]);
    EXPECT_EQ(U8(bands->ConvertTableItem->Caption()), c.menus[1]);
    // Item 4 is the date, as in the name list of PageNumberItemsInsertTheirFields.
    EXPECT_EQ(U8(bands->PageNumberItems[4]->Caption()), c.menus[2]);
    EXPECT_EQ(bands->VisibleCombo->itemText(6).toStdString(), c.menus[3]);
    EXPECT_EQ(bands->BandTypeCombo->itemText(2).toStdString(), c.menus[4]);
    auto preview = TZqLocalizeForm::Create<TZqPreviewForm>(nullptr);
    EXPECT_EQ(U8(preview->Caption()), c.preview);
    EXPECT_EQ(preview->cbxZoomModes->itemText(zqPvDoublePage).toStdString(), c.menus[5]);
    // The entry chosen in the form's language shows two pages side by side.
    preview->cbxZoomModes->setCurrentIndex(zqPvDoublePage);
    // Checks that the translated entry still works by its position: the texts change with the
    // language, the index does not.
    EXPECT_EQ(preview->ZqPreview1->Columns(), 2);
  }
  ZqLangInterface.reset();
  // Cleared together with the interface, so forms built by later tests are not localized on
  // creation.
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace report_bands_dialog_test
