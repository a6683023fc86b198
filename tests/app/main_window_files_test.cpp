// The main window's file commands on the offscreen platform: files of every
// format open through the open dialog, take typed text, are saved in their
// format and read back; the pages print through the print dialog; and the
// Insert, View and Demo items and the image menu that act on the document
// or the panes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqTbar.h"
#include "platform/gdi/printer_service.h"
#include "platform/print/cups_service.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/input_query.h"
#include "platform/qt/menus.h"
#include "platform/qt/print_dialogs.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "source/paint/ZqRTFEnginePaint.h"

#include "tests/app/main_window_fixture.h"
#include "tests/editor/footnote_support.h"
#include "tests/platform/print/print_test_support.h"
#include "tests/platform/print/private_print_server.h"

using namespace main_window_test;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string PlainText(TZqRichText& editor) { return Utf8Encode(editor.GetTextFast()); }

QAction* MenuItem(TZqMiniEd& w, const char* name) {
  return w.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
}

// The window with a scratch folder and every test hook taken back after
// each test.
class MainWindowFiles : public MainWindow {
protected:
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    SetInputQueryResponder(nullptr);
    SetPrintDialogDriver(nullptr);
    MainWindow::TearDown();
  }

  // Runs a menu item whose file dialog picks the given file; the requests
  // the dialogs got are kept.
  void RunWithFile(const char* item, const std::filesystem::path& file) {
    SetFileDialogResponder(
        [this, file](const TFileDialogRequest& request, UnicodeString& name, int&) {
          Requests.push_back(request);
          name = file.u16string();
          return true;
        });
    QAction* action = MenuItem(*Window, item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    PumpMainWindow();
    SetFileDialogResponder(nullptr);
  }

  // The image the test writes: a 24 x 16 PNG.
  std::filesystem::path WritePicture() {
    const std::filesystem::path file = Folder.Path() + "/swatch.png";
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
  }

  // The embedded objects of the document that hold a picture or a text
  // box, in text order.
  std::vector<TZqTextObj*> Objects() {
    TZqTextObjList list;
    Window->ZqRichText1->TextObjectsGetList(list, zqobjImage, true);
    std::vector<TZqTextObj*> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetAItem(i));
    return out;
  }

  // The one object of now that was not among earlier; nil when there is
  // not exactly one.
  static TZqTextObj* Added(const std::vector<TZqTextObj*>& earlier,
                           const std::vector<TZqTextObj*>& now) {
    TZqTextObj* added = nullptr;
    for (TZqTextObj* object : now) {
      if (std::find(earlier.begin(), earlier.end(), object) != earlier.end()) continue;
      if (added != nullptr) return nullptr;
      added = object;
    }
    return added;
  }

  TScratchFolder Folder;
  std::vector<TFileDialogRequest> Requests;
};

// ---------------------------------------------------------------- files

struct TFormatCase {
  const char* Name;
  const char* Ext;
  // The file the test starts from: its bytes, or a fixture under the test
  // data folder.
  std::string Seed;
  const char* Fixture;
  const char* SeedWord;  // a word of the seed's text
  // The saved file is in the format: its first bytes, and bytes it holds.
  const char* Start;
  const char* Holds;
};

const TFormatCase kFormats[] = {
    {"RTF", "rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Seed of rtf\\par}", nullptr,
     "Seed of rtf", "{\\rtf", "Marmot"},
    {"QVX", "qvx", "<!Quorvex_Format V=800/>\r\n<div>Seed of qvx</div>\r\n", nullptr, "Seed of qvx",
     "<!Quorvex_Format", "Marmot"},
    {"HTML", "htm", "<html><body><p>Seed of html</p></body></html>", nullptr, "Seed of html", "<",
     "<html"},
    {"Text", "txt", "Seed of text\r\n", nullptr, "Seed of text", "Marmot Seed of text", "Marmot"},
    {"DOCX", "docx", "", "docx/peers/sample.docx", "Quarterly Field Notes", "PK\x03\x04",
     "word/document.xml"},
};

// A file of each format opens through File > Load, takes typed text, is
// saved in its format with File > Save and File > Save As.. and reads
// back with the same text.
TEST_F(MainWindowFiles, EachFormatOpensTakesTextSavesInItsFormatAndReopensEqual) {
  TZqMiniEd& w = *Window;
  std::vector<UnicodeString> asked;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    asked.push_back(request.Text);
    return IDNO;
  });
  for (const TFormatCase& c : kFormats) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path file = Folder.Path() + "/seed." + c.Ext;
    if (c.Fixture != nullptr) {
      std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / c.Fixture, file);
    } else {
      WriteFile(file, c.Seed);
    }
    // The last file's text is saved: loading asks nothing.
    Requests.clear();
    RunWithFile("Load1", file);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_FALSE(Requests[0].Save);
    // The DOCX reader's entry comes first in the dialog's filter.
    EXPECT_EQ(Requests[0].Filter.substr(0, 27), u"DOCX Files (*.DOCX)|*.DOCX|") << Utf8Encode(Requests[0].Filter);
    EXPECT_TRUE(asked.empty());
    ASSERT_NE(PlainText(*w.ZqRichText1).find(c.SeedWord), std::string::npos)
        << PlainText(*w.ZqRichText1);
    EXPECT_EQ(w.ZqRichText1->LastFileName(), file.u16string());
    EXPECT_EQ(PlainText(*w.ZqRichText2), PlainText(*w.ZqRichText1));

    TypeInto(*w.ZqRichText1, "Marmot ");
    const std::string typed = PlainText(*w.ZqRichText1);
    ASSERT_NE(typed.find("Marmot"), std::string::npos);
    ASSERT_TRUE(w.ZqRichText1->Modified());

    // Save writes the file it came from, without a dialog.
    Requests.clear();
    RunWithFile("Save1", Folder.Path() + "/not-asked");
    EXPECT_TRUE(Requests.empty());
    EXPECT_FALSE(w.ZqRichText1->Modified());
    const std::string saved = ReadFile(file);
    EXPECT_EQ(saved.rfind(c.Start, 0), 0u) << saved.substr(0, 80);
    EXPECT_NE(saved.find(c.Holds), std::string::npos);

    // Save As.. writes the name chosen in its dialog.
    const std::filesystem::path copy = Folder.Path() + "/copy." + c.Ext;
    Requests.clear();
    RunWithFile("SaveAs1", copy);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].Save);
    EXPECT_EQ(Requests[0].FileName, file.u16string());
    ASSERT_TRUE(std::filesystem::exists(copy));
    const std::string copied = ReadFile(copy);
    EXPECT_EQ(copied.rfind(c.Start, 0), 0u) << copied.substr(0, 80);
    EXPECT_NE(copied.find(c.Holds), std::string::npos);
    EXPECT_EQ(w.ZqRichText1->LastFileName(), copy.u16string());

    // Both files read back with the text as it was typed.
    for (const std::filesystem::path& again : {file, copy}) {
      SCOPED_TRACE(again.filename().string());
      w.ZqRichText1->Clear();
      w.ZqRichText1->SetModified(false);
      ASSERT_EQ(PlainText(*w.ZqRichText1).find("Marmot"), std::string::npos);
      RunWithFile("Load1", again);
      EXPECT_EQ(PlainText(*w.ZqRichText1), typed);
      EXPECT_EQ(PlainText(*w.ZqRichText2), typed);
    }
    EXPECT_TRUE(asked.empty());
  }
}

// ---------------------------------------------------------------- objects

// Insert > Image embeds the picture chosen in the graphic dialog at its
// own size; Insert > Linked Image keeps the file's name with it. A
// cancelled dialog inserts nothing.
TEST_F(MainWindowFiles, ImageItemsEmbedOrLinkTheChosenPicture) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path picture = WritePicture();
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  struct TCase {
    const char* Item;
    bool Linked;
  };
  for (const TCase& c : {TCase{"InsImage", false}, TCase{"LinkedImage1", true}}) {
    SCOPED_TRACE(c.Item);
    const std::vector<TZqTextObj*> earlier = Objects();
    const size_t before = earlier.size();
    SetFileDialogResponder([](const TFileDialogRequest&, UnicodeString&, int&) { return false; });
    MenuItem(w, c.Item)->trigger();
    PumpMainWindow();
    EXPECT_EQ(Objects().size(), before);
    Requests.clear();
    RunWithFile(c.Item, picture);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_FALSE(Requests[0].Save);
    EXPECT_NE(UpperCase(Requests[0].Filter).find(u"*.PNG"), UnicodeString::npos);
    const std::vector<TZqTextObj*> after = Objects();
    ASSERT_EQ(after.size(), before + 1);
    TZqTextObj* added = Added(earlier, after);
    ASSERT_NE(added, nullptr);
    TZqObject* inserted = added->ObjRef();
    ASSERT_NE(inserted, nullptr);
    // Both hold the picture, 24 x 16 pixels; the linked one names its file.
    EXPECT_EQ(inserted->DataLen(), static_cast<int64_t>(std::filesystem::file_size(picture)));
    EXPECT_GT(inserted->WidthTW(), 0);
    EXPECT_EQ(inserted->WidthTW() * 2, inserted->HeightTW() * 3);
    EXPECT_EQ(inserted->StreamName(), c.Linked ? picture.u16string() : UnicodeString());
  }
  EXPECT_TRUE(w.ZqRichText1->Modified());
}

// A file whose linked pictures are missing opens with a frame in the place
// of each; one box after the load, over the loaded text, says how many
// could not be found and names them. The picture beside the file loads.
TEST_F(MainWindowFiles, MissingLinkedPicturesAreToldOnceAfterTheLoad) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path file = Folder.Path() + "/linked-pictures.rtf";
  std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/linked-pictures.rtf",
                             file);
  WritePicture();
  std::vector<std::string> told;
  std::vector<std::string> textWhenTold;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(Utf8Encode(request.Text));
    textWhenTold.push_back(PlainText(*w.ZqRichText1));
    return IDOK;
  });
  RunWithFile("Load1", file);
  SetMessageBoxResponder(nullptr);
  EXPECT_EQ(w.ZqRichText1->LastFileName(), file.u16string());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(textWhenTold[0].find("Beside"), std::string::npos) << textWhenTold[0];
  EXPECT_NE(told[0].find("2 pictures"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("\"W020170310313653868929.jpg\""), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("http://example.org/pic42.gif"), std::string::npos) << told[0];
  EXPECT_EQ(told[0].find("swatch"), std::string::npos) << told[0];
  const std::vector<TZqTextObj*> images = Objects();
  ASSERT_EQ(images.size(), 3u);
  for (TZqTextObj* image : images) {
    SCOPED_TRACE(Utf8Encode(image->Source()));
    EXPECT_GT(image->Width(), 0);
    EXPECT_GT(image->Height(), 0);
  }
  EXPECT_EQ(images[0]->ObjRef(), nullptr);
  EXPECT_EQ(images[0]->Width(), 6000);
  EXPECT_EQ(images[1]->ObjRef(), nullptr);
  ASSERT_NE(images[2]->ObjRef(), nullptr);
  EXPECT_TRUE(images[2]->ObjRef()->HasPicture());
  EXPECT_FALSE(w.ZqRichText1->Modified());
}

// A picture the document shows twice is named once; a long address keeps
// its beginning and its end around an ellipsis, so that no word of the box
// is wider than the screen.
TEST_F(MainWindowFiles, TheMissingPicturesBoxNamesEachOnceAndShortensALongName) {
  const std::string address =
      "http://pictures.example.org/" + std::string(300, 'a') + "/portrait.png";
  const std::filesystem::path file = Folder.Path() + "/twice.rtf";
  const std::string field = "{\\field{\\*\\fldinst INCLUDEPICTURE \"";
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1\\ansi A " << field << "gone.png\" \\\\d}{\\fldrslt }} B " << field
      << "gone.png\" \\\\d}{\\fldrslt }} C " << field << address
      << "\" \\\\d}{\\fldrslt }}\\par}";
  std::vector<std::string> told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(Utf8Encode(request.Text));
    return IDOK;
  });
  RunWithFile("Load1", file);
  SetMessageBoxResponder(nullptr);
  ASSERT_EQ(Objects().size(), 3u);
  ASSERT_EQ(told.size(), 1u);
  const std::string& text = told[0];
  EXPECT_NE(text.find("2 pictures"), std::string::npos) << text;
  const size_t gone = text.find("\"gone.png\"");
  ASSERT_NE(gone, std::string::npos) << text;
  EXPECT_EQ(text.find("\"gone.png\"", gone + 1), std::string::npos) << text;
  EXPECT_NE(text.find("\"http://pictures.example.org/a"), std::string::npos) << text;
  EXPECT_NE(text.find("aaa/portrait.png\""), std::string::npos) << text;
  EXPECT_NE(text.find("a\u2026a"), std::string::npos) << text;
  size_t word = 0;
  for (char16_t c : Utf8Decode(text)) {
    word = c == u' ' || c == u'\n' ? 0 : word + 1;
    ASSERT_LE(word, 64u) << text;
  }
}

// The image menu with a selected picture: the five place items set its
// wrapping and position; "Save to file" offers "Picture.png" and writes
// the picture's bytes into the file chosen, or tells that it cannot.
TEST_F(MainWindowFiles, TheImageMenuPlacesAndSavesTheSelectedPicture) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path picture = WritePicture();
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  const std::vector<TZqTextObj*> earlier = Objects();
  RunWithFile("InsImage", picture);
  TZqTextObj* image = Added(earlier, Objects());
  ASSERT_NE(image, nullptr);
  w.ZqRichText1->SetSelectedObject(image);
  ASSERT_EQ(w.ZqRichText1->SelectedObject(), image);
  TMenuItem& items = w.GraphicPopupMenu->Items();
  ASSERT_EQ(items.Count(), 6);
  struct TCase {
    int Item;
    TTextObjWrap Wrap;
    TTextObjType Position;
  };
  // "as character" keeps the wrapping the item before it set.
  const TCase cases[] = {
      {1, zqwrAutomatic, zqotPar}, {2, zqwrBoth, zqotPar},  {0, zqwrBoth, zqotChar},
      {3, zqwrNone, zqotPage},     {4, zqwrBoth, zqotPage}, {0, zqwrBoth, zqotChar},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(items.Items(c.Item)->Caption()));
    items.Items(c.Item)->Click();
    EXPECT_EQ(image->Wrap(), c.Wrap);
    EXPECT_EQ(image->PositionMode(), c.Position);
  }
  const std::filesystem::path saved = Folder.Path() + "/saved-picture.png";
  Requests.clear();
  bool confirm = false;
  SetFileDialogResponder([&](const TFileDialogRequest& request, UnicodeString& name, int&) {
    Requests.push_back(request);
    name = saved.u16string();
    return confirm;
  });
  items.Items(5)->Click();
  EXPECT_FALSE(std::filesystem::exists(saved));
  confirm = true;
  items.Items(5)->Click();
  ASSERT_EQ(Requests.size(), 2u);
  EXPECT_TRUE(Requests[1].Save);
  EXPECT_EQ(LowerCase(Requests[1].FileName), u"picture.png");
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(ReadFile(saved), ReadFile(picture));
  // A file that cannot be written (its folder is a file) is told.
  WriteFile(Folder.Path() + "/plain", "x");
  const std::filesystem::path unwritable = Folder.Path() + "/plain/picture.png";
  std::vector<TMessageBoxRequest> told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(request);
    return IDOK;
  });
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int&) {
    name = unwritable.u16string();
    return true;
  });
  items.Items(5)->Click();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].Text.find(unwritable.u16string()), UnicodeString::npos);
  EXPECT_NE(told[0].Type & MB_ICONERROR, 0u);
}

// Insert > Bookmark asks for a name starting from "book"; "< Bookmark"
// asks without one and fills the bookmark list anew.
TEST_F(MainWindowFiles, BookmarkItemsAskForTheNameAndTheButtonRefillsTheList) {
  TZqMiniEd& w = *Window;
  std::vector<UnicodeString> offered;
  UnicodeString answer;
  bool confirm = false;
  SetInputQueryResponder([&](const TInputBoxRequest& request, UnicodeString& value) {
    offered.push_back(request.Default);
    value = answer;
    return confirm;
  });
  auto names = [&w] {
    std::vector<std::string> out;
    if (auto list = w.ZqRichText1->CodeListTags(zqobjBookmark, u"*ALL*", true)) {
      for (int32_t i = 0; i < list->Count(); ++i)
        out.push_back(Utf8Encode(list->GetAItem(i)->Name()));
    }
    return out;
  };
  auto listed = [&w] {
    std::vector<std::string> out;
    for (int i = 0; i < w.BookList->count(); ++i)
      out.push_back(w.BookList->item(i)->text().toStdString());
    return out;
  };
  const std::vector<std::string> before = names();
  TypeInto(*w.ZqRichText1, "One ");
  MenuItem(w, "Bookmark1")->trigger();
  EXPECT_EQ(names(), before);
  confirm = true;
  answer = u"Alpha";
  MenuItem(w, "Bookmark1")->trigger();
  PumpMainWindow();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], u"book");
  EXPECT_EQ(offered[1], u"book");
  std::vector<std::string> expected = before;
  expected.push_back("Alpha");
  EXPECT_EQ(names(), expected);
  // The list shows the new bookmark at once.
  EXPECT_EQ(listed(), expected);
  TypeInto(*w.ZqRichText1, "Two ");
  answer = u"Beta";
  w.InsBookmark->click();
  PumpMainWindow();
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[2], u"");
  const std::vector<std::string> now = names();
  EXPECT_EQ(now.size(), before.size() + 2);
  EXPECT_EQ(listed(), now);
}

// Insert > Sectionbreak starts a section on a new page at the cursor's
// paragraph; Insert > Textbox puts a text box without a frame that holds
// its text.
TEST_F(MainWindowFiles, SectionbreakAndTextboxItems) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  TParagraph* first = w.RTFData->Body()->FirstPar();
  ASSERT_NE(first, nullptr);
  const int pages = w.ZqRichText1->PageCount();
  // The cursor into the third paragraph.
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_Down);
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_Down);
  PumpMainWindow();
  TParagraph* par = w.ZqRichText1->ActivePar();
  ASSERT_NE(par, nullptr);
  ASSERT_NE(par, first);
  MenuItem(w, "InsSectionbreak")->trigger();
  PumpMainWindow();
  EXPECT_TRUE(par->prop.Contains(paprNewPage));
  ASSERT_NE(par->CurrentSection(), nullptr);
  EXPECT_NE(par->CurrentSection(), first->CurrentSection());
  w.ZqRichText1->ReformatAll(true, true);
  EXPECT_EQ(w.ZqRichText1->PageCount(), pages + 1);

  const size_t before = Objects().size();
  MenuItem(w, "extboxQuorvexPremium1")->trigger();
  PumpMainWindow();
  std::vector<TZqTextObj*> boxes;
  for (TZqTextObj* object : Objects()) {
    if (dynamic_cast<TZqORTFTextBox*>(object->ObjRef()) != nullptr) boxes.push_back(object);
  }
  EXPECT_EQ(Objects().size(), before + 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0]->Frame().Empty());
  const AnsiString text = static_cast<TZqORTFTextBox*>(boxes[0]->ObjRef())->AsText();
  EXPECT_NE(std::string(text.c_str()).find("Textboxes require Quorvex \"Premium\""),
            std::string::npos)
      << text.c_str();
}

// Insert > Footnote puts the cursor behind the footnote's raised number;
// the text typed there is plain, on screen and in the RTF and DOCX files
// saved, and after reading them back.
TEST_F(MainWindowFiles, TextTypedIntoAFootnoteIsNotRaisedNorSavedRaised) {
  TZqMiniEd& w = *Window;
  SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDNO; });
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_End, Qt::ControlModifier);
  MenuItem(w, "InsFootnote")->trigger();
  PumpMainWindow();
  TypeInto(*w.ZqRichText1, "Note text here");
  EXPECT_EQ(footnote_test::FootnoteMarked(w.RTFData), "^#^Note text here");
  for (const char* ext : {"rtf", "docx"}) {
    SCOPED_TRACE(ext);
    const std::filesystem::path file = Folder.Path() + "/note." + ext;
    RunWithFile("SaveAs1", file);
    ASSERT_TRUE(std::filesystem::exists(file));
    if (std::string(ext) == "docx") {
      const std::string notes = footnote_test::DocxMember(ReadFile(file), u"word/footnotes.xml");
      const std::string run = footnote_test::RunBefore(notes, "Note text here");
      ASSERT_FALSE(run.empty()) << notes;
      EXPECT_EQ(run.find("vertAlign"), std::string::npos) << run;
    }
  }
  for (const char* ext : {"rtf", "docx"}) {
    SCOPED_TRACE(ext);
    RunWithFile("Load1", Folder.Path() + "/note." + ext);
    EXPECT_EQ(footnote_test::FootnoteMarked(w.RTFData), "^#^Note text here");
  }
}

// The Demo items that switch a setting switch it and back again; "Info"
// shows the about text in a plain box.
TEST_F(MainWindowFiles, DemoItemsSwitchTheirSettingAndBackAndInfoTells) {
  TZqMiniEd& w = *Window;
  struct TCase {
    const char* Item;
    std::function<bool()> State;
  };
  const TCase cases[] = {
      {"BlockCursor1", [&w] { return w.ZqRichText1->Memo()->BlockCursor; }},
      {"ToggleDoublebuffer", [&w] { return w.ZqRichText1->Memo()->_DontUseDoubleBuffer; }},
      {"ShowHidesecondEditor1", [&w] { return w.ZqRichText2->Visible(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    QAction* item = MenuItem(w, c.Item);
    ASSERT_NE(item, nullptr);
    const bool start = c.State();
    for (bool expected : {!start, start}) {
      item->trigger();
      PumpMainWindow();
      EXPECT_EQ(c.State(), expected);
      if (item->isCheckable()) {
        EXPECT_EQ(item->isChecked(), expected);
      }
    }
  }
  EXPECT_FALSE(MenuItem(w, "BlockCursor1")->isVisible());
  std::vector<TMessageBoxRequest> told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(request);
    return IDOK;
  });
  MenuItem(w, "Info1")->trigger();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].Text.find(u"Ostrevo"), UnicodeString::npos);
  EXPECT_EQ(told[0].Type & 0xF, static_cast<UINT>(MB_OK));
}

// File > Export to PDF proposes the document's name with ".pdf" beside
// its file; an untitled text "Untitled.pdf" in the folder a text was
// saved to last, else loaded from last.
TEST_F(MainWindowFiles, ExportToPdfProposesTheDocumentsNameBesideItsFile) {
  TZqMiniEd& w = *Window;
  const std::string folder = Folder.Path();
  std::filesystem::create_directories(folder + "/saved");
  WriteFile(folder + "/report.rtf", "{\\rtf1\\ansi\\pard Report\\par}");
  std::vector<TFileDialogRequest> asked;
  auto proposed = [&] {
    asked.clear();
    SetFileDialogResponder([&](const TFileDialogRequest& request, UnicodeString&, int&) {
      asked.push_back(request);
      return false;
    });
    MenuItem(w, "ExporttoPDF1")->trigger();
    PumpMainWindow();
    EXPECT_EQ(asked.size(), 1u);
    return asked.empty() ? std::string() : Utf8Encode(asked[0].FileName);
  };
  std::vector<UnicodeString> told;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    told.push_back(request.Text);
    return IDNO;
  });
  ASSERT_TRUE(w.LoadFile(Utf8Decode(folder + "/report.rtf")));
  EXPECT_EQ(proposed(), folder + "/report.pdf");
  MenuItem(w, "New1")->trigger();
  PumpMainWindow();
  EXPECT_EQ(proposed(), folder + "/Untitled.pdf");
  // A new text saved elsewhere: the next new text is proposed there.
  TypeInto(*w.ZqRichText1, "Marmot");
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int& index) {
    name = Utf8Decode(folder + "/saved/new.rtf");
    index = 1;
    return true;
  });
  MenuItem(w, "Save1")->trigger();
  PumpMainWindow();
  ASSERT_TRUE(std::filesystem::exists(folder + "/saved/new.rtf"));
  EXPECT_EQ(proposed(), folder + "/saved/new.pdf");
  MenuItem(w, "New1")->trigger();
  PumpMainWindow();
  EXPECT_EQ(proposed(), folder + "/saved/Untitled.pdf");
  EXPECT_TRUE(told.empty());
}

// File > Export to PDF titles the file as the document is titled: its own
// title where its file gives one (HTML, DOCX), else its file's name
// without the extension; the title of a file opened before does not stay.
TEST_F(MainWindowFiles, ExportToPdfTitlesTheFileAfterTheDocument) {
  TZqMiniEd& w = *Window;
  ASSERT_EQ(RunTool("command -v pdfinfo").Code, 0)
      << "pdfinfo is not installed (scripts/install-deps.sh installs it)";
  const std::string folder = Folder.Path();
  WriteFile(folder + "/Quarterly report.rtf", "{\\rtf1\\ansi\\pard Report\\par}");
  WriteFile(folder + "/page.htm",
            "<html><head><title>Garden &amp; Orchard</title></head><body><p>Trees</p></body>"
            "</html>");
  std::filesystem::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/docx/peers/sample.docx",
                             folder + "/sample.docx");
  SetShellExecuteHook([](const TShellExecuteCall&) -> intptr_t { return 42; });
  struct TRestore {
    ~TRestore() { SetShellExecuteHook({}); }
  } restore;
  const struct {
    const char* File;
    const char* Title;
  } cases[] = {
      {"Quarterly report.rtf", "Quarterly report"},
      {"page.htm", "Garden & Orchard"},
      {"sample.docx", "Quarterly Field Notes"},
      {"Quarterly report.rtf", "Quarterly report"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(w.LoadFile(Utf8Decode(folder + "/" + c.File)));
    PumpMainWindow();
    const std::string pdf = folder + "/export-" + std::to_string(++n) + ".pdf";
    RunWithFile("ExporttoPDF1", pdf);
    const TRun info = RunTool("pdfinfo " + Quoted(pdf));
    ASSERT_EQ(info.Code, 0) << info.Output;
    std::smatch title;
    const bool titled = std::regex_search(info.Output, title, std::regex("(^|\n)Title: *([^\n]*)"));
    EXPECT_EQ(titled ? title[2].str() : std::string(), c.Title) << info.Output;
  }
}

// A name typed without extension in File > Export to PDF gets the
// filter's ".pdf"; one typed with an extension keeps it.
TEST_F(MainWindowFiles, ExportToPdfGivesANameWithoutExtensionTheFiltersOne) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path folder = Folder.Path();
  WriteFile((folder / "memo.rtf").string(), "{\\rtf1\\ansi\\pard Memo\\par}");
  ASSERT_TRUE(w.LoadFile(Utf8Decode((folder / "memo.rtf").string())));
  PumpMainWindow();
  RunWithFile("ExporttoPDF1", folder / "summary");
  EXPECT_TRUE(std::filesystem::exists(folder / "summary.pdf"));
  RunWithFile("ExporttoPDF1", folder / "minutes.PDF");
  EXPECT_TRUE(std::filesystem::exists(folder / "minutes.PDF"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"memo.rtf", "minutes.PDF", "summary.pdf"}));
}

// With "Syncronize Cursor Position" checked the lower pane shows the
// cursor that moves in the upper one; unchecked it stays where it is;
// checking it again brings the cursor into both panes.
TEST_F(MainWindowFiles, SyncronizeCursorPositionMakesTheLowerPaneFollow) {
  TZqMiniEd& w = *Window;
  std::u16string rtf = u"{\\rtf1\\ansi";
  for (int i = 1; i <= 6; ++i) {
    rtf += u"\\pard Part " + Utf8Decode(std::to_string(i)) + u" of the long text.\\par\\page";
  }
  rtf += u"\\pard The end.\\par}";
  w.ZqRichText1->SetAsString(rtf);
  w.ZqRichText1->ReformatAll(true, true);
  PumpMainWindow();
  ASSERT_GE(w.ZqRichText1->PageCount(), 6);
  QAction* sync = w.Syncronize1;
  ASSERT_TRUE(sync->isChecked());
  auto move = [&w](Qt::Key key) {
    w.ZqRichText1->SetFocus();
    PumpMainWindow();
    QTest::keyClick(w.ZqRichText1->Widget(), key, Qt::ControlModifier);
    PumpMainWindow();
  };
  move(Qt::Key_End);
  const int32_t followed = w.ZqRichText2->Memo()->TopOffset();
  EXPECT_GT(followed, 0);
  sync->trigger();
  ASSERT_FALSE(sync->isChecked());
  move(Qt::Key_Home);
  const int32_t top = w.ZqRichText1->Memo()->TopOffset();
  EXPECT_LT(top, followed);
  EXPECT_EQ(w.ZqRichText2->Memo()->TopOffset(), followed);
  sync->trigger();
  PumpMainWindow();
  ASSERT_TRUE(sync->isChecked());
  // Both panes show the first page again (each scrolled its own way).
  EXPECT_LE(w.ZqRichText2->Memo()->TopOffset(), top);
  EXPECT_EQ(w.ZqRichText1->Memo()->TopOffset(), top);
}

// ---------------------------------------------------------------- printing

class MainWindowPrint : public MainWindowFiles {
protected:
  void SetUp() override {
    MainWindowFiles::SetUp();
    TFilePrinterSettings office;
    office.Device = u"Office";
    office.Papers = {{"iso_a4_210x297mm"}, {"na_letter_8.5x11in"}};
    office.OutputFolder = Folder.Path();
    office.IsDefault = true;
    SetPrinterObject(nullptr);
    Service = std::make_shared<TFilePrinterService>(std::vector<TFilePrinterSettings>{office});
    SetPrinterService(Service);
    ZqProbePrinters();
  }
  void TearDown() override {
    MainWindowFiles::TearDown();
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
  }
  std::shared_ptr<TFilePrinterService> Service;
};

// File > Print shows the print dialog for every page; OK prints each page
// of the document once, Cancel prints nothing.
TEST_F(MainWindowPrint, PrintThroughItsDialogReachesThePrinterWithEveryPage) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->SetAsString(
      u"{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440"
      u"\\pard Page one\\par\\page\\pard Page two\\par\\page\\pard Page three\\par}");
  PumpMainWindow();
  w.ZqRichText1->ReformatAll(true, true);
  const int pages = w.ZqRichText1->PageCount();
  ASSERT_EQ(pages, 3);
  QAction* print = MenuItem(w, "Print1");
  ASSERT_NE(print, nullptr);
  int shown = 0;
  bool confirm = false;
  SetPrintDialogDriver([&](QDialog& form) {
    ++shown;
    // It offers every page of the document, all of them chosen.
    auto* all = form.findChild<QRadioButton*>(QStringLiteral("allPages"));
    auto* to = form.findChild<QSpinBox*>(QStringLiteral("toPage"));
    EXPECT_TRUE(all != nullptr && all->isChecked());
    EXPECT_TRUE(to != nullptr && to->maximum() == pages);
    return confirm;
  });
  print->trigger();
  PumpMainWindow();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Service->Jobs().empty());
  confirm = true;
  print->trigger();
  PumpMainWindow();
  EXPECT_EQ(shown, 2);
  const std::vector<TFileJob> jobs = Service->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Pages, pages);
  // What the printer got has the pages and their text.
  EXPECT_EQ(PdfPageSizes(jobs[0].Path).size(), static_cast<size_t>(pages));
  const TRun text = RunTool("pdftotext " + Quoted(jobs[0].Path) + " -");
  ASSERT_EQ(text.Code, 0) << text.Output;
  for (const char* words : {"Page one", "Page two", "Page three"}) {
    EXPECT_NE(text.Output.find(words), std::string::npos) << words;
  }
}

// A print job is named after the document, whichever command prints it
// (File > Print, the toolbar's Print): the file's name, or "Untitled".
TEST_F(MainWindowPrint, PrintJobsAreNamedAfterTheDocument) {
  TZqMiniEd& w = *Window;
  WriteFile(Folder.Path() + "/letter.rtf", "{\\rtf1\\ansi\\pard One page\\par}");
  SetPrintDialogDriver([](QDialog&) { return true; });
  struct TCase {
    const char* Name;
    bool FromFile;
    bool ThroughToolbar;
    const char16_t* Title;
  };
  const TCase cases[] = {
      {"untitled, File > Print", false, false, u"Untitled"},
      {"a file, File > Print", true, false, u"letter.rtf"},
      {"a file, the toolbar's Print", true, true, u"letter.rtf"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.FromFile) {
      ASSERT_TRUE(w.LoadFile(Utf8Decode(Folder.Path() + "/letter.rtf")));
    }
    const size_t before = Service->Jobs().size();
    if (c.ThroughToolbar) {
      TZqSpeedButton* print = w.ZqToolbar1->GetIcon(0, 1280, 1);
      ASSERT_NE(print, nullptr);
      QTest::mouseClick(print->Widget(), Qt::LeftButton, Qt::NoModifier,
                        print->Widget()->rect().center());
    } else {
      MenuItem(w, "Print1")->trigger();
    }
    PumpMainWindow();
    const std::vector<TFileJob> jobs = Service->Jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(Utf8Encode(jobs.back().Title), Utf8Encode(c.Title));
  }
}

// The same through a print server of the test's own with a PDF queue:
// the print dialog offers the server's printer; the pages chosen in it
// come out of the queue as a PDF with those pages and their text.
class MainWindowPrintServer : public MainWindowFiles {
protected:
  void SetUp() override {
    MainWindowFiles::SetUp();
    ASSERT_TRUE(Server.Start()) << Server.Error();
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
  }
  void TearDown() override {
    MainWindowFiles::TearDown();
    SetPrinterObject(nullptr);
    Server.Stop();
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
  }
  TPrivatePrintServer Server;
};

TEST_F(MainWindowPrintServer, PrintSendsTheChosenPagesToTheServersQueue) {
  TZqMiniEd& w = *Window;
  ASSERT_FALSE(ZqNoPrinterInstalled);
  w.ZqRichText1->SetAsString(
      u"{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440"
      u"\\pard Page one\\par\\page\\pard Page two\\par\\page\\pard Page three\\par}");
  PumpMainWindow();
  w.ZqRichText1->ReformatAll(true, true);
  ASSERT_EQ(w.ZqRichText1->PageCount(), 3);
  QAction* print = MenuItem(w, "Print1");
  ASSERT_NE(print, nullptr);
  struct TCase {
    const char* Name;
    int From, To;  // 0: all pages
    std::vector<const char*> Printed, Left;
  };
  const TCase cases[] = {
      {"all pages", 0, 0, {"Page one", "Page two", "Page three"}, {}},
      {"pages 2 to 3", 2, 3, {"Page two", "Page three"}, {"Page one"}},
  };
  size_t done = 0;
  std::set<std::string> seen;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetPrintDialogDriver([&](QDialog& form) {
      auto* printer = form.findChild<QComboBox*>(QStringLiteral("printer"));
      EXPECT_TRUE(printer != nullptr && printer->currentText() == QStringLiteral("PDF"));
      if (c.From > 0) {
        form.findChild<QRadioButton*>(QStringLiteral("pageNums"))->setChecked(true);
        form.findChild<QSpinBox*>(QStringLiteral("fromPage"))->setValue(c.From);
        form.findChild<QSpinBox*>(QStringLiteral("toPage"))->setValue(c.To);
      }
      return true;
    });
    print->trigger();
    PumpMainWindow();
    SetPrintDialogDriver(nullptr);
    const std::vector<std::string> documents = Server.WaitForDocuments(static_cast<int>(done + 1));
    ASSERT_EQ(documents.size(), done + 1) << Server.Log();
    // The document this job wrote.
    std::string newest;
    for (const std::string& d : documents) {
      if (seen.insert(d).second) newest = d;
    }
    ++done;
    EXPECT_EQ(PdfPageSizes(newest).size(), c.Printed.size());
    const TRun text = RunTool("pdftotext " + Quoted(newest) + " -");
    ASSERT_EQ(text.Code, 0) << text.Output;
    for (const char* words : c.Printed) EXPECT_NE(text.Output.find(words), std::string::npos) << words;
    for (const char* words : c.Left) EXPECT_EQ(text.Output.find(words), std::string::npos) << words;
  }
}

}  // namespace

// A file the readers cannot read is told in a box and leaves the text the
// window held, and its file name, as they were.
TEST_F(MainWindowFiles, AFileThatCannotBeReadLeavesTheTextAsItWas) {
  TZqMiniEd& w = *Window;
  TypeInto(*w.ZqRichText1, "Marmot");
  const std::string before = PlainText(*w.ZqRichText1);
  const int32_t pages = w.ZqRichText1->PageCount();
  const UnicodeString name = w.ZqRichText1->LastFileName();
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"broken.docx", std::string("PK\x03\x04 this is no archive", 24)},
      {"missing.rtf", std::string()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path file = Folder.Path() + "/" + c.Name;
    if (!c.Bytes.empty()) WriteFile(file, c.Bytes);
    std::vector<std::string> told;
    SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
      told.push_back(Utf8Encode(request.Text));
      return IDNO;
    });
    RunWithFile("Load1", file);
    SetMessageBoxResponder(nullptr);
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(PlainText(*w.ZqRichText1), before);
    EXPECT_EQ(PlainText(*w.ZqRichText2), before);
    EXPECT_EQ(w.ZqRichText1->PageCount(), pages);
    EXPECT_TRUE(w.ZqRichText1->Modified());
    EXPECT_EQ(w.ZqRichText1->LastFileName(), name);
  }
}
