// The main window on the offscreen platform: two editors, the page
// thumbnails, the ruler, the toolbar and the style strip over one shared
// document; what is typed in one pane is in the other, and minimising and
// restoring keeps it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqCTRStyleScroller.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqRuler.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqTbar.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/input_query.h"
#include "platform/qt/menus.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/screen.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/editor/ZqCTRRich.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "source/paint/ZqRTFEnginePaint.h"

#include "tests/app/main_window_fixture.h"
#include "tests/app/style_strip_columns.h"
#include "tests/editor/editor_test_support.h"
#include "tests/platform/rtl/fixed_now.h"

using namespace main_window_test;

namespace {

TEST_F(MainWindow, EveryPaneShowsTheOneSharedDocument) {
  TZqMiniEd& w = *Window;
  ASSERT_NE(w.RTFData, nullptr);
  ASSERT_NE(w.RTFDataProps, nullptr);
  EXPECT_EQ(w.RTFData->RTFProps(), w.RTFDataProps);
  // Both editors asked; the window made the document once.
  EXPECT_EQ(w.ZqRichText1->RTFData(), w.RTFData);
  EXPECT_EQ(w.ZqRichText2->RTFData(), w.RTFData);
  EXPECT_EQ(w.DocumentsMade(), 1);
  // The document has the upper editor's page margins.
  EXPECT_EQ(w.RTFData->Header().TopMargin(), 410);
  EXPECT_EQ(w.RTFData->Header().BottomMargin(), 510);
  EXPECT_EQ(w.RTFData->Header().LeftMargin(), 530);
  EXPECT_EQ(w.RTFData->Header().RightMargin(), 640);
  EXPECT_EQ(w.ZqPreview1->ZqRichText(), w.ZqRichText1);
  EXPECT_EQ(w.ZqPreview1->RTFData(), w.RTFData);
  // The style strip keeps a document of its own over the shared styles.
  EXPECT_NE(w.ZqStyleScroller1->RTFData(), w.RTFData);
  EXPECT_EQ(w.ZqStyleScroller1->RTFData()->RTFProps(), w.RTFDataProps);
  // The tool controls serve both editors.
  for (TZqRichText* editor : {w.ZqRichText1, w.ZqRichText2}) {
    EXPECT_EQ(editor->ZqToolBar(), w.ZqToolbar1);
    EXPECT_EQ(editor->ZqDialogCollection(), w.ZqDialogCollection1.get());
  }
  // Everything is on the window, in its place: the toolbar and the strip
  // above the editors, the ruler above the upper pane, the lower pane
  // below it and the thumbnails at the left.
  // The window's picture holds each of them: every part has its window
  // and paints more than a plain area into the window's image.
  const QImage picture = w.Widget()->grab().toImage();
  for (TWinControl* part :
       std::initializer_list<TWinControl*>{w.ZqToolbar1, w.ZqStyleScroller1, w.ZqPreview1,
                                           w.ZqRuler1, w.ZqRichText1, w.ZqRichText2}) {
    SCOPED_TRACE(Utf8Encode(part->Name()));
    ASSERT_TRUE(part->HandleAllocated());
    EXPECT_TRUE(part->Widget()->isVisible());
    const QRect area(part->Widget()->mapTo(w.Widget(), QPoint(0, 0)), part->Widget()->size());
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom() && colours.size() < 3; y += 3) {
      for (int x = area.left(); x <= area.right() && colours.size() < 3; x += 3) {
        colours.insert(picture.pixel(x, y));
      }
    }
    EXPECT_GE(colours.size(), 3u);
    EXPECT_GT(part->Width(), 0);
    EXPECT_GT(part->Height(), 0);
  }
  EXPECT_LT(w.ZqToolbar1->Top(), w.ZqStyleScroller1->Top());
  EXPECT_EQ(w.ZqRuler1->Top(), 0);
  EXPECT_LT(w.ZqRichText1->Top(), w.ZqRichText2->Top());
  EXPECT_EQ(w.ZqRichText2->Height(), 220);
  EXPECT_EQ(w.ZqPreview1->Left(), 0);
  EXPECT_EQ(w.ZqPreview1->Width(), 100);
  EXPECT_FALSE(w.GroupBox1->Visible());
  // The first showing loaded the start document.
  EXPECT_TRUE(w.StartDocumentLoaded());
  EXPECT_NE(TextOf(*w.ZqRichText1).find("Welcome to Ostrevo"), std::string::npos);
}

// At start the upper pane has the focus: typing goes there, and the style
// strip shows the style of the paragraph the cursor is in.
TEST_F(MainWindow, TheUpperPaneHasTheFocusAtStartAndTheStripFollowsItsCursor) {
  TZqMiniEd& w = *Window;
  EXPECT_TRUE(w.ZqRichText1->Focused());
  EXPECT_EQ(w.ZqStyleScroller1->CurrStyleName(), u"Heading 1");
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_Down);
  PumpMainWindow();
  EXPECT_EQ(w.ZqStyleScroller1->CurrStyleName(), u"Normal");
}

// A click on the strip's "Heading 1" page gives the start text's paragraph
// at the cursor the heading's look: its words too, not only its spacing.
TEST_F(MainWindow, AStylePageOfTheStripGivesTheTextTheStylesSize) {
  TZqMiniEd& w = *Window;
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_Down);
  PumpMainWindow();
  TParagraph* par = w.ZqRichText1->TextCursor()->active_paragraph;
  ASSERT_NE(par, nullptr);
  ASSERT_EQ(Utf8Encode(par->ABaseStyleName()), "Normal");
  ASSERT_EQ(par->FontSizeAtPosition(3), 1100);
  // The middle of the style's page in the strip's middle row.
  TZqStyleScroller& strip = *w.ZqStyleScroller1;
  const TStripColumns page = StyleStripColumns(strip, u"Heading 1");
  ASSERT_GE(page.First, 0) << "the strip shows no Heading 1 page";
  // A click counts once the time for a double click is over.
  editor_test::TFakeTimer timer;
  QTest::mouseClick(strip.Widget(), Qt::LeftButton, Qt::NoModifier,
                    QPoint((page.First + page.Last) / 2, page.Row));
  PumpMainWindow();
  timer.Advance(2000);
  PumpMainWindow();
  EXPECT_EQ(Utf8Encode(par->ABaseStyleName()), "Heading 1");
  EXPECT_EQ(par->FontSizeAtPosition(3), 1600);
  // The toolbar tells the same.
  EXPECT_EQ(Utf8Encode(w.ZqToolbar1->ParStyle->Text()), "Heading 1");
  EXPECT_EQ(Utf8Encode(Trim(w.ZqToolbar1->FontSize->Text())), "16");
  EXPECT_TRUE(w.ZqRichText1->Undo());
  PumpMainWindow();
  par = w.ZqRichText1->TextCursor()->active_paragraph;
  EXPECT_EQ(Utf8Encode(par->ABaseStyleName()), "Normal");
  EXPECT_EQ(par->FontSizeAtPosition(3), 1100);
}

TEST_F(MainWindow, ASecondRequestForTheDocumentGetsTheSameObject) {
  TZqMiniEd& w = *Window;
  TZqRTFDataCollection* const data = w.RTFData;
  TZqRTFProps* const props = w.RTFDataProps;
  for (TZqRichText* editor : {w.ZqRichText2, w.ZqRichText1}) {
    TZqRTFDataCollection* handed = nullptr;
    TZqRTFProps* propsOut = nullptr;
    w.ZqRichText1InitializeRTFDataObject(editor, handed, propsOut);
    EXPECT_EQ(handed, data);
    EXPECT_EQ(propsOut, nullptr);
  }
  EXPECT_EQ(w.RTFDataProps, props);
  EXPECT_EQ(w.DocumentsMade(), 1);
}

TEST_F(MainWindow, TextTypedInTheLowerPaneIsInTheUpperOne) {
  TZqMiniEd& w = *Window;
  TypeInto(*w.ZqRichText2, "Zebra");
  EXPECT_NE(TextOf(*w.ZqRichText1).find("Zebra"), std::string::npos);
  EXPECT_TRUE(w.ZqRichText1->Modified() || w.ZqRichText2->Modified());
  TypeInto(*w.ZqRichText1, "Yak");
  EXPECT_NE(TextOf(*w.ZqRichText2).find("Yak"), std::string::npos);
}

TEST_F(MainWindow, MinimisingAndRestoringKeepsTheTypedText) {
  TZqMiniEd& w = *Window;
  TypeInto(*w.ZqRichText1, "Quagga");
  ASSERT_NE(TextOf(*w.ZqRichText1).find("Quagga"), std::string::npos);
  for (int round = 0; round < 2; ++round) {
    w.Minimize();
    PumpMainWindow();
    w.Restore();
    PumpMainWindow();
    // A hide and a new showing too.
    w.Widget()->hide();
    PumpMainWindow();
    w.ShowWindow();
    PumpMainWindow();
  }
  EXPECT_NE(TextOf(*w.ZqRichText1).find("Quagga"), std::string::npos);
  EXPECT_NE(TextOf(*w.ZqRichText2).find("Quagga"), std::string::npos);
}

// The main menu's items, with the captions the user sees.
TEST_F(MainWindow, TheMainMenuHoldsItsItems) {
  TZqMiniEd& w = *Window;
  std::vector<std::string> tops;
  for (QAction* action : w.MainMenu1->actions()) tops.push_back(action->text().toStdString());
  EXPECT_EQ(tops, (std::vector<std::string>{"File", "View", "Insert", "Demo"}));
  std::vector<std::string> fields;
  std::vector<int> tags;
  for (QAction* action : w.InsTextobject->actions()) {
    fields.push_back(action->text().toStdString());
    tags.push_back(action->data().toInt());
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"PAGE", "NEXTPAGE", "PRIORPAGE", "NUMPAGES", "DATE",
                                              "TIME", "SECTIONPAGES", "FORMCHECKBOX"}));
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // The style strip follows its View item; the bookmark panel its own.
  ASSERT_TRUE(w.StyleScroller1->isChecked());
  w.StyleScroller1->trigger();
  EXPECT_FALSE(w.ZqStyleScroller1->Visible());
  w.StyleScroller1->trigger();
  EXPECT_TRUE(w.ZqStyleScroller1->Visible());
  w.Bookmarklist1->trigger();
  EXPECT_TRUE(w.GroupBox1->Visible());
  EXPECT_TRUE(w.Bookmarklist1->isChecked());
}

// Insert > Textfield puts a field of the item's kind into the editor that
// last had the focus.
TEST_F(MainWindow, TextfieldItemsInsertTheirFieldInTheFocusedPane) {
  TZqMiniEd& w = *Window;
  const QList<QAction*> items = w.InsTextobject->actions();
  ASSERT_EQ(items.size(), 8);
  auto timeFields = [&w] {
    int count = 0;
    if (auto list = w.ZqRichText1->CodeListTags(zqobjTextObject, u"*ALL*", true)) {
      for (int32_t i = 0; i < list->Count(); ++i) {
        if (UpperCase(list->GetAItem(i)->Name()) == u"TIME") ++count;
      }
    }
    return count;
  };
  int expected = timeFields();
  for (TZqRichText* pane : {w.ZqRichText2, w.ZqRichText1}) {
    SCOPED_TRACE(Utf8Encode(pane->Name()));
    pane->SetFocus();
    PumpMainWindow();
    items[5]->trigger();  // TIME
    PumpMainWindow();
    EXPECT_EQ(timeFields(), ++expected);
    EXPECT_TRUE(pane->Focused());
  }
}

// "New" asks about a modified text first: Cancel keeps the text and the
// focus, No empties the document.
TEST_F(MainWindow, NewAsksBeforeItDropsTheText) {
  TZqMiniEd& w = *Window;
  QAction* item = w.MainMenu1->findChild<QAction*>(QStringLiteral("New1"));
  ASSERT_NE(item, nullptr);
  TypeInto(*w.ZqRichText2, "Okapi");
  ASSERT_TRUE(w.ZqRichText1->Modified());
  std::vector<UnicodeString> asked;
  int answer = IDCANCEL;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    asked.push_back(request.Text);
    return answer;
  });
  item->trigger();
  PumpMainWindow();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_NE(TextOf(*w.ZqRichText1).find("Okapi"), std::string::npos);
  EXPECT_TRUE(w.ZqRichText2->Focused());
  answer = IDNO;
  item->trigger();
  PumpMainWindow();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(TextOf(*w.ZqRichText1).find("Okapi"), std::string::npos);
  EXPECT_EQ(TextOf(*w.ZqRichText2).find("Welcome"), std::string::npos);
  EXPECT_TRUE(w.ZqRichText1->Focused());
  SetMessageBoxResponder(nullptr);
}

// The lower pane closes to a line and opens again to half the upper
// pane's height.
TEST_F(MainWindow, SplitscreenTwiceRestoresTheLowerPane) {
  TZqMiniEd& w = *Window;
  QAction* split = w.MainMenu1->findChild<QAction*>(QStringLiteral("N2Editor1"));
  ASSERT_NE(split, nullptr);
  ASSERT_GE(w.ZqRichText2->Height(), 20);
  split->trigger();
  PumpMainWindow();
  EXPECT_EQ(w.ZqRichText2->Height(), 1);
  EXPECT_TRUE(w.ZqRichText1->Focused());
  const int upper = w.ZqRichText1->Height();
  split->trigger();
  PumpMainWindow();
  EXPECT_EQ(w.ZqRichText2->Height(), upper / 2);
  EXPECT_GT(w.ZqRichText2->Height(), 20);
}

// A zoom item zooms the pane that has the focus, and only that one.
TEST_F(MainWindow, ZoomItemsActOnTheFocusedPane) {
  TZqMiniEd& w = *Window;
  QAction* zoom200 = w.MainMenu1->findChild<QAction*>(QStringLiteral("N2001"));
  QAction* zoom50 = w.MainMenu1->findChild<QAction*>(QStringLiteral("N501"));
  ASSERT_NE(zoom200, nullptr);
  ASSERT_NE(zoom50, nullptr);
  w.ZqRichText2->SetFocus();
  PumpMainWindow();
  const int32_t upper = w.ZqRichText1->Zooming();
  zoom200->trigger();
  PumpMainWindow();
  EXPECT_EQ(w.ZqRichText2->Zooming(), 200);
  EXPECT_EQ(w.ZqRichText1->Zooming(), upper);
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  zoom50->trigger();
  PumpMainWindow();
  EXPECT_EQ(w.ZqRichText1->Zooming(), 50);
  EXPECT_EQ(w.ZqRichText2->Zooming(), 200);
}

// RTL-Mode switches right-to-left writing and the swapped cursor keys on
// and off again.
TEST_F(MainWindow, RtlModeSwitchesOnAndOff) {
  TZqMiniEd& w = *Window;
  QAction* rtl = w.MainMenu1->findChild<QAction*>(QStringLiteral("RTLMode1"));
  ASSERT_NE(rtl, nullptr);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    rtl->trigger();
    PumpMainWindow();
    EXPECT_EQ(rtl->isChecked(), on);
    EXPECT_EQ((w.ZqRichText1->FormatOptions() & zqWriteRightToLeft) != 0, on);
    for (TZqRichText* pane : {w.ZqRichText1, w.ZqRichText2}) {
      EXPECT_EQ(pane->EditOptionsEx2().Contains(zqSwapCursorKeysInRTLMode), on);
    }
  }
}

// Merge fields show their name and the run counter of "Test Mailmerge".
TEST_F(MainWindow, MergeFieldsShowTheirNameAndTheRunCounter) {
  TZqMiniEd& w = *Window;
  TZqMMInsertTextContents contents(w.RTFData);
  struct TCase {
    int32_t Run;
    const char16_t* Name;
    const char* Expected;
  };
  for (const TCase& c : {TCase{0, u"NAME", "[NAME{0}]"}, TCase{1, u"FIELD1", "[FIELD1{1}]"},
                         TCase{2, u"City", "[City{2}]"}}) {
    w.iMergeRun = c.Run;
    w.ZqRichText1MailMergeGetText(w.ZqRichText1, c.Name, &contents);
    EXPECT_EQ(std::string(contents.StringValue().c_str()), c.Expected);
  }
}

// DATE fields always, TIME fields with a mask, show the current time in
// the picture of their "@" switch; a general switch such as \* MERGEFORMAT
// is no part of it.
TEST_F(MainWindow, DateAndTimeFieldsShowThePictureOfTheirSource) {
  TZqMiniEd& w = *Window;
  const TDateTime now = EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0);
  const rtl_test::TFixedNow clock(now);
  struct TCase {
    const char16_t* Name;
    const char16_t* Source;
    UnicodeString Text;  // what the field shows; "as it was": untouched
  };
  const TCase cases[] = {
      {u"TIME", u"\\@ \"dd.MM.yyyy\"", u"07.03.2026"},
      {u"time", u"  \\@yyyy ", u"2026"},
      {u"DATE", u"\\@ \"yyyy-MM\"", u"2026-03"},
      {u"DATE", u"\\@ \"dd.MM.yyyy\" \\* MERGEFORMAT", u"07.03.2026"},
      {u"DATE", u"\\* MERGEFORMAT \\@ \"d MMM\"", u"7 Mar"},
      {u"TIME", u"\\@ \"HH:mm\" \\* MERGEFORMAT", u"14:05"},
      // Without a picture, the short date.
      {u"DATE", u"", DateToStr(now)},
      {u"DATE", u"\\* MERGEFORMAT", DateToStr(now)},
      {u"TIME", u"HH:mm", u"as it was"},
      {u"TIME", u"\\* MERGEFORMAT", u"as it was"},
      {u"PAGE", u"\\@ \"yyyy\"", u"as it was"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(UnicodeString(c.Name) + u" " + c.Source));
    TZqTextObj field;
    field.SetName(c.Name);
    field.SetSource(c.Source);
    UnicodeString text = u"as it was";
    w.ZqRichText1TextObjGetTextEx(&field, text);
    EXPECT_EQ(Utf8Encode(text), Utf8Encode(c.Text));
  }
}

// The text date and time fields of a loaded file show on the page: the
// date in the field's picture, the short date or time without one, and the
// stored result of the fields of the file's own dates.
TEST_F(MainWindow, DateFieldsOfAFileShowTheirDate) {
  TZqMiniEd& w = *Window;
  const TDateTime now = EncodeDate(2026, 12, 16) + EncodeTime(9, 41, 0, 0);
  const rtl_test::TFixedNow clock(now);
  struct TCase {
    const char* Instruction;  // as the file holds it
    const char* Result;
    UnicodeString Shown;
  };
  const TCase cases[] = {
      {"DATE  \\\\* MERGEFORMAT ", "6/5/00", DateToStr(now)},
      {"DATE \\\\@ \"dd.MM.yyyy\" \\\\* MERGEFORMAT ", "05.06.2000", u"16.12.2026"},
      {"TIME \\\\@ \"HH:mm\" \\\\* MERGEFORMAT ", "3:37 PM", u"09:41"},
      {"TIME  \\\\* MERGEFORMAT ", "3:37 PM", TimeToStr(now)},
      {"CREATEDATE  \\\\* MERGEFORMAT ", "6/5/00 1:22 PM", u"6/5/00 1:22 PM"},
      {"SAVEDATE \\\\@ \"yyyy\" \\\\* MERGEFORMAT ", "2000", u"2000"},
      {"PRINTDATE  \\\\* MERGEFORMAT ", "0/0/00 0:00 AM", u"0/0/00 0:00 AM"},
  };
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
  for (const TCase& c : cases) {
    rtf += std::string("\\pard {\\field{\\*\\fldinst { ") + c.Instruction + "}}{\\fldrslt {" +
           c.Result + "}}}\\par\n";
  }
  w.ZqRichText1->SetAsString(Utf8Decode(rtf + "}"));
  PumpMainWindow();
  TZqRTFEnginePaint* engine = w.ZqRichText1->Memo();
  ASSERT_NE(engine, nullptr);
  TParagraph* par = w.RTFData->Body()->FirstPar();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Instruction);
    ASSERT_NE(par, nullptr);
    ASSERT_TRUE(par->CharCount > 0 && par->IsCharObject(0));
    int32_t width = 0;
    int32_t height = 0;
    TZqTextObj* paintObject = par->GetObjectRef(0);
    bool lockWidth = false;
    const UnicodeString shown = engine->MeasureObject(
        TZqMeasureObjectMode{zqMeasureInPaint}, par, 0, 0, 0, 0, 0, 0, nullptr, width, height,
        paintObject, engine->GetRefCanvas(), 0, lockWidth);
    EXPECT_EQ(Utf8Encode(shown), Utf8Encode(c.Shown));
    par = par->Next();
  }
}

// Named paragraphs are shaded with colour 1 of the document; the shading
// goes with the name.
TEST_F(MainWindow, NamedParagraphsAreShadedForPainting) {
  TZqMiniEd& w = *Window;
  TParagraph* par = w.RTFData->Body()->FirstPar();
  ASSERT_NE(par, nullptr);
  int32_t colour = 0;
  w.ZqRichText1PrepareParForPaint(w.ZqRichText1, nullptr, nullptr, par);
  EXPECT_FALSE(par->AGet(ZqAT_BGColor, colour));
  par->ASet(ZqAT_PAR_NAME, 7);
  w.ZqRichText1PrepareParForPaint(w.ZqRichText1, nullptr, nullptr, par);
  ASSERT_TRUE(par->AGet(ZqAT_BGColor, colour));
  EXPECT_EQ(colour, 1);
  par->ADel(ZqAT_PAR_NAME);
  w.ZqRichText1PrepareParForPaint(w.ZqRichText1, nullptr, nullptr, par);
  EXPECT_FALSE(par->AGet(ZqAT_BGColor, colour));
}

// Web pages and mail addresses open at once; any other target only after
// a Yes.
TEST_F(MainWindow, LinksToFilesAndProgramsAskFirst) {
  TZqMiniEd& w = *Window;
  std::vector<UnicodeString> opened;
  SetShellExecuteHook([&](const TShellExecuteCall& call) -> intptr_t {
    opened.push_back(call.File);
    return 42;
  });
  std::vector<UnicodeString> asked;
  int answer = IDNO;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    asked.push_back(request.Text);
    return answer;
  });
  struct TCase {
    const char16_t* Url;
    bool Direct;
  };
  const TCase cases[] = {
      {u"https://ostrevo.example/formats", true},
      {u"HTTP://ostrevo.example", true},
      {u"mailto:someone@ostrevo.example", true},
      {u"file:///etc/passwd", false},
      {u"/usr/bin/xterm", false},
      {u"javascript:alert(1)", false},
      {u"httpx://ostrevo.example", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.Url));
    EXPECT_EQ(ZqLinkOpensDirectly(c.Url), c.Direct);
    for (int yes : {IDNO, IDYES}) {
      opened.clear();
      asked.clear();
      answer = yes;
      w.ZqRichText1HyperLinkEvent(w.ZqRichText1, u"text", c.Url, 0);
      EXPECT_EQ(asked.size(), c.Direct ? 0u : 1u);
      const bool opens = c.Direct || yes == IDYES;
      ASSERT_EQ(opened.size(), opens ? 1u : 0u);
      if (opens) {
        EXPECT_EQ(opened[0], c.Url);
      }
    }
  }
  SetMessageBoxResponder(nullptr);
  SetShellExecuteHook({});
}

// A loaded document's bookmarks fill the list, with their tag numbers.
TEST_F(MainWindow, LoadingFillsTheBookmarkList) {
  TZqMiniEd& w = *Window;
  const std::string path =
      (std::filesystem::temp_directory_path() / "zq-main-window-bookmarks.rtf").string();
  std::ofstream(path, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one{\\*\\bkmkstart First}x"
         "{\\*\\bkmkend First}\\par\\pard two{\\*\\bkmkstart Second}y{\\*\\bkmkend Second}\\par}";
  ASSERT_TRUE(w.ZqRichText1->LoadFromFile(Utf8Decode(path), true, u"RTF"));
  std::filesystem::remove(path);
  ASSERT_EQ(w.BookList->count(), 2);
  EXPECT_EQ(w.BookList->item(0)->text().toStdString(), "First");
  EXPECT_EQ(w.BookList->item(1)->text().toStdString(), "Second");
  const std::vector<int32_t> tags = w.BookTags();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_NE(tags[0], tags[1]);
  // A document without bookmarks empties the list.
  w.ZqRichText1->SetAsString(u"<div>none</div>");
  w.ZqRichText1AfterLoadText(w.ZqRichText1);
  EXPECT_EQ(w.BookList->count(), 0);
}

// Insert points get a yellow background from the window; other special
// attributes are left alone.
TEST_F(MainWindow, InsertPointsGetAYellowBackground) {
  TZqMiniEd& w = *Window;
  TCharacterAttr* points = w.ZqRichText1->InsertPointAttr();
  ASSERT_NE(points, nullptr);
  EXPECT_TRUE(points->UseOnGetAttrColorEvent());
  EXPECT_EQ(points->TextColor(), clRed);
  w.ZqRichText1GetAttributeColor(w.ZqRichText1, points, nullptr, 0);
  EXPECT_EQ(points->BackgroundColor(), clYellow);
  EXPECT_TRUE(points->UseBackgroundColor());
  TCharacterAttr link(zqHyperlink);
  link.SetBackgroundColor(clWhite);
  TCharacterAttr* linkRef = &link;
  w.ZqRichText1GetAttributeColor(w.ZqRichText1, linkRef, nullptr, 0);
  EXPECT_EQ(link.BackgroundColor(), clWhite);
  EXPECT_FALSE(link.UseBackgroundColor());
}

// Choosing a bookmark in the list moves the cursor to it; no choice, or a
// bookmark that is gone, is told.
TEST_F(MainWindow, TheBookmarkListJumpsOrTellsTheBookmarkWasNotFound) {
  TZqMiniEd& w = *Window;
  const std::string path =
      (std::filesystem::temp_directory_path() / "zq-main-window-jump.rtf").string();
  std::ofstream(path, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\pard two\\par\\pard "
         "three{\\*\\bkmkstart Far}x{\\*\\bkmkend Far}\\par}";
  ASSERT_TRUE(w.ZqRichText1->LoadFromFile(Utf8Decode(path), true, u"RTF"));
  std::filesystem::remove(path);
  ASSERT_EQ(w.BookList->count(), 1);
  std::vector<UnicodeString> told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(request.Text);
    return IDOK;
  });
  w.BookList->setCurrentRow(-1);
  w.BookListClick();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], u"Bookmark was not found");
  told.clear();
  TParagraph* first = w.RTFData->Body()->FirstPar();
  ASSERT_NE(first, nullptr);
  w.BookList->setCurrentRow(0);
  w.BookListClick();
  EXPECT_TRUE(told.empty());
  EXPECT_NE(w.ZqRichText1->ActivePar(), first);
  // A tag that no bookmark has any more.
  w.BookList->item(0)->setData(Qt::UserRole, 99999);
  w.BookListClick();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], u"Bookmark was not found");
  SetMessageBoxResponder(nullptr);
}

// Each "Test Mailmerge" shows the run's number in every merge field.
TEST_F(MainWindow, TestMailmergeShowsTheRunInEveryField) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  w.ZqRichText1->InputMergeField(u"FIRST", u"First");
  w.ZqRichText1->InputMergeField(u"SECOND", u"Second");
  QAction* item = w.MainMenu1->findChild<QAction*>(QStringLiteral("estMailmerge1"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  item->trigger();
  PumpMainWindow();
  EXPECT_EQ(w.iMergeRun, 2);
  // The text as RTF, where braces are escaped.
  const std::string text = TextOf(*w.ZqRichText1);
  EXPECT_NE(text.find("[FIRST\\{2\\}]"), std::string::npos) << text;
  EXPECT_NE(text.find("[SECOND\\{2\\}]"), std::string::npos);
  EXPECT_EQ(text.find("\\{1\\}]"), std::string::npos);
}

// The language items switch the process's texts; the main menu keeps its
// captions.
TEST_F(MainWindow, TheLanguageItemsSwitchTheTextsButNotTheMainMenu) {
  TZqMiniEd& w = *Window;
  std::vector<std::string> before;
  for (QAction* action : w.MainMenu1->findChildren<QAction*>()) {
    before.push_back(action->text().toStdString());
  }
  for (const char* language : {"DE1", "FR1", "ES1", "EN1"}) {
    SCOPED_TRACE(language);
    QAction* item = w.MainMenu1->findChild<QAction*>(QString::fromUtf8(language));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(Utf8Encode(w.ZqLanguageControl1->GlobalLanguage()), std::string(language, 2));
    std::vector<std::string> after;
    for (QAction* action : w.MainMenu1->findChildren<QAction*>()) {
      after.push_back(action->text().toStdString());
    }
    EXPECT_EQ(after, before);
  }
}

// Headertext and Footertext make the pages' header or footer the text
// edited; Horizontal Line puts a rule at the cursor.
TEST_F(MainWindow, InsertItemsForHeaderFooterAndRule) {
  TZqMiniEd& w = *Window;
  struct TCase {
    const char* Item;
    TZqPagePropertyKind Kind;
  };
  for (const TCase& c : {TCase{"InsHeadertext", zqIsHeader}, TCase{"InsFootertext", zqIsFooter}}) {
    SCOPED_TRACE(c.Item);
    QAction* item = w.MainMenu1->findChild<QAction*>(QString::fromUtf8(c.Item));
    ASSERT_NE(item, nullptr);
    item->trigger();
    PumpMainWindow();
    ASSERT_NE(w.ZqRichText1->ActiveText(), nullptr);
    EXPECT_EQ(w.ZqRichText1->ActiveText()->Kind(), c.Kind);
    EXPECT_EQ(w.ZqRichText1->ActiveText(), w.RTFData->Get(c.Kind, zqraOnAllPages, u""));
  }
  w.ZqRichText1->SetActiveText(w.RTFData->Body());
  auto rules = [&w] {
    auto list = w.ZqRichText1->CodeListTags(zqobjHorizontalLine, u"*ALL*", true);
    return list ? list->Count() : 0;
  };
  const int32_t before = rules();
  QAction* rule = w.MainMenu1->findChild<QAction*>(QStringLiteral("InsHorizontalLine"));
  ASSERT_NE(rule, nullptr);
  rule->trigger();
  PumpMainWindow();
  EXPECT_EQ(rules(), before + 1);
}

// "Export to PDF" writes the upper editor's pages into the file chosen in
// its dialog and opens it; a cancelled dialog writes nothing.
TEST_F(MainWindow, ExportToPdfWritesTheTypedTextAndOpensTheFile) {
  TZqMiniEd& w = *Window;
  QAction* item = w.MainMenu1->findChild<QAction*>(QStringLiteral("ExporttoPDF1"));
  ASSERT_NE(item, nullptr);
  TypeInto(*w.ZqRichText1, "Pangolin");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "zq-main-window-pdf";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "typed.pdf";
  std::vector<TFileDialogRequest> asked;
  bool confirm = false;
  SetFileDialogResponder([&](const TFileDialogRequest& request, UnicodeString& name, int&) {
    asked.push_back(request);
    name = file.u16string();
    return confirm;
  });
  std::vector<UnicodeString> launched;
  SetShellExecuteHook([&](const TShellExecuteCall& call) -> intptr_t {
    launched.push_back(call.File);
    return 42;
  });
  item->trigger();
  EXPECT_FALSE(std::filesystem::exists(file));
  confirm = true;
  item->trigger();
  SetFileDialogResponder(nullptr);
  SetShellExecuteHook({});
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[1].Save);
  // The untitled start text, with no folder used yet: an untitled name.
  EXPECT_EQ(asked[1].FileName, u"Untitled.pdf");
  EXPECT_EQ(asked[1].Filter, u"PDF Files (*.PDF)|*.PDF");
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], file.u16string());
  // The file is read by other programs' tools; a missing tool fails the
  // test (scripts/install-deps.sh installs them).
  for (const char* tool : {"pdftotext", "qpdf"}) {
    ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()), 0)
        << tool << " is not installed (scripts/install-deps.sh installs it)";
  }
  const std::filesystem::path text = folder / "typed.txt";
  ASSERT_EQ(std::system(("pdftotext '" + file.string() + "' '" + text.string() + "'").c_str()), 0);
  std::ifstream in(text);
  const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(words.find("Pangolin"), std::string::npos) << words;
  EXPECT_EQ(std::system(("qpdf --check '" + file.string() + "' >/dev/null").c_str()), 0);
  std::filesystem::remove_all(folder);
}

// The DOCX round trip keeps the text; its copy is written only when the
// copy dialog is confirmed.
TEST_F(MainWindow, TheDocxRoundTripKeepsTheTextAndWritesTheCopyOnlyWhenConfirmed) {
  TZqMiniEd& w = *Window;
  TypeInto(*w.ZqRichText1, "Tapir");
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "zq-main-window-copy.docx";
  std::filesystem::remove(file);
  bool confirm = false;
  int asked = 0;
  SetFileDialogResponder([&](const TFileDialogRequest& request, UnicodeString& name, int&) {
    ++asked;
    EXPECT_EQ(request.FileName, u"Terst.docx");
    name = file.u16string();
    return confirm;
  });
  for (const char* name :
       {"SaveLoadDOCXtofromMemorystream1", "SaveLoadDOCXtofromMemorystreamCopytofile1"}) {
    SCOPED_TRACE(name);
    QAction* item = w.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(item, nullptr);
    item->trigger();
    PumpMainWindow();
    EXPECT_NE(TextOf(*w.ZqRichText1).find("Tapir"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  EXPECT_EQ(asked, 1);
  confirm = true;
  w.MainMenu1->findChild<QAction*>(QStringLiteral("SaveLoadDOCXtofromMemorystreamCopytofile1"))
      ->trigger();
  SetFileDialogResponder(nullptr);
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "PK");
  std::filesystem::remove(file);
}

// The column items set the cursor paragraph's column count ("OFF" is one
// column); the footnote item puts a footnote at the cursor.
TEST_F(MainWindow, ColumnAndFootnoteItems) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  for (const auto& [name, count] : {std::pair{"N31", 3}, {"N21", 2}, {"OFF1", 1}}) {
    SCOPED_TRACE(name);
    QAction* item = w.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(item, nullptr);
    item->trigger();
    PumpMainWindow();
    TParagraph* par = w.ZqRichText1->ActivePar();
    ASSERT_NE(par, nullptr);
    int32_t columns = 0;
    ASSERT_TRUE(par->AGet(ZqAT_COLUMNS, columns));
    EXPECT_EQ(columns, count);
  }
  auto footnotes = [&w] {
    auto list = w.ZqRichText1->CodeListTags(zqobjFootnote, u"*ALL*", true);
    return list ? list->Count() : 0;
  };
  const int32_t before = footnotes();
  w.MainMenu1->findChild<QAction*>(QStringLiteral("InsFootnote"))->trigger();
  PumpMainWindow();
  EXPECT_EQ(footnotes(), before + 1);
}

// The report sample puts its bands' texts and fields into the document.
TEST_F(MainWindow, TheReportSampleWritesItsBands) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  w.MainMenu1->findChild<QAction*>(QStringLiteral("InsZqReporterSample"))->trigger();
  PumpMainWindow();
  const std::string text = TextOf(*w.ZqRichText1);
  for (const char* part : {"Text in the header", "Text in the footer", "Text before data",
                           "Data header", "Data footer", "Fieldname ", "MERGEFIELD Samplefield",
                           "Text after data: ", "MERGEFIELD Samplefield2"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // Header before footer before data, in the order added.
  EXPECT_LT(text.find("Text in the header"), text.find("Text in the footer"));
  EXPECT_LT(text.find("Data footer"), text.find("Fieldname "));
  EXPECT_LT(text.find("Fieldname "), text.find("Text after data: "));
}

// The banner's notice opens the maker's page; its " X " closes the banner.
TEST_F(MainWindow, TheBannerOpensThePageOrCloses) {
  TZqMiniEd& w = *Window;
  std::vector<UnicodeString> opened;
  SetShellExecuteHook([&](const TShellExecuteCall& call) -> intptr_t {
    opened.push_back(call.File);
    return 42;
  });
  QTest::mouseClick(w.Label1, Qt::LeftButton);
  SetShellExecuteHook({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind(u"https://", 0), 0u);
  const int editorsTop = w.EditPanel->Top();
  QTest::mouseClick(w.Label2, Qt::LeftButton);
  PumpMainWindow();
  EXPECT_FALSE(w.Panel1->Visible());
  EXPECT_EQ(w.EditPanel->Top(), editorsTop - 36);
}

// The image menu of both editors; without a selected image its items do
// nothing.
TEST_F(MainWindow, TheImageMenuDoesNothingWithoutASelectedImage) {
  TZqMiniEd& w = *Window;
  TMenuItem& items = w.GraphicPopupMenu->Items();
  std::vector<std::string> captions;
  for (int i = 0; i < items.Count(); ++i) captions.push_back(Utf8Encode(items.Items(i)->Caption()));
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "as character", "rel. to par - auto wrap left or right",
                          "rel to par - wrap left and right", "rel. to page - no wrappng",
                          "rel. to page - wrap left and right", "Save to file"}));
  ASSERT_EQ(w.ZqRichText1->SelectedObject(), nullptr);
  int dialogs = 0;
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString&, int&) {
    ++dialogs;
    return false;
  });
  const std::string before = TextOf(*w.ZqRichText1);
  for (int i = 0; i < items.Count(); ++i) items.Items(i)->Click();
  SetFileDialogResponder(nullptr);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(TextOf(*w.ZqRichText1), before);
}

// "Mergefield" offers FIELDn and Contentsn, n counting every query, also a
// cancelled one; OK puts the field at the cursor.
TEST_F(MainWindow, MergefieldOffersTheNextNumberAlsoAfterACancel) {
  TZqMiniEd& w = *Window;
  QAction* item = w.MainMenu1->findChild<QAction*>(QStringLiteral("InsMergefield"));
  ASSERT_NE(item, nullptr);
  std::vector<std::vector<UnicodeString>> offered;
  bool confirm = false;
  SetInputQueryLinesResponder([&](const UnicodeString& caption,
                                  const std::vector<UnicodeString>& prompts,
                                  std::vector<UnicodeString>& values) {
    EXPECT_EQ(caption, u"Insert Mergefield");
    EXPECT_EQ(prompts, (std::vector<UnicodeString>{u"Name", u"Text"}));
    offered.push_back(values);
    values = {u"CITY", u"City"};
    return confirm;
  });
  item->trigger();
  confirm = true;
  item->trigger();
  SetInputQueryLinesResponder(nullptr);
  ASSERT_EQ(offered.size(), 2u);
  const UnicodeString first = offered[0][0];
  ASSERT_EQ(first.rfind(u"FIELD", 0), 0u);
  const int n = std::stoi(Utf8Encode(first.substr(5)));
  EXPECT_EQ(offered[0][1], u"Contents" + Utf8Decode(std::to_string(n)));
  EXPECT_EQ(offered[1][0], u"FIELD" + Utf8Decode(std::to_string(n + 1)));
  EXPECT_EQ(offered[1][1], u"Contents" + Utf8Decode(std::to_string(n + 1)));
  EXPECT_NE(TextOf(*w.ZqRichText1).find("MERGEFIELD CITY"), std::string::npos);
}

// "Insert Embedded Data" embeds the chosen file; a file that cannot be
// read is told in a box and leaves the document as it was.
TEST_F(MainWindow, EmbeddedDataGoesInOrIsToldWhenTheFileCannotBeRead) {
  TZqMiniEd& w = *Window;
  QAction* item = w.MainMenu1->findChild<QAction*>(QStringLiteral("InsertEmbeddedData1"));
  ASSERT_NE(item, nullptr);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "zq-main-window-embed.txt";
  std::ofstream(file, std::ios::binary) << "embedded bytes";
  UnicodeString chosen = file.u16string();
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int&) {
    name = chosen;
    return true;
  });
  std::vector<UnicodeString> told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(request.Text);
    return IDOK;
  });
  auto objects = [&w] {
    TZqTextObjList list;
    w.ZqRichText1->TextObjectsGetList(list, zqobjImage, true);
    return list.Count();
  };
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  const int32_t before = objects();
  item->trigger();
  PumpMainWindow();
  EXPECT_EQ(objects(), before + 1);
  EXPECT_TRUE(told.empty());
  std::filesystem::remove(file);
  const std::string text = TextOf(*w.ZqRichText1);
  chosen = (std::filesystem::temp_directory_path() / "zq-no-such-file.bin").u16string();
  item->trigger();
  PumpMainWindow();
  SetFileDialogResponder(nullptr);
  SetMessageBoxResponder(nullptr);
  EXPECT_EQ(objects(), before + 1);
  EXPECT_EQ(TextOf(*w.ZqRichText1), text);
  EXPECT_EQ(told.size(), 1u);
}

// The page notice runs up the page's left edge: its text lies in a narrow
// band 0.2 cm from the canvas's left, ending 1.5 cm above the page's
// bottom, and leaves the rest of the page alone.
TEST_F(MainWindow, ThePageNoticeRunsUpTheLeftEdge) {
  TZqMiniEd& w = *Window;
  const int xres = 96;
  TBitmap page(400, 600);
  page.Canvas().Brush().SetColor(clWhite);
  page.Canvas().FillRect(RECT{0, 0, 400, 600});
  const RECT pageRect{0, 0, 400, 600};
  w.ZqRichText1PaintWatermark(w.ZqRichText1, nullptr, &page.Canvas(), pageRect, xres);
  int inBand = 0, outside = 0, low = 0;
  const int bottom = 600 - 850 * xres / 1440;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (page.Canvas().Pixels(x, y) == clWhite) continue;
      const bool band = x >= 0 && x <= 113 * xres / 1440 + xres / 8 + 2;
      (band ? inBand : outside) += 1;
      if (y > bottom + 1) ++low;
    }
  }
  EXPECT_GT(inBand, 100);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(low, 0);
}

// The program's unit installs the drag-copy cursor for the screen.
TEST_F(MainWindow, TheDragCopyCursorIsInstalled) {
  EXPECT_NE(Screen().Cursors(crZqDragCopy), nullptr);
}

}  // namespace
